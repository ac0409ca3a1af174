// Messages opened from the store: identity across renames and their properties.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "entry_id.h"
#include "store_fixture.h"
#include "testing/scoped_permission_checks.h"

namespace mapi {
namespace {

using mapi_test::BinaryProp;
using mapi_test::LongProp;
using mapi_test::StringProp;
namespace fs = std::filesystem;

// Builds an identifier without listing the folder, so a test can ask for a message that was never
// in the maildir or that the contents table leaves out, such as a FIFO.
std::string MessageId(const std::string& folder, MessageDirectory directory,
                      const std::string& name) {
  return EncodeEntryId(EntryId::Message(folder, MessageFile{directory, name}));
}

class MessageTest : public mapi_test::StoreTest {
 protected:
  // The limit goes to the store fixture and applies to each property value on its own. At 16 MiB
  // it is out of the way of the ordinary tests; the fixtures derived from this one pass 64 or 4096
  // bytes to reach it.
  explicit MessageTest(ULONG maxPropertySize = 16u * 1024 * 1024) : StoreTest(maxPropertySize) {}

  // Delivers `content` to the Inbox's new/ and opens it through its contents-table identifier.
  ComPtr<IMessage> DeliverAndOpen(std::string_view content) {
    // The file name is the same on each call, so a second delivery in one test still leaves one
    // message in the Inbox, as the count below expects. Read what you need from an earlier message
    // before calling this again, since its file then holds other content.
    maildir_.Deliver("", "new", "100.message", content);
    const std::vector<std::string> ids = MessageIds(FolderAt("Mailbox/Inbox").Get());
    // An ASSERT cannot be used in a function that returns a value, so an unexpected count is only
    // recorded here. The empty case then returns null instead of indexing an empty vector, and
    // callers stop at their own ASSERT_TRUE.
    EXPECT_EQ(ids.size(), 1u);
    return ids.empty() ? nullptr : OpenMessage(ids[0]);
  }
};

TEST_F(MessageTest, OpenEntryFollowsFlagChangesByOtherPrograms) {
  maildir_.Deliver("", "new", "100.a", "Subject: one\n\nbody\n");
  // The identifier is taken while the file is still new/100.a and is used unchanged for every
  // later lookup, so each OpenMessage below has to find the file under a name the identifier was
  // not made from.
  const std::string id = MessageIds(FolderAt("Mailbox/Inbox").Get()).at(0);
  EXPECT_EQ(LongProp(OpenMessage(id).Get(), PR_MESSAGE_FLAGS), 0);

  // Moving to cur/ with an empty flag list means another program has seen the mailbox, not that
  // the message was read, so the flags stay 0.
  fs::rename(maildir_.path() / "new" / "100.a", maildir_.path() / "cur" / "100.a:2,");
  ComPtr<IMessage> seen = OpenMessage(id);
  ASSERT_TRUE(seen);
  EXPECT_EQ(LongProp(seen.Get(), PR_MESSAGE_FLAGS), 0);

  // Only the S in the name becomes MSGFLAG_READ. The R for replied adds nothing, as the flags are
  // compared for equality and not for a single bit.
  fs::rename(maildir_.path() / "cur" / "100.a:2,", maildir_.path() / "cur" / "100.a:2,RS");
  ComPtr<IMessage> read = OpenMessage(id);
  ASSERT_TRUE(read);
  EXPECT_EQ(LongProp(read.Get(), PR_MESSAGE_FLAGS), static_cast<LONG>(MSGFLAG_READ));
  EXPECT_EQ(StringProp(read.Get(), PR_SUBJECT), "one");

  // An opened message still reads its text after the file is renamed again.
  ComPtr<IMessage> opened = OpenMessage(id);
  fs::rename(maildir_.path() / "cur" / "100.a:2,RS", maildir_.path() / "cur" / "100.a:2,FRS");
  EXPECT_EQ(StringProp(opened.Get(), PR_BODY), "body\n");

  // Starts at 0 so that the 1 expected below can only come from the call. The store does the
  // comparison because the identifier reported by the renamed message is required to mean the same
  // message, not to have the same bytes.
  ULONG same = 0;
  std::string current = *BinaryProp(opened.Get(), PR_ENTRYID);
  std::string original = id;
  ASSERT_EQ(store_->CompareEntryIDs(mapi_test::EntrySize(original), mapi_test::EntryBytes(original),
                                    mapi_test::EntrySize(current), mapi_test::EntryBytes(current),
                                    0, &same),
            S_OK);
  EXPECT_EQ(same, 1u);
}

// One file as it lies in the maildir, the flags given to SetReadFlag, and the directory and name
// the file must have afterwards.
struct ReadFlagCase {
  const char* subdirectory;
  const char* name;
  ULONG flags;
  const char* expectedSubdirectory;
  const char* expectedName;
};

class SetReadFlag : public MessageTest, public testing::WithParamInterface<ReadFlagCase> {};

TEST_P(SetReadFlag, RenamesTheFileKeepingItsOtherFlags) {
  const ReadFlagCase& c = GetParam();
  maildir_.Deliver("", c.subdirectory, c.name, "Subject: s\n\nbody\n");
  const std::string id = MessageIds(FolderAt("Mailbox/Inbox").Get()).at(0);
  ComPtr<IMessage> message = OpenMessage(id);
  ASSERT_TRUE(message);
  ASSERT_EQ(message->SetReadFlag(c.flags), S_OK);
  EXPECT_EQ(maildir_.Files("", c.expectedSubdirectory), std::vector<std::string>{c.expectedName});
  // Looking into the other directory as well catches a file that was copied or linked to its new
  // name without the old one being removed.
  const char* other = std::string(c.expectedSubdirectory) == "cur" ? "new" : "cur";
  EXPECT_TRUE(maildir_.Files("", other).empty());
  // Without CLEAR_READ_FLAG the call marks the message read, so flags of 0 expect MSGFLAG_READ and
  // CLEAR_READ_FLAG expects 0.
  const LONG read = (c.flags & CLEAR_READ_FLAG) == 0 ? static_cast<LONG>(MSGFLAG_READ) : 0;
  // The state is checked twice: on the object that made the change, which must not keep the flags
  // it was opened with, and on a fresh one opened through the identifier from before the rename.
  EXPECT_EQ(LongProp(message.Get(), PR_MESSAGE_FLAGS), read);
  EXPECT_EQ(LongProp(OpenMessage(id).Get(), PR_MESSAGE_FLAGS), read);
  EXPECT_EQ(StringProp(message.Get(), PR_BODY), "body\n");
}

// Marking as read moves a file out of new/ and puts S in its alphabetical place, so F becomes FS.
// A file that already has S keeps its name. Clearing takes out S alone, FRS becoming FR, and the
// file stays in cur/; a file in new/ has no flags to lose and is not moved.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetReadFlag,
    testing::Values(ReadFlagCase{"new", "100.a", 0, "cur", "100.a:2,S"},
                    ReadFlagCase{"cur", "100.a:2,F", 0, "cur", "100.a:2,FS"},
                    ReadFlagCase{"cur", "100.a:2,RST", 0, "cur", "100.a:2,RST"},
                    ReadFlagCase{"cur", "100.a:2,FRS", CLEAR_READ_FLAG, "cur", "100.a:2,FR"},
                    ReadFlagCase{"new", "100.a", CLEAR_READ_FLAG, "new", "100.a"}));

TEST_F(MessageTest, SetReadFlagFollowsRenamesAndRefusesWhatIsGone) {
  maildir_.Deliver("", "new", "100.a", "Subject: s\n\nbody\n");
  const std::string id = MessageIds(FolderAt("Mailbox/Inbox").Get()).at(0);
  ComPtr<IMessage> message = OpenMessage(id);
  ASSERT_TRUE(message);
  // An unknown flag is refused before the file is touched: the rename that follows would throw if
  // 100.a had already left new/.
  EXPECT_EQ(message->SetReadFlag(0x2), MAPI_E_UNKNOWN_FLAGS);
  // Another program took it into cur/ meanwhile.
  fs::rename(maildir_.path() / "new" / "100.a", maildir_.path() / "cur" / "100.a:2,F");
  // The message was opened as new/100.a, yet the call has to find the file in cur/ and add S to
  // the flags it has now. Building the name from the state at opening would lose the F set by the
  // other program.
  EXPECT_EQ(message->SetReadFlag(0), S_OK);
  EXPECT_EQ(maildir_.Files("", "cur"), std::vector<std::string>{"100.a:2,FS"});
  fs::remove(maildir_.path() / "cur" / "100.a:2,FS");
  EXPECT_EQ(message->SetReadFlag(CLEAR_READ_FLAG), MAPI_E_NOT_FOUND);
}

TEST_F(MessageTest, SizeIsTheFileSize) {
  ComPtr<IMessage> message = DeliverAndOpen("Subject: s\n\n12345\n");
  ASSERT_TRUE(message);
  // The size counts the stored bytes, headers and separator included: 11 for the subject line, 1
  // for the empty line and 6 for the body make 18.
  EXPECT_EQ(LongProp(message.Get(), PR_MESSAGE_SIZE), 18);
}

TEST_F(MessageTest, VanishedMessageIsNotFound) {
  maildir_.Deliver("", "cur", "100.a:2,S");
  const std::string id = MessageIds(FolderAt("Mailbox/Inbox").Get()).at(0);
  fs::remove(maildir_.path() / "cur" / "100.a:2,S");
  // Three kinds of absence must give the same code: a file removed after it was listed, a name
  // that never existed, and a folder that does not exist. The result starts as S_OK so that a
  // failure which does not set it is noticed.
  HRESULT result = S_OK;
  EXPECT_FALSE(OpenMessage(id, &result));
  EXPECT_EQ(result, MAPI_E_NOT_FOUND);
  EXPECT_FALSE(OpenMessage(MessageId("", MessageDirectory::kNew, "never.there"), &result));
  EXPECT_EQ(result, MAPI_E_NOT_FOUND);
  EXPECT_FALSE(OpenMessage(MessageId("NoFolder", MessageDirectory::kNew, "x"), &result));
  EXPECT_EQ(result, MAPI_E_NOT_FOUND);
}

TEST_F(MessageTest, IdentifiersNeverReachOutsideTheMaildir) {
  // A real message is placed outside the maildir so that a lookup that did leave it would have
  // something to open, and the test could not pass merely because nothing is there.
  fs::create_directories(dir_.path() / "outside" / "new");
  mapi_test::WriteFile((dir_.path() / "outside" / "new" / "secret").string(),
                       "Subject: secret\n\n");
  for (const std::string& payload : {std::string("../outside/secret/"), std::string("/secret/n"),
                                     std::string("./../outside/secret/n")}) {
    HRESULT result = S_OK;
    // The identifier is put together by hand because the payload has to arrive exactly as written,
    // including separators that do not divide into a valid folder, name and directory.
    std::string id = std::string(
                         "\x01"
                         "M") +
                     payload;
    EXPECT_FALSE(OpenMessage(id, &result)) << payload;
    // Either code will do, since an identifier may be rejected when it is decoded or lead to no
    // file. What matters is that no message is opened.
    EXPECT_TRUE(result == MAPI_E_INVALID_ENTRYID || result == MAPI_E_NOT_FOUND) << payload;
  }
}

TEST_F(MessageTest, PropertiesOfAMimeMessage) {
  const std::string headers =
      "From: Ann <ann@example.org>\r\n"
      "Subject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: text/plain; charset=iso-8859-1\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n";
  ComPtr<IMessage> message = DeliverAndOpen(headers + "\r\ncaf=E9\r\n");
  ASSERT_TRUE(message);
  // The header text is the stored bytes, with CRLF line ends and the subject still in its encoded
  // form, and it stops before the empty line. Only PR_SUBJECT is decoded.
  EXPECT_EQ(StringProp(message.Get(), PR_TRANSPORT_MESSAGE_HEADERS), headers);
  // The literal is split because e is a hexadecimal digit: written together, \x9Fe would be read
  // as one escape that is too large for a char.
  EXPECT_EQ(StringProp(message.Get(), PR_SUBJECT),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(StringProp(message.Get(), PR_BODY), "caf\xC3\xA9\r\n");
  EXPECT_EQ(LongProp(message.Get(), PR_OBJECT_TYPE), static_cast<LONG>(MAPI_MESSAGE));
  EXPECT_EQ(BinaryProp(message.Get(), PR_PARENT_ENTRYID), EncodeEntryId(EntryId::Folder("")));
}

TEST_F(MessageTest, AllPropertiesAtOnceLeavesOutWhatIsAbsent) {
  ComPtr<IMessage> message = DeliverAndOpen("From: a\n\n");  // no subject; empty body
  ULONG count = 0;
  LPSPropValue values = nullptr;
  // A null tag array asks for all properties the message has. Absent ones are left out altogether
  // instead of being returned as errors, which is why the result is S_OK and not a warning.
  ASSERT_EQ(message->GetProps(nullptr, 0, &count, &values), S_OK);
  std::vector<ULONG> tags;
  for (ULONG i = 0; i < count; ++i) tags.push_back(values[i].ulPropTag);
  MAPIFreeBuffer(values);
  // The order is compared too. PR_SUBJECT is missing because there is no such header, while
  // PR_BODY is listed because an empty body is still a value.
  EXPECT_EQ(tags, (std::vector<ULONG>{PR_ENTRYID, PR_PARENT_ENTRYID, PR_OBJECT_TYPE,
                                      PR_MESSAGE_FLAGS, PR_MSG_STATUS, PR_TRANSPORT_MESSAGE_HEADERS,
                                      PR_BODY, PR_MESSAGE_SIZE, PR_INTERNET_CONTENT}));
}

TEST_F(MessageTest, NoBodyAndNoHeadersAreAbsent) {
  // The only part is an image, so there is no text to offer as a body, and the outer headers have
  // no Subject. Both are absent, which differs from being empty.
  ComPtr<IMessage> message = DeliverAndOpen(
      "Content-Type: multipart/mixed; boundary=B\n\n--B\nContent-Type: image/png\n\nPNG\n--B--\n");
  PropertyValue value;
  EXPECT_EQ(HrGetOneProp(message.Get(), PR_BODY, value.Put()), MAPI_E_NOT_FOUND);
  EXPECT_EQ(value.Get(), nullptr);
  EXPECT_EQ(HrGetOneProp(message.Get(), PR_SUBJECT, value.Put()), MAPI_E_NOT_FOUND);

  // A file that begins with the empty line has a header block of no bytes, and that counts as
  // absent.
  ComPtr<IMessage> bare = DeliverAndOpen("\nonly a body\n");
  EXPECT_EQ(HrGetOneProp(bare.Get(), PR_TRANSPORT_MESSAGE_HEADERS, value.Put()), MAPI_E_NOT_FOUND);
}

struct ZeroByteCase {
  // Serves as the test's name suffix and as its printed form, so it must be unique in the suite
  // and made of letters and digits.
  const char* name;
  // A std::string and not a C string, because the content holds zero bytes that would end the
  // latter.
  std::string content;
  ULONG tag;
  std::string expected;

  // Makes the test framework print the case's name in place of a dump of the whole structure.
  friend void PrintTo(const ZeroByteCase& c, std::ostream* out) { *out << c.name; }
};

class ZeroBytes : public MessageTest, public testing::WithParamInterface<ZeroByteCase> {};

// A zero byte used to end the string it was in, hiding the rest from the filter.
TEST_P(ZeroBytes, NothingAfterThemIsLost) {
  ComPtr<IMessage> message = DeliverAndOpen(GetParam().content);
  ASSERT_TRUE(message);
  EXPECT_EQ(StringProp(message.Get(), GetParam().tag), GetParam().expected);
}

using namespace std::string_literals;

// The s suffix keeps each literal's full length; without it the content would stop at its first
// zero byte. Zero bytes become blanks in the header text and the body but vanish from the subject.
// The base64 case needs no suffix, as its zero bytes appear only on decoding: AGNo gives 0, c, h.
INSTANTIATE_TEST_SUITE_P(
    Places, ZeroBytes,
    testing::Values(
        ZeroByteCase{"HeaderLine", "Subject: s\nX-Odd: a\0b\nTo: c\n\nbody\n"s,
                     PR_TRANSPORT_MESSAGE_HEADERS, "Subject: s\nX-Odd: a b\nTo: c\n"},
        // Headers are read as if their zero bytes were not there.
        ZeroByteCase{"Subject", "Subject: cheap\0pills\n\nbody\n"s, PR_SUBJECT, "cheappills"},
        ZeroByteCase{"HeaderLineBeforeTheSubject", "X-Odd: \0\nSubject: cheap pills\n\nb\n"s,
                     PR_SUBJECT, "cheap pills"},
        ZeroByteCase{"StartOfBody", "Subject: s\n\n\0\0cheap pills\nnow\0\n"s, PR_BODY,
                     "  cheap pills\nnow \n"},
        ZeroByteCase{"EncodedInTheBody", "Content-Transfer-Encoding: base64\n\nAGNoZWFwAHBpbGxz\n",
                     PR_BODY, " cheap pills"},
        ZeroByteCase{"Html",
                     "Content-Type: text/html\n\n\0<p>cheap\0<b>pills</b></p>\0<p>now</p>\n"s,
                     PR_BODY, "cheap pills\nnow\n"},
        // Zero bytes that are part of characters are not blanks.
        ZeroByteCase{"Utf16Body", "Content-Type: text/plain; charset=utf-16le\n\nh\0i\0"s, PR_BODY,
                     "hi"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(MessageTest, WrongTypeIsNotFound) {
  ComPtr<IMessage> message = DeliverAndOpen("Subject: s\n\nb\n");
  PropertyValue value;
  // A value is not converted to another type on request: the subject asked for as a number is
  // reported as absent. PT_UNSPECIFIED leaves the choice of type to the message, and the returned
  // tag tells which it was.
  EXPECT_EQ(HrGetOneProp(message.Get(), CHANGE_PROP_TYPE(PR_SUBJECT, PT_LONG), value.Put()),
            MAPI_E_NOT_FOUND);
  ASSERT_EQ(HrGetOneProp(message.Get(), CHANGE_PROP_TYPE(PR_SUBJECT, PT_UNSPECIFIED), value.Put()),
            S_OK);
  EXPECT_EQ(value->ulPropTag, PR_SUBJECT);
  ULONG count = 0;
  LPSPropValue values = nullptr;
  EXPECT_EQ(message->GetProps(nullptr, MAPI_UNICODE, &count, &values), MAPI_E_BAD_CHARWIDTH);
}

TEST_F(MessageTest, GarbageFilesNeverCrash) {
  // The fixed seed makes the noise the same on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string noise(200000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::vector<std::string> inputs = {
      "",
      "\r\n\r\n",
      noise,
      std::string(300000, 'x'),
      "Subject: " + std::string(500000, 's'),
      "Content-Type: multipart/alternative; boundary=Q\n\n--Q\n--Q\n--Q--",
      "Content-Type: text/html\n\n<<<<>>>>&&&&" + noise};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    maildir_.Deliver("", "new", "garbage." + std::to_string(i), inputs[i]);
  }
  ComPtr<IMAPIFolder> inbox = FolderAt("Mailbox/Inbox");
  const std::vector<std::string> ids = MessageIds(inbox.Get());
  // Each file counts as a message whatever it holds, the empty one included.
  ASSERT_EQ(ids.size(), inputs.size());
  for (const std::string& id : ids) {
    ComPtr<IMessage> message = OpenMessage(id);
    ASSERT_TRUE(message);
    ULONG count = 0;
    LPSPropValue values = nullptr;
    // SUCCEEDED also accepts the warning that some values came back as errors, which is a proper
    // answer for such input. Only an outright failure is wrong here.
    EXPECT_TRUE(SUCCEEDED(message->GetProps(nullptr, 0, &count, &values)));
    MAPIFreeBuffer(values);
  }
}

TEST_F(MessageTest, NonRegularFilesAreNotMessages) {
  // Opening a FIFO for reading blocks until something opens it for writing, so the store has to
  // check the file type first or this test would hang. The listing skips the FIFO, hence the
  // identifier made by hand below.
  ASSERT_EQ(::mkfifo((maildir_.path() / "new" / "100.fifo").c_str(), 0600), 0);
  EXPECT_TRUE(MessageIds(FolderAt("Mailbox/Inbox").Get()).empty());
  HRESULT result = S_OK;
  EXPECT_FALSE(OpenMessage(MessageId("", MessageDirectory::kNew, "100.fifo"), &result));
  EXPECT_EQ(result, MAPI_E_NOT_FOUND);
}

// The text of a message whose file cannot be read is an error, not an absent value, and the
// message says why; a message with no such text, and one whose file has vanished, are told
// apart from it.
TEST_F(MessageTest, ATextTheFileKeepsFromBeingReadIsAnErrorThatSaysWhy) {
  ComPtr<IMessage> locked = DeliverAndOpen("Subject: s\n\nbody\n");
  ASSERT_TRUE(locked);
  const fs::path file = maildir_.path() / "new" / "100.message";
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  PropertyValue value;
  {
    // A process running as root can read a file of mode 0, so the reads have to happen while this
    // object is alive for the mode to count.
    const ScopedPermissionChecks asAnyUser;
    for (ULONG tag : {PR_TRANSPORT_MESSAGE_HEADERS, PR_SUBJECT, PR_BODY}) {
      EXPECT_EQ(HrGetOneProp(locked.Get(), tag, value.Put()), MAPI_E_NO_ACCESS) << tag;
    }
  }
  LPMAPIERROR error = nullptr;
  // The description is asked for by the code that the property calls returned. It names the file
  // as well as the system's reason.
  ASSERT_EQ(locked->GetLastError(MAPI_E_NO_ACCESS, 0, &error), S_OK);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(std::string(error->lpszError), file.string() + ": Permission denied");
  MAPIFreeBuffer(error);
  // A property the message lacks is still only absent, and has no more to say.
  EXPECT_EQ(HrGetOneProp(locked.Get(), PR_DISPLAY_NAME, value.Put()), MAPI_E_NOT_FOUND);
  // The call succeeds with a null description when there is nothing to add. The pointer still
  // holds the freed block from above, so this also shows that it gets overwritten.
  ASSERT_EQ(locked->GetLastError(MAPI_E_NOT_FOUND, 0, &error), S_OK);
  EXPECT_EQ(error, nullptr);

  // Listing and opening still work with the file at mode 0, because neither needs its text. The
  // file must be there at this point and vanish only afterwards, so that the loss is met when the
  // property is read.
  ComPtr<IMessage> vanished = OpenMessage(MessageIds(FolderAt("Mailbox/Inbox").Get()).at(0));
  ASSERT_TRUE(vanished);
  fs::remove(file);
  EXPECT_EQ(HrGetOneProp(vanished.Get(), PR_SUBJECT, value.Put()), MAPI_E_OBJECT_DELETED);
}

// Out of file descriptors, the text cannot be read: an error with that reason, where it was
// taken before for a message without text.
TEST_F(MessageTest, TooManyOpenFilesIsAnErrorNotAnEmptyMessage) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks open a pipe to test memory, and report false faults without one.
  GTEST_SKIP() << "not under the sanitizers: they need file descriptors of their own";
#endif
  ComPtr<IMessage> message = DeliverAndOpen("Subject: s\n\nbody\n");
  ASSERT_TRUE(message);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::vector<int> filled;
  rlimit low = saved;
  // A low soft limit lets a few dozen duplicates use up every descriptor. The hard limit is
  // untouched, so the saved value can be restored without privileges.
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  // Runs until dup fails, so not one descriptor is left when the property is read.
  for (int fd; (fd = ::dup(0)) >= 0;) filled.push_back(fd);
  PropertyValue value;
  const HRESULT result = HrGetOneProp(message.Get(), PR_SUBJECT, value.Put());
  LPMAPIERROR error = nullptr;
  // The description is fetched while descriptors are still exhausted, so producing it must not
  // need one.
  const HRESULT described = message->GetLastError(result, 0, &error);
  // The descriptors and the limit are restored before anything is checked: a failed ASSERT returns
  // at once and would leave the following tests without descriptors.
  for (int fd : filled) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_TRUE(FAILED(result));
  EXPECT_NE(result, MAPI_E_NOT_FOUND);
  ASSERT_EQ(described, S_OK);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error->lpszError).find("Too many open files"), std::string::npos)
      << error->lpszError;
  MAPIFreeBuffer(error);
}

