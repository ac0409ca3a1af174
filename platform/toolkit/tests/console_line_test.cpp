// The text of a progress dialog's live line.
#include "console_line.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(ConsoleLineTest, CaptionStatusAndBarWithinTheTerminal) {
  struct Case {
    const char* name;
    std::string caption;
    std::string status;
    double fraction;
    int barWidth;
    int columns;
    std::string expected;
  };
  const Case cases[] = {
      {"all three", "Training Filter - 50%", "Processing spam...", 0.5, 12, 80,
       "Training Filter - 50%  Processing spam...  [#####.....]"},
      {"no status", "Training Filter - 0%", "", 0.0, 6, 80, "Training Filter - 0%  [....]"},
      {"full", "Done", "", 1.0, 6, 80, "Done  [####]"},
      {"beyond full", "Done", "", 1.5, 6, 80, "Done  [####]"},
      {"a bar of a third of the line at most", "T", "", 1.0, 40, 31, "T  [########]"},
      {"text cut to keep the last column clear", "Training Filter - 50%", "Processing", 0.0, 6, 21,
       "Training ...  [....]"},
      {"one column less", "Training Filter - 50%", "Processing", 0.0, 6, 20, "Training...  [....]"},
      {"characters, not bytes", "Zählung ätzend", "", 0.0, 6, 20, "Zählung ...  [....]"},
      {"no bar", "Working", "", 0.5, 0, 80, "Working"},
      {"no room", "Working", "", 0.5, 6, 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatProgressLine(c.caption, c.status, c.fraction, c.barWidth, c.columns),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace toolkit
