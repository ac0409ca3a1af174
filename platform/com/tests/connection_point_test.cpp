/*
 * Exercises ConnectionPointImpl through a small event source and fake sinks that record their
 * calls. Tests subscribe sinks, fire events and then compare invocation lists and reference
 * counts. Each fake starts with one reference of its own, so a count above one shows what a
 * subscription, a pointer or a running call still holds. The fixture's member order matters,
 * because the source must be destroyed before the sinks it may still refer to.
 */
#include "platform/connection_point.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_objects.h"
#include "platform/com_ptr.h"
#include "platform/dispatch_arguments.h"

namespace {

using fakes::CountedUnknown;
using fakes::FakeDispatch;

constexpr IID kClickEvents{
    0x6B1E2A47, 0x90C3, 0x4F58, {0x8D, 0x21, 0x5C, 0x7A, 0x3E, 0x9B, 0x0F, 0x01}};
// Differs from kClickEvents in the last byte alone, so a lookup that compared only part of the IID
// would wrongly find the point.
constexpr IID kOtherEvents{
    0x6B1E2A47, 0x90C3, 0x4F58, {0x8D, 0x21, 0x5C, 0x7A, 0x3E, 0x9B, 0x0F, 0x02}};
constexpr DISPID kClick = 1;

// An event source, as a button is: a container with one embedded connection point.
class Source : public IConnectionPointContainer {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (riid == IUnknown::iid || riid == IConnectionPointContainer::iid) {
      *object = static_cast<IConnectionPointContainer*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  // Counts without deleting, since the source is a member of the fixture. Tests can therefore read
  // `references` after the last release.
  ULONG Release() override { return --references; }
  HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    return FindConnectionPointAmong({&clicks}, riid, point);
  }

  ULONG references = 1;
  // Given the source as its container, the point passes reference counting on to it, as the first
  // test shows.
  ConnectionPointImpl clicks{this, kClickEvents};
};

class ConnectionPointTest : public ::testing::Test {
 protected:
  // Finds the source's point and advises `sink` there; the cookie, or 0.
  DWORD Subscribe(IUnknown* sink) {
    // Released on return, so subscribing leaves the source's count unchanged; only the sink stays
    // referenced.
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(source.FindConnectionPoint(kClickEvents, point.Put()), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(sink, &cookie), S_OK);
    return cookie;
  }

  // The sinks outlive the source, which releases those still subscribed, and an event's
  // argument outlives the sinks' records of the calls.
  FakeDispatch control;
  FakeDispatch first{kClickEvents};
  FakeDispatch second{kClickEvents};
  FakeDispatch third{kClickEvents};
  Source source;
};

TEST_F(ConnectionPointTest, IsFoundByItsEventInterfaceAndSharesTheSourcesReferences) {
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(source.FindConnectionPoint(kOtherEvents, point.Put()), CONNECT_E_NOCONNECTION);
  EXPECT_FALSE(point);
  ASSERT_EQ(source.FindConnectionPoint(kClickEvents, point.Put()), S_OK);
  EXPECT_EQ(point.Get(), &source.clicks);
  // The pointer to the embedded point counts on the source: 1 at rest, 2 with `point`, 3 once
  // `container` is held too.
  EXPECT_EQ(source.references, 2u);

  IID eventInterface{};
  ASSERT_EQ(point->GetConnectionInterface(&eventInterface), S_OK);
  EXPECT_EQ(eventInterface, kClickEvents);

  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(point->GetConnectionPointContainer(container.Put()), S_OK);
  EXPECT_EQ(container.Get(), &source);
  EXPECT_EQ(source.references, 3u);

  ComPtr<IUnknown> identity;
  ASSERT_EQ(point.As(&identity), S_OK);
  // Although the count is shared, the point's IUnknown is its own and not the source's, and it
  // does not answer for the container interface.
  EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&source.clicks));
  ComPtr<IConnectionPointContainer> notThePoint;
  EXPECT_EQ(point.As(&notThePoint), E_NOINTERFACE);

  identity.Reset();
  container.Reset();
  point.Reset();
  EXPECT_EQ(source.references, 1u);
}