class SmallPropertyLimitTest : public MessageTest {
 protected:
  SmallPropertyLimitTest() : MessageTest(64) {}
};

TEST_F(SmallPropertyLimitTest, ValuesLargerThanTheLimitAreNotHandedOut) {
  // The header block alone is 74 bytes.
  ComPtr<IMessage> message =
      DeliverAndOpen("Subject: fits\nX-Long: " + std::string(50, 'h') + "\n\nbody\n");
  EXPECT_EQ(StringProp(message.Get(), PR_SUBJECT), "fits");
  PropertyValue value;
  // The limit applies to a single value, so the short subject above is returned although the
  // header text, at 73 characters and a terminating zero, exceeds 64 bytes.
  EXPECT_EQ(HrGetOneProp(message.Get(), PR_TRANSPORT_MESSAGE_HEADERS, value.Put()),
            MAPI_E_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(value.Get(), nullptr);

  SizedSPropTagArray<2> tags{2, {PR_SUBJECT, PR_TRANSPORT_MESSAGE_HEADERS}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  // One value that is too large does not fail the whole call. Its slot keeps its place in the
  // requested order, with the tag's type changed to PT_ERROR and the reason in Value.err.
  ASSERT_EQ(message->GetProps(AsPropTagArray(tags), 0, &count, &values), MAPI_W_ERRORS_RETURNED);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(values[0].ulPropTag, PR_SUBJECT);
  EXPECT_EQ(values[1].ulPropTag, CHANGE_PROP_TYPE(PR_TRANSPORT_MESSAGE_HEADERS, PT_ERROR));
  EXPECT_EQ(values[1].Value.err, MAPI_E_NOT_ENOUGH_MEMORY);
  MAPIFreeBuffer(values);

  // 64 bytes with its terminating zero.
  ComPtr<IMessage> exact = DeliverAndOpen(std::string(62, 'h') + "\n");
  // With no empty line in the file, all of it is the header block, even though the line is not a
  // header field. Its 63 characters and the zero are the longest string the limit admits.
  EXPECT_EQ(StringProp(exact.Get(), PR_TRANSPORT_MESSAGE_HEADERS), std::string(62, 'h') + "\n");
}

TEST_F(SmallPropertyLimitTest, TheRawMessageIsItsFilesBytesUpToTheLimit) {
  struct Case {
    std::string content;
    HRESULT result;
  };
  const std::string crlfAndEightBit = "Subject: r\xe9sum\xe9\r\n\r\nbody\r\n";
  // Binary values have no terminating zero, so all 64 bytes are available to the content and 65 is
  // the first size refused. The first case shows that line ends and 8-bit characters are not
  // converted.
  for (const Case& c : {Case{crlfAndEightBit, S_OK}, Case{std::string(64, 'x'), S_OK},
                        Case{std::string(65, 'x'), MAPI_E_NOT_ENOUGH_MEMORY}}) {
    ComPtr<IMessage> message = DeliverAndOpen(c.content);
    PropertyValue value;
    ASSERT_EQ(HrGetOneProp(message.Get(), PR_INTERNET_CONTENT, value.Put()), c.result)
        << c.content.size();
    if (c.result != S_OK) continue;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.Get()->Value.bin.lpb),
                          value.Get()->Value.bin.cb),
              c.content);
  }
}

