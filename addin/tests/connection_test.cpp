// The add-in connected to a mail client: the fake host's application, explorer and command bars.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "addin_test_support.h"
#include "corvane_events.h"
#include "event_report.h"
#include "platform/event_log.h"
#include "platform/object_creation.h"
#include "platform/shell_testing.h"
#include "platform/toolkit.h"
#include "testing/fake_host.h"
#include "testing/mail_fixture.h"
#include "vodiv_erezi.h"
#include "vodiv_erezi_probe.h"

namespace {

namespace fs = std::filesystem;

// A fake mail client, registered as the running one, and an add-in that is created but not yet
// connected, so that a test can first change the profile, the mail folders or the settings.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application_ = FakeApplication::Create(FakeExplorer::Create());
    ASSERT_EQ(RegisterActiveObject(static_cast<_Application*>(application_.Get()),
                                   CLSID_OutlookApplication, 0, &registration_),
              S_OK);
    ASSERT_EQ(VodivErezi::Create(nullptr, _IDTExtensibility2::iid, addin_.PutVoid()), S_OK);
    // addin_ holds the reference; object_ is the same object seen as its class, for the probe, and
    // owns nothing.
    object_ = static_cast<VodivErezi*>(addin_.Get());
    saved_ = std::cout.rdbuf(trace_.rdbuf());
  }
  void TearDown() override {
    // std::cout must get its own buffer back before trace_ is destroyed with the fixture, or later
    // output would go to a dead buffer.
    std::cout.rdbuf(saved_);
    RevokeActiveObject(registration_, nullptr);
    application_->DisconnectSinks();
  }

  // Null when no toolbar was installed, which the failure tests rely on. It goes through the
  // explorer, so the test whose application has none does not call it.
  FakeCommandBar* Bar() {
    return application_->Explorer()->CommandBars().Find("CorvaneAddin").Get();
  }

  // The application argument is null; the fake one is there to be found through its registration
  // as the active object.
  HRESULT Connect() { return addin_->OnConnection(nullptr, ext_cm_Startup, nullptr, nullptr); }

  // Where the settings put the training file by default.
  fs::path DefaultTrainingFile() const {
    return mail_.dir().path() / "home" / "Documents" / "Corvane" / "training.dat";
  }
  // To be called before Connect, which is when the file is read; the folders are made here because
  // they may not exist yet.
  void WriteTrainingFile(const std::string& content) const {
    fs::create_directories(DefaultTrainingFile().parent_path());
    WriteTextFile(DefaultTrainingFile(), content);
  }

  // The order counts: home_ lies inside the directory of mail_ and boxes_ refers into recorded_,
  // so each must come after what it uses and is destroyed before it.
  MailFixture mail_;
  ScopedHome home_{mail_.dir().path() / "home"};
  RecordedMessageBoxes recorded_;
  const std::vector<RecordedBox>& boxes_ = recorded_.boxes();
  ScopedDebugOutputCapture debug_;
  ScopedConsoleCapture console_;
  ComPtr<FakeApplication> application_;
  DWORD registration_ = 0;
  ComPtr<_IDTExtensibility2> addin_;
  VodivErezi* object_ = nullptr;
  std::ostringstream trace_;
  std::streambuf* saved_ = nullptr;
};

