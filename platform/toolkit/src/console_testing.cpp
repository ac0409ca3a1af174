// The console hooks of toolkit_testing.h.
#include <unistd.h>

#include "console.h"
#include "platform/toolkit_testing.h"

void SetConsoleForTesting(int input, int output) {
  toolkit::Console::Instance().SetDescriptors(input, output);
}

// Returns to standard input and standard error, which leaves standard output out of the console's
// use.
void ResetConsoleForTesting() { SetConsoleForTesting(STDIN_FILENO, STDERR_FILENO); }