TEST_F(ConnectionPointTest, CookiesStartAtOneAndAreNotReused) {
  const DWORD a = Subscribe(&first);
  const DWORD b = Subscribe(&second);
  const DWORD c = Subscribe(&first);  // a second subscription of the same sink
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(c, 3u);
  // One reference of its own plus one for each of its two subscriptions.
  EXPECT_EQ(first.references, 3u);

  EXPECT_EQ(source.clicks.Unadvise(b), S_OK);
  EXPECT_EQ(second.references, 1u);
  EXPECT_EQ(source.clicks.Unadvise(b), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(source.clicks.Unadvise(0), CONNECT_E_NOCONNECTION);
  // Cookie 2 was freed above but is not given out again, so a stale cookie cannot end someone
  // else's subscription.
  EXPECT_EQ(Subscribe(&second), 4u);
  // Cookies 1, 3 and 4 are live.
  EXPECT_EQ(source.clicks.ConnectionCount(), 3u);
}

TEST_F(ConnectionPointTest, RefusesSinksWithoutTheEventInterface) {
  CountedUnknown plain;
  // A nonzero start shows that the failed Advise really writes 0.
  DWORD cookie = 99;
  EXPECT_EQ(source.clicks.Advise(&plain, &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  // Asking the sink for its interfaces must leave no reference behind when it is refused.
  EXPECT_EQ(plain.references, 1u);
  EXPECT_EQ(source.clicks.Advise(nullptr, &cookie), E_POINTER);
  EXPECT_EQ(source.clicks.Advise(&first, nullptr), E_POINTER);
  EXPECT_EQ(source.clicks.ConnectionCount(), 0u);
}

TEST_F(ConnectionPointTest, TakesTheInterfaceTheSinkGivesForTheEvents) {
  // The sink answers for the events with another object, as a sink inside a larger object
  // does; a sink that answers only for IDispatch is taken through IDispatch.
  FakeDispatch inner;
  first.eventsObject = &inner;
  FakeDispatch dispatchOnly;
  Subscribe(&first);
  Subscribe(&dispatchOnly);
  EXPECT_EQ(inner.references, 2u);
  // The point keeps only the interface it was given, so the outer sink has no extra reference and
  // receives no calls.
  EXPECT_EQ(first.references, 1u);

  ASSERT_EQ(source.clicks.Fire(kClick), S_OK);
  EXPECT_EQ(inner.invocations.size(), 1u);
  EXPECT_TRUE(first.invocations.empty());
  EXPECT_EQ(dispatchOnly.invocations.size(), 1u);

  // `inner` and `dispatchOnly` are locals and go away before the fixture's source, so their
  // subscriptions must end here.
  source.clicks.UnadviseAll();
  EXPECT_EQ(inner.references, 1u);
  EXPECT_EQ(dispatchOnly.references, 1u);
}

TEST_F(ConnectionPointTest, FireReachesEverySinkWithTheEventAndItsArguments) {
  Subscribe(&first);
  Subscribe(&second);
  VARIANT_BOOL cancelDefault = VARIANT_FALSE;
  // Position 1 is the second argument. With two arguments and none named, PositionalArgument picks
  // rgvarg[2 - 1 - 1], which is rgvarg[0].
  second.onInvoke = [](DISPPARAMS& params) {
    *PositionalArgument(params, 1)->pboolVal = VARIANT_TRUE;
  };

  // Kept in a named variable because ForCall returns a pointer into it that must stay valid
  // throughout Fire.
  DispatchArguments arguments{Variant::Dispatch(&control), Variant::BoolRef(&cancelDefault)};
  ASSERT_EQ(source.clicks.Fire(kClick, *arguments.ForCall()), S_OK);

  for (const FakeDispatch* sink : {&first, &second}) {
    ASSERT_EQ(sink->invocations.size(), 1u);
    const fakes::Invocation& call = sink->invocations[0];
    EXPECT_EQ(call.member, kClick);
    EXPECT_EQ(call.flags, DISPATCH_METHOD);
    EXPECT_TRUE(call.reservedIidNull);
    ASSERT_EQ(call.rgvarg.size(), 2u);
    // The arguments arrive reversed: the control, added first, is at index 1 and the boolean
    // reference at index 0.
    EXPECT_EQ(call.rgvarg[1].Get()->pdispVal, &control);
    EXPECT_EQ(call.rgvarg[0].Type(), VT_BYREF | VT_BOOL);
    EXPECT_EQ(call.rgvarg[0].Get()->pboolVal, &cancelDefault);
  }
  // The second sink wrote through the reference, so its answer reaches the caller's own variable.
  EXPECT_EQ(cancelDefault, VARIANT_TRUE);
  EXPECT_EQ(source.references, 1u);
}

TEST_F(ConnectionPointTest, FireCallsEverySinkAndGivesTheFirstFailure) {
  Subscribe(&first);
  Subscribe(&second);
  Subscribe(&third);
  second.answer = E_FAIL;
  third.answer = E_ABORT;
  // Sinks are called in subscription order, so E_FAIL comes before E_ABORT. The third sink is
  // still called after the second has failed.
  EXPECT_EQ(source.clicks.Fire(kClick), E_FAIL);
  EXPECT_EQ(first.invocations.size(), 1u);
  EXPECT_EQ(third.invocations.size(), 1u);
}

TEST_F(ConnectionPointTest, SinksMayUnadviseDuringAnEvent) {
  const DWORD firstCookie = Subscribe(&first);
  Subscribe(&second);
  const DWORD thirdCookie = Subscribe(&third);
  // The first sink ends its own subscription and the third's; the third is not called.
  first.onInvoke = [&](DISPPARAMS&) {
    EXPECT_EQ(source.clicks.Unadvise(firstCookie), S_OK);
    EXPECT_EQ(source.clicks.Unadvise(thirdCookie), S_OK);
    // The subscription's reference is already gone; the second one counted here belongs to Fire.
    EXPECT_EQ(first.references, 2u);  // still held for the call in progress
  };
  ASSERT_EQ(source.clicks.Fire(kClick), S_OK);
  EXPECT_EQ(first.invocations.size(), 1u);
  // The second sink is still reached, although the entries on both sides of it were removed while
  // the event was under way.
  EXPECT_EQ(second.invocations.size(), 1u);
  EXPECT_TRUE(third.invocations.empty());
  EXPECT_EQ(first.references, 1u);
  EXPECT_EQ(third.references, 1u);

  // The first sink's handler is still set, so a call now would also fail its Unadvise
  // expectations.
  ASSERT_EQ(source.clicks.Fire(kClick), S_OK);
  EXPECT_EQ(first.invocations.size(), 1u);
  EXPECT_EQ(second.invocations.size(), 2u);
}

TEST_F(ConnectionPointTest, SinksAdvisedDuringAnEventGetTheNextOne) {
  Subscribe(&first);
  first.onInvoke = [&](DISPPARAMS&) {
    first.onInvoke = nullptr;
    Subscribe(&second);
  };
  ASSERT_EQ(source.clicks.Fire(kClick), S_OK);
  // The running event keeps to the sinks that were subscribed when it began.
  EXPECT_TRUE(second.invocations.empty());
  ASSERT_EQ(source.clicks.Fire(kClick), S_OK);
  EXPECT_EQ(second.invocations.size(), 1u);
}

TEST_F(ConnectionPointTest, ReleasesItsSinksWhenDestroyedOrDisconnected) {
  {
    // A separate point in its own scope, so its destructor runs while both sinks are still alive
    // to be checked. Neither subscription is ended by hand.
    ConnectionPointImpl point(&source, kClickEvents);
    DWORD cookie = 0;
    ASSERT_EQ(point.Advise(&first, &cookie), S_OK);
    ASSERT_EQ(point.Advise(&second, &cookie), S_OK);
    EXPECT_EQ(first.references, 2u);
  }
  EXPECT_EQ(first.references, 1u);
  EXPECT_EQ(second.references, 1u);

  Subscribe(&first);
  source.clicks.UnadviseAll();
  EXPECT_EQ(first.references, 1u);
  EXPECT_EQ(source.clicks.ConnectionCount(), 0u);
  // With no sinks left, firing is a success and not an error.
  EXPECT_EQ(source.clicks.Fire(kClick), S_OK);
  EXPECT_TRUE(first.invocations.empty());
}

}  // namespace