TEST_F(SmallPropertyLimitTest, LongHeaderBlocksAreTooBigWithoutBeingReadWhole) {
  ComPtr<IMessage> message =
      DeliverAndOpen("Subject: s\nX-Long: " + std::string(1 << 20, 'h') + "\n\nbody\n");
  PropertyValue value;
  EXPECT_EQ(HrGetOneProp(message.Get(), PR_TRANSPORT_MESSAGE_HEADERS, value.Put()),
            MAPI_E_NOT_ENOUGH_MEMORY);
  // The subject is in the first 11 bytes, so it can still be read although the header block as a
  // whole is refused.
  EXPECT_EQ(StringProp(message.Get(), PR_SUBJECT), "s");
}

TEST_F(SmallPropertyLimitTest, BodyMadeLongerByItsCharsetIsCutBetweenCharacters) {
  // 40 bytes of Latin-1 are 80 of UTF-8.
  ComPtr<IMessage> message =
      DeliverAndOpen("Content-Type: text/plain; charset=iso-8859-1\n\n" + std::string(15, '\xE9'));
  // Each Latin-1 byte E9 becomes the two bytes C3 A9, so 15 characters give 30 bytes, within the
  // limit of 64.
  std::string expected;
  for (int i = 0; i < 15; ++i) expected += "\xC3\xA9";
  EXPECT_EQ(StringProp(message.Get(), PR_BODY), expected);
  ComPtr<IMessage> longer =
      DeliverAndOpen("Content-Type: text/plain; charset=iso-8859-1\n\n" + std::string(17, '\xE9'));
  // The file's 64 bytes hold 17 characters, 34 bytes of UTF-8: they fit.
  EXPECT_EQ(StringProp(longer.Get(), PR_BODY)->size(), 34u);
}

