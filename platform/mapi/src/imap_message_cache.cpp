/*
 * Keeps message texts as files, one per UID, and fetches from the server what the files cannot
 * supply. A file counts only if its length equals the size the server reports, so callers get the
 * sizes first and then read the cache. Writers put a whole file in place by renaming, and the two
 * Drop functions delete what the given lists no longer name. Failures to read or write a text are
 * not reported: a text not found is fetched, and one not written is simply not cached.
 */
#include "imap_message_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "imap_account_directory.h"

namespace mapi {
namespace {

namespace fs = std::filesystem;

// The number a cache file or directory is named by, or nothing for any other name (a
// temporary "<UID>.tmp<pid>" of a writer at work).
std::optional<uint32_t> NumberNamed(const fs::path& name) {
  const std::string text = name.filename().string();
  // Ten digits are enough for 4294967295, the largest UID, and keep the value within a 64-bit
  // unsigned long, so that stoul does not throw. 4294967296 passes this test and is refused below.
  if (text.empty() || text.size() > 10 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned long value = std::stoul(text);
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// UIDs in one UID FETCH: runs of UIDs go as ranges, so that even this many make a short line.
constexpr std::size_t kMostPerCommand = 1000;

// Makes every directory of `path` below `base` that is missing, mode 0700.
bool MakeDirectories(const std::string& path) {
  // Starts at 1 to skip a leading slash: "/a/b" makes "/a", then, with no slash left, the whole
  // "/a/b". A directory that already exists (EEXIST) is no failure.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// In hexadecimal a mailbox name with a slash stays one path component. Mailbox "Ab", UIDVALIDITY 7
// and UID 42 give <directory>/4162/7/42.
std::string MessagePath(const std::string& directory, const std::string& mailbox,
                        uint32_t uidValidity, uint32_t uid) {
  return directory + "/" + HexName(mailbox) + "/" + std::to_string(uidValidity) + "/" +
         std::to_string(uid);
}

std::optional<std::string> Read(const std::string& path) {
  // O_NOFOLLOW refuses a symbolic link in place of the file, which matches HasCachedText.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // A read error gives up the part already read, so a partial text is never returned; an empty
    // file gives an empty text, not nothing.
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

void Write(const std::string& path, const std::string& text) {
  const std::string directory = path.substr(0, path.rfind('/'));
  if (!MakeDirectories(directory)) return;
  // The process ID keeps two processes writing the same message apart. The rename then swaps in a
  // finished file, so a reader never meets a half-written one under the final name.
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  bool written = true;
  for (std::size_t done = 0; done < text.size() && written;) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A short write goes on from `done`. Zero bytes written counts as failure, or the loop might
    // never end.
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  // close can report a write error that write itself did not, so it decides about the rename too.
  if (::close(fd) != 0) written = false;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace

bool HasCachedText(const std::string& directory, const std::string& mailbox, uint32_t uidValidity,
                   uint32_t uid) {
  if (directory.empty()) return false;
  struct stat status {};
  // lstat looks at the entry itself, so a symbolic link does not count as a cached text.
  return ::lstat(MessagePath(directory, mailbox, uidValidity, uid).c_str(), &status) == 0 &&
         S_ISREG(status.st_mode);
}

std::optional<std::string> CachedText(const std::string& directory, const std::string& mailbox,
                                      uint32_t uidValidity, uint32_t uid, uint64_t size) {
  if (directory.empty()) return std::nullopt;
  std::optional<std::string> text = Read(MessagePath(directory, mailbox, uidValidity, uid));
  // Length is the only check of the content: a file of 900 bytes for a message of 1000 counts as
  // not cached.
  if (!text || text->size() != size) return std::nullopt;
  return text;
}

void KeepText(const std::string& directory, const std::string& mailbox, uint32_t uidValidity,
              const imap::FetchedMessage& message) {
  // A cut text would not have the message's full size, so CachedText could not use it.
  if (directory.empty() || message.truncated) return;
  Write(MessagePath(directory, mailbox, uidValidity, message.uid), message.text);
}

void DropGoneMessages(const std::string& directory, const std::string& mailbox,
                      uint32_t uidValidity, std::span<const uint32_t> uids) {
  if (directory.empty() || mailbox.empty() || uidValidity == 0) return;  // no mailbox's UIDs
  // With no UIDs at all, every text under this UIDVALIDITY is dropped.
  const std::unordered_set<uint32_t> held(uids.begin(), uids.end());
  // With an error code, opening a directory that does not exist gives no entries instead of
  // throwing: a mailbox never cached needs nothing special.
  std::error_code error;
  // Entries that vanish meanwhile (another process dropping them too) are no failure.
  for (const fs::directory_entry& generation :
       fs::directory_iterator(fs::path(directory) / HexName(mailbox), error)) {
    const std::optional<uint32_t> validity = NumberNamed(generation.path());
    if (!validity) continue;
    // Any other UIDVALIDITY goes as a whole, since its UIDs say nothing about the present
    // messages.
    if (*validity != uidValidity) {
      fs::remove_all(generation.path(), error);
      continue;
    }
    for (const fs::directory_entry& text : fs::directory_iterator(generation.path(), error)) {
      const std::optional<uint32_t> uid = NumberNamed(text.path());
      // Names that are not numbers are left alone, such as a writer's temporary file.
      if (uid && !held.contains(*uid)) fs::remove(text.path(), error);
    }
  }
}

void DropGoneMailboxes(const std::string& directory,
                       const std::vector<std::string_view>& mailboxes) {
  if (directory.empty()) return;
  std::unordered_set<std::string> listed;
  // Compared in their hexadecimal form, so directory names need no decoding. An empty list drops
  // every mailbox.
  for (const std::string_view mailbox : mailboxes) listed.insert(HexName(mailbox));
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (!listed.contains(entry.path().filename().string())) fs::remove_all(entry.path(), error);
  }
}

std::vector<imap::FetchedMessage> FetchThroughCache(
    imap::Connection& connection, const std::string& directory, const std::string& mailbox,
    uint32_t uidValidity, std::span<const uint32_t> uids, std::size_t textLimit) {
  // Example: of 5, 6 and 7 the cache has files for 5 and 6, but the one for 6 is too short. Flags
  // are fetched for 5 and 6, then texts for 7 and 6, and the result is 5, 6, 7.
  std::vector<uint32_t> cached, missing;
  for (const uint32_t uid : uids) {
    (HasCachedText(directory, mailbox, uidValidity, uid) ? cached : missing).push_back(uid);
  }
  std::unordered_map<uint32_t, imap::FetchedMessage> found;
  if (!cached.empty()) {
    std::vector<uint32_t> unmatched;
    for (imap::FetchedMessage& message : connection.Fetch(cached, std::nullopt, kMostPerCommand)) {
      std::optional<std::string> text =
          message.size < textLimit
              ? CachedText(directory, mailbox, uidValidity, message.uid, message.size)
              : std::nullopt;
      if (text) {
        message.text = std::move(*text);
        found.emplace(message.uid, std::move(message));
      } else {
        unmatched.push_back(message.uid);
      }
    }
    missing.insert(missing.end(), unmatched.begin(), unmatched.end());
  }
  if (!missing.empty()) {
    for (imap::FetchedMessage& message : connection.Fetch(missing, textLimit, kMostPerCommand)) {
      KeepText(directory, mailbox, uidValidity, message);
      found.insert_or_assign(message.uid, std::move(message));
    }
  }
  std::vector<imap::FetchedMessage> result;
  // Restores the order of `uids` and leaves out those the server did not return. A UID should
  // appear only once, because its message is moved out of `found`.
  for (const uint32_t uid : uids) {
    if (auto message = found.find(uid); message != found.end()) {
      result.push_back(std::move(message->second));
    }
  }
  return result;
}

}  // namespace mapi