// Checks a whole connection from logon to toolbar, then that the disconnection takes back the
// event subscriptions, the store and the session.
TEST_F(ConnectionTest, ConnectsAndInstallsTheToolbar) {
  const HCURSOR before = GetCursor();
  ASSERT_EQ(Connect(), S_OK);
  EXPECT_EQ(GetCursor(), before);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(VodivEreziProbe::ProductName(*object_), "Corvane");
  EXPECT_NE(VodivEreziProbe::Session(*object_), nullptr);
  EXPECT_NE(VodivEreziProbe::Store(*object_), nullptr);
  EXPECT_EQ(VodivEreziProbe::ExplorerWindow(*object_),
            nullptr);  // a console explorer has no window
  EXPECT_EQ(debug_.text(), "OnConnection\n");

  FakeCommandBar* bar = Bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Position(), msoBarTop);
  EXPECT_TRUE(bar->Visible());
  EXPECT_TRUE(bar->Temporary());
  struct Expected {
    const char* caption;
    const char* tooltip;
    const char* tag;
    int faceId;
  };
  const Expected expected[] = {
      {"Train Spam Filter", "Train the spam filter with data.", "Tag for Train", 1758},
      {"Scan for Spam", "Scan Inbox for spam.", "Tag for Scan", 1760},
      {"Spam Filter Options", "Modify spam filter options.", "Tag for Options", 1761}};
  const auto& buttons = bar->Controls().Buttons();
  // Stops here on another count, since the loop indexes three buttons.
  ASSERT_EQ(buttons.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    CommandBarButton* button = buttons[i].Get();
    // Each getter hands out a new string, so text is freed before it is used again.
    BSTR text = nullptr;
    button->get_Caption(&text);
    EXPECT_STREQ(text, expected[i].caption);
    SysFreeString(text);
    button->get_TooltipText(&text);
    EXPECT_STREQ(text, expected[i].tooltip);
    SysFreeString(text);
    button->get_Tag(&text);
    EXPECT_STREQ(text, expected[i].tag);
    SysFreeString(text);
    int faceId = 0;
    button->get_FaceId(&faceId);
    EXPECT_EQ(faceId, expected[i].faceId);
    MsoButtonStyle style = msoButtonAutomatic;
    button->get_Style(&style);
    EXPECT_EQ(style, msoButtonIconAndCaption);
    VARIANT_BOOL visible = VARIANT_FALSE, enabled = VARIANT_FALSE;
    button->get_Visible(&visible);
    button->get_Enabled(&enabled);
    EXPECT_EQ(visible, VARIANT_TRUE);
    EXPECT_EQ(enabled, VARIANT_TRUE);
    EXPECT_EQ(buttons[i]->SinkCount(), 1u);
  }
  EXPECT_EQ(application_->SinkCount(), 1u);

  // The sink counts fall from one to zero, which shows that each subscription was made once and
  // ended.
  EXPECT_EQ(addin_->OnDisconnection(ext_dm_HostShutdown, nullptr), S_OK);
  EXPECT_EQ(application_->SinkCount(), 0u);
  for (const auto& button : buttons) EXPECT_EQ(button->SinkCount(), 0u);
  EXPECT_EQ(VodivEreziProbe::ScanSink(*object_).cookie(), EventSink::kNoCookie);
  EXPECT_EQ(VodivEreziProbe::Store(*object_), nullptr);
  EXPECT_EQ(VodivEreziProbe::Session(*object_), nullptr);
  EXPECT_EQ(debug_.text(), "OnConnection\nOnDisconnection\n");
}

// Without the profile the logon fails first, so one box is shown and neither the settings nor the
// toolbar is reached.
TEST_F(ConnectionTest, LogonFailureReportsAndStops) {
  DeleteProfile("Test");
  const HCURSOR before = GetCursor();
  EXPECT_EQ(Connect(), E_FAIL);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Failed to logon to Outlook profile");
  EXPECT_EQ(boxes_[0].caption, "Corvane Initialization");
  EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  EXPECT_EQ(GetCursor(), before);
  EXPECT_EQ(Bar(), nullptr);
  // A settings load writes missing defaults back, so the key would exist if one had run.
  HKEY settings = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Orlenby\\Corvane", 0, KEY_READ, &settings),
            ERROR_FILE_NOT_FOUND);  // the settings were never read
}

// A file in the folder's place keeps the spam folder from being made, and the options sheet on a
// console counts as cancelled. The caption "Corvane" marks the one box as the load's; a box of the
// connection itself would say "Corvane Initialization".
TEST_F(ConnectionTest, CancelledSettingsEndWithoutAFurtherBox) {
  WriteTextFile(mail_.FolderPath("Corvane"), "a file where the spam folder would go");
  EXPECT_EQ(Connect(), E_FAIL);
  ASSERT_EQ(boxes_.size(), 1u);  // the settings load's own message
  EXPECT_EQ(boxes_[0].caption, "Corvane");
  EXPECT_EQ(Bar(), nullptr);
}

