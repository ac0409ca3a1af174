// The add-in connected to the mail client's object model, as the corvane program provides it.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "application_object.h"
#include "platform/object_creation.h"
#include "platform/shell_testing.h"
#include "platform/toolkit.h"
#include "addin_test_support.h"
#include "testing/mail_fixture.h"
#include "vodiv_erezi.h"

namespace {

namespace fs = std::filesystem;

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application_ = ApplicationObject::Create(ExplorerObject::Create());
    ASSERT_EQ(RegisterActiveObject(static_cast<_Application*>(application_.Get()),
                                   CLSID_OutlookApplication, 0, &registration_),
              S_OK);
    ASSERT_EQ(VodivErezi::Create(nullptr, _IDTExtensibility2::iid, addin_.PutVoid()), S_OK);
    object_ = static_cast<VodivErezi*>(addin_.Get());
    saved_ = std::cout.rdbuf(trace_.rdbuf());
  }
  void TearDown() override {
    std::cout.rdbuf(saved_);
    RevokeActiveObject(registration_, nullptr);
    application_->DisconnectSinks();
  }

  CommandBarObject* Bar() { return application_->Explorer()->CommandBars().Find("CorvaneAddin").Get(); }

  HRESULT Connect() { return addin_->OnConnection(nullptr, ext_cm_Startup, nullptr, nullptr); }

  MailFixture mail_;
  ScopedHome home_{mail_.dir().path() / "home"};
  RecordedMessageBoxes recorded_;
  const std::vector<RecordedBox>& boxes_ = recorded_.boxes();
  ScopedDebugOutputCapture debug_;
  ScopedConsoleCapture console_;
  ComPtr<ApplicationObject> application_;
  DWORD registration_ = 0;
  ComPtr<_IDTExtensibility2> addin_;
  VodivErezi* object_ = nullptr;
  std::ostringstream trace_;
  std::streambuf* saved_ = nullptr;
};

TEST_F(ConnectionTest, ConnectsAndInstallsTheToolbar) {
  const HCURSOR before = GetCursor();
  ASSERT_EQ(Connect(), S_OK);
  EXPECT_EQ(GetCursor(), before);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(object_->m_strProductName, "Corvane");
  EXPECT_NE(object_->m_pSession, nullptr);
  EXPECT_NE(object_->m_pStore, nullptr);
  EXPECT_EQ(object_->m_hExplorerWnd, nullptr);  // a console explorer has no window
  EXPECT_EQ(debug_.text(), "OnConnection\n");

  CommandBarObject* bar = Bar();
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
  ASSERT_EQ(buttons.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    CommandBarButton* button = buttons[i].Get();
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

  EXPECT_EQ(addin_->OnDisconnection(ext_dm_HostShutdown, nullptr), S_OK);
  EXPECT_EQ(application_->SinkCount(), 0u);
  for (const auto& button : buttons) EXPECT_EQ(button->SinkCount(), 0u);
  EXPECT_EQ(object_->m_scanSink.cookie(), EventSink::kNoCookie);
  EXPECT_EQ(object_->m_pStore, nullptr);
  EXPECT_EQ(object_->m_pSession, nullptr);
  EXPECT_EQ(debug_.text(), "OnConnection\nOnDisconnection\n");
}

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
  HKEY settings = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Orlenby\\Corvane", 0, KEY_READ, &settings),
            ERROR_FILE_NOT_FOUND);  // the settings were never read
}

TEST_F(ConnectionTest, CancelledSettingsEndWithoutAFurtherBox) {
  WriteTextFile(mail_.FolderPath("Corvane"), "a file where the spam folder would go");
  EXPECT_EQ(Connect(), E_FAIL);
  ASSERT_EQ(boxes_.size(), 1u);  // the settings load's own message
  EXPECT_EQ(boxes_[0].caption, "Corvane");
  EXPECT_EQ(Bar(), nullptr);
}

TEST_F(ConnectionTest, NoExplorerFailsTheToolbar) {
  RevokeActiveObject(registration_, nullptr);
  application_ = ApplicationObject::Create(nullptr);
  RegisterActiveObject(static_cast<_Application*>(application_.Get()), CLSID_OutlookApplication, 0,
                       &registration_);
  EXPECT_EQ(Connect(), E_FAIL);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Failed to install toolbar buttons");
  EXPECT_EQ(boxes_[0].caption, "Corvane Initialization");
}

TEST_F(ConnectionTest, EventsReachTheirHandlers) {
  mail_.MakeFolder("Corvane");
  ASSERT_EQ(Connect(), S_OK);
  // Untrained, this message's five unknown tokens score about 0.116.
  HKEY settings = nullptr;
  RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Orlenby\\Corvane", 0, KEY_WRITE, &settings);
  const float threshold = 0.1f;
  RegSetValueEx(settings, "Spam Threshold", 0, REG_BINARY,
                reinterpret_cast<const BYTE*>(&threshold), sizeof threshold);
  RegCloseKey(settings);

  mail_.Deliver("", "new", "1.a.host", "Subject: hello\n\nanything at all\n");
  CommandBarControlsObject& controls = Bar()->Controls();
  EXPECT_EQ(controls.FindButton("Scan for Spam")->Click(), S_OK);
  EXPECT_EQ(mail_.Files("", "new").size(), 1u);  // not above the threshold held, 0.9

  // Options on a console: the sheet counts as cancelled, so nothing is reloaded.
  EXPECT_EQ(controls.FindButton("Spam Filter Options")->Click(), S_OK);
  EXPECT_EQ(object_->m_fSpamThreshold, 0.9f);
  object_->m_fSpamThreshold = 0.1f;

  // Other events and other members are answered and ignored.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(object_->m_scanSink.Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr,
                                       nullptr),
            S_OK);
  EXPECT_EQ(object_->m_applicationSink.Invoke(0xF004, IID_NULL, 0, DISPATCH_METHOD, &none,
                                              nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(mail_.Files("", "new").size(), 1u);

  EXPECT_EQ(application_->FireNewMail(), S_OK);
  EXPECT_TRUE(mail_.Files("", "new").empty());
  EXPECT_EQ(mail_.Files("Corvane", "new").size(), 1u);

  EXPECT_EQ(controls.FindButton("Train Spam Filter")->Click(), S_OK);
  EXPECT_TRUE(fs::exists(object_->m_strTrainingFile));
  addin_->OnDisconnection(ext_dm_HostShutdown, nullptr);
}

TEST_F(ConnectionTest, DisconnectionSurvivesAReleasedApplication) {
  ASSERT_EQ(Connect(), S_OK);
  application_->DisconnectSinks();  // someone else ended every subscription
  EXPECT_EQ(addin_->OnDisconnection(ext_dm_HostShutdown, nullptr), S_OK);
  EXPECT_NE(debug_.text().find("Another plug-in has released the Application object!"),
            std::string::npos);
  EXPECT_EQ(object_->m_pStore, nullptr);  // given up all the same
  EXPECT_EQ(object_->m_pSession, nullptr);
}

TEST_F(ConnectionTest, NotificationsOnlyTellTheDebugger) {
  EXPECT_EQ(addin_->OnAddInsUpdate(nullptr), S_OK);
  EXPECT_EQ(addin_->OnStartupComplete(nullptr), S_OK);
  EXPECT_EQ(addin_->OnBeginShutdown(nullptr), S_OK);
  EXPECT_EQ(debug_.text(), "OnAddInsUpdate\nOnStartupComplete\nOnBeginShutdown\n");
  EXPECT_TRUE(object_->m_strProductName.empty());
}

}  // namespace
