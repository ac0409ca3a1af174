// libcorvane-imap-watcher.so's entry point (imap_watcher_entry.h).
#include <utility>

#include "imap_inbox_watcher.h"
#include "imap_watcher_entry.h"

// C linkage keeps the symbol unmangled, so that dlsym can find it by a plain name; the caller owns
// the watcher returned by new.
extern "C" __attribute__((visibility("default"))) MailWatcher* CorvaneNewImapInboxWatcher(
    const imap::Account& account, std::function<void()> onArrival,
    std::function<void(const std::string&)> onLost, std::function<void()> onChange) {
  return new ImapInboxWatcher(account, std::move(onArrival), std::move(onLost),
                              std::move(onChange));
}
