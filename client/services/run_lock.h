// One run at a time on a mail profile, among all of the user's processes.
//
// A scan and a training run each read the whole Inbox or the folders, and a scan counts the
// moves it makes: two at once on one Maildir would score the same messages twice, race for
// the same moves and each tell of the other's. So every scan and training run (from a command,
// from `watch` or from the window) holds the profile's run lock for its own duration, never
// while waiting for mail. The locks are files in the state directory (state_directory.h),
// "<profile>.run" and "<profile>.watch", the profile's name made safe for a file name, locked
// with flock(2): the kernel lets go of a lock when its process ends, however it ends. Each
// file holds the process id of its holder, for the user to be told who holds it.
#ifndef CLIENT_COMMANDS_RUN_LOCK_H
#define CLIENT_COMMANDS_RUN_LOCK_H

#include <functional>
#include <memory>
#include <optional>
#include <string>

class ProfileLock {
 public:
  // The run lock of `profile`, once no other process holds it: `onWait` is called once, with a
  // sentence naming the holder, when it has to wait. Null, with `*error` a sentence, when the
  // lock file cannot be made or locked, or when this process holds the lock already (a run
  // asked for from inside another's message pumps, which must not start; `*heldHere` then
  // becomes true).
  static std::unique_ptr<ProfileLock> ForRun(const std::string& profile,
                                             const std::function<void(const std::string&)>& onWait,
                                             std::string* error, bool* heldHere = nullptr);
  // The watch lock of `profile`, held by at most one `corvane watch`; it does not wait. Null,
  // with `*error` a sentence, when it cannot be had: when another process holds it (the
  // sentence names its process id, and `*heldElsewhere` becomes true), or the lock file cannot
  // be made or locked.
  static std::unique_ptr<ProfileLock> ForWatch(const std::string& profile, std::string* error,
                                               bool* heldElsewhere = nullptr);

  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

 private:
  ProfileLock(int fd, std::string path);

  int fd_;
  std::string path_;
};

// The lock file of `profile` with `suffix` ("run", "watch"); nothing without a state directory.
std::optional<std::string> ProfileLockPath(const std::string& profile, const std::string& suffix);

// `name` as a file name: letters, digits, '-', '_' and '.' as they are (a '.' first excepted),
// every other byte as %XX, so that different names stay different.
std::string SafeFileName(const std::string& name);

#endif  // CLIENT_COMMANDS_RUN_LOCK_H
