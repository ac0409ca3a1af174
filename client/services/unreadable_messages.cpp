/*
 * Boils the texts of unreadable messages down to one summary line, with their number and each
 * different reason once.
 */
#include "unreadable_messages.h"

#include <algorithm>

std::string UnreadableSummary(const std::vector<std::string>& texts) {
  if (texts.empty()) return std::string();
  std::vector<std::string> reasons;
  for (const std::string& text : texts) {
    // The last ": " splits, so `a: b: Denied` gives `Denied`.
    const std::size_t colon = text.rfind(": ");
    std::string reason = colon == std::string::npos ? text : text.substr(colon + 2);
    if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) {
      reasons.push_back(std::move(reason));
    }
  }
  std::string line = std::to_string(texts.size()) + " could not be read (";
  for (std::size_t i = 0; i < reasons.size(); ++i) line += (i > 0 ? "; " : "") + reasons[i];
  return line + ")";
}
