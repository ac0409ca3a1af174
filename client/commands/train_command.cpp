/*
 * Trains once by clicking the add-in's own Train button in a connected mail client, then writes a
 * one-line summary to standard error. The settings are read after connecting, and the run guard is
 * taken before the click and held until the function returns. The exit status follows the
 * training's outcome.
 */
#include <iostream>
#include <optional>

#include "addin_settings.h"
#include "commands.h"
#include "connected_run.h"
#include "console.h"
#include "summaries.h"
#include "training_run.h"
#include "platform/terminal_text.h"

int RunTrain(const CommandEvents& events) {
  const std::unique_ptr<MailClient> client = ConnectMailClient(events);
  if (!client) return 1;
  const ComPtr<CommandBarButtonObject> button = FindCorvaneButton(*client, kTrainButton);
  if (!button) return 1;
  // Quitting before any work is a clean end with status 0.
  if (TakeQuitRequest()) {
    Report("asked to quit before training began; nothing was trained");
    return 0;
  }

  const std::optional<AddinSettings> read = SettingsAfterConnection(*client);
  if (!read) return 1;
  const AddinSettings& settings = *read;
  const RunGuard guard;
  if (!guard.MayRun()) {
    client->Stop();
    return 1;
  }
  const TrainingOutcome outcome = ClickTrainButton(*client, *button.Get(), events, settings);
  // A quit request during the training does not interrupt it or change the exit status; it only
  // adds a message.
  const bool quit = TakeQuitRequest();
  client->Stop();

  // Flushed first so that trace lines come before the summary where both streams share a terminal.
  std::cout.flush();
  std::cerr << TerminalText(TrainSummary(outcome)) << std::endl;
  if (quit) Report("asked to quit during training; stopped after it");
  return TrainingSucceeded(outcome) ? 0 : 1;
}
