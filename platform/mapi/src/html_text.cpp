#include "html_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <mutex>
#include <set>
#include <string_view>

namespace mapi {
namespace {

enum class Element { kOther, kSkipped, kBlock, kLineBreak, kCell, kPreformatted };

Element Classify(const xmlNode* node) {
  static const std::set<std::string_view> kSkipped = {"script", "style", "head", "noscript",
                                                      "template"};
  static const std::set<std::string_view> kBlocks = {
      "address", "article", "aside",  "blockquote", "body",   "caption", "center",   "dd",
      "details", "dialog",  "dir",    "div",        "dl",     "dt",      "fieldset", "figcaption",
      "figure",  "footer",  "form",   "h1",         "h2",     "h3",      "h4",       "h5",
      "h6",      "header",  "hr",     "html",       "legend", "li",      "main",     "menu",
      "nav",     "ol",      "p",      "section",    "summary", "table",  "tbody",    "tfoot",
      "thead",   "tr",      "ul"};
  if (node->type != XML_ELEMENT_NODE || node->name == nullptr) return Element::kOther;
  const std::string_view name(reinterpret_cast<const char*>(node->name));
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

void InitializeParser() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

}  // namespace

std::string HtmlToText(std::string_view html) {
  if (html.empty()) return {};
  InitializeParser();
  const int size = html.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX
                                                                   : static_cast<int>(html.size());
  htmlDocPtr document =
      htmlReadMemory(html.data(), size, nullptr, "UTF-8",
                     HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                         HTML_PARSE_NONET | HTML_PARSE_COMPACT);
  if (document == nullptr) return {};

  TextBuilder text;
  int preformatted = 0;
  // Walks the tree without recursion: nesting depth is up to the sender.
  const xmlNode* top = reinterpret_cast<const xmlNode*>(document);
  const xmlNode* node = top->children;
  while (node != nullptr) {
    const Element kind = Classify(node);
    if (kind == Element::kBlock || kind == Element::kLineBreak) text.EndLine();
    if (kind == Element::kPreformatted) {
      text.EndLine();
      ++preformatted;
    }
    if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) &&
        node->content != nullptr) {
      text.AddText(reinterpret_cast<const char*>(node->content), preformatted > 0);
    }
    if (kind != Element::kSkipped && node->type == XML_ELEMENT_NODE && node->children != nullptr) {
      node = node->children;
      continue;
    }
    // Leave this node and every ancestor that has no next sibling.
    while (node != nullptr) {
      switch (Classify(node)) {
        case Element::kBlock:
          text.EndLine();
          break;
        case Element::kCell:
          text.Separate();
          break;
        case Element::kPreformatted:
          text.EndLine();
          --preformatted;
          break;
        default:
          break;
      }
      if (node->next != nullptr) {
        node = node->next;
        break;
      }
      node = node->parent;
      if (node == top) node = nullptr;
    }
  }
  xmlFreeDoc(document);
  return text.Finish();
}

}  // namespace mapi