TEST_F(ConnectionTest, NoExplorerFailsTheToolbar) {
  // Revoked before registration_ is overwritten; TearDown then revokes the second registration.
  RevokeActiveObject(registration_, nullptr);
  application_ = FakeApplication::Create(nullptr);
  RegisterActiveObject(static_cast<_Application*>(application_.Get()), CLSID_OutlookApplication, 0,
                       &registration_);
  EXPECT_EQ(Connect(), E_FAIL);
  // The only box is the toolbar's, so logon and settings went through before it.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Failed to install toolbar buttons");
  EXPECT_EQ(boxes_[0].caption, "Corvane Initialization");
}

// Follows one message through the buttons and the new-mail event. Its score of about 0.116 lies
// between the threshold of 0.9 that the add-in holds and the 0.1 written to the registry after the
// load, so where the message lies tells which threshold was used.
TEST_F(ConnectionTest, EventsReachTheirHandlers) {
  mail_.MakeFolder("Corvane");
  WriteTrainingFile("0 1\r\n0 1\r\n0\r\n");  // a message on each side, no token known
  ASSERT_EQ(Connect(), S_OK);
  // Knowing no token, this message's five unknown tokens score about 0.116.
  HKEY settings = nullptr;
  RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Orlenby\\Corvane", 0, KEY_WRITE, &settings);
  const float threshold = 0.1f;
  RegSetValueEx(settings, "Spam Threshold", 0, REG_BINARY,
                reinterpret_cast<const BYTE*>(&threshold), sizeof threshold);
  RegCloseKey(settings);

  mail_.Deliver("", "new", "1.a.host", "Subject: hello\n\nanything at all\n");
  FakeControls& controls = Bar()->Controls();
  EXPECT_EQ(controls.FindButton("Scan for Spam")->Click(), S_OK);
  EXPECT_EQ(mail_.Files("", "new").size(), 1u);  // not above the threshold held, 0.9

  // Options on a console: the sheet counts as cancelled, so nothing is reloaded.
  EXPECT_EQ(controls.FindButton("Spam Filter Options")->Click(), S_OK);
  // A reload would have brought in 0.1 from the registry.
  EXPECT_EQ(VodivEreziProbe::Settings(*object_).spamThreshold, 0.9f);
  VodivEreziProbe::Settings(*object_).spamThreshold = 0.1f;

  // Other events and other members are answered and ignored.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(VodivEreziProbe::ScanSink(*object_).Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &none,
                                                       nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(VodivEreziProbe::ApplicationSink(*object_).Invoke(0xF004, IID_NULL, 0, DISPATCH_METHOD,
                                                              &none, nullptr, nullptr, nullptr),
            S_OK);
  // With 0.1 now held, a scan would have moved the message, so its place shows that neither call
  // started one.
  EXPECT_EQ(mail_.Files("", "new").size(), 1u);

  EXPECT_EQ(application_->FireNewMail(), S_OK);
  EXPECT_TRUE(mail_.Files("", "new").empty());
  EXPECT_EQ(mail_.Files("Corvane", "new").size(), 1u);

  // Training gets a message on each side: this one, marked as read in the Inbox, is the nonspam
  // one, and the message just moved is the spam one.
  mail_.Deliver("", "cur", "2.a.host:2,S", "Subject: lunch\n\nlunch at noon\n");
  EXPECT_EQ(controls.FindButton("Train Spam Filter")->Click(), S_OK);
  // Loaded afresh from the file, to check what the training wrote and not what the add-in holds in
  // memory.
  Quastor saved;
  const TrainingDataCheck file =
      LoadCheckedTrainingData(saved, VodivEreziProbe::Settings(*object_).trainingFile);
  EXPECT_EQ(file.state, TrainingDataCheck::State::kWhole);
  EXPECT_EQ(file.nonSpamMessages, 1u);
  EXPECT_EQ(file.spamMessages, 1u);
  addin_->OnDisconnection(ext_dm_HostShutdown, nullptr);
}

