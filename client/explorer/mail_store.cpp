/*
 * Reads and changes mail through the MAPI default store: the folder tree with counts, list rows,
 * whole messages, read flags and moves. A caller gets entry identifiers from the tree, the lookups
 * or the rows and hands them back; each use opens the object afresh through OpenEntryFolder or
 * OpenMessage. Just `store_` is kept between calls, and while it is null nothing can be opened.
 * Header fields are cut out of the header block by HeaderValue, then decoded with the character
 * set of the body.
 */
#include "mail_store.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "header_text.h"
#include "platform/mapi_memory.h"
#include "platform/storewick.h"

namespace {

// Copies by the stored length, so zero bytes inside an identifier survive. A property the store
// could not give has type PT_ERROR and holds an error code where the pointer would be, hence the
// type test.
std::string BinaryOf(const SPropValue& value) {
  if (PROP_TYPE(value.ulPropTag) != PT_BINARY || value.Value.bin.lpb == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(value.Value.bin.lpb), value.Value.bin.cb);
}

std::string StringOf(const SPropValue& value) {
  if (PROP_TYPE(value.ulPropTag) != PT_STRING8 || value.Value.lpszA == nullptr) return {};
  return value.Value.lpszA;
}

// MAPI takes identifiers as non-const bytes; it does not write them.
LPENTRYID Bytes(const std::string& id) {
  // The pointer borrows the string's own buffer, so the string must stay alive and unchanged until
  // the MAPI call returns.
  return reinterpret_cast<LPENTRYID>(const_cast<char*>(id.data()));
}

// Strings of different length are unequal, as the four-iterator std::equal checks. The casts are
// needed because std::tolower is undefined for the negative values that bytes above 127 have where
// char is signed.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// RowFrom picks these by index 0 to 4, so a column added or moved here must be changed there too,
// along with its count test.
SizedSPropTagArray<5> listColumns{
    5, {PR_ENTRYID, PR_MESSAGE_FLAGS, PR_TRANSPORT_MESSAGE_HEADERS, PR_SUBJECT, PR_MESSAGE_SIZE}};

// Folders nest no deeper than this; a deeper tree is cut (it can only come from a loop).
constexpr int kMaxDepth = 32;

}  // namespace

MailStore::MailStore(IMAPISession* session) {
  if (session == nullptr || FAILED(OpenDefaultMessageStore(session, store_.Put()))) {
    store_.Reset();
  }
}

// An empty identifier is passed as null with length 0, which MAPI takes as the root folder. The
// lookups below return empty on failure, so a caller must test for that first or it gets the root.
// An identifier of anything but a folder gives null.
ComPtr<IMAPIFolder> MailStore::OpenEntryFolder(const std::string& entryId) const {
  ComPtr<IMAPIFolder> folder;
  if (!store_) return folder;
  ComPtr<IUnknown> opened;
  ULONG type = 0;
  if (SUCCEEDED(store_->OpenEntry(static_cast<ULONG>(entryId.size()),
                                  entryId.empty() ? nullptr : Bytes(entryId), nullptr,
                                  MAPI_BEST_ACCESS, &type, opened.Put())) &&
      type == MAPI_FOLDER) {
    opened.As(&folder);
  }
  return folder;
}

// Fills `node` with its subfolders, depth first. A hierarchy table that cannot be read leaves the
// node without children and is not reported. Tree starts at depth 0; depth 32 still reads a table,
// 33 returns at once.
void MailStore::AddChildren(IMAPIFolder* folder, FolderNode* node, int depth) const {
  if (depth > kMaxDepth) return;
  ComPtr<IMAPITable> table;
  if (FAILED(folder->GetHierarchyTable(0, table.Put())) || !table) return;
  SizedSPropTagArray<2> columns{2, {PR_ENTRYID, PR_DISPLAY_NAME}};
  LPSRowSet raw = nullptr;
  if (FAILED(HrQueryAllRows(table.Get(), AsPropTagArray(columns), nullptr, nullptr, 0, &raw))) {
    return;
  }
  const RowSet rows(raw);
  for (ULONG i = 0; i < rows->cRows; ++i) {
    const SRow& row = rows->aRow[i];
    FolderNode child;
    child.entryId = BinaryOf(row.lpProps[0]);
    child.name = StringOf(row.lpProps[1]);
    // The root's path is empty, so a top folder "Mail" has the path "Mail" and its child "Work"
    // has "Mail/Work".
    child.path = node->path.empty() ? child.name : node->path + "/" + child.name;
    const ComPtr<IMAPIFolder> opened = OpenEntryFolder(child.entryId);
    if (!opened) continue;  // gone since the table was read
    ReadCounts(opened.Get(), &child);
    // The subtree is finished while `child` is still a local, so no pointer into `children` is
    // held when that vector grows.
    AddChildren(opened.Get(), &child, depth + 1);
    node->children.push_back(std::move(child));
  }
}

