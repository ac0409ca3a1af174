/*
 * Turns operations on keys and values into SQL on two tables: keys, whose rows point at their
 * parent, and reg_values, whose rows point at their key. Paths are walked one name at a time from
 * a starting row id. Nothing here begins a transaction, so work that takes several statements
 * holds together only within the caller's. Name matching rests on the NOCASE columns of the
 * schema, and list order on rising row ids.
 */
#include "key_store.h"

namespace registry {
namespace {

// The row must come from a SELECT of name, type and data in that order, after a Step that returned
// true.
StoredValue ValueFrom(const Statement& row) {
  return StoredValue{row.Text(0), static_cast<DWORD>(row.Integer(1)), row.Blob(2)};
}

}  // namespace

bool KeyStore::Exists(KeyId key) const {
  return Statement(db_, "SELECT 1 FROM keys WHERE id = ?1").Bind(1, key).Step();
}

std::optional<KeyId> KeyStore::FindSubkey(KeyId parent, std::string_view name) const {
  Statement statement(db_, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
  statement.Bind(1, parent).Bind(2, name);
  if (!statement.Step()) return std::nullopt;
  return statement.Integer(0);
}

std::optional<KeyId> KeyStore::Find(KeyId from, const std::vector<std::string_view>& path) const {
  // An empty path gives `from` back without checking that its row exists.
  std::optional<KeyId> key = from;
  for (std::string_view name : path) {
    key = FindSubkey(*key, name);
    if (!key) break;
  }
  return key;
}

KeyId KeyStore::Create(KeyId from, const std::vector<std::string_view>& path, bool* created) const {
  *created = false;
  KeyId key = from;
  for (std::string_view name : path) {
    // With only A present, the path A, B, C finds A, then inserts B and C, since a key just made
    // has no subkeys; C's id is returned.
    if (const auto subkey = FindSubkey(key, name)) {
      key = *subkey;
      continue;
    }
    Statement(db_, "INSERT INTO keys(parent, name) VALUES(?1, ?2)")
        .Bind(1, key)
        .Bind(2, name)
        .Run();
    // The new row's id, which becomes the parent of the next name; read it before anything else is
    // inserted on this connection.
    key = sqlite3_last_insert_rowid(db_.connection());
    *created = true;
  }
  return key;
}

// Index 0 is the oldest subkey. Positions shift on deletion: among A, B, C, index 1 is B, but once
// A is deleted it is C.
std::optional<std::string> KeyStore::SubkeyNameAt(KeyId key, std::int64_t index) const {
  Statement statement(db_, "SELECT name FROM keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  statement.Bind(1, key).Bind(2, index);
  if (!statement.Step()) return std::nullopt;
  return statement.Text(0);
}

std::vector<Subkey> KeyStore::Subkeys(KeyId key) const {
  Statement statement(db_, "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY id");
  statement.Bind(1, key);
  std::vector<Subkey> subkeys;
  while (statement.Step()) subkeys.push_back(Subkey{statement.Integer(0), statement.Text(1)});
  return subkeys;
}

bool KeyStore::HasSubkeys(KeyId key) const {
  return Statement(db_, "SELECT 1 FROM keys WHERE parent = ?1").Bind(1, key).Step();
}

void KeyStore::DeleteTree(KeyId key, bool keepKey) const {
  // Values go first, because the tree is found through the rows of keys that the next statement
  // deletes; the other way round, values of deleted subkeys would stay behind.
  Statement(db_,
            "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
            " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
            " DELETE FROM reg_values WHERE key IN tree")
      .Bind(1, key)
      .Run();
  // With `keepKey`, ?2 is 1 and the starting row is spared; otherwise it is 0 and the whole tree
  // goes.
  Statement(db_,
            "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
            " SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
            " DELETE FROM keys WHERE id IN tree AND NOT (?2 AND id = ?1)")
      .Bind(1, key)
      .Bind(2, std::int64_t{keepKey})
      .Run();
}

std::optional<StoredValue> KeyStore::FindValue(KeyId key, std::string_view name) const {
  Statement statement(db_, "SELECT name, type, data FROM reg_values WHERE key = ?1 AND name = ?2");
  statement.Bind(1, key).Bind(2, name);
  if (!statement.Step()) return std::nullopt;
  return ValueFrom(statement);
}

std::optional<StoredValue> KeyStore::ValueAt(KeyId key, std::int64_t index) const {
  Statement statement(
      db_, "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  statement.Bind(1, key).Bind(2, index);
  if (!statement.Step()) return std::nullopt;
  return ValueFrom(statement);
}

std::vector<StoredValue> KeyStore::Values(KeyId key) const {
  Statement statement(db_, "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY id");
  statement.Bind(1, key);
  std::vector<StoredValue> values;
  while (statement.Step()) values.push_back(ValueFrom(statement));
  return values;
}

// The conflict clause updates the row and leaves its id and name alone; INSERT OR REPLACE would
// make a new row with a new id.
void KeyStore::SetValue(KeyId key, std::string_view name, DWORD type, const BYTE* data,
                        std::size_t size) const {
  Statement(db_,
            "INSERT INTO reg_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
            " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data")
      .Bind(1, key)
      .Bind(2, name)
      .Bind(3, std::int64_t{type})
      .BindBlob(4, data, size)
      .Run();
}

bool KeyStore::DeleteValue(KeyId key, std::string_view name) const {
  Statement(db_, "DELETE FROM reg_values WHERE key = ?1 AND name = ?2")
      .Bind(1, key)
      .Bind(2, name)
      .Run();
  // The count is 0 or 1, as (key, name) is unique.
  return sqlite3_changes64(db_.connection()) > 0;
}

}  // namespace registry
