// Standard error for the shell's own outputs (debugger output, the event log's fallback).
#ifndef PLATFORM_SHELL_STANDARD_ERROR_H
#define PLATFORM_SHELL_STANDARD_ERROR_H

#include <string>

// Writes `line` with one write(2) where it can, so that the lines of several threads or
// processes sharing standard error do not interleave. Failures are ignored: there is nowhere
// left to report them.
void WriteToStandardError(const std::string& line);

#endif  // PLATFORM_SHELL_STANDARD_ERROR_H
