/*
 * Writes the client's messages to standard error, flushing each one, and adds the registry
 * database's own explanation when there is one.
 */
#include "console.h"

#include <iostream>

#include "platform/registry.h"

void Report(const std::string& sentence) { std::cerr << "corvane: " << sentence << std::endl; }

std::string WithDatabaseError(const std::string& sentence) {
  const std::string cause = RegLastDatabaseError();
  return cause.empty() ? sentence : sentence + " (" + cause + ")";
}
