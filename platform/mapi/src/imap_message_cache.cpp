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
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned long value = std::stoul(text);
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// Makes every directory of `path` below `base` that is missing, mode 0700.
bool MakeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

std::string MessagePath(const std::string& directory, const std::string& mailbox,
                        uint32_t uidValidity, uint32_t uid) {
  return directory + "/" + HexName(mailbox) + "/" + std::to_string(uidValidity) + "/" +
         std::to_string(uid);
}

std::optional<std::string> Read(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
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
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  bool written = true;
  for (std::size_t done = 0; done < text.size() && written;) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) written = false;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace

std::string ImapCacheDirectory(const imap::Account& account) {
  return ImapAccountDirectory(account, "XDG_CACHE_HOME", ".cache", "imap");
}

void DropGoneMessages(const std::string& directory, const std::string& mailbox,
                      uint32_t uidValidity, std::span<const uint32_t> uids) {
  if (directory.empty() || mailbox.empty() || uidValidity == 0) return;  // no mailbox's UIDs
  const std::unordered_set<uint32_t> held(uids.begin(), uids.end());
  std::error_code error;
  // Entries that vanish meanwhile (another process dropping them too) are no failure.
  for (const fs::directory_entry& generation :
       fs::directory_iterator(fs::path(directory) / HexName(mailbox), error)) {
    const std::optional<uint32_t> validity = NumberNamed(generation.path());
    if (!validity) continue;
    if (*validity != uidValidity) {
      fs::remove_all(generation.path(), error);
      continue;
    }
    for (const fs::directory_entry& text : fs::directory_iterator(generation.path(), error)) {
      const std::optional<uint32_t> uid = NumberNamed(text.path());
      if (uid && !held.contains(*uid)) fs::remove(text.path(), error);
    }
  }
}

void DropGoneMailboxes(const std::string& directory,
                       const std::vector<std::string_view>& mailboxes) {
  if (directory.empty()) return;
  std::unordered_set<std::string> listed;
  for (const std::string_view mailbox : mailboxes) listed.insert(HexName(mailbox));
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (!listed.contains(entry.path().filename().string())) fs::remove_all(entry.path(), error);
  }
}

std::vector<imap::FetchedMessage> FetchThroughCache(imap::Connection& connection,
                                                    const std::string& directory,
                                                    const std::string& mailbox,
                                                    uint32_t uidValidity,
                                                    std::span<const uint32_t> uids,
                                                    std::size_t textLimit) {
  if (directory.empty()) return connection.Fetch(uids, textLimit);
  std::vector<imap::FetchedMessage> messages = connection.Fetch(uids, std::nullopt);
  std::vector<uint32_t> missing;
  for (imap::FetchedMessage& message : messages) {
    std::optional<std::string> text =
        message.size < textLimit
            ? Read(MessagePath(directory, mailbox, uidValidity, message.uid))
            : std::nullopt;
    if (text && text->size() == message.size) {
      message.text = std::move(*text);
    } else {
      missing.push_back(message.uid);
    }
  }
  if (missing.empty()) return messages;
  std::unordered_map<uint32_t, imap::FetchedMessage> fetched;
  for (imap::FetchedMessage& message : connection.Fetch(missing, textLimit)) {
    if (!message.truncated) {
      Write(MessagePath(directory, mailbox, uidValidity, message.uid), message.text);
    }
    fetched.emplace(message.uid, std::move(message));
  }
  std::vector<imap::FetchedMessage> result;
  for (imap::FetchedMessage& message : messages) {
    if (!message.text.empty() || message.size == 0) {
      result.push_back(std::move(message));
    } else if (auto found = fetched.find(message.uid); found != fetched.end()) {
      result.push_back(std::move(found->second));  // its flags as of this later fetch
    }
  }
  return result;
}

}  // namespace mapi
