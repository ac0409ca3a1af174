/*
 * Checks a command bar button from both sides: the properties and interfaces that an add-in uses,
 * and the Click that the client calls. Two recording sinks take the events, and their answers and
 * callbacks let a test play an add-in that cancels or fails. Cookies and reference counts then
 * show when a subscription begins and ends.
 */
#include "command_bar_button_object.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/outlook.h"
#include "recording_sink.h"
#include "string_property.h"

namespace {

class CommandBarButtonObjectTest : public ::testing::Test {
 protected:
  // The records of Click hold the button; the button holds the sinks.
  void TearDown() override {
    // Runs after each test, including those that have already disconnected, so DisconnectSinks has
    // to accept a button without sinks.
    button_->DisconnectSinks();
    first_.events.clear();
    second_.events.clear();
  }

  // The cast settles which IUnknown base is meant; it is the pointer that the button must give for
  // IUnknown.
  IUnknown* ButtonIdentity() const { return static_cast<CommandBarButton*>(button_.Get()); }

  // The sinks outlive the button, which may still hold them.
  RecordingSink first_{DIID__CommandBarButtonEvents};
  RecordingSink second_{DIID__CommandBarButtonEvents};
  ComPtr<CommandBarButtonObject> button_ = CommandBarButtonObject::Create(true);
};

TEST_F(CommandBarButtonObjectTest, KeepsEveryPropertyAsSet) {
  CommandBarButton& button = *button_.Get();
  // The variables start with values other than the expected defaults, such as -1 where 0 is
  // expected, so a getter that writes nothing is noticed.
  MsoButtonStyle style = msoButtonIcon;
  int faceId = -1;
  VARIANT_BOOL visible = VARIANT_FALSE;
  VARIANT_BOOL enabled = VARIANT_FALSE;
  ASSERT_EQ(button.get_Style(&style), S_OK);
  ASSERT_EQ(button.get_FaceId(&faceId), S_OK);
  ASSERT_EQ(button.get_Visible(&visible), S_OK);
  ASSERT_EQ(button.get_Enabled(&enabled), S_OK);
  EXPECT_EQ(style, msoButtonAutomatic);
  EXPECT_EQ(faceId, 0);
  EXPECT_EQ(visible, VARIANT_TRUE);
  EXPECT_EQ(enabled, VARIANT_TRUE);

  // The new values differ from the defaults checked above, so a setter that does nothing fails the
  // test.
  EXPECT_EQ(button.put_Style(msoButtonIconAndCaption), S_OK);
  EXPECT_EQ(button.put_FaceId(1760), S_OK);
  EXPECT_EQ(button.put_Visible(VARIANT_FALSE), S_OK);
  EXPECT_EQ(button.put_Enabled(VARIANT_FALSE), S_OK);
  button.get_Style(&style);
  button.get_FaceId(&faceId);
  button.get_Visible(&visible);
  button.get_Enabled(&enabled);
  EXPECT_EQ(style, msoButtonIconAndCaption);
  EXPECT_EQ(faceId, 1760);
  EXPECT_EQ(visible, VARIANT_FALSE);
  EXPECT_EQ(enabled, VARIANT_FALSE);

  using Getter = HRESULT (CommandBarButton::*)(BSTR*);
  using Setter = HRESULT (CommandBarButton::*)(BSTR);
  // Member pointers let the three string properties share one check. The Tag value is built with
  // an explicit length of 3, as the text would otherwise end at its embedded NUL, and it shows
  // that the property keeps all three bytes.
  const struct {
    const char* property;
    Getter get;
    Setter put;
    std::string value;
  } strings[] = {
      {"Caption", &CommandBarButton::get_Caption, &CommandBarButton::put_Caption, "Scan for Spam"},
      {"TooltipText", &CommandBarButton::get_TooltipText, &CommandBarButton::put_TooltipText,
       "Scan Inbox for spam."},
      {"Tag", &CommandBarButton::get_Tag, &CommandBarButton::put_Tag, std::string("a\0b", 3)},
  };
  for (const auto& s : strings) {
    BSTR read = nullptr;
    // The getter gives a new BSTR each time, so the test frees each one, even the empty one.
    ASSERT_EQ((button.*s.get)(&read), S_OK) << s.property;
    EXPECT_EQ(StringOf(read), "") << s.property;
    SysFreeString(read);
    BSTR written = SysAllocStringLen(s.value.data(), static_cast<UINT>(s.value.size()));
    EXPECT_EQ((button.*s.put)(written), S_OK) << s.property;
    SysFreeString(written);  // the button keeps its own copy
    ASSERT_EQ((button.*s.get)(&read), S_OK) << s.property;
    EXPECT_EQ(StringOf(read), s.value) << s.property;
    SysFreeString(read);
    EXPECT_EQ((button.*s.get)(nullptr), E_POINTER) << s.property;
  }
  EXPECT_EQ(button_->Caption(), "Scan for Spam");
}

// Also covers an interface that the button does not have, which must give an error and leave the
// pointer null.
TEST_F(CommandBarButtonObjectTest, AnswersForItsInterfacesWithOneIdentity) {
  for (const IID& iid :
       {IUnknown::iid, IDispatch::iid, CommandBarControl::iid, CommandBarButton::iid}) {
    ComPtr<IUnknown> part;
    ASSERT_EQ(button_->QueryInterface(iid, part.PutVoid()), S_OK);
    // Compared directly, without a query for IUnknown, so these four interfaces must share one
    // pointer.
    EXPECT_EQ(part.Get(), ButtonIdentity());
  }
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(button_.As(&container), S_OK);
  ComPtr<IUnknown> identity;
  // The container may have a different address, so it is asked for IUnknown first.
  ASSERT_EQ(container->QueryInterface(IUnknown::iid, identity.PutVoid()), S_OK);
  EXPECT_EQ(identity.Get(), ButtonIdentity());
  ComPtr<_Application> other;
  EXPECT_EQ(button_.As(&other), E_NOINTERFACE);
  EXPECT_FALSE(other);
}

// Both sinks are given the same CancelDefault variable by reference, so a later sink sees what an
// earlier one wrote and the caller gets the final value.
TEST_F(CommandBarButtonObjectTest, ClickFiresCtrlAndCancelDefaultToEverySink) {
  ASSERT_NE(Subscribe(ButtonIdentity(), DIID__CommandBarButtonEvents, &first_), 0u);
  ASSERT_NE(Subscribe(ButtonIdentity(), DIID__CommandBarButtonEvents, &second_), 0u);
  // Starts as VARIANT_TRUE, so VARIANT_FALSE afterwards proves that the first sink was called and
  // saw the flag before the second one set it.
  VARIANT_BOOL cancelSeenByFirst = VARIANT_TRUE;
  first_.onInvoke = [&](DISPPARAMS& params) { cancelSeenByFirst = *params.rgvarg[0].pboolVal; };
  second_.onInvoke = [](DISPPARAMS& params) { *params.rgvarg[0].pboolVal = VARIANT_TRUE; };

  bool cancelDefault = false;
  EXPECT_EQ(button_->Click(&cancelDefault), S_OK);
  EXPECT_EQ(cancelSeenByFirst, VARIANT_FALSE);
  EXPECT_TRUE(cancelDefault) << "what the sinks left in CancelDefault";
  for (RecordingSink* sink : {&first_, &second_}) {
    ASSERT_EQ(sink->events.size(), 1u);
    // The record is a copy made during the call. Only the type of its by-reference argument is
    // checked here, because the variable behind it belonged to the Click that has ended.
    const RecordedEvent& click = sink->events[0];
    EXPECT_EQ(click.member, DISPID_CLICK);
    EXPECT_EQ(click.flags, DISPATCH_METHOD);
    EXPECT_EQ(click.namedCount, 0u);
    ASSERT_EQ(click.rgvarg.size(), 2u);
    // rgvarg holds the arguments last first: CancelDefault, then Ctrl.
    EXPECT_EQ(click.rgvarg[0].Type(), VT_BYREF | VT_BOOL);
    ASSERT_EQ(click.rgvarg[1].Type(), VT_DISPATCH);
    ComPtr<IUnknown> ctrl;
    // Ctrl arrives as an IDispatch pointer and is compared through IUnknown to show that it is the
    // button itself.
    ASSERT_EQ(click.rgvarg[1].Get()->pdispVal->QueryInterface(IUnknown::iid, ctrl.PutVoid()), S_OK);
    EXPECT_EQ(ctrl.Get(), ButtonIdentity());
  }
}

TEST_F(CommandBarButtonObjectTest, ClickReportsASinkFailureAndStillReachesTheOthers) {
  Subscribe(ButtonIdentity(), DIID__CommandBarButtonEvents, &first_);
  Subscribe(ButtonIdentity(), DIID__CommandBarButtonEvents, &second_);
  // The sink that was subscribed first is the one that fails, so the second one's event shows that
  // delivery went on after the failure.
  first_.answer = E_FAIL;
  EXPECT_EQ(button_->Click(), E_FAIL);
  EXPECT_EQ(second_.events.size(), 1u);
}

TEST_F(CommandBarButtonObjectTest, ADisabledButtonCannotBeClicked) {
  Subscribe(ButtonIdentity(), DIID__CommandBarButtonEvents, &first_);
  button_->put_Enabled(VARIANT_FALSE);
  // S_FALSE is a success code, so a caller that tests only FAILED cannot tell a disabled button
  // from one that was clicked.
  EXPECT_EQ(button_->Click(), S_FALSE);
  EXPECT_TRUE(first_.events.empty());
}

// Goes through the connection point directly, because the cookies and the results of Unadvise are
// what is being checked.
TEST_F(CommandBarButtonObjectTest, SubscriptionsHaveTheirOwnCookiesAndEnd) {
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(button_->FindConnectionPoint(DIID__CommandBarButtonEvents, point.Put()), S_OK);
  ComPtr<IConnectionPoint> none;
  // The button offers a connection point for its own events only; asking for the application's
  // events is refused.
  EXPECT_EQ(button_->FindConnectionPoint(DIID_ApplicationEvents, none.Put()),
            CONNECT_E_NOCONNECTION);
  DWORD firstCookie = 0;
  DWORD secondCookie = 0;
  ASSERT_EQ(point->Advise(&first_, &firstCookie), S_OK);
  ASSERT_EQ(point->Advise(&second_, &secondCookie), S_OK);
  EXPECT_NE(firstCookie, 0u);
  EXPECT_NE(firstCookie, secondCookie);
  EXPECT_EQ(first_.references, 2u) << "the button holds a subscribed sink";

  EXPECT_EQ(point->Unadvise(firstCookie), S_OK);
  // A cookie is good for one Unadvise; using it again gives an error and must not release the sink
  // a second time.
  EXPECT_EQ(point->Unadvise(firstCookie), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(first_.references, 1u);
  // The click reaches the second sink alone, so ending one subscription left the other in place.
  button_->Click();
  EXPECT_TRUE(first_.events.empty());
  EXPECT_EQ(second_.events.size(), 1u);
  second_.events.clear();  // the record holds the button

  button_->DisconnectSinks();
  // The remaining reference is the fixture's own. It would be too high if DisconnectSinks had only
  // stopped delivery without releasing the sink.
  EXPECT_EQ(second_.references, 1u);
  EXPECT_EQ(button_->SinkCount(), 0u);
}

}  // namespace
