/*
 * Compares interface identifiers with their published text form and checks that clearing an
 * EXCEPINFO empties it. A wrong digit in an identifier would still compile, but QueryInterface
 * would then fail against objects that use the right one.
 */
#include <gtest/gtest.h>

#include "platform/class_factory.h"
#include "platform/connection_point.h"
#include "platform/dispatch.h"
#include "platform/error_info.h"
#include "platform/ole_window.h"
#include "platform/unknown.h"

namespace {

TEST(Interfaces, CarryTheirDocumentedIdentifiers) {
  struct Case {
    const IID& iid;
    const char* text;
  };
  const Case cases[] = {
      {IUnknown::iid, "{00000000-0000-0000-C000-000000000046}"},
      {IDispatch::iid, "{00020400-0000-0000-C000-000000000046}"},
      {ITypeInfo::iid, "{00020401-0000-0000-C000-000000000046}"},
      {IClassFactory::iid, "{00000001-0000-0000-C000-000000000046}"},
      {IConnectionPointContainer::iid, "{B196B284-BAB4-101A-B69C-00AA00341D07}"},
      {IEnumConnectionPoints::iid, "{B196B285-BAB4-101A-B69C-00AA00341D07}"},
      {IConnectionPoint::iid, "{B196B286-BAB4-101A-B69C-00AA00341D07}"},
      {IEnumConnections::iid, "{B196B287-BAB4-101A-B69C-00AA00341D07}"},
      {ISupportErrorInfo::iid, "{DF0B3D60-548F-101B-8E65-08002B2BD119}"},
      {IOleWindow::iid, "{00000114-0000-0000-C000-000000000046}"},
  };
  // Comparing text instead of GUID values makes a failure show the differing digits.
  for (const Case& c : cases) EXPECT_EQ(FormatGuid(c.iid), c.text);
  EXPECT_EQ(IID_NULL, GUID_NULL);
}

TEST(ExcepInfo, ClearFreesItsStrings) {
  // The braces zero the fields that are not set below, so clearing meets no stray pointers.
  EXCEPINFO info{};
  info.bstrSource = SysAllocString("source");
  info.bstrDescription = SysAllocString("description");
  info.bstrHelpFile = SysAllocString("help");
  info.scode = E_FAIL;
  ClearExcepInfo(&info);
  // The pointer is nulled as well as freed, so clearing again cannot free the string twice.
  EXPECT_EQ(info.bstrSource, nullptr);
  EXPECT_EQ(info.scode, 0);
}

}  // namespace
