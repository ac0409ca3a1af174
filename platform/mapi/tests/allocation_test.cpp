/*
 * Tests the MAPI allocation functions and HrGetOneProp with buffers and row sets built by hand.
 * Several of these tests assert little about freeing itself; a block that is lost or freed twice
 * shows up when they run under a memory checker.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/mapi.h"

namespace {

TEST(MapiAllocation, ChainedAllocationsAreFreedWithTheirRoot) {
  void* root = nullptr;
  ASSERT_EQ(MAPIAllocateBuffer(64, &root), S_OK);
  void* more = nullptr;
  ASSERT_EQ(MAPIAllocateMore(1000, root, &more), S_OK);
  void* evenMore = nullptr;
  ASSERT_EQ(MAPIAllocateMore(0, more, &evenMore), S_OK);  // chained to the same root
  // Writing the full requested sizes lets a memory checker notice a block that is too short.
  std::memset(root, 1, 64);
  std::memset(more, 2, 1000);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(root) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(more) % 16, 0u);
  EXPECT_EQ(MAPIFreeBuffer(root), static_cast<ULONG>(S_OK));  // the leak checker sees the rest
}

TEST(MapiAllocation, BadArguments) {
  EXPECT_EQ(MAPIAllocateBuffer(1, nullptr), MAPI_E_INVALID_PARAMETER);
  // Starts as a non-null value so that the check below proves the failed call cleared it.
  void* buffer = reinterpret_cast<void*>(1);
  EXPECT_EQ(MAPIAllocateMore(1, nullptr, &buffer), MAPI_E_INVALID_PARAMETER);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(MAPIFreeBuffer(nullptr), static_cast<ULONG>(S_OK));
  FreeProws(nullptr);
  EXPECT_EQ(UlRelease(nullptr), 0u);
}

TEST(MapiAllocation, FreeProwsFreesEveryRow) {
  void* memory = nullptr;
  // SRowSet already declares one row, so two more make room for three.
  ASSERT_EQ(MAPIAllocateBuffer(sizeof(SRowSet) + 2 * sizeof(SRow), &memory), S_OK);
  auto* rows = static_cast<SRowSet*>(memory);
  rows->cRows = 3;
  SRow* row = rows->aRow;
  for (ULONG i = 0; i < 3; ++i) {
    void* props = nullptr;
    // Every row's values are a root allocation of their own, with the text chained to it, as
    // FreeProws has to release them row by row.
    ASSERT_EQ(MAPIAllocateBuffer(sizeof(SPropValue), &props), S_OK);
    void* text = nullptr;
    ASSERT_EQ(MAPIAllocateMore(10, props, &text), S_OK);
    row[i].cValues = 1;
    row[i].lpProps = static_cast<LPSPropValue>(props);
  }
  FreeProws(rows);
}

// A property object whose only property is an error value.
class ErrorProp : public IMAPIProp {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The object lives on the test's stack, so the counts are constant and Release deletes nothing.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetProps(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* values) override {
    void* memory = nullptr;
    MAPIAllocateBuffer(sizeof(SPropValue), &memory);
    auto* value = static_cast<LPSPropValue>(memory);
    value->ulPropTag = CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_ERROR);
    value->Value.err = MAPI_E_NOT_ENOUGH_MEMORY;
    *count = 1;
    *values = value;
    // This is a warning, not a failure code, so the caller has to look at the value's type to find
    // the error.
    return MAPI_W_ERRORS_RETURNED;
  }
};

TEST(HrGetOneProp, GivesTheErrorAndFreesTheValue) {
  ErrorProp prop;
  // Any non-null pointer would do; it is never read and shows that the output is reset.
  LPSPropValue value = reinterpret_cast<LPSPropValue>(&prop);
  EXPECT_EQ(HrGetOneProp(&prop, PR_BODY, &value), MAPI_E_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(value, nullptr);
}

}  // namespace
