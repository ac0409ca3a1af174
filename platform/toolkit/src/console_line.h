// The text of a progress dialog's live line on a terminal.
#ifndef PLATFORM_TOOLKIT_CONSOLE_LINE_H
#define PLATFORM_TOOLKIT_CONSOLE_LINE_H

#include <string>

namespace toolkit {

// "<caption>  <status>  [#########..........]" for a terminal `columns` wide. The bar is
// `barWidth` cells at most and a third of the line at most, filled to `fraction` (0..1);
// the text is cut, ending in "...", so that the line stays clear of the last column (where a
// terminal would wrap). Widths count characters of UTF-8 text, not bytes.
std::string FormatProgressLine(const std::string& caption, const std::string& status,
                               double fraction, int barWidth, int columns);

}  // namespace toolkit

#endif  // PLATFORM_TOOLKIT_CONSOLE_LINE_H
