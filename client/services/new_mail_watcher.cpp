#include "new_mail_watcher.h"

#include "imap_inbox_watcher.h"
#include "maildir_names.h"
#include "platform/imap/error.h"
#include "platform/mapi_imap_account.h"

std::unique_ptr<MailWatcher> WatchInbox(const MapiProfile& profile, std::function<void()> onArrival,
                                        std::function<void(const std::string&)> onLost,
                                        std::string* error, std::function<void()> onChange) {
  if (profile.provider != MapiProvider::kImap) {
    return std::make_unique<InboxWatcher>(profile.maildir, kNewMailQuietPeriod,
                                          kNewMailLongestDelay, std::move(onArrival),
                                          std::move(onLost));
  }
  try {
    return std::make_unique<ImapInboxWatcher>(ImapAccountOfProfile(profile), std::move(onArrival),
                                              std::move(onLost), std::move(onChange));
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
