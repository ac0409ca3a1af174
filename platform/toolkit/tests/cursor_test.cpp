// The cursor: system cursors, and SetCursor giving back the one it replaced.
#include <gtest/gtest.h>

#include <vector>

#include "backend_choice.h"
#include "platform/cursor.h"
#include "toolkit_test_support.h"

namespace {

// Compares cursor handles for identity, then uses the fake back end's record to see which cursor
// changes reach the display. LoadCursor yields the same handle for a repeated id and null for an
// unknown id or a non-null module. The last test sets cursors with no back end chosen, so the
// current cursor has to be kept apart from any back end.
TEST(CursorTest, OnlyTheSystemCursorsLoad) {
  EXPECT_NE(LoadCursor(nullptr, IDC_ARROW), nullptr);
  EXPECT_NE(LoadCursor(nullptr, IDC_WAIT), nullptr);
  EXPECT_NE(LoadCursor(nullptr, IDC_ARROW), LoadCursor(nullptr, IDC_WAIT));
  EXPECT_EQ(LoadCursor(nullptr, IDC_WAIT), LoadCursor(nullptr, IDC_WAIT));
  EXPECT_EQ(LoadCursor(nullptr, 42), nullptr);
  int module = 0;
  EXPECT_EQ(LoadCursor(&module, IDC_WAIT), nullptr);
}

TEST(CursorTest, SetCursorReturnsTheCursorItReplaced) {
  toolkit_test::ScopedFakeBackend backend;
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  // Gives the next call a known cursor to hand back; the clear then drops this call from the
  // record.
  SetCursor(arrow);
  backend.record().cursors.clear();

  EXPECT_EQ(SetCursor(wait), arrow);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(SetCursor(wait), wait);
  EXPECT_EQ(SetCursor(arrow), wait);
  EXPECT_EQ(SetCursor(nullptr), arrow);
  EXPECT_EQ(GetCursor(), nullptr);
  EXPECT_EQ(SetCursor(arrow), nullptr);
  // Five calls leave four entries: setting wait over wait is not passed on, and a null cursor is
  // recorded as 0.
  EXPECT_EQ(backend.record().cursors, (std::vector<int>{IDC_WAIT, IDC_ARROW, 0, IDC_ARROW}));
}

TEST(CursorTest, ACursorAloneChoosesNoBackEnd) {
  // A headless command's wait cursor must not load the desktop's library.
  toolkit::ResetBackendChoiceForTesting();
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SetCursor(arrow);
  EXPECT_EQ(toolkit::ChosenBackend(), nullptr);
  EXPECT_EQ(GetCursor(), arrow);
  toolkit::ResetBackendChoiceForTesting();
}

}  // namespace
