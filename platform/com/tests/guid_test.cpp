/*
 * Tests the text form of GUIDs and the reference counting of ComPtr. The pointer tests read the
 * count of a fake object that starts at one and is never deleted, so each step can be checked
 * exactly.
 */
#include <gtest/gtest.h>

#include "fake_objects.h"
#include "platform/com_ptr.h"
#include "platform/unknown.h"

namespace {

constexpr GUID kSample{
    0x6B1E2A47, 0x90C3, 0x4F58, {0x8D, 0x21, 0x5C, 0x7A, 0x3E, 0x9B, 0x0F, 0x14}};

TEST(Guid, FormatsAndParsesBackExactly) {
  EXPECT_EQ(FormatGuid(kSample), "{6B1E2A47-90C3-4F58-8D21-5C7A3E9B0F14}");
  EXPECT_EQ(ParseGuid("{6b1e2a47-90c3-4f58-8d21-5c7a3e9b0f14}"), kSample);
  EXPECT_EQ(FormatGuid(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, RejectsMalformedText) {
  // In order: empty, without braces, one digit short, an underscore at position 24, and a last
  // digit that is not hexadecimal.
  for (const char* text :
       {"", "6B1E2A47-90C3-4F58-8D21-5C7A3E9B0F14", "{6B1E2A47-90C3-4F58-8D21-5C7A3E9B0F1}",
        "{6B1E2A47-90C3-4F58-8D21_5C7A3E9B0F14}", "{6B1E2A47-90C3-4F58-8D21-5C7A3E9B0F1G}"}) {
    EXPECT_FALSE(ParseGuid(text).has_value()) << text;
  }
}

TEST(ComPtr, BalancesReferences) {
  fakes::CountedUnknown object;
  {
    ComPtr<IUnknown> held(&object);
    EXPECT_EQ(object.references, 2u);
    ComPtr<IUnknown> copy = held;
    EXPECT_EQ(object.references, 3u);
    ComPtr<IUnknown> queried;
    EXPECT_EQ(held.As(&queried), S_OK);
    EXPECT_EQ(object.references, 4u);
    // A move hands the reference over, so the count stays at 4; leaving the scope then releases
    // three.
    ComPtr<IUnknown> moved = std::move(copy);
    EXPECT_EQ(object.references, 4u);
  }
  EXPECT_EQ(object.references, 1u);
  // Attach takes over the test's own reference without adding one, and Detach gives it back
  // without a release.
  ComPtr<IUnknown> adopted = ComPtr<IUnknown>::Attach(&object);
  EXPECT_EQ(adopted.Detach(), &object);
  EXPECT_EQ(object.references, 1u);
}

}  // namespace
