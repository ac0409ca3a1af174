/*
 * Checks the application object through its COM interfaces, as an add-in would use it: its
 * identity, the way from the explorer to the bars, and the NewMail event. Recording sinks are
 * subscribed to it and to a button, and their events and reference counts show what was delivered
 * and who still holds them. Sinks and sources can hold each other, so the tests end by taking the
 * subscriptions apart.
 */
#include "application_object.h"

#include <gtest/gtest.h>

#include "platform/dispatch_arguments.h"
#include "recording_sink.h"

namespace {

// COM lets two interface pointers be compared only through IUnknown. The reference is released on
// return, so the result is good for comparing while something else holds the object, not for
// calling.
IUnknown* Identity(IUnknown* object) {
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(object->QueryInterface(IUnknown::iid, unknown.PutVoid()), S_OK);
  return unknown.Get();
}

class ApplicationObjectTest : public ::testing::Test {
 protected:
  // The records of a click hold the button; the application and the button hold the sinks.
  void TearDown() override {
    // Disconnecting drops the references to the sinks, and clearing the events drops those that
    // the records hold on the button; either one left over would keep objects alive past the test.
    application_->DisconnectSinks();
    newMail_.events.clear();
    click_.events.clear();
  }

  IUnknown* ApplicationIdentity() const { return static_cast<_Application*>(application_.Get()); }

  // Adds a bar with one button through the interfaces, as the add-in does.
  ComPtr<CommandBarButton> AddButton() {
    // Each step asks the object from the step before, from application to explorer, bars, bar,
    // controls and button. The local pointers release the parts on return, and only the button
    // goes to the caller.
    ComPtr<_Explorer> explorer;
    EXPECT_EQ(application_->ActiveExplorer(explorer.Put()), S_OK);
    ComPtr<_CommandBars> bars;
    EXPECT_EQ(explorer->get_CommandBars(bars.Put()), S_OK);
    ComPtr<CommandBar> bar;
    // The temporary Variants live until the call has returned, so the string stays valid while Add
    // reads it.
    EXPECT_EQ(bars->Add(*Variant::String("CorvaneAddin").Get(), *Variant::Long(1).Get(),
                        *Variant::Missing().Get(), *Variant::ShortBool(true).Get(), bar.Put()),
              S_OK);
    ComPtr<CommandBarControls> controls;
    EXPECT_EQ(bar->get_Controls(controls.Put()), S_OK);
    ComPtr<CommandBarControl> control;
    EXPECT_EQ(
        controls->Add(*Variant::Long(1).Get(), *Variant::Missing().Get(), *Variant::Missing().Get(),
                      *Variant::Missing().Get(), *Variant::ShortBool(true).Get(), control.Put()),
        S_OK);
    ComPtr<CommandBarButton> button;
    EXPECT_EQ(control.As(&button), S_OK);
    return button;
  }

