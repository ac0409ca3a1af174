#include <iostream>

#include "commands.h"
#include "connected_run.h"
#include "console.h"

int RunOptions(const CommandEvents& events) {
  const std::unique_ptr<MailClient> client = ConnectMailClient(events);
  if (!client) return 1;
  const ComPtr<CommandBarButtonObject> button = FindCorvaneButton(*client, kOptionsButton);
  if (!button) return 1;
  if (TakeQuitRequest()) {
    Report("asked to quit before the options were shown; nothing was changed");
    return 0;
  }
  // The add-in shows the sheet modally and, after OK, reads its settings again.
  button->Click();
  const bool quit = TakeQuitRequest();
  client->Stop();
  if (quit) Report("asked to quit while the options were shown");
  return 0;
}
