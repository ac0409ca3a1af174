#include "new_mail_watcher.h"

#include <dlfcn.h>

#include <cstring>

#include "imap_watcher_entry.h"
#include "maildir_names.h"
#include "platform/mapi.h"
#include "platform/imap/error.h"
#include "platform/mapi_imap_account.h"

namespace {

// Where the IMAP watcher's library is: beside the MAPI library, with the client's other
// libraries, whichever program this code is linked into (a dlopen by name alone would search
// the paths of whoever calls dlopen, which under the sanitizers is their runtime).
std::string ImapWatcherPath() {
  const auto logon = &MAPILogonEx;
  void* address = nullptr;
  static_assert(sizeof address == sizeof logon);
  std::memcpy(&address, &logon, sizeof address);
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return kImapWatcherLibrary;
  const std::string library = info.dli_fname;
  const std::size_t slash = library.rfind('/');
  return slash == std::string::npos ? kImapWatcherLibrary
                                    : library.substr(0, slash + 1) + kImapWatcherLibrary;
}

// The IMAP watcher's maker from its library, loaded on the first call and kept until exit (its
// threads may outlive a watcher's owner); null, with `*error` a sentence, when it cannot be.
NewImapWatcherFn ImapWatcherMaker(std::string* error) {
  static void* const library = dlopen(ImapWatcherPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  void* address = library != nullptr ? dlsym(library, kNewImapWatcherSymbol) : nullptr;
  if (address == nullptr) {
    const char* why = dlerror();
    *error = std::string("cannot watch an IMAP account: ") +
             (why != nullptr ? why : kImapWatcherLibrary);
    return nullptr;
  }
  // dlsym gives an object pointer; the entry point is a function, converted through its bits.
  NewImapWatcherFn make = nullptr;
  static_assert(sizeof make == sizeof address);
  std::memcpy(&make, &address, sizeof make);
  return make;
}

}  // namespace

std::unique_ptr<MailWatcher> WatchInbox(const MapiProfile& profile, std::function<void()> onArrival,
                                        std::function<void(const std::string&)> onLost,
                                        std::string* error, std::function<void()> onChange) {
  if (profile.provider != MapiProvider::kImap) {
    return std::make_unique<InboxWatcher>(profile.maildir, kNewMailQuietPeriod,
                                          kNewMailLongestDelay, std::move(onArrival),
                                          std::move(onLost));
  }
  try {
    const imap::Account account = ImapAccountOfProfile(profile);
    NewImapWatcherFn make = ImapWatcherMaker(error);
    if (make == nullptr) return nullptr;
    return std::unique_ptr<MailWatcher>(
        make(account, std::move(onArrival), std::move(onLost), std::move(onChange)));
  } catch (const imap::Error& failure) {
    *error = failure.what();
    return nullptr;
  }
}

std::string StorePlace(const MapiProfile& profile) {
  return profile.provider == MapiProvider::kImap ? profile.imap.address : profile.maildir;
}

bool MayHaveUnreadMail(const MapiProfile& profile) {
  return profile.provider == MapiProvider::kImap || HasUnreadMail(profile.maildir);
}
