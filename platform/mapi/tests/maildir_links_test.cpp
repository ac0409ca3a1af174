// Symbolic links in the Maildir: followed only where they lead inside it.
#include "maildir_links.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "entry_id.h"
#include "platform/event_log.h"
#include "store_fixture.h"

namespace mapi {
namespace {

namespace fs = std::filesystem;
using mapi_test::StringProp;

// One row of the table below: make changes the disk, and the other fields say what the listings, a
// direct open and the event log must then show.
struct LinkCase {
  // Becomes the suffix of the test's name, where googletest takes only letters, digits and
  // underscores.
  const char* name;
  // Makes the links; `maildir` holds a message new/1.regular and a folder Other with the
  // message cur/2.inside:2,S; `outside` holds the file secret and the Maildir folder folder/.
  std::function<void(const fs::path& maildir, const fs::path& outside)> make;
  std::vector<std::string> inbox;       // the Inbox's messages, by file name
  std::vector<std::string> topFolders;  // the folders below the top folder, Inbox first
  std::string opened;                   // an Inbox file name to open by entry identifier
  std::optional<std::string> subject;   // its subject, or nothing when it cannot be opened
  std::string warnedAbout;              // the entry the one warning names, relative to maildir

  // Found by googletest through argument-dependent lookup; without it a failing case would be
  // printed as raw bytes.
  friend void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }
};

// The target is stored as given and need not exist; a relative one is resolved from the directory
// that holds the link, not from the working directory.
void Link(const fs::path& target, const fs::path& link) { fs::create_symlink(target, link); }

class LinkCases : public mapi_test::StoreTest, public testing::WithParamInterface<LinkCase> {
 protected:
  void SetUp() override {
    fs::create_directories(outside_ / "folder" / "cur");
    fs::create_directories(outside_ / "folder" / "new");
    // Written in message form, so a link wrongly followed would yield a subject and be noticed.
    mapi_test::WriteFile((outside_ / "secret").string(), "Subject: secret\n\nprivate words\n");
    mapi_test::WriteFile((outside_ / "folder" / "cur" / "9.far:2,S").string(),
                         "Subject: far\n\nfar away\n");
    maildir_.Deliver("", "new", "1.regular", "Subject: regular\n\nbody\n");
    maildir_.MakeFolder("Other");
    maildir_.Deliver("Other", "cur", "2.inside:2,S", "Subject: inside\n\nbody\n");
  }

  // Turns the table's identifiers back into file names, in the table's order. Each must decode to
  // a message identifier, since its file is read straight away.
  std::vector<std::string> InboxFileNames() {
    std::vector<std::string> names;
    for (const std::string& id : MessageIds(FolderAt("Mailbox/Inbox").Get())) {
      names.push_back(
          DecodeEntryId(reinterpret_cast<const BYTE*>(id.data()), static_cast<ULONG>(id.size()))
              ->file->name);
    }
    return names;
  }

  // Builds the identifier by hand instead of taking it from the table, so a file that the listing
  // leaves out can still be asked for. It looks only in the Inbox's new directory; nullopt means
  // the open failed or the message has no subject.
  std::optional<std::string> SubjectOf(const std::string& fileName) {
    ComPtr<IMessage> message = OpenMessage(
        EncodeEntryId(EntryId::Message("", MessageFile{MessageDirectory::kNew, fileName})));
    if (!message) return std::nullopt;
    return StringProp(message.Get(), PR_SUBJECT);
  }

