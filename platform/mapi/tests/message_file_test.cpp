// A message file outside the store reads as the same message in a folder does.
#include "platform/mapi_message_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "store_fixture.h"

namespace mapi {
namespace {

using mapi_test::StringProp;

class MessageFileTest : public mapi_test::StoreTest {
 protected:
  // Writes the content over the file of an earlier call and opens a message on a descriptor that
  // is closed before returning. Callers read properties afterwards, so the message must not depend
  // on the caller's descriptor.
  ComPtr<IMessage> OpenFile(const std::string& content) {
    const std::string path = (dir_.path() / "saved.eml").string();
    // The temporary stream is destroyed at the end of this statement, which flushes the content
    // before the file is opened for reading.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // An ASSERT cannot be used here, as the function returns a value.
    EXPECT_GE(fd, 0);
    // Where the caller left the offset does not matter.
    ::lseek(fd, 3, SEEK_SET);
    ComPtr<IMessage> message;
    EXPECT_EQ(OpenMessageFile(fd, message.Put()), S_OK);
    ::close(fd);
    return message;
  }
};

TEST_F(MessageFileTest, ReadsAsTheSameMessageInAFolder) {
  const char* const contents[] = {
      "Subject: plain\nFrom: a@example.org\n\nHello there.\n",
      "Subject: =?UTF-8?B?w6lsw6h2ZQ==?=\nContent-Type: text/html\n\n<p>cheap <b>pills</b></p>\n",
      "From: b@example.org\nMIME-Version: 1.0\nContent-Type: multipart/alternative; "
      "boundary=x\n\n--x\nContent-Type: text/plain\n\nplain part\n--x\nContent-Type: "
      "text/html\n\n<p>html part</p>\n--x--\n",
      "Subject: headers only\n",
      "",
  };
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    // The content alone in the Inbox, so that its one identifier names it.
    maildir_.Deliver("", "new", "100.m", content);
    const std::vector<std::string> ids = MessageIds(FolderAt("Mailbox/Inbox").Get());
    ASSERT_EQ(ids.size(), 1u);
    ComPtr<IMessage> inStore = OpenMessage(ids[0]);
    ASSERT_TRUE(inStore);
    ComPtr<IMessage> file = OpenFile(content);
    ASSERT_TRUE(file);
    for (const ULONG tag : {PR_TRANSPORT_MESSAGE_HEADERS, PR_SUBJECT, PR_BODY}) {
      // Absent values compare equal too, as with the subject of the multipart content, which has
      // no Subject line.
      EXPECT_EQ(StringProp(file.Get(), tag), StringProp(inStore.Get(), tag)) << std::hex << tag;
    }
    // Asked again (the body is handed over, not kept), the text is the same.
    EXPECT_EQ(StringProp(file.Get(), PR_BODY), StringProp(OpenMessage(ids[0]).Get(), PR_BODY));
    // The next round expects exactly one identifier in the Inbox.
    std::filesystem::remove(maildir_.path() / "new" / "100.m");
  }
  // The loop would pass if both ways of reading were wrong alike, so one message is also checked
  // against literal text. The blank line belongs to neither headers nor body.
  ComPtr<IMessage> plain = OpenFile(contents[0]);
  EXPECT_EQ(StringProp(plain.Get(), PR_TRANSPORT_MESSAGE_HEADERS),
            "Subject: plain\nFrom: a@example.org\n");
  EXPECT_EQ(StringProp(plain.Get(), PR_SUBJECT), "plain");
  EXPECT_EQ(StringProp(plain.Get(), PR_BODY), "Hello there.\n");
}

TEST_F(MessageFileTest, OnlyARegularFileOpenForReading) {
  ComPtr<IMessage> message;
  // A valid descriptor open for reading, so it is the kind of file that gets it refused.
  const int directory = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_EQ(OpenMessageFile(directory, message.Put()), MAPI_E_INVALID_PARAMETER);
  ::close(directory);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // A pipe has no file size and cannot be read from a chosen offset.
  EXPECT_EQ(OpenMessageFile(pipeEnds[0], message.Put()), MAPI_E_INVALID_PARAMETER);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  EXPECT_EQ(OpenMessageFile(-1, message.Put()), MAPI_E_INVALID_PARAMETER);
  // None of the three refusals may have stored a message.
  EXPECT_FALSE(message);
}

}  // namespace
}  // namespace mapi
