#include "html_text.h"

#include <dlfcn.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string_view>

namespace mapi {
namespace {

enum class Element { kOther, kSkipped, kBlock, kLineBreak, kCell, kPreformatted };

Element Classify(const xmlChar* elementName) {
  static const std::set<std::string_view> kSkipped = {"script", "style", "head", "noscript",
                                                      "template"};
  static const std::set<std::string_view> kBlocks = {
      "address", "article", "aside", "blockquote", "body",    "caption", "center",   "dd",
      "details", "dialog",  "dir",   "div",        "dl",      "dt",      "fieldset", "figcaption",
      "figure",  "footer",  "form",  "h1",         "h2",      "h3",      "h4",       "h5",
      "h6",      "header",  "hr",    "html",       "legend",  "li",      "main",     "menu",
      "nav",     "ol",      "p",     "section",    "summary", "table",   "tbody",    "tfoot",
      "thead",   "tr",      "ul"};
  if (elementName == nullptr) return Element::kOther;
  const std::string_view name(reinterpret_cast<const char*>(elementName));
  if (kSkipped.count(name) != 0) return Element::kSkipped;
  if (kBlocks.count(name) != 0) return Element::kBlock;
  if (name == "br") return Element::kLineBreak;
  if (name == "td" || name == "th") return Element::kCell;
  if (name == "pre") return Element::kPreformatted;
  return Element::kOther;
}

// Collects text into lines, collapsing white space.
class TextBuilder {
 public:
  void AddText(std::string_view text, bool preformatted) {
    for (char c : text) {
      if (preformatted) {
        if (c == '\r') continue;
        if (c == '\n') {
          EndLine();
        } else {
          Put(c);
        }
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        pendingSpace_ = true;
      } else {
        if (pendingSpace_ && !AtLineStart()) text_ += ' ';
        Put(c);
      }
    }
  }
  void Separate() { pendingSpace_ = true; }
  // Ends the current line, if anything is on it.
  void EndLine() {
    if (!AtLineStart()) text_ += '\n';
    pendingSpace_ = false;
  }
  std::string Finish() {
    EndLine();
    return std::move(text_);
  }

 private:
  bool AtLineStart() const { return text_.empty() || text_.back() == '\n'; }
  void Put(char c) {
    text_ += c;
    pendingSpace_ = false;
  }

  std::string text_;
  bool pendingSpace_ = false;
};

// libxml2's functions that the reader calls. The library is opened on the first HTML document
// a process reads, not linked: most mail has a plain text part, and libxml2 with ICU is the
// largest thing a filter process would otherwise map and relocate at every start. Each pointer
// has the type of the header's declaration, so every call is checked as a direct call would be.
struct Parser {
  decltype(&xmlInitParser) initParser;
  decltype(&htmlCreatePushParserCtxt) createPushParserCtxt;
  decltype(&htmlCtxtUseOptions) ctxtUseOptions;
  decltype(&htmlParseChunk) parseChunk;
  decltype(&xmlFreeDoc) freeDoc;
  decltype(&htmlFreeParserCtxt) freeParserCtxt;
};

template <typename Function>
bool Take(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(::dlsym(library, name));
  return *function != nullptr;
}

// The parser, loaded and initialised once per process and never unloaded; null when libxml2
// cannot be loaded or lacks one of the functions.
const Parser* LoadedParser() {
  static std::once_flag once;
  static Parser parser;
  static bool loaded = false;
  std::call_once(once, [] {
    void* library = ::dlopen(kHtmlParserLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    loaded = Take(library, "xmlInitParser", &parser.initParser) &&
             Take(library, "htmlCreatePushParserCtxt", &parser.createPushParserCtxt) &&
             Take(library, "htmlCtxtUseOptions", &parser.ctxtUseOptions) &&
             Take(library, "htmlParseChunk", &parser.parseChunk) &&
             Take(library, "xmlFreeDoc", &parser.freeDoc) &&
             Take(library, "htmlFreeParserCtxt", &parser.freeParserCtxt);
    if (loaded) parser.initParser();
  });
  return loaded ? &parser : nullptr;
}

// What the parser's events make of the document. The parser builds no tree, so a document
// costs little more memory than its text, however much markup it holds.
struct Walk {
  TextBuilder text;
  int skipped = 0;  // depth inside elements whose text is dropped
  int preformatted = 0;
};

thread_local Walk* currentWalk = nullptr;

void StartElement(void*, const xmlChar* name, const xmlChar**) {
  Walk& walk = *currentWalk;
  switch (Classify(name)) {
    case Element::kSkipped:
      ++walk.skipped;
      break;
    case Element::kBlock:
    case Element::kLineBreak:
      walk.text.EndLine();
      break;
    case Element::kPreformatted:
      walk.text.EndLine();
      ++walk.preformatted;
      break;
    default:
      break;
  }
}

void EndElement(void*, const xmlChar* name) {
  Walk& walk = *currentWalk;
  switch (Classify(name)) {
    case Element::kSkipped:
      if (walk.skipped > 0) --walk.skipped;
      break;
    case Element::kBlock:
      walk.text.EndLine();
      break;
    case Element::kCell:
      walk.text.Separate();
      break;
    case Element::kPreformatted:
      walk.text.EndLine();
      if (walk.preformatted > 0) --walk.preformatted;
      break;
    default:
      break;
  }
}

void Characters(void*, const xmlChar* characters, int length) {
  Walk& walk = *currentWalk;
  if (walk.skipped > 0 || length <= 0) return;
  walk.text.AddText(
      std::string_view(reinterpret_cast<const char*>(characters), static_cast<std::size_t>(length)),
      walk.preformatted > 0);
}

// White space the parser judges insignificant, which a document tree leaves out too.
void IgnorableWhitespace(void*, const xmlChar*, int) {}

}  // namespace

std::optional<std::string> HtmlToText(std::string_view html) {
  if (html.empty()) return std::string();
  const Parser* const xml = LoadedParser();
  if (xml == nullptr) return std::nullopt;
  htmlSAXHandler events{};
  events.startElement = StartElement;
  events.endElement = EndElement;
  events.characters = Characters;
  events.cdataBlock = Characters;
  events.ignorableWhitespace = IgnorableWhitespace;
  // Fed in pieces, the parser keeps only what it has not read yet. The options come before
  // the first piece: the document is UTF-8 already, whatever it says about itself.
  htmlParserCtxtPtr parser =
      xml->createPushParserCtxt(&events, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
  if (parser == nullptr) return std::string();
  xml->ctxtUseOptions(parser, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                 HTML_PARSE_NONET | HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC);
  Walk walk;
  currentWalk = &walk;
  // The last piece comes with the word that it is the last: told only afterwards, the parser
  // looks ahead for the end of every construct in case the rest is still to come.
  constexpr std::size_t kPiece = 64 * 1024;
  std::size_t at = 0;
  do {
    const std::size_t piece = std::min(kPiece, html.size() - at);
    at += piece;
    xml->parseChunk(parser, html.data() + at - piece, static_cast<int>(piece), at == html.size());
  } while (at < html.size() && parser->disableSAX == 0);
  currentWalk = nullptr;
  if (parser->myDoc != nullptr) xml->freeDoc(parser->myDoc);
  xml->freeParserCtxt(parser);
  return walk.text.Finish();
}

}  // namespace mapi