  // The sinks are declared before application_ and so destroyed after it, which matters as long as
  // it may still hold them.
  RecordingSink newMail_{DIID_ApplicationEvents};
  RecordingSink click_{DIID__CommandBarButtonEvents};
  ComPtr<ApplicationObject> application_ = ApplicationObject::Create(ExplorerObject::Create());
};

TEST_F(ApplicationObjectTest, AnswersForItsInterfacesWithOneIdentity) {
  for (const IID& iid :
       {IUnknown::iid, IDispatch::iid, _Application::iid, IConnectionPointContainer::iid}) {
    ComPtr<IUnknown> part;
    ASSERT_EQ(application_->QueryInterface(iid, part.PutVoid()), S_OK);
    // The pointers themselves may differ from one interface to another, so both sides go through
    // IUnknown.
    EXPECT_EQ(Identity(part.Get()), ApplicationIdentity());
  }
  // Starts at 1 so that the 0 expected below must have been written by the call.
  UINT count = 1;
  EXPECT_EQ(application_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  DispatchArguments none;
  // NewMail is an event that the application sends to its sinks, not a method that others can
  // invoke on it.
  EXPECT_EQ(application_->Invoke(DISPID_NEWMAIL, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                 none.ForCall(), nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST_F(ApplicationObjectTest, HandsOutItsExplorer) {
  ComPtr<_Explorer> explorer;
  ASSERT_EQ(application_->ActiveExplorer(explorer.Put()), S_OK);
  ASSERT_TRUE(explorer);
  EXPECT_EQ(Identity(explorer.Get()), Identity(static_cast<_Explorer*>(application_->Explorer())));
  ComPtr<_CommandBars> bars;
  ASSERT_EQ(explorer->get_CommandBars(bars.Put()), S_OK);
  EXPECT_EQ(Identity(bars.Get()), Identity(&application_->Explorer()->CommandBars()));

  // Having no explorer is a valid state: the call succeeds and gives null, so callers must check
  // the pointer as well as the result.
  const ComPtr<ApplicationObject> withoutExplorer = ApplicationObject::Create(nullptr);
  ASSERT_EQ(withoutExplorer->ActiveExplorer(explorer.Put()), S_OK);
  EXPECT_FALSE(explorer);
}

TEST_F(ApplicationObjectTest, AnExplorerHasAWindowOnlyWhenShownInOne) {
  ComPtr<IOleWindow> window;
  EXPECT_EQ(application_->Explorer()->QueryInterface(IOleWindow::iid, window.PutVoid()),
            E_NOINTERFACE);
  EXPECT_FALSE(window);

  int where = 0;
  // The address of a local serves as a unique handle; it is only passed along and compared, never
  // used as a window.
  const HWND shown = reinterpret_cast<HWND>(&where);
  const ComPtr<ExplorerObject> explorer = ExplorerObject::Create(shown);
  ASSERT_EQ(explorer->QueryInterface(IOleWindow::iid, window.PutVoid()), S_OK);
  HWND handle = nullptr;
  EXPECT_EQ(window->GetWindow(&handle), S_OK);
  EXPECT_EQ(handle, shown);
}

// Subscribes two sinks to the same event and checks that each gets one call and a cookie of its
// own.
TEST_F(ApplicationObjectTest, FiresNewMailWithoutArgumentsToEverySink) {
  RecordingSink other{DIID_ApplicationEvents};
  const DWORD first = Subscribe(ApplicationIdentity(), DIID_ApplicationEvents, &newMail_);
  const DWORD second = Subscribe(ApplicationIdentity(), DIID_ApplicationEvents, &other);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  // Subscribe gives 0 when there is no subscription, which is why the cookies above are compared
  // with 0.
  EXPECT_EQ(Subscribe(ApplicationIdentity(), DIID__CommandBarButtonEvents, &click_), 0u)
      << "the application fires no click events";

  EXPECT_EQ(application_->FireNewMail(), S_OK);
  for (RecordingSink* sink : {&newMail_, &other}) {
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_EQ(sink->events[0].member, DISPID_NEWMAIL);
    EXPECT_EQ(sink->events[0].flags, DISPATCH_METHOD);
    EXPECT_TRUE(sink->events[0].rgvarg.empty());
  }
  // With newMail_ still answering success, the failure of one sink must show in the result.
  other.answer = E_UNEXPECTED;
  EXPECT_EQ(application_->FireNewMail(), E_UNEXPECTED);
  // `other` is a local and is destroyed before TearDown runs, so the application has to let go of
  // it here.
  application_->DisconnectSinks();
}

TEST_F(ApplicationObjectTest, DisconnectSinksEndsTheApplicationsAndTheButtonsSubscriptions) {
  const ComPtr<CommandBarButton> button = AddButton();
  Subscribe(ApplicationIdentity(), DIID_ApplicationEvents, &newMail_);
  Subscribe(button.Get(), DIID__CommandBarButtonEvents, &click_);
  // One reference is the fixture's own and one belongs to the subscription; after DisconnectSinks
  // it is back to 1.
  EXPECT_EQ(newMail_.references, 2u);
  EXPECT_EQ(click_.references, 2u);

  application_->DisconnectSinks();
  EXPECT_EQ(newMail_.references, 1u);
  EXPECT_EQ(click_.references, 1u);
  // Firing with no sinks left counts as success.
  EXPECT_EQ(application_->FireNewMail(), S_OK);
  EXPECT_TRUE(newMail_.events.empty());
}

}  // namespace
