// Progress bars: range, position, step, and stepping past the end.
#include <gtest/gtest.h>

#include "platform/toolkit.h"
#include "toolkit_test_support.h"

namespace {

class ProgressCtrlTest : public ::testing::Test {
 protected:
  ProgressCtrlTest() {
    dialog_.Create(dialogTemplate_);
    bar_.Attach(GetDlgItem(dialog_.m_hWnd, 1));
  }

  // Members are built in this order and destroyed in reverse, so the fake back end is in place
  // before the constructor creates the dialog and goes away only after bar_ and dialog_.
  toolkit_test::ScopedFakeBackend backend_;
  const DialogTemplate dialogTemplate_{
      9,        0,  0,  100, 30,
      WS_POPUP, "", "", 8,   {{ControlKind::kProgressBar, 1, 0, 0, 100, 14, "", 0}}};
  CDialog dialog_;
  CProgressCtrl bar_;
};

TEST_F(ProgressCtrlTest, StartsAtZeroOfAHundredInStepsOfTen) {
  int lower = -1;
  int upper = -1;
  bar_.GetRange(lower, upper);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 100);
  EXPECT_EQ(bar_.GetPos(), 0);
  // StepIt returns the position before the step: 0 here, while the bar moves on to 10.
  EXPECT_EQ(bar_.StepIt(), 0);
  EXPECT_EQ(bar_.GetPos(), 10);
}

TEST_F(ProgressCtrlTest, ChangesReturnTheValueBefore) {
  EXPECT_EQ(bar_.SetPos(40), 0);
  EXPECT_EQ(bar_.OffsetPos(5), 40);
  EXPECT_EQ(bar_.GetPos(), 45);
  EXPECT_EQ(bar_.SetStep(1), 10);
  EXPECT_EQ(bar_.StepIt(), 45);
  EXPECT_EQ(bar_.GetPos(), 46);
}

TEST_F(ProgressCtrlTest, ThePositionStaysWithinTheRange) {
  bar_.SetRange32(0, 200000);  // beyond 16 bits
  bar_.SetPos(150000);
  EXPECT_EQ(bar_.GetPos(), 150000);
  bar_.SetPos(-5);
  EXPECT_EQ(bar_.GetPos(), 0);
  bar_.SetPos(300000);
  EXPECT_EQ(bar_.GetPos(), 200000);
  // Narrowing the range moves the position too: 200000 becomes 50 with no SetPos call.
  bar_.SetRange32(0, 50);
  EXPECT_EQ(bar_.GetPos(), 50);
  int lower = -1;
  int upper = -1;
  bar_.GetRange(lower, upper);
  EXPECT_EQ(upper, 50);
}

TEST_F(ProgressCtrlTest, SteppingPastTheUpperEndStartsOver) {
  bar_.SetRange32(0, 3);
  bar_.SetStep(1);
  // The upper end itself is a valid position. The step from 3 would reach 4, so the bar goes to 0
  // instead of stopping at 3.
  for (int expected : {1, 2, 3, 0, 1}) {
    bar_.StepIt();
    EXPECT_EQ(bar_.GetPos(), expected);
  }
}

TEST(ProgressCtrlWithoutWindowTest, DoesNothing) {
  // Never attached, so there is no window to hold a range or position, and both calls give 0.
  CProgressCtrl bar;
  bar.SetRange32(0, 10);
  EXPECT_EQ(bar.StepIt(), 0);
  EXPECT_EQ(bar.GetPos(), 0);
}

}  // namespace