// A stored value the settings load cannot use keeps the connection, so that its options
// command can mend it; the commands that need the settings say why they do not run.
TEST_F(ConnectionTest, AValueThatCannotBeUsedLeavesOnlyTheOptionsCommandWorking) {
  mail_.MakeFolder("Corvane");
  WriteTrainingFile("0 1\r\n0 1\r\n0\r\n");
  HKEY settings = nullptr;
  RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Orlenby\\Corvane", 0, nullptr, 0, KEY_WRITE, nullptr,
                 &settings, nullptr);
  const DWORD one = 1;  // as a .reg file may bring it
  RegSetValueEx(settings, "Table Read Size", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                sizeof one);
  RegCloseKey(settings);
  // Starts before Connect so that the load's own event is counted.
  ScopedEventLogCapture events;
  ASSERT_EQ(Connect(), S_OK);
  ASSERT_NE(Bar(), nullptr);
  ASSERT_TRUE(VodivEreziProbe::Repair(*object_));
  EXPECT_EQ(VodivEreziProbe::Repair(*object_)->page, OptionsPage::kGeneral);
  EXPECT_FALSE(VodivEreziProbe::TrainingLoaded(*object_));
  ASSERT_EQ(boxes_.size(), 1u);
  // A copy, because boxes_ grows below and could move its strings.
  const std::string problem = boxes_[0].text;
  EXPECT_NE(problem.find("\"Table Read Size\""), std::string::npos) << problem;

  mail_.Deliver("", "new", "1.a.host", "Subject: hello\n\nanything at all\n");
  FakeControls& controls = Bar()->Controls();
  EXPECT_EQ(controls.FindButton("Scan for Spam")->Click(), S_OK);
  EXPECT_EQ(controls.FindButton("Train Spam Filter")->Click(), S_OK);
  EXPECT_EQ(application_->FireNewMail(), S_OK);  // waits for the settings, silently
  // One box from the connection and one from each of the two refused commands; the new mail adds
  // none.
  ASSERT_EQ(boxes_.size(), 3u);
  for (std::size_t i = 1; i < boxes_.size(); ++i) {
    EXPECT_EQ(boxes_[i].text, problem);
    EXPECT_EQ(boxes_[i].caption, "Corvane");
  }
  EXPECT_EQ(events.records().size(), 3u);
  for (const EventRecord& record : events.records()) {
    EXPECT_EQ(record.eventId, static_cast<DWORD>(kEventSettingInvalid));
    EXPECT_EQ(record.text, problem);
  }
  EXPECT_EQ(mail_.Files("", "new").size(), 1u);
  addin_->OnDisconnection(ext_dm_HostShutdown, nullptr);
}

struct TrainingFileCase {
  // Becomes part of the test's name, so it must be unique and hold only letters and digits.
  const char* name;
  std::optional<std::string> content;  // none: no file
  TrainingDataCheck::State state;
  std::string reported;  // at connection, with <file> for its path; "" for nothing
  // Whether a scan filters with this file; when false, it must refuse.
  bool scans;
};

class TrainingFileAtConnection : public ConnectionTest,
                                 public ::testing::WithParamInterface<TrainingFileCase> {};

