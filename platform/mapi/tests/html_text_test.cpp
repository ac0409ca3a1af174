/*
 * Checks the plain text that HtmlToText makes of an HTML document: a table of small documents with
 * their exact output, then input that is deeply nested, broken or very long. Blocks, line breaks
 * and table rows end a line, runs of white space shrink to one space outside pre, and the content
 * of head and script is left out.
 */
#include "html_text.h"

#include <gtest/gtest.h>

namespace mapi {
namespace {

struct Case {
  const char* html;
  // Expected as UTF-8 bytes; a document with any text ends in one newline, one without gives an
  // empty string.
  const char* text;
};

class HtmlToTextCase : public testing::TestWithParam<Case> {};

TEST_P(HtmlToTextCase, GivesTheText) { EXPECT_EQ(HtmlToText(GetParam().html), GetParam().text); }

// Nested blocks that end together give one newline, not one each: four is followed by two closing
// divs. A non-breaking space survives as C2 A0 and is not merged with the plain space before it.
INSTANTIATE_TEST_SUITE_P(
    Documents, HtmlToTextCase,
    testing::Values(
        Case{"", ""}, Case{"   ", ""},
        Case{"<p>Hello <b>bold</b>   world</p>", "Hello bold world\n"},
        Case{"<p>one</p><p>two</p><div>three<div>four</div></div>", "one\ntwo\nthree\nfour\n"},
        Case{"line<br>break<br/>again", "line\nbreak\nagain\n"},
        Case{"&lt;tag&gt; &amp; &eacute;t&eacute; &#8364; &nbsp;x",
             "<tag> & \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xC2\xA0x\n"},
        Case{"<head><title>hidden</title><style>body{}</style></head><body>shown"
             "<script>var x = '<p>no</p>';</script></body>",
             "shown\n"},
        Case{"<ul><li>first</li><li>second</li></ul>", "first\nsecond\n"},
        Case{"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\nc\n"},
        Case{"<pre>keep   these\n  spaces</pre>after", "keep   these\n  spaces\nafter\n"},
        Case{"<p>unclosed <b>bold <i>italic", "unclosed bold italic\n"},
        Case{"text with\r\nline\tbreaks   inside", "text with line breaks inside\n"},
        Case{"<!-- a comment --><p>after</p>", "after\n"},
        // The text is UTF-8 already, whatever the document says.
        Case{"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
             "charset=windows-1251\"></head><p>\xC3\xA9t\xC3\xA9</p></html>",
             "\xC3\xA9t\xC3\xA9\n"},
        Case{"<meta charset=\"iso-8859-1\"><p>\xC3\xA9t\xC3\xA9</p>", "\xC3\xA9t\xC3\xA9\n"}));

TEST(HtmlToText, SurvivesDeepNestingAndJunk) {
  std::string nested;
  for (int i = 0; i < 100; ++i) nested += "<div><span>";
  EXPECT_EQ(HtmlToText(nested + "bottom"), "bottom\n");
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<div><span>";
  EXPECT_NO_FATAL_FAILURE(HtmlToText(deep + "bottom"));  // the parser gives up at some depth
  // The length 22 keeps the NUL inside the literal and takes in the one that ends it: 21
  // characters are written out. As with the other junk, the output is not compared; the call has
  // to return.
  EXPECT_NO_FATAL_FAILURE(HtmlToText(std::string("<\0<<>>&&&;;</x></y><z", 22)));
  EXPECT_NO_FATAL_FAILURE(HtmlToText(std::string(100000, '<')));
}

// A document longer than the pieces the parser is fed in reads as one, whatever is cut where
// one piece ends: a tag, an entity, a script.
TEST(HtmlToText, ReadsALongDocumentAsOne) {
  // The opening <p> adds 3 bytes to each lead. With 65530 the offset 65536 falls inside </p>, with
  // 65533 right before it, and with 65535 among the letters; 131066 puts 131072 inside </p> again.
  for (const std::size_t lead : {65530u, 65533u, 65535u, 131066u}) {
    const std::string html = "<p>" + std::string(lead, 'a') +
                             "</p><script>no</script><p>x&amp;y</p><td>1</td><td>2</td>";
    EXPECT_EQ(HtmlToText(html), std::string(lead, 'a') + "\nx&y\n1 2\n") << lead;
  }
}

}  // namespace
}  // namespace mapi
