// The header rewriting of `corvane filter`, fed whole and a byte at a time (as the pieces of a
// pipe may come): old X-Spam fields out, the new ones at the end of the header block, in the
// message's own line ends, and every other byte as it came.
#include "spam_header_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table. Neither the added fields nor their line ends are written out in expected,
// because the line end depends on the input.
struct RewriteCase {
  const char* name;
  std::string input;
  std::string expected;  // "<F><S>" stands for the two added lines with their line ends
};

const std::string kFlag = "X-Spam-Flag: YES";
const std::string kStatus = "X-Spam-Status: Yes, score=0.9987 threshold=0.90";

// Replaces the first placeholder only; a pattern without one comes back unchanged. Both added
// lines get the line end, so in a row with an empty line the text after the placeholder starts
// with that empty line's own end.
std::string Expand(std::string pattern, const std::string& lineEnd) {
  const std::string placeholder = "<F><S>";
  const std::size_t at = pattern.find(placeholder);
  if (at == std::string::npos) return pattern;
  return pattern.replace(at, placeholder.size(), kFlag + lineEnd + kStatus + lineEnd);
}

class Rewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(Rewrite, AddsTheFieldsAtTheEndOfTheHeaderBlockAndPassesEveryOtherByte) {
  // A single "\r\n" anywhere in the input selects that line end. Without one, as for the empty
  // input, it is "\n".
  const std::string lineEnd = GetParam().input.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string expected = Expand(GetParam().expected, lineEnd);

  SpamHeaderFields whole({kFlag, kStatus});
  std::string out;
  whole.Feed(GetParam().input, out);
  whole.Finish(out);
  EXPECT_EQ(out, expected);

  // A fresh object, so that nothing kept from the first run can help the second. Each call to Feed
  // has to append to pieces, and Finish has to come last: when no empty line arrives, only the end
  // of the input shows that the header block is over.
  SpamHeaderFields bytewise({kFlag, kStatus});
  std::string pieces;
  for (const char c : GetParam().input) bytewise.Feed(std::string_view(&c, 1), pieces);
  bytewise.Finish(pieces);
  EXPECT_EQ(pieces, expected);
}

// Names match whole and in any case: "x-spam-status : No," goes together with its continuation "
// score=0.01", while X-Spam-Flagged and X-Spam-Level stay. After the first empty line nothing is
// removed, so the X-Spam-Flag line in the body is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rewrite,
    ::testing::Values(
        RewriteCase{"LineFeeds", "From: a@b\nSubject: hi\n\nbody\n",
                    "From: a@b\nSubject: hi\n<F><S>\nbody\n"},
        RewriteCase{"CarriageReturnLineFeeds", "From: a@b\r\nSubject: hi\r\n\r\nbody\r\n",
                    "From: a@b\r\nSubject: hi\r\n<F><S>\r\nbody\r\n"},
        RewriteCase{"NoBody", "Subject: hi\r\n\r\n", "Subject: hi\r\n<F><S>\r\n"},
        RewriteCase{"NoEmptyLine", "Subject: hi\nX-Other: 1\n", "Subject: hi\nX-Other: 1\n<F><S>"},
        RewriteCase{"NoEmptyLineNorLastLineEnd", "Subject: hi\r\nTo: b",
                    "Subject: hi\r\nTo: b\r\n<F><S>"},
        RewriteCase{"Empty", "", "<F><S>"},
        RewriteCase{"EmptyHeaderBlock", "\nbody\n", "<F><S>\nbody\n"},
        RewriteCase{"ContinuedFieldsKeepTheirLines", "Subject: a\n b\n\tc\n\nbody\n",
                    "Subject: a\n b\n\tc\n<F><S>\nbody\n"},
        RewriteCase{"ForgedFieldsOfAnyCaseWithTheirContinuationsRemoved",
                    "X-Spam-Flag: NO\r\nSubject: hi\r\nx-spam-status : No,\r\n score=0.01\r\n"
                    "X-SPAM-FLAG:NO\r\nX-Spam-Level: **\r\nX-Spam-Flagged: kept\r\n\r\n"
                    "X-Spam-Flag: a body line\r\n",
                    "Subject: hi\r\nX-Spam-Level: **\r\nX-Spam-Flagged: kept\r\n<F><S>\r\n"
                    "X-Spam-Flag: a body line\r\n"},
        RewriteCase{"AForgedFieldLastWithoutLineEnd", "Subject: hi\nX-Spam-Status: Yes",
                    "Subject: hi\n<F><S>"},
        RewriteCase{"AnMboxFromLinePasses", "From a@b Mon Jan  1 00:00:00 2024\nSubject: hi\n\nx\n",
                    "From a@b Mon Jan  1 00:00:00 2024\nSubject: hi\n<F><S>\nx\n"},
        RewriteCase{"ABareCarriageReturnIsNoLineEnd", "Subject: a\rb\n\nx\n",
                    "Subject: a\rb\n<F><S>\nx\n"}),
    [](const ::testing::TestParamInfo<RewriteCase>& param) { return param.param.name; });

// An empty list of fields still removes the old ones, and the body's missing last line end is not
// supplied.
TEST(SpamHeaderFieldsTest, WithNothingToAddOnlyRemoves) {
  SpamHeaderFields cleaner({});
  std::string out;
  cleaner.Feed("X-Spam-Flag: NO\nSubject: hi\n\nbody", out);
  cleaner.Finish(out);
  EXPECT_EQ(out, "Subject: hi\n\nbody");
}

}  // namespace