  const fs::path outside_ = dir_.path() / "outside";
};

TEST_P(LinkCases, FollowedOnlyInsideTheMaildirAndWarnedAboutOnce) {
  const LinkCase& c = GetParam();
  c.make(maildir_.path(), outside_);
  // Must be in place before the first read, or a warning logged there would be missed.
  ScopedEventLogCapture log;
  // Every way in, twice: the tables, the folders' counts, the entry identifiers.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(InboxFileNames(), c.inbox);
    EXPECT_EQ(SubfolderNames(FolderAt("Mailbox").Get()), c.topFolders);
    for (const std::string& folder : c.topFolders) {
      ComPtr<IMAPIFolder> opened = FolderAt("Mailbox/" + folder);
      ASSERT_TRUE(opened) << folder;
      for (const std::string& id : MessageIds(opened.Get())) {
        ComPtr<IMessage> message = OpenMessage(id);
        ASSERT_TRUE(message);
        // The body of 9.far, the message reached only if .Private or .Other/cur is followed out of
        // the Maildir.
        EXPECT_NE(StringProp(message.Get(), PR_BODY), "far away\n");
      }
    }
    // The hierarchy hides .Private, but a caller may hold or build its identifier, so opening by
    // name is tried as well. In the other cases no such folder exists.
    EXPECT_FALSE(OpenFolder(EncodeEntryId(EntryId::Folder("Private"))));
    EXPECT_EQ(SubjectOf(c.opened), c.subject);
  }
  std::vector<std::string> warnings;
  for (const EventRecord& record : log.records()) {
    EXPECT_EQ(record.source, "Maildir");
    EXPECT_EQ(record.type, EVENTLOG_WARNING_TYPE);
    warnings.push_back(record.text);
  }
  if (c.warnedAbout.empty()) {
    // front() is evaluated only when the check fails, that is, when there is a first warning.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
  } else {
    ASSERT_EQ(warnings.size(), 1u);
    // The colon ends the path, so a warning about a message below .Other/cur does not pass for one
    // about the directory.
    EXPECT_NE(warnings[0].find((maildir_.path() / c.warnedAbout).string() + ":"), std::string::npos)
        << warnings[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkCases,
    testing::Values(LinkCase{"FileLinkOut",
                             [](const fs::path& maildir, const fs::path& outside) {
                               Link(outside / "secret", maildir / "new" / "3.out");
                             },
                             {"1.regular"},
                             {"Inbox", "Other"},
                             "3.out",
                             std::nullopt,
                             "new/3.out"},
                    LinkCase{"FileLinkIn",
                             [](const fs::path& maildir, const fs::path&) {
                               // Relative to new, so .. is the Maildir. The message keeps the
                               // link's name, 3.in, but has the target's subject.
                               Link("../.Other/cur/2.inside:2,S", maildir / "new" / "3.in");
                             },
                             {"1.regular", "3.in"},
                             {"Inbox", "Other"},
                             "3.in",
                             "inside",
                             ""},
                    LinkCase{"AbsoluteFileLinkIn",
                             [](const fs::path& maildir, const fs::path&) {
                               Link(maildir / ".Other" / "cur" / "2.inside:2,S",
                                    maildir / "new" / "3.in");
                             },
                             {"1.regular", "3.in"},
                             {"Inbox", "Other"},
                             "3.in",
                             "inside",
                             ""},
                    LinkCase{"FolderLinkOut",
                             [](const fs::path& maildir, const fs::path& outside) {
                               Link(outside / "folder", maildir / ".Private");
                             },
                             {"1.regular"},
                             {"Inbox", "Other"},
                             "1.regular",
                             "regular",
                             ".Private"},
                    LinkCase{"FolderLinkIn",
                             [](const fs::path& maildir, const fs::path&) {
                               // The alias counts as a folder of its own, listed beside Other, and
                               // its message must open through it.
                               Link(".Other", maildir / ".Alias");
                             },
                             {"1.regular"},
                             {"Inbox", "Alias", "Other"},
                             "1.regular",
                             "regular",
                             ""},
                    LinkCase{"CurDirectoryLinkOut",
                             [](const fs::path& maildir, const fs::path& outside) {
                               // fs::remove takes only an empty directory, so the message goes
                               // first, then cur, which frees the name for the link.
                               fs::remove(maildir / ".Other" / "cur" / "2.inside:2,S");
                               fs::remove(maildir / ".Other" / "cur");
                               // Other itself stays listed; one warning names the directory, not
                               // the messages behind it.
                               Link(outside / "folder" / "cur", maildir / ".Other" / "cur");
                             },
                             {"1.regular"},
                             {"Inbox", "Other"},
                             "1.regular",
                             "regular",
                             ".Other/cur"},
                    LinkCase{"DanglingLink",
                             [](const fs::path& maildir, const fs::path& outside) {
                               // The target does not exist, so the link cannot be opened, but it
                               // leads nowhere and no warning is expected.
                               Link(outside / "never-there", maildir / "new" / "3.dangling");
                             },
                             {"1.regular"},
                             {"Inbox", "Other"},
                             "3.dangling",
                             std::nullopt,
                             ""},
                    LinkCase{"ChainThatEndsOutside",
                             [](const fs::path& maildir, const fs::path& outside) {
                               // The first hop stays inside and only the second leaves, so looking
                               // one link deep is not enough. The warning names 3.chain, the entry
                               // that was asked for, not hop.
                               Link(outside / "secret", maildir / "tmp" / "hop");
                               Link("../tmp/hop", maildir / "new" / "3.chain");
                             },
                             {"1.regular"},
                             {"Inbox", "Other"},
                             "3.chain",
                             std::nullopt,
                             "new/3.chain"},
                    LinkCase{"ChainThatStaysInside",
                             [](const fs::path& maildir, const fs::path&) {
                               Link("../.Other/cur/2.inside:2,S", maildir / "tmp" / "hop");
                               Link("../tmp/hop", maildir / "new" / "3.chain");
                             },
                             {"1.regular", "3.chain"},
                             {"Inbox", "Other"},
                             "3.chain",
                             "inside",
                             ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Where a path leads, for a Maildir whose own path runs through a link: the quick look at plain
// names and the full resolution must agree on every kind of path.
TEST(PlaceOfTest, AgreesWhateverWayThePathIsWritten) {
  TempDir dir;
  const fs::path real = dir.path() / "real";
  fs::create_directories(real / "new");
  fs::create_directories(real / ".Other" / "cur");
  mapi_test::WriteFile((real / "new" / "1.a").string(), "x");
  mapi_test::WriteFile((dir.path() / "secret").string(), "x");
  Link(dir.path() / "secret", real / "new" / "2.out");
  Link("../.Other/cur", real / "new" / "in");
  // Every path written through via has a link above the Maildir itself, which must not count as
  // leading out.
  Link(real, dir.path() / "via");

  struct Case {
    std::string maildir;
    std::string path;
    PathPlace place;
  };
  const std::string via = (dir.path() / "via").string();
  const std::string direct = real.string();
  // 2.out ends at secret, next to real, so it is outside; in ends at .Other/cur, inside; gone does
  // not exist, so it has no place. In the last row the Maildir is real/new and the path comes down
  // to real/.Other: it begins with the Maildir's text yet lies outside, which comparing prefixes
  // would miss.
  for (const Case& c : std::vector<Case>{
           {via, via + "/new/1.a", PathPlace::kInside},
           {via + "/", via + "/new//1.a", PathPlace::kInside},
           {via, via + "/new/../new/1.a", PathPlace::kInside},
           {via, via + "/new/2.out", PathPlace::kOutside},
           {via, via + "/new/in", PathPlace::kInside},
           {via, via + "/new/gone", PathPlace::kUnresolved},
           {via, via, PathPlace::kInside},
           {direct, via + "/new/1.a", PathPlace::kInside},
           {via, direct + "/new/1.a", PathPlace::kInside},
           {direct + "/new", direct + "/new/../.Other", PathPlace::kOutside},
       }) {
    EXPECT_EQ(PlaceOf(c.maildir, c.path), c.place) << c.maildir << " " << c.path;
  }
}

class LinkSwapTest : public mapi_test::StoreTest {};

// An opened message whose file is swapped for a link out afterwards reads nothing of it.
TEST_F(LinkSwapTest, MessageReplacedByALinkOutIsNotRead) {
  maildir_.Deliver("", "new", "1.a", "Subject: mine\n\nbody\n");
  const std::string id = MessageIds(FolderAt("Mailbox/Inbox").Get()).at(0);
  ComPtr<IMessage> message = OpenMessage(id);
  ASSERT_TRUE(message);
  mapi_test::WriteFile((dir_.path() / "secret").string(), "Subject: secret\n\nprivate\n");
  // The name has to be free, since create_symlink does not replace a file.
  fs::remove(maildir_.path() / "new" / "1.a");
  Link(dir_.path() / "secret", maildir_.path() / "new" / "1.a");
  // Starts after the swap, so the record counted below comes from the read that follows.
  ScopedEventLogCapture log;
  // The message was opened while the file was regular; the place of the file must be judged again
  // when it is read.
  EXPECT_EQ(StringProp(message.Get(), PR_SUBJECT), std::nullopt);
  EXPECT_EQ(log.records().size(), 1u);
}

}  // namespace
}  // namespace mapi
