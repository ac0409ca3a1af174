// The store's message text on any bytes as a message file: the header block, the subject and
// the body (through GMime and, for HTML, libxml2). Mail comes from outside, so every input
// must give an answer within the contracts of mime_text.h and html_text.h: a header block
// that is the file's own first bytes, cut as its limit says, and text that is valid UTF-8;
// and the same text as GMime's parse of the whole message gives, which the store's shortcut
// (the top part, with only the header fields the text needs) must never tell apart.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "html_text.h"
#include "memory_file.h"
#include "mime_text.h"
#include "utf8.h"

namespace {

// The header block as mime_text.h states it, with no limit.
std::optional<std::string> ExpectedHeaderBlock(std::string_view file) {
  std::size_t lineStart = 0;
  for (std::size_t end; (end = file.find('\n', lineStart)) != std::string_view::npos;
       lineStart = end + 1) {
    const std::string_view line = file.substr(lineStart, end - lineStart);
    if (line.empty() || line == "\r") {
      if (lineStart == 0) return std::nullopt;
      return std::string(file.substr(0, lineStart));
    }
  }
  if (file.empty()) return std::nullopt;
  return std::string(file);
}

void CheckHeaderBlock(int fd, std::string_view file) {
  const std::optional<std::string> expected = ExpectedHeaderBlock(file);
  if (mapi::ReadHeaderBlock(fd, std::size_t{1} << 30) != expected) std::abort();
  constexpr std::size_t kSmallLimit = 64;
  const std::optional<std::string> cut = mapi::ReadHeaderBlock(fd, kSmallLimit);
  if (expected && expected->size() > kSmallLimit) {
    if (cut != expected->substr(0, kSmallLimit + 1)) std::abort();
  } else if (cut != expected) {
    std::abort();
  }
}

void CheckText(const std::optional<std::string>& text) {
  if (text && !mapi::IsValidUtf8(*text)) std::abort();
}

// Read whole, and read only up to a small limit: valid UTF-8 either way, and the cut body no
// longer than the limit allows.
void CheckMimeText(int fd, std::size_t size) {
  const mapi::MimeText whole = mapi::ReadMimeText(fd, size + 1);
  CheckText(whole.subject);
  CheckText(whole.body);
  constexpr std::size_t kSmallLimit = 64;
  const mapi::MimeText cut = mapi::ReadMimeText(fd, kSmallLimit);
  CheckText(cut.subject);
  CheckText(cut.body);
  if (cut.body && cut.body->size() >= kSmallLimit) std::abort();
}

bool operator==(const mapi::MimeText& a, const mapi::MimeText& b) {
  return a.subject == b.subject && a.body == b.body && a.error == b.error;
}

// The shortcut against the whole message, read whole and cut short.
void CheckSameAsWholeMessage(std::string_view file) {
  for (const std::size_t limit : {file.size() + 1, std::size_t{64}}) {
    if (!(mapi::MimeTextOf(file, limit) == mapi::MimeTextOfWholeMessage(file, limit))) {
      std::abort();
    }
  }
}

// Every line ends with '\n' and none is empty.
void CheckHtmlText(const std::string& text) {
  if (!mapi::IsValidUtf8(text)) std::abort();
  if (text.empty()) return;
  if (text.back() != '\n' || text.front() == '\n' || text.find("\n\n") != std::string::npos) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const MemoryFile message(data, size);
  CheckHeaderBlock(message.fd(), file);
  CheckMimeText(message.fd(), size);
  CheckSameAsWholeMessage(file);
  const std::optional<std::string> html = mapi::HtmlToText(mapi::MakeValidUtf8(file));
  if (!html) std::abort();  // libxml2 is installed where the fuzzer runs
  CheckHtmlText(*html);
  return 0;
}
