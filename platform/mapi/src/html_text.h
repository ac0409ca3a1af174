// Plain text from HTML, for a message whose only body is HTML.
#ifndef PLATFORM_MAPI_HTML_TEXT_H
#define PLATFORM_MAPI_HTML_TEXT_H

#include <string>
#include <string_view>

namespace mapi {

// The text of the UTF-8 document `html`, read with libxml2's forgiving HTML parser as a stream
// of events (no document tree, so memory stays near the size of the text): scripts,
// styles and the document head are dropped, entities decoded, runs of white space collapse to
// one space (not inside <pre>), block elements start and end lines, <br> breaks a line and
// table cells are set apart by a space. Every line ends with '\n'; no line is empty.
// Empty when the document has no text.
std::string HtmlToText(std::string_view html);

}  // namespace mapi

#endif  // PLATFORM_MAPI_HTML_TEXT_H
