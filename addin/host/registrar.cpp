/*
 * Runs a registration script in three stages: placeholders are replaced in the raw text, the
 * result is parsed into a tree of ScriptKey, and that tree is walked against the registry. The
 * first two stages finish before the registry is touched, so a malformed script changes nothing.
 * Tokens feeds ParseKeys and ParseKey, which call each other for nested braces; Register and
 * Unregister recurse over the same tree. Parse errors travel up as false or an empty optional,
 * registry errors as a LONG that ends the walk.
 */
#include "registrar.h"

#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace {

// kForceRemove differs from kNormal only while registering; Unregister deletes both with all below
// them.
enum class Removal { kNormal, kNoRemove, kForceRemove };

struct ScriptKey {
  Removal removal = Removal::kNormal;
  std::string name;
  // Empty optional and empty string differ: `= s ''` writes an empty default value, while a key
  // without `=` leaves the default untouched.
  std::optional<std::string> defaultValue;
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<ScriptKey> subkeys;
};

struct Script {
  HKEY hive = nullptr;
  std::vector<ScriptKey> keys;
};

// Gives nothing for an unpaired '%' or a name missing from the map. A value o'k becomes o''k,
// which Tokens turns back into o'k inside a quoted name.
std::optional<std::string> Substitute(std::string_view script,
                                      const RegistrarReplacements& replacements) {
  std::string out;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '%') {
      out.push_back(script[i]);
      continue;
    }
    const std::size_t end = script.find('%', i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    // For "%IID%" at i = 0, `end` is 4 and substr(1, 3) yields IID.
    const std::string_view name = script.substr(i + 1, end - i - 1);
    if (name.empty()) {
      out.push_back('%');
    } else {
      const auto found = replacements.find(name);
      if (found == replacements.end()) return std::nullopt;
      for (char c : found->second) {
        out.push_back(c);
        if (c == '\'') out.push_back('\'');  // stays one character inside a quoted name
      }
    }
    // Resumes after the closing '%'. The inserted value is not scanned again, so a '%' in a path
    // stays as it is.
    i = end;
  }
  return out;
}

// Reads the script's words: '{', '}', '=', quoted names and bare words.
class Tokens {
 public:
  // Only a view is kept, so the text must outlive the Tokens object.
  explicit Tokens(std::string_view text) : text_(text) {}

