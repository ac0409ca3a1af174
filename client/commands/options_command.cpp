#include <iostream>

#include "commands.h"
#include "connected_run.h"
#include "console.h"
#include "corvane_events.h"

int RunOptions(const CommandEvents& events) {
  constexpr const char* kNothingSaved = "options: nothing was saved";
  // A setting the add-in cannot use is what this command is for: the add-in stays connected
  // with only its options button working, which opens the sheet on the page that holds it.
  const std::unique_ptr<MailClient> client =
      ConnectMailClient(events, nullptr, UnusableSetting::kLeftToTheOptions);
  if (!client) return 1;
  const ComPtr<CommandBarButtonObject> button = FindCorvaneButton(*client, kOptionsButton);
  if (!button) {
    client->Stop();
    return 1;
  }
  if (TakeQuitRequest()) {
    client->Stop();
    std::cerr << "options: asked to quit before the options were shown; nothing was saved"
              << std::endl;
    return 1;
  }
  // The add-in shows the sheet modally and, after OK, reads its settings again; a value it
  // still cannot use is reported again then.
  const long savedBefore = events.Notes(kEventSettingsSaved);
  const long refusedBefore = events.Errors(kEventSettingInvalid);
  button->Click();
  const bool quit = TakeQuitRequest();
  client->Stop();
  if (quit) Report("asked to quit while the options were shown");
  if (events.Notes(kEventSettingsSaved) == savedBefore) {
    std::cerr << kNothingSaved << std::endl;
    return 1;
  }
  if (events.Errors(kEventSettingInvalid) > refusedBefore) {
    std::cerr << "options: the settings were saved, but a value still cannot be used (above); "
                 "run 'corvane options' again to set it"
              << std::endl;
    return 1;
  }
  std::cerr << "options: the settings were saved" << std::endl;
  return 0;
}
