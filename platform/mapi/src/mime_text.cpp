#include "mime_text.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "html_text.h"
#include "message_bytes.h"
#include "message_stream.h"
#include "utf8.h"

namespace mapi {
namespace {

// Deeper MIME nesting than this is not looked into.
constexpr int kMaxPartDepth = 64;

void InitializeGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

bool IsA(void* object, GType type) {
  return object != nullptr &&
         g_type_check_instance_is_a(static_cast<GTypeInstance*>(object), type) != FALSE;
}

// Cuts `text` (UTF-8) to at most `size` bytes, between two characters.
void CutToFit(std::string& text, std::size_t size) {
  if (text.size() <= size) return;
  std::size_t end = size;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

bool IsEmptyLine(std::string_view line) { return line.empty() || line == "\r"; }

std::string ValidUtf8(std::string text) { return IsValidUtf8(text) ? text : MakeValidUtf8(text); }

// The converters to UTF-8 that a thread has opened, kept for its next messages: opening one
// loads the character set's module (a dlopen, and its mapping) every time, which cost more
// than converting a message's text. A few are kept, which covers the sets mail names; a thread
// that meets more opens and closes the others each time.
class Utf8Converters {
 public:
  Utf8Converters() = default;
  Utf8Converters(const Utf8Converters&) = delete;
  Utf8Converters& operator=(const Utf8Converters&) = delete;
  ~Utf8Converters() {
    for (const Kept& kept : kept_) g_iconv_close(kept.converter);
  }

  // Converts `bytes` from `charset`; nothing when the character set is unknown or the bytes do
  // not fit it.
  std::optional<std::string> Convert(const std::string& bytes, const char* charset) {
    GIConv converter = Find(charset);
    const bool kept = converter != kNone;
    if (!kept) converter = g_iconv_open("UTF-8", charset);
    if (converter == kNone) return std::nullopt;
    // Back to the initial state, whatever an earlier text that did not fit left it in.
    g_iconv(converter, nullptr, nullptr, nullptr, nullptr);
    gsize written = 0;
    GError* error = nullptr;
    gchar* converted = g_convert_with_iconv(bytes.data(), static_cast<gssize>(bytes.size()),
                                            converter, nullptr, &written, &error);
    if (!kept && !Keep(charset, converter)) g_iconv_close(converter);
    if (converted == nullptr) {
      g_clear_error(&error);
      return std::nullopt;
    }
    std::string result(converted, written);
    g_free(converted);
    return result;
  }

 private:
  static constexpr std::size_t kMostKept = 8;
  inline static const GIConv kNone = reinterpret_cast<GIConv>(-1);

  struct Kept {
    std::string charset;
    GIConv converter;
  };

  GIConv Find(const char* charset) const {
    for (const Kept& kept : kept_) {
      if (kept.charset == charset) return kept.converter;
    }
    return kNone;
  }

  bool Keep(const char* charset, GIConv converter) {
    if (kept_.size() == kMostKept) return false;
    kept_.push_back(Kept{charset, converter});
    return true;
  }

  std::vector<Kept> kept_;
};

// Converts with iconv; nothing when the character set is unknown or the bytes do not fit it.
std::optional<std::string> Convert(const std::string& bytes, const char* charset) {
  thread_local Utf8Converters converters;
  return converters.Convert(bytes, charset);
}

bool IsUtf8OrAscii(const char* iconvName) {
  for (const char* name : {"UTF-8", "US-ASCII", "ASCII", "ANSI_X3.4-1968"}) {
    if (g_ascii_strcasecmp(iconvName, name) == 0) return true;
  }
  return false;
}

// Whether the character set reads every byte below 0x80 as that ASCII character: the ISO 8859
// sets, the Windows code pages 125x and KOI8, the ones most text parts name. (Not so the 7-bit
// encodings, in which ASCII bytes may shift into other characters.)
bool ExtendsAscii(const char* iconvName) {
  for (const char* prefix :
       {"ISO-8859-", "ISO8859-", "ISO_8859-", "WINDOWS-125", "CP125", "KOI8-"}) {
    if (g_ascii_strncasecmp(iconvName, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

// The decoded content of a leaf part, as UTF-8, with every zero byte a blank (libxml2 would
// end an HTML document at one).
std::string PartText(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (content == nullptr) return {};
  // Decoding never makes content longer, so the buffer is allocated once.
  const gint64 encodedLength = g_mime_stream_length(g_mime_data_wrapper_get_stream(content));
  GByteArray* buffer = g_byte_array_sized_new(
      encodedLength > 0 && encodedLength < G_MAXUINT ? static_cast<guint>(encodedLength) : 0);
  GMimeStream* decoded = g_mime_stream_mem_new_with_byte_array(buffer);  // owns `buffer`
  g_mime_data_wrapper_write_to_stream(content, decoded);
  std::string raw;
  if (buffer->len > 0) raw.assign(reinterpret_cast<const char*>(buffer->data), buffer->len);
  g_object_unref(decoded);
  std::string text = ConvertToUtf8(
      std::move(raw),
      g_mime_object_get_content_type_parameter(reinterpret_cast<GMimeObject*>(part), "charset"));
  BlankZeroBytes(text.data(), text.size());
  return text;
}

// The first leaf part of type text/`subtype` that is not an attachment, depth first.
GMimePart* FindTextPart(GMimeObject* object, const char* subtype, int depth) {
  if (depth > kMaxPartDepth) return nullptr;
  if (IsA(object, g_mime_multipart_get_type())) {
    auto* multipart = reinterpret_cast<GMimeMultipart*>(object);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) {
      if (GMimePart* found =
              FindTextPart(g_mime_multipart_get_part(multipart, i), subtype, depth + 1)) {
        return found;
      }
    }
    return nullptr;
  }
  if (!IsA(object, g_mime_part_get_type())) return nullptr;  // attached messages among others
  auto* part = reinterpret_cast<GMimePart*>(object);
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (type == nullptr || !g_mime_content_type_is_type(type, "text", subtype)) return nullptr;
  return g_mime_part_is_attachment(part) ? nullptr : part;
}

// The body as MimeTextOf gives it; ELIBACC in `*error` when the HTML reader cannot be loaded.
std::optional<std::string> BodyText(GMimeObject* root, int* error) {
  if (GMimePart* plain = FindTextPart(root, "plain", 0)) return PartText(plain);
  if (GMimePart* html = FindTextPart(root, "html", 0)) {
    std::optional<std::string> text = HtmlToText(PartText(html));
    if (!text) *error = ELIBACC;
    return text;
  }
  return std::nullopt;
}

// What `construct` makes of `bytes`, less the runs `leftOut`, with a GMime parser in the
// message format.
template <typename Construct>
auto Parse(std::string_view bytes, const std::vector<ByteRange>& leftOut, Construct construct) {
  GMimeStream* stream = NewMessageStream(bytes, leftOut);
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
  auto* parsed = construct(parser);
  g_object_unref(parser);
  g_object_unref(stream);
  return parsed;
}

// The length of the header field's name that begins `line`, followed by its colon: letters,
// digits and hyphens; 0 when the line does not begin so.
std::size_t FieldNameLength(std::string_view line) {
  std::size_t length = 0;
  while (length < line.size() && (g_ascii_isalnum(line[length]) || line[length] == '-')) ++length;
  return length < line.size() && line[length] == ':' ? length : 0;
}

bool IsMailboxFromLine(std::string_view line) {
  return line.starts_with("From ") || line.starts_with(">From ");
}

// Where the message's header lines begin, for GMime to parse the message as its top part,
// with all of its headers: a GMimeMessage would also parse each address header and the date,
// which nothing here reads. A file may begin with mailbox "From " lines (">From " too), which
// a GMimeMessage passes over and a part would not: the headers begin after them. npos where
// only the parse of a whole message tells what it makes of the first lines: nothing after the
// "From " lines, or a zero byte (which the stream leaves out) before the first header ends.
std::size_t HeaderLinesStart(std::string_view bytes) {
  std::size_t start = 0;
  while (IsMailboxFromLine(bytes.substr(start))) {
    const std::size_t end = bytes.find('\n', start);
    if (end == bytes.npos || end + 1 == bytes.size()) return bytes.npos;
    start = end + 1;
  }
  const std::size_t firstEnd = std::min(bytes.find('\n', start), bytes.size());
  if (std::memchr(bytes.data(), '\0', firstEnd) != nullptr) return bytes.npos;
  // After "From " lines, a first line that is no header field still begins a message.
  if (start > 0 && FieldNameLength(bytes.substr(start)) == 0) return bytes.npos;
  return start;
}

// Whether GMime's parse of the message gives the subject or the body anything from the header
// field named `name`: the subject, and what says how the body is made (Content-*).
bool IsNeededField(std::string_view name) {
  const auto is = [name](std::string_view wanted) {
    return name.size() == wanted.size() &&
           g_ascii_strncasecmp(name.data(), wanted.data(), wanted.size()) == 0;
  };
  return is("Subject") || is("MIME-Version") ||
         (name.size() > 8 && g_ascii_strncasecmp(name.data(), "Content-", 8) == 0);
}

// The header fields at the start of `bytes` (the message's header lines) that GMime need not
// see: each whole, its name and its continuation lines. Only the first run of plainly formed
// fields is looked at: a name of letters, digits and hyphens and a colon, lines that end in a
// line feed, with neither a zero byte nor a carriage return other than before the line feed.
// At the first line of any other shape the rest is left as it is, however GMime reads it,
// and so is the field before it, which that line might belong to, or that the file ends
// with; the empty line that ends the headers ends the run too. Dropping a field leaves the
// others as they were read.
std::vector<ByteRange> UnneededFields(std::string_view bytes) {
  std::vector<ByteRange> unneeded;
  std::size_t start = 0;
  bool lastDropped = false;
  while (start < bytes.size()) {
    // The field: its first line and the lines that continue it.
    std::size_t end = start;
    bool plain = true;
    do {
      const std::size_t feed = bytes.find('\n', end);
      if (feed == bytes.npos) {
        plain = false;
        break;
      }
      const std::string_view line = bytes.substr(end, feed - end);
      const std::size_t carriageReturn = line.find('\r');
      if (line.find('\0') != line.npos ||
          (carriageReturn != line.npos && carriageReturn + 1 != line.size())) {
        plain = false;
        break;
      }
      end = feed + 1;
    } while (end < bytes.size() && (bytes[end] == ' ' || bytes[end] == '\t'));
    const std::string_view first = bytes.substr(start);
    const std::size_t nameLength = plain ? FieldNameLength(first) : 0;
    if (nameLength == 0) {
      if (first.starts_with("\n") || first.starts_with("\r\n")) break;  // the headers' end
      if (lastDropped) unneeded.pop_back();
      break;
    }
    lastDropped = !IsNeededField(first.substr(0, nameLength));
    if (lastDropped) unneeded.push_back(ByteRange{start, end - start});
    start = end;
  }
  if (start == bytes.size() && lastDropped) unneeded.pop_back();  // no line after the last
  return unneeded;
}

// The message's subject into `*subject`: the last Subject header's, as a GMimeMessage takes
// each one in turn. False, and nothing, for a subject with encoded words or 8-bit bytes: what
// a GMimeMessage decodes of those can depend on more than the header's own value, so only
// the parse of the whole message tells.
bool PlainSubjectOf(GMimeObject* root, std::optional<std::string>* subject) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(root);
  for (int i = g_mime_header_list_get_count(headers) - 1; i >= 0; --i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    if (g_ascii_strcasecmp(g_mime_header_get_name(header), "Subject") != 0) continue;
    const char* value = g_mime_header_get_value(header);
    if (value == nullptr) return true;
    const std::string_view text(value);
    if (text.find("=?") != text.npos || !IsAscii(text)) return false;
    char* decoded = g_mime_utils_header_decode_text(nullptr, value);
    if (decoded != nullptr) *subject = ValidUtf8(decoded);
    g_free(decoded);
    return true;
  }
  return true;
}

// A header block as ReadHeaderBlock hands it out: nothing when empty, at most `limit` + 1 bytes.
std::optional<std::string> CutToLimit(std::string block, std::size_t limit) {
  if (block.empty()) return std::nullopt;
  if (block.size() > limit) block.resize(limit + 1);
  return block;
}

}  // namespace

std::optional<std::string> HeaderBlockOf(std::string_view bytes, std::size_t limit) {
  for (std::size_t lineStart = 0, end; (end = bytes.find('\n', lineStart)) != bytes.npos;
       lineStart = end + 1) {
    if (IsEmptyLine(bytes.substr(lineStart, end - lineStart))) {
      return CutToLimit(std::string(bytes.substr(0, lineStart)), limit);
    }
    if (lineStart > limit) break;  // cut past the limit whatever follows
  }
  // No empty line: the file is all headers (perhaps ending in a partial line).
  return CutToLimit(std::string(bytes.substr(0, std::min(bytes.size(), limit + 1))), limit);
}

std::optional<std::string> ReadHeaderBlock(int fd, std::size_t limit, int* error) {
  std::string bytes;
  if (const int failed = ReadMessageBytes(fd, MessageBytesNeeded(limit), &bytes)) {
    if (error != nullptr) *error = failed;
    return std::nullopt;
  }
  return HeaderBlockOf(bytes, limit);
}

namespace {

// MimeTextOf, through the shortcut past GMime's whole message where `shortcut` allows it.
MimeText MimeTextFrom(std::string_view bytes, std::size_t limit, bool shortcut) {
  InitializeGMime();
  MimeText text;
  bytes = bytes.substr(0, std::min(bytes.size(), limit));
  GMimeObject* root = nullptr;
  const std::size_t headers = shortcut ? HeaderLinesStart(bytes) : bytes.npos;
  bool wholeMessage = headers == bytes.npos;
  if (!wholeMessage) {
    const std::string_view message = bytes.substr(headers);
    root = Parse(message, UnneededFields(message),
                 [](GMimeParser* parser) { return g_mime_parser_construct_part(parser, nullptr); });
    if (root != nullptr && !PlainSubjectOf(root, &text.subject)) {
      g_object_unref(root);
      root = nullptr;
      wholeMessage = true;
    }
  }
  if (wholeMessage) {
    GMimeMessage* message = Parse(bytes, {}, [](GMimeParser* parser) {
      return g_mime_parser_construct_message(parser, nullptr);
    });
    if (message == nullptr) return text;
    if (const char* subject = g_mime_message_get_subject(message)) {
      text.subject = ValidUtf8(subject);
    }
    root = g_mime_message_get_mime_part(message);
    if (root != nullptr) g_object_ref(root);
    g_object_unref(message);
  }
  if (root == nullptr) return text;
  text.body = BodyText(root, &text.error);
  g_object_unref(root);
  if (text.error != 0) {
    text.subject.reset();
    text.body.reset();
    return text;
  }
  if (text.body && limit > 0) CutToFit(*text.body, limit - 1);
  return text;
}

}  // namespace

MimeText MimeTextOf(std::string_view bytes, std::size_t limit) {
  return MimeTextFrom(bytes, limit, true);
}

MimeText MimeTextOfWholeMessage(std::string_view bytes, std::size_t limit) {
  return MimeTextFrom(bytes, limit, false);
}

MimeText ReadMimeText(int fd, std::size_t limit) {
  std::string bytes;
  if (const int failed = ReadMessageBytes(fd, limit, &bytes)) {
    MimeText text;
    text.error = failed;
    return text;
  }
  return MimeTextOf(bytes, limit);
}

std::string ConvertToUtf8(std::string bytes, const char* charset) {
  InitializeGMime();
  const char* iconvName =
      charset != nullptr && *charset != '\0' ? g_mime_charset_iconv_name(charset) : "US-ASCII";
  if (iconvName == nullptr || IsUtf8OrAscii(iconvName)) {
    if (IsValidUtf8(bytes)) return bytes;
  } else if (ExtendsAscii(iconvName) && IsAscii(bytes)) {
    return bytes;  // what converting would give, without the converter
  } else if (std::optional<std::string> converted = Convert(bytes, iconvName)) {
    return ValidUtf8(std::move(*converted));
  } else if (IsValidUtf8(bytes)) {
    return bytes;
  }
  if (std::optional<std::string> converted = Convert(bytes, "WINDOWS-1252")) return *converted;
  return Convert(bytes, "ISO-8859-1").value_or(std::string());
}

}  // namespace mapi
