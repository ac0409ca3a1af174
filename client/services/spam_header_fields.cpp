#include "spam_header_fields.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::string_view, 2> kRemovedNames = {"x-spam-flag", "x-spam-status"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether `start` (a line's first bytes, without its line end) begins a field named `name`:
// the name in any case, blanks, then a colon. Nothing when it cannot tell yet.
enum class Match { kYes, kNo, kUndecided };
Match BeginsField(std::string_view start, std::string_view name, bool complete) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i == start.size()) return complete ? Match::kNo : Match::kUndecided;
    if (Lower(start[i]) != name[i]) return Match::kNo;
  }
  for (std::size_t i = name.size(); i < start.size(); ++i) {
    if (start[i] == ':') return Match::kYes;
    if (!IsBlank(start[i])) return Match::kNo;
  }
  return complete ? Match::kNo : Match::kUndecided;
}

}  // namespace

SpamHeaderFields::SpamHeaderFields(std::vector<std::string> added) : added_(std::move(added)) {}

const std::string& SpamHeaderFields::LineEnd() const {
  static const std::string kLineFeed = "\n";
  return lineEnd_.empty() ? kLineFeed : lineEnd_;
}

bool SpamHeaderFields::Decide(std::string_view text, bool complete) {
  if (text.empty() && !complete) return false;
  if (!text.empty() && IsBlank(text.front())) {
    line_ = fieldRemoved_ ? Line::kRemoved : Line::kPassed;  // a continuation line
    return true;
  }
  bool undecided = false;
  for (const std::string_view name : kRemovedNames) {
    const Match match = BeginsField(text, name, complete);
    if (match == Match::kYes) {
      line_ = Line::kRemoved;
      fieldRemoved_ = true;
      return true;
    }
    undecided = undecided || match == Match::kUndecided;
  }
  if (undecided) return false;
  line_ = Line::kPassed;
  fieldRemoved_ = false;
  return true;
}

void SpamHeaderFields::EndHeaderBlock(std::string& out) {
  inHeader_ = false;
  if (added_.empty()) return;
  if (!atLineStart_) out += LineEnd();
  for (const std::string& field : added_) out.append(field).append(LineEnd());
}

void SpamHeaderFields::Feed(std::string_view bytes, std::string& out) {
  while (!bytes.empty()) {
    if (!inHeader_) {
      out.append(bytes);
      return;
    }
    const std::size_t newline = bytes.find('\n');
    const std::string_view piece =
        newline == std::string_view::npos ? bytes : bytes.substr(0, newline + 1);
    bytes.remove_prefix(piece.size());
    const bool lineEnds = piece.back() == '\n';
    if (lineEnds && lineEnd_.empty()) {
      const char beforeNewline = piece.size() >= 2 ? piece[piece.size() - 2] : lastByte_;
      lineEnd_ = beforeNewline == '\r' ? "\r\n" : "\n";
    }
    lastByte_ = piece.back();
    if (line_ == Line::kUndecided) {
      held_.append(piece);
      // A line is decided by its text; the CR of a CR LF is no part of it, and a CR alone may
      // still become the empty line's CR LF.
      std::string_view text = held_;
      if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      if (text.empty() && lineEnds) {
        // The empty line that ends the header block.
        EndHeaderBlock(out);
        out.append(held_);
        held_.clear();
        continue;
      }
      if (!Decide(text, lineEnds)) continue;
      if (line_ == Line::kPassed) {
        out.append(held_);
        atLineStart_ = lineEnds;
      }
      held_.clear();
    } else if (line_ == Line::kPassed) {
      out.append(piece);
      atLineStart_ = lineEnds;
    }
    if (lineEnds) line_ = Line::kUndecided;
  }
}

void SpamHeaderFields::Finish(std::string& out) {
  if (!inHeader_) return;
  if (!held_.empty()) {
    // The message ended inside a line's start: all of the line is there to decide on.
    std::string_view text = held_;
    if (text.back() == '\r') text.remove_suffix(1);
    Decide(text, true);
    if (line_ == Line::kPassed) {
      out.append(held_);
      atLineStart_ = false;
    }
    held_.clear();
  }
  EndHeaderBlock(out);
}
