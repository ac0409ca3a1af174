// What the commands that connect the add-ins (scan, train, watch) share.
#ifndef CLIENT_COMMANDS_CONNECTED_RUN_H
#define CLIENT_COMMANDS_CONNECTED_RUN_H

#include <memory>
#include <optional>
#include <string>

#include "addin_settings.h"
#include "command_bar_button_object.h"
#include "command_events.h"
#include "mail_client.h"
#include "platform/com_ptr.h"
#include "run_lock.h"

// The name of the Corvane add-in's command bar, and its buttons' captions.
inline constexpr const char* kCorvaneBar = "CorvaneAddin";
inline constexpr const char* kScanButton = "Scan for Spam";
inline constexpr const char* kTrainButton = "Train Spam Filter";
inline constexpr const char* kOptionsButton = "Spam Filter Options";

// What a setting that an add-in reports it cannot use while connecting does to the command.
enum class UnusableSetting {
  kStopsTheCommand,   // the command cannot run with it
  kLeftToTheOptions,  // the command lets the user mend it: the add-in's options command works
};

// Makes what a first run lacks (first_run.h), then starts the mail client with its add-ins.
// Null when that fails, or, with kStopsTheCommand, when an add-in reported a setting it cannot
// use while connecting (the record in `events` says which and how to mend it); every failure
// has been reported. `explorerWindow` as for MailClient::Start.
std::unique_ptr<MailClient> ConnectMailClient(
    const CommandEvents& events, HWND explorerWindow = nullptr,
    UnusableSetting unusableSetting = UnusableSetting::kStopsTheCommand);

// The button of the Corvane add-in captioned `caption`; null, reported, when the add-in's bar
// or the button is not there.
ComPtr<CommandBarButtonObject> FindCorvaneButton(const MailClient& client,
                                                 const std::string& caption);

// The add-in's settings as its connection left them (it writes its defaults). Nothing when they
// cannot be read: the client is stopped and the reason reported.
std::optional<AddinSettings> SettingsAfterConnection(MailClient& client);

// The default profile's run lock (run_lock.h) for one scan or training run of this process,
// held while this lives; a wait for another process is told through Report, once. A run asked
// for while this process runs one already (inside a training's pumps) may not run; a lock file
// that cannot be made is told and the run goes on without it.
class RunGuard {
 public:
  RunGuard();
  bool MayRun() const { return mayRun_; }

 private:
  std::unique_ptr<ProfileLock> lock_;
  bool mayRun_ = true;
};

// Dispatches the messages waiting in the thread's queue. True when a quit request was among
// them (it is taken out of the queue).
bool TakeQuitRequest();

#endif  // CLIENT_COMMANDS_CONNECTED_RUN_H
