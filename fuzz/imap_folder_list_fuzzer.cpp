// What the IMAP store parses itself, on any bytes: a LIST result made into folders, and entry
// identifiers that come back from outside. Each line of the input is one mailbox: its first
// byte the hierarchy delimiter (a zero byte for none), the rest its name. The folders must
// form a tree below the top folder (every parent listed, no cycle) with at most one Inbox and
// no empty name; an identifier that decodes must encode to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "imap_entry_id.h"
#include "imap_folder_tree.h"
#include "platform/imap/mailbox_name.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (const std::optional<mapi::ImapEntryId> id =
          mapi::DecodeImapEntryId(reinterpret_cast<const BYTE*>(data), static_cast<ULONG>(size))) {
    Check(mapi::EncodeImapEntryId(*id) == input);
  }

  std::vector<imap::Mailbox> mailboxes;
  for (std::size_t start = 0; start < input.size();) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    const std::string_view line = input.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    imap::Mailbox mailbox;
    mailbox.delimiter = line[0];
    mailbox.name = line.substr(1);
    mailbox.display_name = imap::DecodeMailboxName(mailbox.name).value_or(mailbox.name);
    mailboxes.push_back(std::move(mailbox));
  }
  const mapi::ImapFolderTree tree(mailboxes);
  int inboxes = 0;
  for (const mapi::ListedFolder& folder : tree.folders()) {
    Check(!folder.displayName.empty());
    if (folder.displayName == "Inbox" && folder.parent.empty() && tree.Inbox() == &folder)
      ++inboxes;
    std::set<std::string> seen;
    for (const mapi::ListedFolder* at = &folder; !at->parent.empty();) {
      Check(seen.insert(at->mailbox).second);
      at = tree.Find(at->parent);
      Check(at != nullptr);
    }
  }
  Check(inboxes <= 1);
  std::size_t reached = 0;
  std::vector<std::string> parents = {""};
  while (!parents.empty()) {
    const std::string parent = parents.back();
    parents.pop_back();
    for (const mapi::ListedFolder* child : tree.Children(parent)) {
      ++reached;
      parents.push_back(child->mailbox);
    }
  }
  Check(reached == tree.folders().size());
  return 0;
}
