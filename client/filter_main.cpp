// corvane-filter: `corvane filter [--score-only]` as a program of its own, which corvane
// (launcher_main.cpp) starts for that command line and a recipe may start directly. It links
// only what scoring one message needs (the registry, the message-file half of MAPI, the
// classifier, GMime), since a delivery agent starts a filter once a message and its start-up is
// its speed.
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
