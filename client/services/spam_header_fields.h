// The header block of a message that `corvane filter` passes on: the fields X-Spam-Flag and
// X-Spam-Status that it came with (any letter case, with their continuation lines) are taken
// out, so that a sender cannot set them, and the filter's own are put at the end of the block,
// before the empty line that ends it, in the message's own line ends. Every other byte passes
// as it came, and a message of any size passes through a bounded amount of memory: at most
// the start of one header line is held back, until it shows whether the line begins one of
// those fields.
#ifndef CLIENT_COMMANDS_SPAM_HEADER_FIELDS_H
#define CLIENT_COMMANDS_SPAM_HEADER_FIELDS_H

#include <string>
#include <string_view>
#include <vector>

class SpamHeaderFields {
 public:
  // `added`: the field lines to put at the block's end, without line ends; none only removes.
  explicit SpamHeaderFields(std::vector<std::string> added);

  // Takes the message's next bytes; appends to `out` what passes on.
  void Feed(std::string_view bytes, std::string& out);
  // The message has ended: appends what was still held back, and the added fields when the
  // header block never ended (a message without an empty line, after a line end of its own
  // when its last line had none).
  void Finish(std::string& out);

 private:
  enum class Line { kUndecided, kPassed, kRemoved };

  // Decides the line whose start (without its line end) is `text`, when that tells enough
  // (`complete`: the line or the message has ended); false while it does not.
  bool Decide(std::string_view text, bool complete);
  void EndHeaderBlock(std::string& out);
  const std::string& LineEnd() const;

  std::vector<std::string> added_;
  bool inHeader_ = true;
  bool fieldRemoved_ = false;  // the field that continuation lines belong to was removed
  Line line_ = Line::kUndecided;
  std::string held_;         // the current line's start, while undecided
  std::string lineEnd_;      // the message's first line end, once seen
  char lastByte_ = '\0';     // the last byte fed
  bool atLineStart_ = true;  // what passed on so far ends with a line end, or is nothing
};

#endif  // CLIENT_COMMANDS_SPAM_HEADER_FIELDS_H
