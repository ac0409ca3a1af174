#include "mime_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "test_maildir.h"

namespace mapi {
namespace {

// A message file with `content`, open for reading while the object lives.
class OpenMessage {
 public:
  explicit OpenMessage(std::string_view content) {
    mapi_test::WriteFile(dir_.File("message"), content);
    fd_ = ::open(dir_.File("message").c_str(), O_RDONLY);
  }
  // The body runs before the members are destroyed, so the descriptor is closed before dir_ goes.
  // A copy would close the same descriptor a second time, hence the deleted copy operations.
  ~OpenMessage() { ::close(fd_); }
  OpenMessage(const OpenMessage&) = delete;
  OpenMessage& operator=(const OpenMessage&) = delete;
  int fd() const { return fd_; }

 private:
  TempDir dir_;
  int fd_ = -1;
};

std::optional<std::string> Headers(std::string_view content, std::size_t limit = 1 << 20) {
  OpenMessage message(content);
  return ReadHeaderBlock(message.fd(), limit);
}

MimeText Parse(std::string_view content, std::size_t limit = 16u << 20) {
  OpenMessage message(content);
  return ReadMimeText(message.fd(), limit);
}

TEST(ReadHeaderBlock, KeepsTheBytesAsStoredUpToTheEmptyLine) {
  EXPECT_EQ(Headers("From: a\r\nSubject: b\r\n\r\nbody\r\n"), "From: a\r\nSubject: b\r\n");
  EXPECT_EQ(Headers("From: a\nSubject: folded\n  on two lines\n\nbody\n\nmore\n"),
            "From: a\nSubject: folded\n  on two lines\n");
  // Line ends may differ within one block: the header line ends in CRLF, yet the bare LF after it
  // still counts as the empty line.
  EXPECT_EQ(Headers("From: a\nX-Mixed: b\r\n\nbody"), "From: a\nX-Mixed: b\r\n");
}

TEST(ReadHeaderBlock, WithoutAnEmptyLineTheWholeFileIsHeaders) {
  EXPECT_EQ(Headers("From: a\nSubject: b\n"), "From: a\nSubject: b\n");
  EXPECT_EQ(Headers("From: a\nSubject: no line end"), "From: a\nSubject: no line end");
}

TEST(ReadHeaderBlock, EmptyBlockIsAbsent) {
  EXPECT_EQ(Headers(""), std::nullopt);
  // A first line that is already empty leaves no header bytes, and that gives the same answer as
  // an empty file.
  EXPECT_EQ(Headers("\nbody only\n"), std::nullopt);
  EXPECT_EQ(Headers("\r\nbody only\r\n"), std::nullopt);
}

TEST(ReadHeaderBlock, TooLongBlockIsCutJustPastTheLimit) {
  const std::string huge = "X-Long: " + std::string(100000, 'x') + "\n\nbody\n";
  const std::optional<std::string> block = Headers(huge, 1000);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->size(), 1001u);
  // With room to spare the block is whole: 8 bytes of "X-Long: ", 100000 of value and 1 line end
  // make 100009. The one extra byte in the cut case above lets a caller tell a cut block from one
  // that fits the limit exactly.
  EXPECT_EQ(Headers(huge, 200000)->size(), 100009u);
  // A block that ends within the first read is cut all the same.
  const std::string small = "Subject: " + std::string(68, 's') + "\n\nbody\n";
  // The block is 9 + 68 + 1 = 78 bytes, so a limit of 64 leaves 65.
  EXPECT_EQ(Headers(small, 64), small.substr(0, 65));
}

TEST(ReadMimeText, DecodesEncodedWordSubjects) {
  EXPECT_EQ(Parse("Subject: =?UTF-8?B?R3LDvMOfZQ==?=\n\nx\n").subject,
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(Parse("Subject: =?ISO-8859-1?Q?Caf=E9?= au lait\n\nx\n").subject,
            "Caf\xC3\xA9 au lait");
  EXPECT_EQ(Parse("Subject: plain\n  folded\n\nx\n").subject, "plain  folded");  // unfolded
  EXPECT_EQ(Parse("From: a@example.org\n\nno subject\n").subject, std::nullopt);
}

// A message file's content and the subject and body read from it.
struct TextCase {
  std::string content;
  std::optional<std::string> subject;
  std::optional<std::string> body;
};

void ExpectTexts(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) {
    const MimeText text = Parse(c.content);
    EXPECT_EQ(text.subject, c.subject) << c.content;
    EXPECT_EQ(text.body, c.body) << c.content;
  }
}

// The first lines that say where the headers begin: mailbox "From " lines are passed over,
// whatever else the file begins with is read as a message's headers are, and of several
// Subject headers the last is the subject.
TEST(ReadMimeText, FirstLinesAndSubjectsAreReadAsAMessagesHeaders) {
  using namespace std::string_literals;
  ExpectTexts({
      {"From a@b Mon Aug 12\nSubject: s\n\nbody\n", "s", "body\n"},
      {">From a@b\nFrom c@d\r\nSubject: s\r\n\r\nbody\r\n", "s", "body\r\n"},
      {"Fr\0om a@b\nSubject: s\n\nbody\n"s, "s", "body\n"},
      {"From a@b\n\0Subject: s\n\nbody\n"s, "s", "body\n"},
      {"From a@b\nContent-Type: text/html\n\n<b>bo</b>dy\n", std::nullopt, "body\n"},
      {"From a@b\nSubject: s", "s", ""},
      {"From a@b\n", std::nullopt, ""},
      {"From a@b", std::nullopt, ""},
      {">>From a@b\nSubject: s\n\nbody\n", std::nullopt, std::nullopt},
      {"From a@b\nFrom :o\nnot a field\n", std::nullopt, ""},
      {">From :a b:c\n--b\nrest", std::nullopt, std::nullopt},
      {"from a@b\nSubject: s\n\nbody\n", std::nullopt, std::nullopt},
      {"no colon\nSubject: s\n\nbody\n", std::nullopt, std::nullopt},
      {"Subject: first\nsubject: =?utf-8?q?last_=C3=A9?=\n\nbody\n", "last \xC3\xA9", "body\n"},
      {"Subject:\nTo: a@b\n\nbody\n", "", "body\n"},
  });
}

// The header fields that say nothing of the subject or the body are not parsed, whatever
// their shape and whatever follows them: continuation lines, lines that are no field, line
// ends, zero bytes and the file's end are read as they were among all the fields.
TEST(ReadMimeText, FieldsAroundTheNeededOnesChangeNothing) {
  using namespace std::string_literals;
  ExpectTexts({
      {"Subject: s\nX: y\nweird line\nContent-Type: text/html\n\n<b>x</b>\n", "s", "x\n"},
      {"X: y\nZ: w\nweird\nSubject: q\n\nbody\n", "q", "body\n"},
      {"X: y\n continued\nSubject: s\n\nbody\n", "s", "body\n"},
      {"Subject: s\nX: y\n\tSubject: t\n\nbody\n", "s", "body\n"},
      {"X: y\n Content-Type: text/html\n\n<b>x</b>\n", std::nullopt, "<b>x</b>\n"},
      {"X: y\n \nSubject: s\n\nbody\n", "s", "body\n"},
      {"X: y\r\nSubject: s\r\n\r\nbody\r\n", "s", "body\r\n"},
      {"X: a\rb\nSubject: s\n\nbody\n", "s", "body\n"},
      {"X: y\n\0\nSubject: s\n\nb\n"s, std::nullopt, "Subject: s\n\nb\n"},
      {"X: y\nSubject: s", "s", ""},
      {"X: y\n", std::nullopt, ""},
      {"Received: a\nContent-Type: multipart/alternative; boundary=\"b\"\nX: y\n\n"
       "--b\nContent-Type: text/plain\n\nplain\n--b--\n",
       std::nullopt, "plain"},
  });
}

TEST(ReadMimeText, PlainBodyWithoutMimeHeaders) {
  EXPECT_EQ(Parse("Subject: s\n\nHello\nworld\n").body, "Hello\nworld\n");
}

TEST(ReadMimeText, DecodesTransferEncodingAndCharset) {
  EXPECT_EQ(Parse("MIME-Version: 1.0\n"
                  "Content-Type: text/plain; charset=iso-8859-1\n"
                  "Content-Transfer-Encoding: quoted-printable\n\n"
                  "Gr=FC=DFe, caf=E9 =\nau lait\n")
                .body,
            "Gr\xC3\xBC\xC3\x9F"
            "e, caf\xC3\xA9 au lait\n");
  EXPECT_EQ(Parse("MIME-Version: 1.0\n"
                  "Content-Type: text/plain; charset=koi8-r\n"
                  "Content-Transfer-Encoding: base64\n\n"
                  "8NLJ18XU\n")
                .body,
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");  // "Привет"
  EXPECT_EQ(Parse("MIME-Version: 1.0\n"
                  "Content-Type: text/plain; charset=utf-8\n"
                  "Content-Transfer-Encoding: base64\n\n"
                  "w6l0w6k=\n")
                .body,
            "\xC3\xA9t\xC3\xA9");
}

TEST(ReadMimeText, BytesThatDoNotFitTheirCharsetStillGiveUtf8) {
  EXPECT_EQ(ConvertToUtf8("caf\xE9", nullptr), "caf\xC3\xA9");         // undeclared 8-bit
  EXPECT_EQ(ConvertToUtf8("caf\xC3\xA9", "us-ascii"), "caf\xC3\xA9");  // UTF-8 sent as ASCII
  EXPECT_EQ(ConvertToUtf8("\x93quoted\x94", "x-unknown"), "\xE2\x80\x9Cquoted\xE2\x80\x9D");
  EXPECT_EQ(ConvertToUtf8("bad \xFF utf8", "utf-8"), "bad \xC3\xBF utf8");
  EXPECT_EQ(ConvertToUtf8("\x81", "utf-8"), "\xC2\x81");  // not in Windows-1252: ISO-8859-1
  EXPECT_EQ(ConvertToUtf8(std::string("a\0b", 3), "utf-8"), std::string("a\0b", 3));
}

// ASCII text in a character set that extends ASCII is left as it is; in any other it is still
// converted, since there ASCII bytes may stand for other characters.
TEST(ReadMimeText, AsciiTextIsConvertedOnlyWhereItCouldChange) {
  struct Case {
    const char* charset;
    std::string bytes;
    std::string text;
  };
  // The last two rows hold nothing but ASCII bytes and still have to change. In UTF-7 "+AOk-" is
  // U+00E9, and in ISO-2022-JP the escape ESC $ B turns the two bytes "$3" into one Japanese
  // character.
  for (const Case& c : std::vector<Case>{
           {"iso-8859-1", "plain words", "plain words"},
           {"ISO_8859-15", std::string("a\0b", 3), std::string("a\0b", 3)},
           {"windows-1252", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
           {"koi8-r", "\xF0\xD2\xC9", "\xD0\x9F\xD1\x80\xD0\xB8"},
           {"utf-7", "+AOk-t+AOk-", "\xC3\xA9t\xC3\xA9"},
           {"iso-2022-jp", "\x1B$B$3\x1B(B", "\xE3\x81\x93"},
       }) {
    EXPECT_EQ(ConvertToUtf8(c.bytes, c.charset), c.text) << c.charset;
  }
}

// A thread keeps its converters from one text to the next: each text starts in the character
// set's initial state, whatever the one before left it in.
TEST(ReadMimeText, EachTextIsConvertedFromTheInitialState) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : std::vector<Case>{
             {"\x1B$B$3\x1B(B", "\xE3\x81\x93"},
             {"\x1B$B$3", "\xE3\x81\x93"},          // ends shifted, which the end of a text undoes
             {"\x1B$B$3\xFF", "\x1B$B$3\xC3\xBF"},  // stops shifted: read as Windows-1252
             {"ab", "ab"},
         }) {
      EXPECT_EQ(ConvertToUtf8(c.bytes, "iso-2022-jp"), c.text) << c.bytes;
    }
  }
}