// The connection succeeds whatever the training file holds, so that a training run can mend
// it; a damaged file is reported with its line, and the scan refuses to filter with it.
TEST_P(TrainingFileAtConnection, ConnectsReportsDamageAndScansOnlyWithWholeTraining) {
  mail_.MakeFolder("Corvane");
  if (GetParam().content) WriteTrainingFile(*GetParam().content);
  mail_.Deliver("", "new", "1.a.host", "Subject: hello\n\nanything at all\n");
  ScopedEventLogCapture events;
  ASSERT_EQ(Connect(), S_OK);
  EXPECT_EQ(VodivEreziProbe::Training(*object_).check.state, GetParam().state);
  std::string reported = GetParam().reported;
  if (const std::size_t file = reported.find("<file>"); file != std::string::npos) {
    reported.replace(file, 6, DefaultTrainingFile().string());
  }
  if (reported.empty()) {
    EXPECT_TRUE(events.records().empty());
  } else {
    ASSERT_EQ(events.records().size(), 1u);
    EXPECT_EQ(events.records()[0].type, EVENTLOG_ERROR_TYPE);
    EXPECT_EQ(events.records()[0].eventId, static_cast<DWORD>(kEventTrainingDataDamaged));
    EXPECT_EQ(events.records()[0].text, reported);
  }

  VodivEreziProbe::Settings(*object_).spamThreshold = 0.0f;  // whatever is scored moves
  EXPECT_EQ(Bar()->Controls().FindButton("Scan for Spam")->Click(), S_OK);
  EXPECT_EQ(mail_.Files("Corvane", "new").size(), GetParam().scans ? 1u : 0u);
  // The refusal is the last event: after the damage event for a damaged file, and alone for an
  // absent one.
  const bool refused = !events.records().empty() &&
                       events.records().back().eventId == static_cast<DWORD>(kEventScanNotRun);
  EXPECT_EQ(refused, !GetParam().scans);
  addin_->OnDisconnection(ext_dm_HostShutdown, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TrainingFileAtConnection,
    ::testing::Values(TrainingFileCase{"Whole", "0 3\r\n0 2\r\n0\r\n",
                                       TrainingDataCheck::State::kWhole, "", true},
                      TrainingFileCase{"Absent", std::nullopt, TrainingDataCheck::State::kAbsent,
                                       "", false},
                      TrainingFileCase{"Truncated", "1 3\r\nhello 4\r\n1 2\r\nwin",
                                       TrainingDataCheck::State::kDamaged,
                                       "training data damaged at line 4 of <file>", false},
                      TrainingFileCase{"GarbageLine", "0 3\r\n\x7f\x45LF\x02\x01\r\n0\r\n",
                                       TrainingDataCheck::State::kDamaged,
                                       "training data damaged at line 2 of <file>", false},
                      TrainingFileCase{"EntryCountsDoNotMatch", "2 3\r\nhello 4\r\n0 2\r\n0\r\n",
                                       TrainingDataCheck::State::kDamaged,
                                       "training data damaged at line 4 of <file>", false},
                      TrainingFileCase{"ProbabilityOfSeven", "0 3\r\n0 2\r\n1\r\nanything 7\r\n",
                                       TrainingDataCheck::State::kDamaged,
                                       "training data damaged at line 4 of <file>", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The subscriptions are already gone when the add-in comes to end its own; it must tell the
// debugger and still let go of the store and the session.
TEST_F(ConnectionTest, DisconnectionSurvivesAReleasedApplication) {
  ASSERT_EQ(Connect(), S_OK);
  application_->DisconnectSinks();  // someone else ended every subscription
  EXPECT_EQ(addin_->OnDisconnection(ext_dm_HostShutdown, nullptr), S_OK);
  EXPECT_NE(debug_.text().find("Another plug-in has released the Application object!"),
            std::string::npos);
  EXPECT_EQ(VodivEreziProbe::Store(*object_), nullptr);  // given up all the same
  EXPECT_EQ(VodivEreziProbe::Session(*object_), nullptr);
}

// These calls come without a connection, and the product name stays empty, which shows that none
// of them starts the set-up.
TEST_F(ConnectionTest, NotificationsOnlyTellTheDebugger) {
  EXPECT_EQ(addin_->OnAddInsUpdate(nullptr), S_OK);
  EXPECT_EQ(addin_->OnStartupComplete(nullptr), S_OK);
  EXPECT_EQ(addin_->OnBeginShutdown(nullptr), S_OK);
  EXPECT_EQ(debug_.text(), "OnAddInsUpdate\nOnStartupComplete\nOnBeginShutdown\n");
  EXPECT_TRUE(VodivEreziProbe::ProductName(*object_).empty());
}

}  // namespace
