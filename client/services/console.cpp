/*
 * Writes the client's messages to standard error, clearing a shown progress line first, and words
 * registry database failures for them.
 */
#include "console.h"

#include <iostream>

#include "platform/registry.h"
#include "progress_line.h"
#include "platform/terminal_text.h"

void Report(const std::string& sentence) {
  ProgressLine::ClearShown();
  std::cerr << "corvane: " << TerminalText(sentence) << std::endl;
}

std::string WithDatabaseError(const std::string& sentence) {
  const std::string cause = RegLastDatabaseError();
  // A sentence built by RegistryFailure already holds the cause and comes back unchanged.
  if (cause.empty() || sentence.find(cause) != std::string::npos) return sentence;
  return sentence + " (" + cause + ")";
}

std::optional<std::string> RegistryFailure(const std::string& what) {
  const std::string cause = RegLastDatabaseError();
  if (cause.empty()) return std::nullopt;
  return what + ": " + cause;
}