// Messages far larger than the size limit, read with a limit of 4 kB.
class MessageLargerThanTheLimit : public MessageTest,
                                  public testing::WithParamInterface<std::string> {
 protected:
  // Static because it is passed to the base class constructor, which runs before any member of the
  // object exists.
  static constexpr std::size_t kLimit = 4096;
  MessageLargerThanTheLimit() : MessageTest(kLimit) {}

  // The subject, headers and body of the message `content`, as text ("-" for absent).
  std::string TextOf(const std::string& content) {
    ComPtr<IMessage> message = DeliverAndOpen(content);
    std::string text;
    for (ULONG tag : {PR_SUBJECT, PR_TRANSPORT_MESSAGE_HEADERS, PR_BODY}) {
      // The dash keeps an absent value apart from an empty one, and the bar keeps text from moving
      // unnoticed from one property to the next.
      text += StringProp(message.Get(), tag).value_or("-") + "|";
    }
    return text;
  }
};

TEST_P(MessageLargerThanTheLimit, ReadsAsItsFirstBytesAlone) {
  const std::string& content = GetParam();
  // Guards the cases themselves: content of 40960 bytes or less would not be far enough beyond the
  // limit to show anything.
  ASSERT_GT(content.size(), 10 * kLimit);
  const std::string whole = TextOf(content);
  // Nothing past byte 4096 may influence the result, so the full message and its first 4096 bytes
  // must give the same subject, headers and body. A text part or subject that starts later is
  // absent from both.
  EXPECT_EQ(whole, TextOf(content.substr(0, kLimit)));
  EXPECT_NE(whole.find('|'), std::string::npos);
}

