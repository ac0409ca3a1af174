// corvane-filter: the filter entry (see commands/filter_entry.h), `corvane filter [--score-only]`
// in a program that links only what the filter uses.
#include <cstring>
#include <iostream>

#include "filter_command.h"
#include "out_of_memory.h"

int main(int argc, char** argv) {
  EndOutOfMemoryCleanly();
  bool scoreOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--score-only") == 0) {
      scoreOnly = true;
    } else {
      std::cerr << "usage: corvane-filter [--score-only] <MESSAGE >FILTERED (see corvane filter)\n";
      return 2;
    }
  }
  return RunFilter(scoreOnly);
}
