/*
 * Brings a command from nothing to a running mail client with its add-ins connected, and gives it
 * what it needs from there: the button to press, the settings and the run lock. ConnectMailClient
 * comes first, as the button and the settings depend on the connection it makes. The functions
 * report their own failures, so a caller that gets null only has to end.
 */
#include "connected_run.h"

#include "console.h"
#include "corvane_events.h"
#include "first_run.h"
#include "platform/mapi_profiles.h"
#include "platform/message_queue.h"

std::unique_ptr<MailClient> ConnectMailClient(const CommandEvents& events, HWND explorerWindow,
                                              UnusableSetting unusableSetting) {
  std::string error;
  if (!PrepareFirstRun(Report, &error)) {
    Report(WithDatabaseError(error));
    return nullptr;
  }
  auto client = std::make_unique<MailClient>(Report);
  if (!client->Start(explorerWindow)) return nullptr;
  // Add-ins report bad settings while Start runs, so `events` must have been listening before this
  // call. It counts over its whole life, and an earlier record of this kind stops the command too.
  if (unusableSetting == UnusableSetting::kStopsTheCommand &&
      events.Errors(kEventSettingInvalid) > 0) {
    client->Stop();
    return nullptr;
  }
  return client;
}

ComPtr<CommandBarButtonObject> FindCorvaneButton(const MailClient& client,
                                                 const std::string& caption) {
  const ComPtr<CommandBarObject> bar =
      client.Application().Explorer()->CommandBars().Find(kCorvaneBar);
  if (!bar) {
    Report("the Corvane add-in is not connected (there is no command bar " +
           std::string(kCorvaneBar) + ")");
    return nullptr;
  }
  ComPtr<CommandBarButtonObject> button = bar->Controls().FindButton(caption);
  if (!button) Report("the command bar " + std::string(kCorvaneBar) + " has no button " + caption);
  return button;
}

std::optional<AddinSettings> SettingsAfterConnection(MailClient& client) {
  std::string error;
  std::optional<AddinSettings> settings = ReadAddinSettings(&error);
  if (!settings) {
    client.Stop();
    Report(error);
  }
  return settings;
}

RunGuard::RunGuard() {
  const std::optional<std::string> profile = GetDefaultProfile();
  if (!profile) return;  // no profile, no mail to run on: the run says so itself
  std::string error;
  bool heldHere = false;
  // Without a lock, `heldHere` tells the two cases apart: a run already going in this process
  // forbids this one, any other failure only costs the lock.
  lock_ = ProfileLock::ForRun(*profile, Report, &error, &heldHere);
  if (!lock_) {
    mayRun_ = !heldHere;
    Report(heldHere ? error : "warning: " + error + "; running without the lock");
  }
}

bool TakeQuitRequest() {
  MSG message{};
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Returns at once, leaving whatever is still queued undispatched.
    if (message.message == WM_QUIT) return true;
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  return false;
}
