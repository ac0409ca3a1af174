/*
 * Watches the new and cur directories of Maildir folders through inotify and calls onQuiet_ once
 * they have changed and then stayed quiet for the delay. ReadNotifications sorts the queued
 * events: a rename that keeps a message in its folder and a scan's move out of the Inbox are no
 * change, while other arrivals and departures set changed_ and arm the timer. The timer posts to a
 * window, whose handler calls OnQuiet. A scan must run between BeginScan and EndScan, as its moves
 * are known by the rename cookies gathered there. MaildirFolderDirectory separately turns a
 * mailbox path into a directory.
 */
#include "training_folder_watcher.h"

#include <sys/inotify.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "maildir_names.h"
#include "platform/message_queue.h"

namespace {

// Posted to the watcher's window when the delay after the last change is over.
constexpr UINT kQuietMessage = WM_APP + 2;

// IN_ONLYDIR is no event: it makes adding the watch fail when the path is not a directory.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The kernel sends IN_UNMOUNT without being asked, so it is missing from kFolderEvents.
constexpr uint32_t kGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

TrainingFolderWatcher::TrainingFolderWatcher(std::vector<std::filesystem::path> folders,
                                             std::filesystem::path inbox,
                                             std::chrono::milliseconds delay,
                                             std::function<void()> onQuiet)
    : folders_(std::move(folders)),
      inbox_(std::move(inbox)),
      delay_(delay),
      onQuiet_(std::move(onQuiet)) {}

TrainingFolderWatcher::~TrainingFolderWatcher() { Stop(); }

bool TrainingFolderWatcher::Start(std::string* error) {
  Stop();
  changed_ = scanning_ = reporting_ = false;
  if (!notifications_.Open() || !timer_.Open()) {
    *error = std::string("cannot watch the training folders: ") + std::strerror(errno);
    Stop();
    return false;
  }
  const auto watch = [&](const std::filesystem::path& directory, uint32_t events) {
    const int descriptor = notifications_.Add(directory, events);
    if (descriptor < 0) {
      *error = "cannot watch " + directory.string() + " for changes: " + std::strerror(errno);
    }
    return descriptor;
  };
  // One directory that cannot be watched fails the whole start, and Stop takes back the watches
  // added before it.
  for (std::size_t folder = 0; folder < folders_.size(); ++folder) {
    for (const char* part : {"new", "cur"}) {
      const int descriptor = watch(folders_[folder] / part, kFolderEvents);
      if (descriptor < 0) {
        Stop();
        return false;
      }
      // Both new and cur lead to the same index, so that a message going from one to the other is
      // seen to stay in its folder.
      folderOf_[descriptor] = folder;
    }
  }
  for (const char* part : {"new", "cur"}) {
    // A training folder may be the Inbox itself: its watch is a folder's then.
    const int descriptor = watch(inbox_ / part, IN_MOVED_FROM | IN_ONLYDIR);
    if (descriptor < 0) {
      Stop();
      return false;
    }
    if (!folderOf_.contains(descriptor)) inboxWatches_.insert(descriptor);
  }
  window_ = CreateMessageWindow([this](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == kQuietMessage) OnQuiet();
    return 0;
  });
  const bool listening = notifications_.Listen([this] { ReadNotifications(); }) &&
                         timer_.Listen([this] { PostMessage(window_, kQuietMessage, 0, 0); });
  if (window_ == nullptr || !listening) {
    *error = "cannot watch the training folders: the message queue refused the watcher";
    Stop();
    return false;
  }
  return true;
}

void TrainingFolderWatcher::Stop() {
  // The sources close before the window goes, so that the timer cannot post to a destroyed one.
  notifications_.Close();
  timer_.Close();
  if (window_ != nullptr) DestroyWindow(std::exchange(window_, nullptr));
  folderOf_.clear();
  inboxWatches_.clear();
  scanMoves_.clear();
}

void TrainingFolderWatcher::BeginScan() {
  ReadNotifications();  // what came before the scan is not its own
  scanning_ = true;
}

void TrainingFolderWatcher::EndScan() {
  // The scan's renames are all queued by now: read them while they are known as its own.
  ReadNotifications();
  scanning_ = false;
  scanMoves_.clear();
  // OnQuiet passes over a delay that ends during a scan without arming the timer again, so it is
  // armed here.
  if (changed_) ArmTimer();
}

