// A store over a fresh Maildir, and helpers that walk it through the MAPI interfaces.
#ifndef PLATFORM_MAPI_TESTS_STORE_FIXTURE_H
#define PLATFORM_MAPI_TESTS_STORE_FIXTURE_H

#include <gtest/gtest.h>

#include <sstream>

#include "store.h"
#include "test_maildir.h"

namespace mapi_test {

// The entry identifier is kept as raw bytes in a string, which may contain zeros, and can be
// passed to OpenFolder as it is.
struct FolderRow {
  std::string name;
  std::string entryId;
  bool hasSubfolders;
};

class StoreTest : public testing::Test {
 protected:
  // A derived fixture can pass a small limit to test how properties are cut; the default is 16
  // MiB. The store is opened here, before the test body delivers its messages.
  explicit StoreTest(ULONG maxPropertySize = 16u * 1024 * 1024)
      : maildir_(dir_.path() / "Maildir") {
    mapi::StoreSettings settings;
    settings.maildir = maildir_.path().string();
    settings.displayName = "Mailbox";
    settings.maxPropertySize = maxPropertySize;
    mapi::OpenMaildirStore(settings, store_.Put());
  }

  // Returns null if the entry can't be opened or is not a folder. The identifier is taken by value
  // because OpenEntry wants a non-const pointer.
  ComPtr<IMAPIFolder> OpenFolder(std::string entryId) {
    ULONG type = 0;
    ComPtr<IUnknown> object;
    // The type must be checked before the cast below, since OpenEntry hands back whatever kind of
    // object the identifier names.
    if (FAILED(store_->OpenEntry(EntrySize(entryId), EntryBytes(entryId), nullptr, MAPI_BEST_ACCESS,
                                 &type, object.Put())) ||
        type != MAPI_FOLDER) {
      return nullptr;
    }
    // `object` gives up its reference on return, so the returned pointer needs one of its own.
    return ComPtr<IMAPIFolder>(static_cast<IMAPIFolder*>(object.Get()));
  }

  // An empty entry identifier opens the store's root folder.
  ComPtr<IMAPIFolder> Root() { return OpenFolder(""); }

  // `result` receives the code of OpenEntry itself, so an entry that opens but is not a message
  // gives null together with a success code.
  ComPtr<IMessage> OpenMessage(std::string entryId, HRESULT* result = nullptr) {
    ULONG type = 0;
    ComPtr<IUnknown> object;
    const HRESULT hr = store_->OpenEntry(EntrySize(entryId), EntryBytes(entryId), nullptr,
                                         MAPI_BEST_ACCESS, &type, object.Put());
    if (result != nullptr) *result = hr;
    if (FAILED(hr) || type != MAPI_MESSAGE) return nullptr;
    return ComPtr<IMessage>(static_cast<IMessage*>(object.Get()));
  }

  static std::vector<FolderRow> Subfolders(IMAPIFolder* folder) {
    ComPtr<IMAPITable> table;
    EXPECT_EQ(folder->GetHierarchyTable(MAPI_DEFERRED_ERRORS, table.Put()), S_OK);
    // The order of these tags fixes the indexes used below: name 0, identifier 1, subfolder flag
    // 2. Change both together.
    SizedSPropTagArray<3> columns{3, {PR_DISPLAY_NAME, PR_ENTRYID, PR_SUBFOLDERS}};
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.Get(), AsPropTagArray(columns), nullptr, nullptr, 0, rows.Put()),
              S_OK);
    std::vector<FolderRow> result;
    for (ULONG i = 0; i < rows.size(); ++i) {
      const SPropValue* values = rows[i].lpProps;
      // Name and identifier are copied out, because the rows and the memory they point to are
      // freed on return.
      result.push_back({values[0].Value.lpszA, BinaryOf(values[1]), values[2].Value.b != 0});
    }
    return result;
  }

  static std::vector<std::string> SubfolderNames(IMAPIFolder* folder) {
    std::vector<std::string> names;
    for (const FolderRow& row : Subfolders(folder)) names.push_back(row.name);
    return names;
  }

  // The folder at `path` ("Mailbox/Lists/dev"), walked by display names from the root.
  ComPtr<IMAPIFolder> FolderAt(const std::string& path) {
    ComPtr<IMAPIFolder> folder = Root();
    std::istringstream parts(path);
    // Each part is looked up among the children of the folder found so far. A part that is missing
    // leaves `next` null, which ends the loop and gives a null result. An empty path returns the
    // root.
    for (std::string part; folder && std::getline(parts, part, '/');) {
      ComPtr<IMAPIFolder> next;
      for (const FolderRow& row : Subfolders(folder.Get())) {
        if (row.name == part) next = OpenFolder(row.entryId);
      }
      folder = next;
    }
    return folder;
  }

  // The entry identifiers of the folder's messages, in table order.
  static std::vector<std::string> MessageIds(IMAPIFolder* folder) {
    ComPtr<IMAPITable> table;
    EXPECT_EQ(folder->GetContentsTable(0, table.Put()), S_OK);
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.Get(), nullptr, nullptr, nullptr, 0, rows.Put()), S_OK);
    std::vector<std::string> ids;
    // Relies on the contents table's default columns, where the entry identifier comes first.
    for (ULONG i = 0; i < rows.size(); ++i) ids.push_back(BinaryOf(rows[i].lpProps[0]));
    return ids;
  }

  TempDir dir_;
  TestMaildir maildir_;
  ComPtr<IMsgStore> store_;
};

}  // namespace mapi_test

#endif  // PLATFORM_MAPI_TESTS_STORE_FIXTURE_H
