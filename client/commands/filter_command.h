// corvane filter, apart from the other commands, for the filter entry (corvane-filter,
// filter_main.cpp), which links nothing else of the client.
#ifndef CLIENT_COMMANDS_FILTER_COMMAND_H
#define CLIENT_COMMANDS_FILTER_COMMAND_H

// A failure that a delivery agent takes as "try again later" (EX_TEMPFAIL).
inline constexpr int kExitTemporaryFailure = 75;

// filter: one message from standard input to standard output with the fields X-Spam-Flag and
// X-Spam-Status added (those it came with removed), scored as a scan scores it; moves nothing.
// Exits 0, or with --score-only writes only the X-Spam-Status line and exits 0 for spam and
// 1 for nonspam. On any failure the message goes out unchanged (nothing with --score-only),
// one line tells why on standard error, and the exit status is kExitTemporaryFailure.
int RunFilter(bool scoreOnly);

#endif  // CLIENT_COMMANDS_FILTER_COMMAND_H
