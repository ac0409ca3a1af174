// Messages that could not be opened or read, as the commands tell of them: a line each for the
// first few, then only a count in the command's summary, so that a mailbox the program cannot
// read at all does not bury the terminal.
#ifndef CLIENT_COMMANDS_UNREADABLE_MESSAGES_H
#define CLIENT_COMMANDS_UNREADABLE_MESSAGES_H

#include <cstddef>
#include <string>
#include <vector>

// How many unreadable messages get a line of their own.
inline constexpr std::size_t kListedUnreadable = 10;

// The line that follows the last one listed, when more are to come.
inline constexpr const char* kMoreUnreadable =
    "more messages could not be read; they are counted, not listed";

// "2 could not be read (Too many open files)": how many of `texts` there are, each ending in
// ": <reason>", and their different reasons in the order met; "" when there are none.
std::string UnreadableSummary(const std::vector<std::string>& texts);

// Collects the texts of unreadable messages and tells each on a line through `report` while
// fewer than kListedUnreadable were told (then kMoreUnreadable, once).
class UnreadableList {
 public:
  template <typename Report>
  void Add(std::string text, const Report& report) {
    if (texts_.size() < kListedUnreadable) {
      report(text);
    } else if (texts_.size() == kListedUnreadable) {
      report(std::string(kMoreUnreadable));
    }
    texts_.push_back(std::move(text));
  }
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
};

#endif  // CLIENT_COMMANDS_UNREADABLE_MESSAGES_H
