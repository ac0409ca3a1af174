/*
 * Tests that CoCreateInstance hands out an object registered as the running one of its class. The
 * test goes through the whole life of a registration: the class is unknown before it, found during
 * it and unknown again after it is revoked. The object's reference count shows that nothing is
 * kept at the end.
 */
#include "platform/object_creation.h"

#include <gtest/gtest.h>

#include "platform/class_factory.h"
#include "platform/com_ptr.h"
#include "platform/dispatch.h"

namespace {

constexpr CLSID kClass{0x0006F03A, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Answers only for IUnknown, which lets the test ask for an interface the object lacks. Release
// never deletes, since the object lives on the test's stack.
class Counted final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!(riid == IUnknown::iid)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  ULONG references = 1;
};

TEST(ObjectCreation, HandsOutTheRunningObjectOfAClass) {
  ComPtr<IUnknown> none;
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_SERVER, IUnknown::iid, none.PutVoid()),
            REGDB_E_CLASSNOTREG);

  Counted application;
  DWORD registration = 0;
  ASSERT_EQ(RegisterActiveObject(&application, kClass, 0, &registration), S_OK);
  {
    ComPtr<IUnknown> found;
    ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_SERVER, IUnknown::iid, found.PutVoid()),
              S_OK);
    EXPECT_EQ(found.Get(), &application);
    // The class is found here, so the error is the object's own E_NOINTERFACE and not
    // REGDB_E_CLASSNOTREG.
    ComPtr<IDispatch> wrongInterface;
    EXPECT_EQ(
        CoCreateInstance(kClass, nullptr, CLSCTX_SERVER, IDispatch::iid, wrongInterface.PutVoid()),
        E_NOINTERFACE);
    EXPECT_EQ(CoCreateInstance(kClass, &application, CLSCTX_SERVER, IUnknown::iid,
                               wrongInterface.PutVoid()),
              CLASS_E_NOAGGREGATION);
  }
  ASSERT_EQ(RevokeActiveObject(registration, nullptr), S_OK);
  // `found` has let go at the end of the block and the registration on revoking, which leaves the
  // test's own reference.
  EXPECT_EQ(application.references, 1u);
  EXPECT_EQ(RevokeActiveObject(registration, nullptr), E_INVALIDARG);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_SERVER, IUnknown::iid, none.PutVoid()),
            REGDB_E_CLASSNOTREG);
}

}  // namespace
