/*
 * Accepts a Maildir by looking at its path and directories, and opens a store on it. OpenStore
 * does not repeat that check: it settles interrupted moves before the Store is made, then reports
 * S_OK.
 */
#include "maildir_provider.h"

#include <sys/stat.h>

#include <string>

#include "store.h"

namespace mapi {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool MaildirProvider::CanLogOn(const StoreSettings& settings) const {
  const std::string& path = settings.maildir;
  return !path.empty() && path[0] == '/' && IsDirectory(path) && IsDirectory(path + "/cur") &&
         IsDirectory(path + "/new");
}

HRESULT MaildirProvider::OpenStore(const SharedSettings& settings, ComPtr<IMsgStore>* store) const {
  SettleInterruptedMoves(*settings);
  *store = ComPtr<IMsgStore>::Attach(new Store(settings));
  return S_OK;
}

}  // namespace mapi
