#include <chrono>
#include <filesystem>
#include <optional>

#include "commands.h"
#include "connected_run.h"
#include "console.h"
#include "inbox_watcher.h"
#include "platform/mapi_profiles.h"
#include "platform/message_queue.h"

namespace {

// How long the Inbox must stay quiet after a delivery before NewMail fires: a burst of
// deliveries gives one event.
constexpr std::chrono::milliseconds kQuietPeriod{300};

bool HasNewMessages(const std::filesystem::path& maildir) {
  std::error_code error;
  std::filesystem::directory_iterator entries(maildir / "new", error);
  return !error && entries != std::filesystem::directory_iterator();
}

}  // namespace

int RunWatch() {
  const std::unique_ptr<MailClient> client = ConnectMailClient();
  if (!client) return 1;
  if (client->Addins().Addins().empty()) {
    Report("no add-in is connected, so there is nothing to do when mail arrives");
    return 1;
  }
  const std::optional<std::string> profileName = GetDefaultProfile();
  const std::optional<MapiProfile> profile = profileName ? ReadProfile(*profileName) : std::nullopt;
  if (!profile) {
    Report(WithDatabaseError("cannot read the default mail profile"));
    return 1;
  }

  long newMailEvents = 0;
  const auto fireNewMail = [&] {
    ++newMailEvents;
    client->Application().FireNewMail();
  };
  InboxWatcher watcher(profile->maildir, kQuietPeriod, fireNewMail, [](const std::string& why) {
    Report(why);
    PostQuitMessage(1);
  });
  std::string error;
  if (!watcher.Start(&error)) {
    Report(error);
    return 1;
  }
  Report("watching " + profile->maildir + " for new mail; stop with Ctrl-C or SIGTERM");
  // Mail that came while nobody was watching.
  if (HasNewMessages(profile->maildir)) fireNewMail();

  MSG message{};
  BOOL got = 0;
  while ((got = GetMessage(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
  const int status = got == 0 ? static_cast<int>(message.wParam) : 1;
  watcher.Stop();
  client->Stop();
  Report("stopped watching after " + std::to_string(newMailEvents) +
         (newMailEvents == 1 ? " new-mail event" : " new-mail events"));
  return status;
}