  // The next token, or nothing at the end or at a broken quote. `quoted` says whether it was.
  std::optional<std::string> Next(bool* quoted = nullptr) {
    while (position_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[position_]))) {
      ++position_;
    }
    if (quoted) *quoted = false;
    if (position_ >= text_.size()) return std::nullopt;
    const char c = text_[position_];
    if (c == '{' || c == '}' || c == '=') {
      ++position_;
      return std::string(1, c);
    }
    if (c == '\'') {
      std::string word;
      for (++position_; position_ < text_.size(); ++position_) {
        // A quote followed by another stands for one quote and the word goes on; a lone one ends
        // it. Thus 'it''s' reads as it's, and '' alone is an empty quoted word.
        if (text_[position_] != '\'') {
          word.push_back(text_[position_]);
        } else if (position_ + 1 < text_.size() && text_[position_ + 1] == '\'') {
          word.push_back('\'');
          ++position_;
        } else {
          ++position_;
          if (quoted) *quoted = true;
          return word;
        }
      }
      return std::nullopt;
    }
    // Blanks, punctuation, quotes and the end of the text were handled above, so a bare word takes
    // at least one character and the reader moves on.
    const std::size_t begin = position_;
    while (position_ < text_.size() &&
           !std::isspace(static_cast<unsigned char>(text_[position_])) && text_[position_] != '{' &&
           text_[position_] != '}' && text_[position_] != '=' && text_[position_] != '\'') {
      ++position_;
    }
    return std::string(text_.substr(begin, position_ - begin));
  }

  std::optional<std::string> Peek() {
    const std::size_t saved = position_;
    std::optional<std::string> token = Next();
    position_ = saved;
    return token;
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// "= s 'text'"
std::optional<std::string> ParseStringValue(Tokens& tokens) {
  // An empty optional compares unequal to any string, so the end of the text fails here too.
  if (tokens.Next() != "=" || tokens.Next() != "s") return std::nullopt;
  bool quoted = false;
  std::optional<std::string> text = tokens.Next(&quoted);
  // The data must be quoted: `= s '0'` is accepted, `= s 0` is not.
  if (!text || !quoted) return std::nullopt;
  return text;
}

// Declared ahead because ParseKey calls it for a nested block. `values` is null at the top level,
// where no key encloses a `val`.
bool ParseKeys(Tokens& tokens, std::vector<ScriptKey>& keys,
               std::vector<std::pair<std::string, std::string>>* values);

// ParseKeys has already read `first`. Only an unquoted NoRemove or ForceRemove is a modifier;
// quoted, it is an ordinary key name. The default value and the braces are both optional.
bool ParseKey(Tokens& tokens, std::string first, bool firstQuoted, ScriptKey& key) {
  if (!firstQuoted && (first == "NoRemove" || first == "ForceRemove")) {
    key.removal = first == "NoRemove" ? Removal::kNoRemove : Removal::kForceRemove;
    std::optional<std::string> name = tokens.Next(&firstQuoted);
    if (!name) return false;
    first = std::move(*name);
  }
  if (!firstQuoted && (first == "{" || first == "}" || first == "=")) return false;
  // To the registry functions an empty name means the parent key itself, so it is refused before
  // any create or delete could use it.
  if (first.empty()) return false;
  key.name = std::move(first);
  if (tokens.Peek() == "=") {
    key.defaultValue = ParseStringValue(tokens);
    if (!key.defaultValue) return false;
  }
  if (tokens.Peek() == "{") {
    tokens.Next();
    return ParseKeys(tokens, key.subkeys, &key.values);
  }
  return true;
}

// Keys and values up to the closing '}'.
bool ParseKeys(Tokens& tokens, std::vector<ScriptKey>& keys,
               std::vector<std::pair<std::string, std::string>>* values) {
  // The only good way out is an unquoted '}'; running out of text first means an unclosed block.
  // An unquoted `val` starts a named value, and everything else starts a key.
  for (;;) {
    bool quoted = false;
    std::optional<std::string> token = tokens.Next(&quoted);
    if (!token) return false;
    if (!quoted && *token == "}") return true;
    if (!quoted && *token == "val") {
      std::optional<std::string> name = tokens.Next();
      if (!name || values == nullptr) return false;
      std::optional<std::string> data = ParseStringValue(tokens);
      if (!data) return false;
      values->emplace_back(std::move(*name), std::move(*data));
      continue;
    }
    ScriptKey key;
    if (!ParseKey(tokens, std::move(*token), quoted, key)) return false;
    keys.push_back(std::move(key));
  }
}

// Accepts the two hives by short or long name, then exactly one block.
std::optional<Script> Parse(std::string_view text) {
  Tokens tokens(text);
  Script script;
  const std::optional<std::string> hive = tokens.Next();
  if (hive == "HKCR" || hive == "HKEY_CLASSES_ROOT") {
    script.hive = HKEY_CLASSES_ROOT;
  } else if (hive == "HKCU" || hive == "HKEY_CURRENT_USER") {
    script.hive = HKEY_CURRENT_USER;
  } else {
    return std::nullopt;
  }
  if (tokens.Next() != "{" || !ParseKeys(tokens, script.keys, nullptr)) return std::nullopt;
  if (tokens.Next()) return std::nullopt;  // nothing may follow
  return script;
}

LONG SetString(HKEY key, const std::string& name, const std::string& text) {
  // The size counts the terminating null, as REG_SZ data requires: "0" is stored as 2 bytes.
  return RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

// Writes a key before its subkeys, since each subkey is created through the handle of its parent.
// A ForceRemove key that does not exist yet is no error, as on a first registration.
LONG Register(HKEY parent, const ScriptKey& key) {
  if (key.removal == Removal::kForceRemove) {
    const LONG removed = RegDeleteTree(parent, key.name.c_str());
    if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) return removed;
  }
  HKEY opened = nullptr;
  LONG result = RegCreateKeyEx(parent, key.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_READ | KEY_WRITE, nullptr, &opened, nullptr);
  if (result != ERROR_SUCCESS) return result;
  if (key.defaultValue) result = SetString(opened, "", *key.defaultValue);
  for (std::size_t i = 0; result == ERROR_SUCCESS && i < key.values.size(); ++i) {
    result = SetString(opened, key.values[i].first, key.values[i].second);
  }
  for (std::size_t i = 0; result == ERROR_SUCCESS && i < key.subkeys.size(); ++i) {
    result = Register(opened, key.subkeys[i]);
  }
  // Reached after a failed write as well, so the handle is closed on every path that opened it.
  RegCloseKey(opened);
  return result;
}

// A NoRemove key keeps its own values; only its subkeys are visited, each by its own removal mode.
// If the key is absent there is nothing below it to delete, which counts as success.
LONG Unregister(HKEY parent, const ScriptKey& key) {
  if (key.removal != Removal::kNoRemove) {
    const LONG removed = RegDeleteTree(parent, key.name.c_str());
    return removed == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : removed;
  }
  HKEY opened = nullptr;
  LONG result = RegOpenKeyEx(parent, key.name.c_str(), 0, KEY_READ | KEY_WRITE, &opened);
  if (result == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (result != ERROR_SUCCESS) return result;
  for (std::size_t i = 0; result == ERROR_SUCCESS && i < key.subkeys.size(); ++i) {
    result = Unregister(opened, key.subkeys[i]);
  }
  RegCloseKey(opened);
  return result;
}

}  // namespace

HRESULT RunRegistrationScript(std::string_view text, const RegistrarReplacements& replacements,
                              bool registering) {
  const std::optional<std::string> substituted = Substitute(text, replacements);
  if (!substituted) return E_INVALIDARG;
  const std::optional<Script> script = Parse(*substituted);
  if (!script) return E_INVALIDARG;
  // Top-level keys run in script order, and the first failure leaves the later ones unvisited.
  for (const ScriptKey& key : script->keys) {
    const LONG result = registering ? Register(script->hive, key) : Unregister(script->hive, key);
    if (result != ERROR_SUCCESS) return HRESULT_FROM_WIN32(result);
  }
  return S_OK;
}
