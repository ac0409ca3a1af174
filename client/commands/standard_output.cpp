#include "standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

bool RouteStandardOutput(const OutputChoice& choice, OutputChoice::Destination commandDefault,
                         std::string* error) {
  using Destination = OutputChoice::Destination;
  const Destination destination =
      choice.destination == Destination::kCommandDefault ? commandDefault : choice.destination;
  std::string path;
  switch (destination) {
    case Destination::kDiscard:
      path = "/dev/null";
      break;
    case Destination::kFile:
      path = choice.file;
      break;
    default:
      return true;  // the terminal, or wherever standard output already goes
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot open " + path + " for the output: " + std::strerror(errno);
    return false;
  }
  std::cout.flush();
  std::fflush(stdout);
  const bool moved = ::dup2(fd, STDOUT_FILENO) >= 0;
  const int dupError = errno;
  ::close(fd);
  if (!moved) {
    *error = "cannot send the output to " + path + ": " + std::strerror(dupError);
    return false;
  }
  // Output that goes nowhere is not made at all: the classifier skips the trace lines of a
  // failed stream, and std::cout writes nothing while failed. File descriptor 1 still leads
  // to /dev/null for whatever writes to it directly.
  if (destination == Destination::kDiscard) {
    std::cout.setstate(std::ios::badbit);
  } else {
    std::cout.clear();
  }
  return true;
}