// Gives numbered words in lines of twelve, the first line holding word0 alone. As no two words are
// alike, text cut at a different place compares as different.
std::string Words(std::size_t count) {
  std::string words;
  for (std::size_t i = 0; i < count; ++i)
    words += "word" + std::to_string(i) + (i % 12 ? " " : "\n");
  return words;
}

// The shapes differ in what the limit cuts through: plain text, HTML, base64 data, a text part, an
// attachment ahead of the text, or a header line ahead of the subject.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MessageLargerThanTheLimit,
    testing::Values(
        "Subject: plain\n\n" + Words(20000),
        "Subject: html\nContent-Type: text/html\n\n<html><body><p>" + Words(20000) + "</p>",
        "Subject: b64\nContent-Transfer-Encoding: base64\n\naGVsbG8g" + std::string(60000, 'Q'),
        "Subject: multi\nContent-Type: multipart/mixed; boundary=B\n\n--B\n"
        "Content-Type: text/plain\n\n" +
            Words(20000) + "\n--B\nContent-Type: text/html\n\nx\n--B--\n",
        "Subject: attachment first\nContent-Type: multipart/mixed; boundary=B\n\n--B\n"
        "Content-Type: application/octet-stream\n\n" +
            std::string(100000, 'A') +
            "\n--B\nContent-Type: text/plain\n\nhidden beyond the limit\n--B--\n",
        "X-Long: " + std::string(50000, 'h') + "\nSubject: late\n\nbody\n"));

}  // namespace
}  // namespace mapi
