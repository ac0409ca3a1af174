/*
 * Checks how call arguments are laid out in a DISPPARAMS and how the Invoke wrappers deliver them
 * to an object. The layout tests read the structure returned by ForCall or ForPropertyPut, both
 * directly and through PositionalArgument and NamedArgument. The call tests aim the wrappers at a
 * FakeDispatch, which copies every Invoke into its invocations list, and then compare the recorded
 * flags, member ids and arguments with what was asked for.
 */
#include "platform/dispatch_arguments.h"

#include <gtest/gtest.h>

#include <string_view>

#include "fake_objects.h"

namespace {

using fakes::FakeDispatch;

std::string_view Text(BSTR text) { return {text, SysStringLen(text)}; }

// The arguments of a command-bar Add: name, position, an omitted one, and true.
class BarArguments : public ::testing::Test {
 protected:
  DispatchArguments arguments{Variant::String("CorvaneAddin"), Variant::Long(1), Variant::Missing(),
                              Variant::ShortBool(true)};
};

TEST_F(BarArguments, AreStoredLastFirstWithTheMailClientsEncodings) {
  const DISPPARAMS& params = *arguments.ForCall();
  // An assertion, not an expectation, because the lines below index rgvarg up to 3.
  ASSERT_EQ(params.cArgs, 4u);
  EXPECT_EQ(params.cNamedArgs, 0u);
  EXPECT_EQ(params.rgdispidNamedArgs, nullptr);

  EXPECT_EQ(params.rgvarg[3].vt, VT_BSTR);
  EXPECT_EQ(Text(params.rgvarg[3].bstrVal), "CorvaneAddin");
  EXPECT_EQ(params.rgvarg[2].vt, VT_I4);
  EXPECT_EQ(params.rgvarg[2].lVal, 1);
  // An omitted argument still fills its slot, so the arguments after it keep their positions.
  EXPECT_EQ(params.rgvarg[1].vt, VT_ERROR);
  EXPECT_EQ(params.rgvarg[1].scode, DISP_E_PARAMNOTFOUND);
  EXPECT_TRUE(IsMissing(params.rgvarg[1]));
  // ShortBool sends true as the 16-bit integer -1, not as VT_BOOL.
  EXPECT_EQ(params.rgvarg[0].vt, VT_I2);
  EXPECT_EQ(params.rgvarg[0].iVal, -1);
}

TEST_F(BarArguments, ReadBackInDeclaredOrder) {
  const DISPPARAMS& params = *arguments.ForCall();
  for (UINT position = 0; position < 4; ++position) {
    // With four arguments, position 0 is rgvarg[3] and position 3 is rgvarg[0]. Comparing
    // addresses shows that the helper points into the array instead of copying.
    EXPECT_EQ(PositionalArgument(params, position), &params.rgvarg[3 - position]);
  }
  EXPECT_EQ(PositionalArgument(params, 4), nullptr);
  EXPECT_EQ(NamedArgument(params, DISPID_PROPERTYPUT), nullptr);
}

TEST(DispatchArguments, PropertyPutNamesTheLastArgument) {
  DispatchArguments arguments;
  arguments.Add(Variant::Long(7)).Add(Variant::String("value"));
  const DISPPARAMS& params = *arguments.ForPropertyPut();
  ASSERT_EQ(params.cArgs, 2u);
  ASSERT_EQ(params.cNamedArgs, 1u);
  EXPECT_EQ(params.rgdispidNamedArgs[0], DISPID_PROPERTYPUT);
  // Named arguments sit at the front of rgvarg, so the value added last is in slot 0 and the 7 is
  // in slot 1.
  EXPECT_EQ(Text(NamedArgument(params, DISPID_PROPERTYPUT)->bstrVal), "value");
  // The named value is not one of the positional arguments.
  EXPECT_EQ(PositionalArgument(params, 0)->lVal, 7);
  // Of the two arguments one is named, which leaves position 0 as the last valid one.
  EXPECT_EQ(PositionalArgument(params, 1), nullptr);
}

TEST(DispatchArguments, OwnTheirValuesUntilDestroyed) {
  FakeDispatch control;
  {
    DispatchArguments arguments{Variant::Dispatch(&control)};
    // One reference is the test's own; the other belongs to the arguments and goes when the scope
    // ends.
    EXPECT_EQ(control.references, 2u);
  }
  EXPECT_EQ(control.references, 1u);
}

TEST(DispatchArguments, MalformedParametersGiveNoArgument) {
  VARIANT value{};
  DISPID name = DISPID_PROPERTYPUT;
  // One argument in all, but two named ones. In unsigned arithmetic 1 - 2 wraps to a huge count,
  // so a lookup that simply subtracted would read past the single value.
  const DISPPARAMS moreNamedThanAll{&value, &name, 1, 2};
  EXPECT_EQ(PositionalArgument(moreNamedThanAll, 0), nullptr);
  EXPECT_EQ(NamedArgument(moreNamedThanAll, DISPID_PROPERTYPUT), &value);
  const DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(PositionalArgument(none, 0), nullptr);
}

// ---- Calls -----------------------------------------------------------------------------

TEST(DispatchCalls, PassTheRightFlagsAndArguments) {
  FakeDispatch object;
  object.resultToGive = Variant::String("answer");

  DispatchArguments arguments{Variant::Long(1), Variant::Missing()};
  Variant result = Variant::Long(99);  // cleared before the call
  ASSERT_EQ(InvokeMethod(&object, 5, arguments, &result), S_OK);
  EXPECT_EQ(Text(result.Get()->bstrVal), "answer");

  ASSERT_EQ(GetProperty(&object, 6, &result), S_OK);
  ASSERT_EQ(PutProperty(&object, 7, Variant::Bool(true)), S_OK);
  // A caller that does not want the answer may pass a null result.
  ASSERT_EQ(InvokeMethod(&object, 8, arguments, nullptr), S_OK);

  ASSERT_EQ(object.invocations.size(), 4u);
  const fakes::Invocation& method = object.invocations[0];
  EXPECT_EQ(method.member, 5);
  EXPECT_EQ(method.flags, DISPATCH_METHOD);
  // The interface id passed to Invoke is reserved and must be IID_NULL.
  EXPECT_TRUE(method.reservedIidNull);
  ASSERT_EQ(method.rgvarg.size(), 2u);
  // The record keeps the order of the call, so the omitted second argument comes first.
  EXPECT_TRUE(IsMissing(*method.rgvarg[0].Get()));
  EXPECT_EQ(method.rgvarg[1].Get()->lVal, 1);

  const fakes::Invocation& get = object.invocations[1];
  EXPECT_EQ(get.member, 6);
  EXPECT_EQ(get.flags, DISPATCH_PROPERTYGET);
  EXPECT_TRUE(get.rgvarg.empty());

  const fakes::Invocation& put = object.invocations[2];
  EXPECT_EQ(put.member, 7);
  EXPECT_EQ(put.flags, DISPATCH_PROPERTYPUT);
  ASSERT_EQ(put.rgvarg.size(), 1u);
  EXPECT_EQ(put.rgvarg[0].Get()->boolVal, VARIANT_TRUE);
  EXPECT_EQ(put.named, std::vector<DISPID>{DISPID_PROPERTYPUT});
}

TEST(DispatchCalls, PassFailuresOnAndRefuseNullObjects) {
  FakeDispatch object;
  object.answer = DISP_E_MEMBERNOTFOUND;
  object.dispatchIds["Add"] = 3;
  Variant result;
  EXPECT_EQ(GetProperty(&object, 1, &result), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(GetProperty(nullptr, 1, &result), E_POINTER);
  EXPECT_EQ(PutProperty(nullptr, 1, Variant::Long(1)), E_POINTER);

  DISPID id = 0;
  EXPECT_EQ(GetDispatchId(&object, "Add", &id), S_OK);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(GetDispatchId(&object, "Remove", &id), DISP_E_UNKNOWNNAME);
  // The failed lookup replaces the 3 left by the previous one, so a stale id cannot be used by
  // mistake.
  EXPECT_EQ(id, DISPID_UNKNOWN);
  EXPECT_EQ(GetDispatchId(nullptr, "Add", &id), E_POINTER);
}

}  // namespace
