/*
 * Looks for an existing spam folder among the siblings of the Inbox. FindCommonSpamFolder takes
 * the Inbox's path, cuts off its last part to get the parent folder, and has Children list what
 * lies directly below that. The list is then searched twice, first for the server's mark and then
 * for the usual names. Any step that fails ends in no folder rather than an error.
 */
#include "common_spam_folder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "folder_counts.h"
#include "platform/mapi_memory.h"
#include "platform/com_ptr.h"
#include "platform/storewick.h"

namespace {

// In the order they are preferred when a mailbox has several.
constexpr std::array<std::string_view, 5> kCommonSpamFolderNames = {"Junk", "Spam", "Junk E-mail",
                                                                    "Junk Email", "Bulk Mail"};

// The four-iterator std::equal also compares lengths, so "Junk" does not match "Junk E-mail".
// Bytes outside A to Z are compared as they are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

struct ChildFolder {
  std::string name;
  bool junk = false;  // the server's spam folder (the special use \Junk)
};

// The folders directly below `folder`.
std::vector<ChildFolder> Children(IMAPIFolder* folder) {
  std::vector<ChildFolder> names;
  ComPtr<IMAPITable> table;
  if (FAILED(folder->GetHierarchyTable(0, table.Put())) || !table) return names;
  // The order here fixes the indexes below: lpProps[0] is the name and lpProps[1] the special use.
  SizedSPropTagArray<2> columns{2, {PR_DISPLAY_NAME, PR_FOLDER_SPECIAL_USE}};
  LPSRowSet raw = nullptr;
  if (FAILED(HrQueryAllRows(table.Get(), AsPropTagArray(columns), nullptr, nullptr, 0, &raw))) {
    return names;
  }
  const RowSet rows(raw);
  for (ULONG i = 0; i < rows->cRows; ++i) {
    const SPropValue& name = rows->aRow[i].lpProps[0];
    const SPropValue& use = rows->aRow[i].lpProps[1];
    // A row without a property still has its column, but with an error type in the tag. Both tags
    // are therefore checked before the string in the union is read; a row without a name is left
    // out, one without a special use is merely not junk.
    if (PROP_TYPE(name.ulPropTag) == PT_STRING8 && name.Value.lpszA != nullptr) {
      names.push_back({name.Value.lpszA, use.ulPropTag == PR_FOLDER_SPECIAL_USE &&
                                             use.Value.lpszA != nullptr &&
                                             EqualsIgnoringCase(use.Value.lpszA, "\\Junk")});
    }
  }
  return names;
}

}  // namespace

bool IsCommonSpamFolderName(std::string_view displayName) {
  return std::any_of(kCommonSpamFolderNames.begin(), kCommonSpamFolderNames.end(),
                     [&](std::string_view name) { return EqualsIgnoringCase(name, displayName); });
}

std::optional<std::string> FindCommonSpamFolder(IMAPISession* session) {
  const std::optional<FolderCount> inbox = FolderCounter(session).Inbox();
  if (!inbox) return std::nullopt;
  const std::size_t slash = inbox->path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;  // the Inbox is the top: nothing beside
  // "Mailbox/Inbox" gives "Mailbox"; for a deeper Inbox this is its direct parent, not the root.
  const std::string top = inbox->path.substr(0, slash);

  ComPtr<IMsgStore> store;
  ComPtr<IMAPIFolder> topFolder;
  if (FAILED(OpenDefaultMessageStore(session, store.Put())) || !store ||
      FAILED(OpenFolder(store.Get(), top, topFolder.Put())) || !topFolder) {
    return std::nullopt;
  }
  const std::vector<ChildFolder> children = Children(topFolder.Get());
  // The server's own spam folder wins over names, which are guesses.
  const auto junk = std::find_if(children.begin(), children.end(),
                                 [](const ChildFolder& child) { return child.junk; });
  if (junk != children.end()) return top + "/" + junk->name;
  // The names form the outer loop so that their order decides, not the table's: with children
  // "Bulk Mail" and "SPAM" the result ends in "SPAM", spelled as the store has it.
  for (const std::string_view wanted : kCommonSpamFolderNames) {
    const auto found = std::find_if(
        children.begin(), children.end(),
        [&](const ChildFolder& child) { return EqualsIgnoringCase(child.name, wanted); });
    if (found != children.end()) return top + "/" + found->name;
  }
  return std::nullopt;
}
