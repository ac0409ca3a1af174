/*
 * Checks that FolderCounter finds a folder by its path and counts its messages and the unread ones
 * from their Maildir files.
 */
#include "folder_counts.h"

#include <gtest/gtest.h>

#include "testing/mail_fixture.h"

namespace {

TEST(FolderCountsTest, CountsMessagesAndUnreadOnesByFolderPath) {
  MailFixture mail("Post");
  mail.MakeFolder("Spam");
  // Two of the three in the Inbox are unread: the one in new/, and the one in cur/ whose name
  // lacks the S (seen) flag.
  mail.Deliver("", "new", "1.a.host", "Subject: one\n\n");
  mail.Deliver("", "cur", "2.b.host:2,", "Subject: two\n\n");
  mail.Deliver("", "cur", "3.c.host:2,S", "Subject: three\n\n");
  mail.Deliver("Spam", "cur", "4.d.host:2,S", "Subject: four\n\n");

  const FolderCounter counter(mail.session());
  const std::optional<FolderCount> inbox = counter.Inbox();
  ASSERT_TRUE(inbox);
  EXPECT_EQ(inbox->path, "Post/Inbox");
  EXPECT_EQ(inbox->messages, 3);
  EXPECT_EQ(inbox->unread, 2);
  const std::optional<FolderCount> spam = counter.Folder("Post/Spam");
  ASSERT_TRUE(spam);
  EXPECT_EQ(spam->path, "Post/Spam");
  EXPECT_EQ(spam->messages, 1);
  EXPECT_EQ(spam->unread, 0);
  // An unknown folder, a path with an empty part and a null session each give no count at all,
  // rather than a count of zero.
  EXPECT_FALSE(counter.Folder("Post/Ham"));
  EXPECT_FALSE(counter.Folder("Post//Spam"));
  EXPECT_FALSE(FolderCounter(nullptr).Inbox());
}

}  // namespace