void TrainingFolderWatcher::ReadNotifications() {
  // The two halves of a rename come one after the other; a half renamed away whose other half
  // is not in the same folder under the same unique part is a message that left.
  std::map<uint32_t, std::pair<std::size_t, std::string>> renamedAway;
  bool changed = false;
  notifications_.Read([&](const InotifyEvent& event) {
    // After an overflow events are lost, so a change is assumed, as it is when a directory is
    // gone. This comes before the check of the name, because such events carry none.
    if ((event.mask & (IN_Q_OVERFLOW | kGoneEvents)) != 0) changed = true;
    if ((event.mask & IN_ISDIR) != 0 || event.name.empty() || event.name.front() == '.') return;
    if (inboxWatches_.contains(event.watch)) {
      // Both halves of a rename carry the same cookie, so the one noted here identifies the
      // message when it arrives in a training folder.
      if (scanning_ && (event.mask & IN_MOVED_FROM) != 0) scanMoves_.insert(event.cookie);
      return;
    }
    const auto folder = folderOf_.find(event.watch);
    if (folder == folderOf_.end()) return;
    const std::string uniquePart(UniquePartOf(event.name));
    if ((event.mask & IN_MOVED_FROM) != 0) {
      // An Inbox that is a training folder has its watches in folderOf_, so the scan's moves out
      // of it are noted here instead.
      if (scanning_ && folders_[folder->second] == inbox_) scanMoves_.insert(event.cookie);
      renamedAway[event.cookie] = {folder->second, uniquePart};
    } else if ((event.mask & IN_MOVED_TO) != 0) {
      const auto away = renamedAway.find(event.cookie);
      // A message going from new to cur passes as the same one. Without a first half it came from
      // a directory that is not watched, and from another training folder the index differs; both
      // are changes unless a scan did it.
      const bool sameMessage = away != renamedAway.end() && away->second.first == folder->second &&
                               away->second.second == uniquePart;
      const bool scanMove = scanMoves_.contains(event.cookie);
      if (away != renamedAway.end()) renamedAway.erase(away);
      if (!sameMessage && !scanMove) changed = true;
    } else if ((event.mask & (IN_CREATE | IN_DELETE)) != 0) {
      changed = true;
    }
  });
  // What remains has no second half here: the message went to a directory that is not watched.
  for (const auto& [cookie, away] : renamedAway) {
    if (!scanMoves_.contains(cookie)) changed = true;
  }
  if (changed) {
    changed_ = true;
    ArmTimer();
  }
}

void TrainingFolderWatcher::ArmTimer() {
  // Each change moves the end of the quiet delay.
  timer_.Arm(delay_);
}

void TrainingFolderWatcher::OnQuiet() {
  // During a scan or a report the change waits: EndScan, or the report's end, arms the timer
  // again for it.
  if (!changed_ || scanning_ || reporting_) return;
  // Cleared before the call, so that a change read while onQuiet_ runs sets it again and arms the
  // timer below.
  changed_ = false;
  reporting_ = true;
  onQuiet_();
  reporting_ = false;
  if (changed_) ArmTimer();
}

// The directory of a folder in the Maildir++ layout, where subfolders lie side by side with dots
// between the levels. With the Inbox "Mailbox/Inbox" in /m, "Mailbox/Inbox" gives /m and
// "Mailbox/Lists/R&D" gives /m/.Lists.R&-D; "Other/Ham" gives nothing, as its first component
// differs.
std::optional<std::filesystem::path> MaildirFolderDirectory(const std::filesystem::path& maildir,
                                                            const std::string& inboxPath,
                                                            const std::string& folderPath) {
  if (folderPath == inboxPath) return maildir;
  const std::size_t top = inboxPath.find('/');
  if (top == std::string::npos || folderPath.compare(0, top + 1, inboxPath, 0, top + 1) != 0) {
    return std::nullopt;
  }
  std::string name;
  std::string_view rest = std::string_view(folderPath).substr(top + 1);
  while (true) {
    const std::string_view component = rest.substr(0, rest.find('/'));
    // A doubled slash, a slash at the end or nothing after the first component has no directory.
    if (component.empty()) return std::nullopt;
    for (const char c : component) {
      // A dot would read as a further level. Bytes from 0x80 on are refused whether char is signed
      // (below 0x20) or not (above 0x7e).
      if (c < 0x20 || c > 0x7e || c == '.') return std::nullopt;
      name += c == '&' ? std::string_view("&-") : std::string_view(&c, 1);
    }
    // The last component fills all of the rest, as no slash follows it.
    if (component.size() == rest.size()) break;
    rest.remove_prefix(component.size() + 1);
    name += '.';
  }
  return maildir / ("." + name);
}
