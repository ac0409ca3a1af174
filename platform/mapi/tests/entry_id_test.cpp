/*
 * Checks the byte strings that identify the store, its folders and its messages: a format byte, a
 * kind letter, then a payload. Identifiers are encoded and decoded back, compared for identity,
 * and fed in malformed to see them refused. A message's payload is folder, unique name and a hint
 * of where the file was last seen, parted by slashes; the hint is carried along but is no part of
 * the identity.
 */
#include "entry_id.h"

#include <gtest/gtest.h>

namespace mapi {
namespace {

std::optional<EntryId> Decode(const std::string& bytes) {
  return DecodeEntryId(reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<ULONG>(bytes.size()));
}

// The literal is split because a hex escape takes every hex digit after it: joined, \x01F would be
// the single byte 0x1F.
std::string Folder(const std::string& name) {
  return std::string(
             "\x01"
             "F") +
         name;
}
std::string MessageId(const std::string& payload) {
  return std::string(
             "\x01"
             "M") +
         payload;
}

TEST(EntryId, RoundTrips) {
  const MessageFile file{MessageDirectory::kCur, "1700.M1P2.host:2,S"};
  for (const EntryId& id :
       {EntryId::Store(), EntryId::Root(), EntryId::Top(), EntryId::Folder(""),
        EntryId::Folder("Lists.dev"), EntryId::Message("", file),
        EntryId::Message("Entw&APw-rfe", MessageFile{MessageDirectory::kNew, "1700.x"})}) {
    const std::optional<EntryId> decoded = Decode(EncodeEntryId(id));
    ASSERT_TRUE(decoded) << EncodeEntryId(id);
    EXPECT_TRUE(SameEntry(*decoded, id));
    // SameEntry does not look at the directory or the info part, so a hint lost on the way would
    // show only here.
    EXPECT_EQ(decoded->file, id.file);
  }
}

TEST(EntryId, IdentityIgnoresWhereTheFileWasSeen) {
  const EntryId unread = EntryId::Message("Sent", MessageFile{MessageDirectory::kNew, "1.a"});
  const EntryId read = EntryId::Message("Sent", MessageFile{MessageDirectory::kCur, "1.a:2,S"});
  // Reading a message moves its file from new to cur and adds :2,S; an identifier handed out
  // before that must still name it. The folder does count, as the next check shows.
  EXPECT_TRUE(SameEntry(unread, read));
  EXPECT_FALSE(SameEntry(unread, EntryId::Message("", MessageFile{MessageDirectory::kNew, "1.a"})));
  EXPECT_FALSE(SameEntry(EntryId::Folder(""), EntryId::Top()));
  EXPECT_FALSE(SameEntry(EntryId::Folder("a"), EntryId::Folder("b")));
}

TEST(EntryId, RejectsIdentifiersThatAreNotOursOrLeadOutside) {
  // Names that become paths are the main concern: a slash, two dots in a row or a leading dot
  // could lead out of the folder or to another one. The NUL case gives its length, 4, since a
  // string built from the bare literal would end before the NUL.
  for (const std::string& bad : {
           std::string(),
           std::string("\x01"),
           std::string("\x02"
                       "R"),  // another format
           std::string("\x01"
                       "X"),  // unknown kind
           std::string("\x01"
                       "Rextra"),  // root with a payload
           Folder(".."),
           Folder("../../etc"),
           Folder("a/b"),
           Folder("a..b"),
           Folder(".hidden"),
           Folder("line\nbreak"),
           Folder(std::string("nul\0", 4)),
           MessageId("Sent/1.a"),    // no hint separator
           MessageId("Sent/../x/"),  // unique name with '/'
           MessageId("../Sent/1.a/"),
           MessageId("Sent/.hidden/"),
           MessageId("Sent//"),
           MessageId("Sent/1.a/x:2,S"),  // neither new nor cur
           MessageId("Sent/1.a/cx"),     // info part without ':'
           MessageId("Sent/1.a/c:2,/x"),
       }) {
    EXPECT_EQ(Decode(bad), std::nullopt) << bad;
  }
  // A null pointer is refused even with a length that claims five bytes, so it must be tested
  // before anything is read.
  EXPECT_EQ(DecodeEntryId(nullptr, 5), std::nullopt);
}

TEST(EntryId, AllocatedCopyMatches) {
  ULONG size = 0;
  LPENTRYID bytes = nullptr;
  ASSERT_EQ(AllocateEntryId(EntryId::Folder("Sent"), &size, &bytes), S_OK);
  // Building the string from exactly size bytes checks the reported length too. The buffer belongs
  // to the caller, who releases it with MAPIFreeBuffer.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size),
            EncodeEntryId(EntryId::Folder("Sent")));
  MAPIFreeBuffer(bytes);
}

}  // namespace
}  // namespace mapi
