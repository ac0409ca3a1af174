// Plain text from HTML, for a message whose only body is HTML.
#ifndef PLATFORM_MAPI_HTML_TEXT_H
#define PLATFORM_MAPI_HTML_TEXT_H

#include <optional>
#include <string>
#include <string_view>

namespace mapi {

// The shared library the reader opens on its first document (see HtmlToText).
inline constexpr const char* kHtmlParserLibrary = "libxml2.so.2";

// The text of the UTF-8 document `html`, read with libxml2's forgiving HTML parser as a stream
// of events (no document tree, so memory stays near the size of the text): scripts,
// styles and the document head are dropped, entities decoded, runs of white space collapse to
// one space (not inside <pre>), block elements start and end lines, <br> breaks a line and
// table cells are set apart by a space. Every line ends with '\n'; no line is empty.
// Empty when the document has no text. libxml2 is loaded (kHtmlParserLibrary) when the first
// non-empty document is read; nothing when it cannot be, which is a failure to read the
// document, never its text.
std::optional<std::string> HtmlToText(std::string_view html);

}  // namespace mapi

#endif  // PLATFORM_MAPI_HTML_TEXT_H
