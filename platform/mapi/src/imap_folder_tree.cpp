/*
 * Builds the folder tree shown to MAPI from the server's flat list of mailboxes. The constructor
 * finds the delimiter and any INBOX prefix, splits each name into parts, and only then links each
 * mailbox to its nearest listed ancestor, so the order of the list does not matter for parents.
 * Lookups scan the finished list and return pointers into it, valid while that tree is alive and
 * unchanged. ChildMailbox goes the other way, from a display name to a server name.
 */
#include "imap_folder_tree.h"

#include <algorithm>
#include <map>
#include <strings.h>

#include "platform/imap/mailbox_name.h"

namespace mapi {
namespace {

bool IsInbox(std::string_view name) {
  return name.size() == 5 && ::strncasecmp(name.data(), "INBOX", 5) == 0;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

constexpr std::string_view kSpecialUses[] = {"\\Junk",    "\\Sent", "\\Trash",  "\\Drafts",
                                             "\\Archive", "\\All",  "\\Flagged"};

}  // namespace

ImapFolderTree::ImapFolderTree(const std::vector<imap::Mailbox>& mailboxes) {
  for (const imap::Mailbox& mailbox : mailboxes) {
    // The first mailbox that has a delimiter decides it for new names; if none has, '/' stays.
    if (mailbox.delimiter != '\0') {
      delimiter_ = mailbox.delimiter;
      break;
    }
  }
  const std::string inboxPrefix = std::string("INBOX") + delimiter_;
  // One mailbox below INBOX is enough to set the prefix. A name without it, such as "Work" beside
  // "INBOX.Junk", simply keeps its full path.
  if (std::any_of(mailboxes.begin(), mailboxes.end(), [&](const imap::Mailbox& mailbox) {
        return StartsWithIgnoringCase(mailbox.name, inboxPrefix);
      })) {
    personalPrefix_ = inboxPrefix;
  }
  // Each mailbox's path below the top folder, in parts.
  std::map<std::string, const imap::Mailbox*> byPath;
  std::vector<std::pair<std::vector<std::string>, const imap::Mailbox*>> paths;
  for (const imap::Mailbox& mailbox : mailboxes) {
    // The Inbox gets no path, so it can never be found as an ancestor and no folder has it as
    // parent.
    if (IsInbox(mailbox.name)) continue;
    std::string_view text = mailbox.display_name;
    if (!personalPrefix_.empty() && StartsWithIgnoringCase(text, personalPrefix_)) {
      text.remove_prefix(personalPrefix_.size());
    }
    std::vector<std::string> parts;
    const char delimiter = mailbox.delimiter;
    // Splits at each delimiter: "Lists.dev.rust" gives three parts. When none is left, `end` is
    // npos and substr stops at the end of the text; a NUL delimiter makes the whole name one part.
    for (std::size_t start = 0;;) {
      const std::size_t end =
          delimiter == '\0' ? std::string_view::npos : text.find(delimiter, start);
      parts.emplace_back(text.substr(start, end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    // A doubled, leading or trailing delimiter leaves an empty part, as in "a..b".
    if (std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); })) {
      continue;  // a name no folder path can hold
    }
    // Points into the caller's vector, so `paths` and `byPath` must not outlive the constructor.
    paths.emplace_back(std::move(parts), &mailbox);
  }
  const auto joined = [](const std::vector<std::string>& parts, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) path += (i ? "/" : "") + parts[i];
    return path;
  };
  // emplace keeps the first mailbox for a path: if "INBOX.Junk" and "Junk" both come to "Junk",
  // folders below it hang under whichever was listed first.
  for (const auto& [parts, mailbox] : paths) byPath.emplace(joined(parts, parts.size()), mailbox);

  for (const imap::Mailbox& mailbox : mailboxes) {
    // Only the first spelling of INBOX becomes a folder.
    if (IsInbox(mailbox.name) && !Inbox()) {
      folders_.push_back({mailbox.name, "Inbox", {}, true, {}});
    }
  }
  for (const auto& [parts, mailbox] : paths) {
    ListedFolder folder;
    folder.mailbox = mailbox->name;
    folder.selectable =
        !mailbox->HasAttribute("\\Noselect") && !mailbox->HasAttribute("\\NonExistent");
    // With several matching attributes the one latest in kSpecialUses is kept, so \Junk with
    // \Trash gives \Trash.
    for (std::string_view use : kSpecialUses) {
      if (mailbox->HasAttribute(use)) folder.specialUse = use;
    }
    // Tries the longest proper prefix first. For "Lists/dev/rust" with only "Lists" listed, 2
    // parts fail and 1 matches, so the name starts at part 1 and is "dev/rust". With no match it
    // reaches 0: the parent stays empty and the name is the whole path.
    std::size_t ancestor = parts.size() - 1;
    for (; ancestor > 0; --ancestor) {
      const auto found = byPath.find(joined(parts, ancestor));
      if (found != byPath.end()) {
        folder.parent = found->second->name;
        break;
      }
    }
    for (std::size_t i = ancestor; i < parts.size(); ++i) {
      folder.displayName += (i > ancestor ? "/" : "") + parts[i];
    }
    // A mailbox listed twice is kept once.
    if (Find(folder.mailbox) == nullptr) folders_.push_back(std::move(folder));
  }
}

// Compares the server's name exactly, letter case included, unlike Inbox.
const ListedFolder* ImapFolderTree::Find(std::string_view mailbox) const {
  for (const ListedFolder& folder : folders_) {
    if (folder.mailbox == mailbox) return &folder;
  }
  return nullptr;
}

const ListedFolder* ImapFolderTree::Inbox() const {
  for (const ListedFolder& folder : folders_) {
    if (IsInbox(folder.mailbox)) return &folder;
  }
  return nullptr;
}

std::vector<const ListedFolder*> ImapFolderTree::Children(std::string_view parent) const {
  std::vector<const ListedFolder*> children;
  for (const ListedFolder& folder : folders_) {
    if (folder.parent == parent) children.push_back(&folder);
  }
  std::stable_sort(children.begin(), children.end(),
                   [](const ListedFolder* a, const ListedFolder* b) {
                     const bool aInbox = IsInbox(a->mailbox);
                     const bool bInbox = IsInbox(b->mailbox);
                     if (aInbox != bInbox) return aInbox;
                     return a->displayName < b->displayName;
                   });
  return children;
}

// Refuses "/" and the server's delimiter because either would read as a further level. Only `name`
// is encoded, since `parent` is already a server name. With the prefix "INBOX.", "Work" below the
// top folder becomes "INBOX.Work".
std::optional<std::string> ImapFolderTree::ChildMailbox(std::string_view parent,
                                                        std::string_view name) const {
  if (name.empty() || name.find('/') != std::string_view::npos ||
      name.find(delimiter_) != std::string_view::npos ||
      std::any_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    return std::nullopt;
  }
  const std::optional<std::string> encoded = imap::EncodeMailboxName(name);
  if (!encoded) return std::nullopt;
  if (parent.empty()) return personalPrefix_ + *encoded;
  return std::string(parent) + delimiter_ + *encoded;
}

}  // namespace mapi