void MailStore::ReadCounts(IMAPIFolder* folder, FolderNode* node) {
  // Both counts in one call: the store lists the folder once for the two.
  SizedSPropTagArray<2> counts{2, {PR_CONTENT_COUNT, PR_CONTENT_UNREAD}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  const HRESULT result = folder->GetProps(AsPropTagArray(counts), 0, &count, &values);
  const PropertyValue held(values);
  // GetProps also succeeds when it got just one of the two; the other then has type PT_ERROR. Each
  // type is therefore tested, and a count that was not given keeps its old value.
  if (SUCCEEDED(result) && count == 2) {
    if (PROP_TYPE(values[0].ulPropTag) == PT_LONG) node->messages = values[0].Value.l;
    if (PROP_TYPE(values[1].ulPropTag) == PT_LONG) node->unread = values[1].Value.l;
  }
}

// Fills in the identifier and the two counts; name and path stay empty, so the result cannot stand
// in for a whole node of the tree.
std::optional<FolderNode> MailStore::Counted(const std::string& folderId) const {
  const ComPtr<IMAPIFolder> folder = OpenEntryFolder(folderId);
  if (!folder) return std::nullopt;
  FolderNode node;
  node.entryId = folderId;
  ReadCounts(folder.Get(), &node);
  return node;
}

std::optional<FolderNode> MailStore::Tree() const {
  const ComPtr<IMAPIFolder> root = OpenEntryFolder("");
  if (!root) return std::nullopt;
  FolderNode rootNode;
  AddChildren(root.Get(), &rootNode, 0);
  if (rootNode.children.empty()) return std::nullopt;
  // The store has one top folder, named after the profile.
  return std::move(rootNode.children.front());
}

std::string MailStore::InboxId() const {
  ComPtr<IMAPIFolder> inbox;
  if (!store_ || FAILED(OpenInbox(store_.Get(), inbox.Put())) || !inbox) return {};
  const PropertyValue id = Property(inbox.Get(), PR_ENTRYID);
  return id ? BinaryOf(*id) : std::string();
}

std::string MailStore::FolderId(const std::string& path) const {
  ComPtr<IMAPIFolder> folder;
  if (!store_ || FAILED(OpenFolder(store_.Get(), path, folder.Put())) || !folder) return {};
  const PropertyValue id = Property(folder.Get(), PR_ENTRYID);
  return id ? BinaryOf(*id) : std::string();
}

// Reads the whole tree to look through the top folder's direct children. Case is ignored:
// "archive" finds an existing "Archive" instead of making a second folder, and the first match in
// the store's order wins.
std::string MailStore::TopLevelFolderId(const std::string& name) const {
  const std::optional<FolderNode> top = Tree();
  if (!top) return {};
  for (const FolderNode& child : top->children) {
    if (EqualsIgnoringCase(child.name, name)) return child.entryId;
  }
  const ComPtr<IMAPIFolder> topFolder = OpenEntryFolder(top->entryId);
  ComPtr<IMAPIFolder> created;
  std::string folderName = name;
  // OPEN_IF_EXISTS covers a folder that appeared after the tree was read: it is opened, where the
  // call would otherwise fail on the name.
  if (!topFolder ||
      FAILED(topFolder->CreateFolder(FOLDER_GENERIC, folderName.data(), nullptr, nullptr,
                                     OPEN_IF_EXISTS, created.Put())) ||
      !created) {
    return {};
  }
  const PropertyValue id = Property(created.Get(), PR_ENTRYID);
  return id ? BinaryOf(*id) : std::string();
}

// Equal bytes settle it without the store. A missing store or a failed comparison counts as
// different.
bool MailStore::SameEntry(const std::string& a, const std::string& b) const {
  if (a == b) return true;
  ULONG same = 0;
  return store_ &&
         SUCCEEDED(store_->CompareEntryIDs(static_cast<ULONG>(a.size()), Bytes(a),
                                           static_cast<ULONG>(b.size()), Bytes(b), 0, &same)) &&
         same != 0;
}

ComPtr<IMAPITable> MailStore::ContentsTable(const std::string& folderId) const {
  ComPtr<IMAPITable> table;
  const ComPtr<IMAPIFolder> folder = OpenEntryFolder(folderId);
  // A table whose columns could not be set is dropped, since RowFrom would misread its rows by
  // position.
  if (!folder || FAILED(folder->GetContentsTable(0, table.Put())) ||
      FAILED(table->SetColumns(ListColumns(), 0))) {
    table.Reset();
  }
  return table;
}

LPSPropTagArray MailStore::ListColumns() { return AsPropTagArray(listColumns); }

MessageRow MailStore::RowFrom(const SRow& row) {
  MessageRow result;
  if (row.cValues < 5) return result;
  const SPropValue* values = row.lpProps;
  result.entryId = BinaryOf(values[0]);
  // The read flag is one bit among several: flags 3 & 1 give 1, read; flags 2 & 1 give 0, unread.
  // Flags the store could not give count as unread.
  result.read = PROP_TYPE(values[1].ulPropTag) == PT_LONG &&
                (values[1].Value.l & static_cast<LONG>(MSGFLAG_READ)) != 0;
  const std::string headers = StringOf(values[2]);
  // Needed before From and Subject, whose raw 8-bit text may be in the character set of the body.
  const std::string charset = CharsetParameter(HeaderValue(headers, "Content-Type"));
  result.from = DisplayHeaderText(HeaderValue(headers, "From"), charset);
  result.date = HeaderValue(headers, "Date");
  result.sent = ParseMessageDate(result.date);
  // The header as written, read by the rule of header_text.h; the store's own subject when
  // the message has no header block.
  result.subject = headers.empty() ? StringOf(values[3])
                                   : DisplayHeaderText(HeaderValue(headers, "Subject"), charset);
  if (PROP_TYPE(values[4].ulPropTag) == PT_LONG) result.size = values[4].Value.l;
  return result;
}

ComPtr<IMessage> MailStore::OpenMessage(const std::string& messageId) const {
  if (!store_) return {};
  ComPtr<IUnknown> opened;
  ULONG type = 0;
  if (FAILED(store_->OpenEntry(static_cast<ULONG>(messageId.size()), Bytes(messageId), nullptr,
                               MAPI_BEST_ACCESS, &type, opened.Put())) ||
      type != MAPI_MESSAGE) {
    return {};
  }
  ComPtr<IMessage> message;
  if (FAILED(opened.As(&message))) return {};
  return message;
}

std::optional<ReadableMessage> MailStore::Readable(const std::string& messageId, bool withRaw,
                                                   bool markRead) const {
  const ComPtr<IMessage> message = OpenMessage(messageId);
  if (!message) return std::nullopt;
  ReadableMessage readable;
  const PropertyValue headerBlock = Property(message.Get(), PR_TRANSPORT_MESSAGE_HEADERS);
  const std::string headers = headerBlock ? StringOf(*headerBlock) : std::string();
  const std::string charset = CharsetParameter(HeaderValue(headers, "Content-Type"));
  readable.from = DisplayHeaderText(HeaderValue(headers, "From"), charset);
  readable.to = DisplayHeaderText(HeaderValue(headers, "To"), charset);
  readable.cc = DisplayHeaderText(HeaderValue(headers, "Cc"), charset);
  readable.date = HeaderValue(headers, "Date");
  readable.sent = ParseMessageDate(readable.date);
  if (!headers.empty()) {
    readable.subject = DisplayHeaderText(HeaderValue(headers, "Subject"), charset);
  } else if (const PropertyValue subject = Property(message.Get(), PR_SUBJECT)) {
    readable.subject = StringOf(*subject);
  }
  if (const PropertyValue body = Property(message.Get(), PR_BODY)) readable.body = StringOf(*body);
  if (withRaw) {
    if (const PropertyValue raw = Property(message.Get(), PR_INTERNET_CONTENT)) {
      readable.raw = BinaryOf(*raw);
    }
  }
  // Comes last, so a failure here costs nothing already read and shows just in `markedRead`.
  readable.markedRead = markRead && SUCCEEDED(message->SetReadFlag(0));
  return readable;
}

bool MailStore::SetRead(const std::vector<std::string>& messageIds, bool read) const {
  // Without a store the answer is false even for an empty list; with one, an empty list gives
  // true.
  bool all = static_cast<bool>(store_);
  for (const std::string& id : messageIds) {
    const ComPtr<IMessage> message = OpenMessage(id);
    // A failure does not end the loop: the messages after it are still marked.
    if (!message || FAILED(message->SetReadFlag(read ? 0 : CLEAR_READ_FLAG))) all = false;
  }
  return all;
}

bool MailStore::Move(const std::string& fromId, const std::vector<std::string>& messageIds,
                     const std::string& toId) const {
  if (messageIds.empty()) return true;
  const ComPtr<IMAPIFolder> from = OpenEntryFolder(fromId);
  const ComPtr<IMAPIFolder> to = OpenEntryFolder(toId);
  if (!from || !to) return false;
  // The user moves a message whatever its flags are by now (opening it marks it read, and other
  // mail programs rename it too), while the store moves a message only under the name its
  // identifier gives: each identifier is taken as the message's file is named now.
  std::vector<std::string> current;
  current.reserve(messageIds.size());
  for (const std::string& id : messageIds) {
    const ComPtr<IMessage> message = OpenMessage(id);
    const PropertyValue now = message ? Property(message.Get(), PR_ENTRYID) : PropertyValue();
    // A message that cannot be opened keeps the identifier given, so it still goes to the store
    // and is not silently dropped from the list.
    current.push_back(now ? BinaryOf(*now) : id);
  }
  std::vector<SBinary> entries;
  entries.reserve(current.size());
  // SBinary merely points at the bytes, so `current` must be complete before this loop and
  // untouched until CopyMessages returns; a vector that grew would move its strings and leave the
  // pointers dangling.
  for (const std::string& id : current) {
    entries.push_back(SBinary{static_cast<ULONG>(id.size()), Bytes(id)});
  }
  ENTRYLIST list{static_cast<ULONG>(entries.size()), entries.data()};
  return SUCCEEDED(from->CopyMessages(&list, nullptr, to.Get(), 0, nullptr, MESSAGE_MOVE));
}

// Goes line by line and returns the first field of that name, ignoring later ones. `name` comes
// without the colon. A continuation line of another field cannot match even with a colon in it,
// because its leading white space takes part in the comparison.
std::string HeaderValue(const std::string& headers, const std::string& name) {
  std::size_t start = 0;
  while (start < headers.size()) {
    std::size_t end = headers.find('\n', start);
    if (end == std::string::npos) end = headers.size();
    const std::string_view line(headers.data() + start, end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && EqualsIgnoringCase(line.substr(0, colon), name)) {
      std::string value(line.substr(colon + 1));
      // Continuation lines begin with white space.
      while (end + 1 < headers.size() && (headers[end + 1] == ' ' || headers[end + 1] == '\t')) {
        const std::size_t next = headers.find('\n', end + 1);
        const std::size_t stop = next == std::string::npos ? headers.size() : next;
        // The line break becomes a space and the continuation keeps its own: "Subject: Hello\r\n
        // world" gives "Hello  world", with two spaces.
        value += ' ';
        value += headers.substr(end + 1, stop - end - 1);
        end = stop;
      }
      // Must precede the trimming, which would otherwise stop at a final carriage return and keep
      // the blanks before it.
      std::erase(value, '\r');
      const auto first = value.find_first_not_of(" \t");
      const auto last = value.find_last_not_of(" \t");
      // A field that holds only blanks gives an empty string, the same as a field that is not
      // there.
      return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    }
    start = end + 1;
  }
  return {};
}