TEST(ReadMimeText, AlternativePicksThePlainText) {
  const MimeText text = Parse(
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/alternative; boundary=\"XX\"\n\n"
      "--XX\nContent-Type: text/html\n\n<p>the <b>html</b></p>\n"
      "--XX\nContent-Type: text/plain\n\nthe plain text\n"
      "--XX--\n");
  // The plain part wins although the HTML part comes first. No line end follows the text, since
  // the one before a boundary line belongs to the boundary.
  EXPECT_EQ(text.body, "the plain text");
}

// A zero byte in a boundary line used to keep it from matching its boundary: the text part
// went into the preamble, and a spam read as a message without a body.
TEST(ReadMimeText, ZeroBytesInBoundaryLinesHideNoText) {
  struct Case {
    const char* what;
    std::string message;
  };
  const auto multipart = [](const std::string& first, const std::string& second,
                            const std::string& closing, const std::string& header = "XX") {
    return "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"" + header +
           "\"\n\npreamble\n" + first + "\nContent-Type: text/plain\n\nthe spam text\n" + second +
           "\nContent-Type: text/html\n\n<p>the html</p>\n" + closing + "\nepilogue\n";
  };
  const std::string zero(1, '\0');
  const Case cases[] = {
      {"before the first boundary", multipart(zero + "--XX", "--XX", "--XX--")},
      {"between its dashes", multipart("-" + zero + "-XX", "--XX", "--XX--")},
      {"after its dashes", multipart("--" + zero + "XX", "--XX", "--XX--")},
      {"inside the first boundary", multipart("--X" + zero + "X", "--XX", "--XX--")},
      {"at the end of the first boundary line", multipart("--XX" + zero, "--XX", "--XX--")},
      {"many in the first boundary line",
       multipart("--" + std::string(20000, '\0') + "XX", "--XX", "--XX--")},
      {"inside the next boundary", multipart("--XX", "--X" + zero + "X", "--XX--")},
      {"inside the closing boundary", multipart("--XX", "--XX", "--XX-" + zero + "-")},
      {"in the boundary parameter too",
       multipart("--X" + zero + "X", "--XX", "--XX--", "X" + zero + "X")},
      {"in a part's header",
       "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=B\n\n--B\nContent-Type: "
       "text/pl" +
           zero + "ain\n\nthe spam text\n--B--\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parse(c.message).body, "the spam text");
    std::string crlf;
    for (char ch : c.message) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(Parse(crlf).body, "the spam text");
  }
}

// Zero bytes of the content are the content's: they may be part of its characters, and those
// that are not are blanks, also where a line of it begins or ends.
TEST(ReadMimeText, ContentKeepsItsZeroBytesWhereTheyAre) {
  const std::string zero(1, '\0');
  EXPECT_EQ(Parse("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=B\n\n--B\n"
                  "Content-Type: text/plain\n\n" +
                  zero + zero + "first" + zero + "\nlast" + zero + zero + "\n--B--\n")
                .body,
            "  first \nlast  ");
  const std::string utf16 = "Content-Type: text/plain; charset=utf-16le\n\nh" + zero + "i" + zero;
  EXPECT_EQ(Parse(utf16).body, "hi");
}

TEST(ReadMimeText, HtmlOnlyBodyBecomesText) {
  const MimeText text = Parse(
      "MIME-Version: 1.0\n"
      "Content-Type: text/html; charset=iso-8859-1\n\n"
      "<html><head><title>t</title><style>p{}</style></head>"
      "<body><p>Caf\xE9 &amp; more</p><script>alert(1)</script><div>next</div></body></html>\n");
  // Title, style and script contents are dropped, while the ends of the paragraph and the div each
  // give a line end. The byte E9 shows that the declared charset is applied to HTML too.
  EXPECT_EQ(text.body, "Caf\xC3\xA9 & more\nnext\n");
}

TEST(ReadMimeText, AttachmentsAndAttachedMessagesAreNotTheBody) {
  EXPECT_EQ(
      Parse("MIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=B\n\n"
            "--B\nContent-Type: text/plain\nContent-Disposition: attachment; filename=a.txt\n\n"
            "attached text\n"
            "--B\nContent-Type: message/rfc822\n\nSubject: inner\n\ninner body\n"
            "--B\nContent-Type: text/html\n\n<p>the body</p>\n"
            "--B--\n")
          .body,
      "the body\n");
}

TEST(ReadMimeText, NoTextPartMeansNoBody) {
  EXPECT_EQ(Parse("MIME-Version: 1.0\n"
                  "Content-Type: multipart/mixed; boundary=B\n\n"
                  "--B\nContent-Type: application/octet-stream\n\nAAAA\n"
                  "--B\nContent-Type: image/png\n\nBBBB\n"
                  "--B--\n")
                .body,
            std::nullopt);
  EXPECT_EQ(Parse("Content-Type: application/pdf\n\n%PDF\n").body, std::nullopt);
}

TEST(ReadMimeText, MalformedMailGivesAnAnswerWithoutCrashing) {
  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(20240229);
  std::string noise(64 * 1024, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::vector<std::string> inputs = {
      "",
      "\n",
      "no colon here at all",
      noise,
      "Subject: x\n" + noise,
      "Content-Type: multipart/mixed; boundary=B\n\nno boundary ever comes\n",
      "Content-Type: multipart/mixed\n\n--B\n\nmissing boundary parameter\n",
      "Content-Type: multipart/alternative; boundary=A\n\n--A\nContent-Type: multipart/mixed; "
      "boundary=A\n\n--A\n--A--\n--A--\n",
      "Content-Type: text/plain; charset=\"\n\nbroken quoting\n",
      "Content-Transfer-Encoding: base64\n\n!!!not base64!!!\n",
      "Content-Type: text/plain; charset=utf-16\n\n\xFF\xFE\x00",
      "Subject: " + std::string(1 << 20, 'y') + "\n\n" + std::string(1 << 20, 'z'),
      "Subject: =?UTF-8?B?broken?= =?x-unknown?Q?=FF?=\n\nx\n",
  };
  for (const std::string& input : inputs) {
    const MimeText text = Parse(input);
    if (text.subject) {
      // One input byte can become at most three bytes of UTF-8, as 0x80 in Windows-1252 becomes E2
      // 82 AC, so a longer subject would mean bytes from elsewhere.
      EXPECT_LE(text.subject->size(), input.size() * 3);
    }
    static_cast<void>(Headers(input));
  }
  // Builds 500 multiparts, each inside the one before and none closed. No level holds a text part,
  // so the right answer is no body, reached without exhausting the stack.
  std::string nested = "Content-Type: multipart/mixed; boundary=B0\n\n";
  for (int i = 1; i < 500; ++i) {
    nested += "--B" + std::to_string(i - 1) + "\nContent-Type: multipart/mixed; boundary=B" +
              std::to_string(i) + "\n\n";
  }
  EXPECT_EQ(Parse(nested).body, std::nullopt);
}

}  // namespace
}  // namespace mapi
