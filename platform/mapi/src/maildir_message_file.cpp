/*
 * Reads and builds the file names that hold a Maildir message's identity and flags, and finds the
 * file behind a unique name. The name functions work on text alone; only the lookup and the making
 * of new names ask the system. Everything before the first ':' identifies the message, so a caller
 * can keep that part and pass it to LocateMessage after another program has renamed the file. The
 * name checks keep a '/' out of the paths that the lookup builds.
 */
#include "maildir_message_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>

namespace mapi {
namespace {

// The cast matters where char is signed: byte 0xC3 of a UTF-8 name would be -61, below 0x20, and
// count as a control character.
bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The host name as Maildir writes it in unique names: '/' and ':' escaped in octal.
std::string HostNameForUniqueNames() {
  // Zeroed and filled to one byte less than its size, so the text ends in '\0' even when a long
  // host name is cut.
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  std::string escaped;
  for (const char* c = host; *c != '\0'; ++c) {
    if (*c == '/') {
      escaped += "\\057";
    } else if (*c == ':') {
      escaped += "\\072";
    } else if (IsControl(*c) || *c == '.') {
      escaped += '_';
    } else {
      escaped += *c;
    }
  }
  return escaped;
}

}  // namespace

const char* DirectoryName(MessageDirectory directory) {
  return directory == MessageDirectory::kNew ? "new" : "cur";
}

std::string_view UniqueNameOf(std::string_view fileName) {
  return fileName.substr(0, fileName.find(':'));
}

bool IsValidMessageFileName(std::string_view fileName) {
  if (fileName.empty() || fileName[0] == '.') return false;
  return std::none_of(fileName.begin(), fileName.end(),
                      [](char c) { return c == '/' || IsControl(c); });
}

bool IsValidUniqueName(std::string_view unique) {
  return IsValidMessageFileName(unique) && unique.find(':') == std::string_view::npos;
}

bool IsRead(MessageDirectory directory, std::string_view name) {
  if (directory != MessageDirectory::kCur) return false;
  // The search for 'S' starts three characters on, past ":2,", so a capital S in the unique name
  // does not count as the flag.
  const std::size_t info = name.find(":2,");
  return info != std::string_view::npos && name.find('S', info + 3) != std::string_view::npos;
}

bool IsRead(const MessageFile& file) { return IsRead(file.directory, file.name); }

bool IsMarkedDeleted(const MessageFile& file) {
  const std::size_t info = file.name.find(":2,");
  return info != std::string::npos && file.name.find('T', info + 3) != std::string::npos;
}

MessageFile WithReadFlag(const MessageFile& file, bool read) {
  const std::size_t info = file.name.find(":2,");
  // Unread and without flags (or with an info part of another kind): nothing to take out.
  if (info == std::string::npos && !read) return file;
  std::string flags = info == std::string::npos ? "" : file.name.substr(info + 3);
  // Erasing first keeps 'S' from appearing twice: "7.h:2,FS" marked read stays as it is, "7.h:2,T"
  // becomes "7.h:2,ST", and "7.h:2,FS" marked unread becomes "7.h:2,F".
  std::erase(flags, 'S');
  if (read) {
    flags += 'S';
    std::sort(flags.begin(), flags.end());
  }
  return MessageFile{read ? MessageDirectory::kCur : file.directory,
                     std::string(UniqueNameOf(file.name)) + ":2," + flags};
}

std::string MessagePath(std::string_view folderDirectory, const MessageFile& file) {
  std::string path(folderDirectory);
  path += '/';
  path += DirectoryName(file.directory);
  path += '/';
  path += file.name;
  return path;
}

std::optional<MessageFile> LocateMessage(std::string_view folderDirectory, std::string_view unique,
                                         const std::optional<MessageFile>& hint,
                                         int* listingError) {
  if (!IsValidUniqueName(unique)) return std::nullopt;
  if (hint && UniqueNameOf(hint->name) == unique && IsValidMessageFileName(hint->name) &&
      IsRegularFile(MessagePath(folderDirectory, *hint))) {
    return hint;
  }
  std::optional<MessageFile> found;
  // The break below leaves only the inner loop, so cur/ is searched even after a match in new/,
  // and its match wins. With new/ first, a message moved to cur/ during the search can still be
  // found there.
  for (MessageDirectory directory : {MessageDirectory::kNew, MessageDirectory::kCur}) {
    const std::string path = std::string(folderDirectory) + "/" + DirectoryName(directory);
    DIR* listing = ::opendir(path.c_str());
    if (listing == nullptr) {
      if (errno != ENOENT && listingError != nullptr) *listingError = errno;
      continue;
    }
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name(entry->d_name);
      if (UniqueNameOf(name) != unique || !IsValidMessageFileName(name)) continue;
      MessageFile candidate{directory, std::string(name)};
      if (IsRegularFile(MessagePath(folderDirectory, candidate))) {
        found = std::move(candidate);
        break;
      }
    }
    ::closedir(listing);
  }
  return found;
}

std::string NewUniqueName() {
  static std::atomic<unsigned long> counter{0};
  static const std::string host = HostNameForUniqueNames();
  struct timeval now;
  ::gettimeofday(&now, nullptr);
  // The counter tells apart names made within the same microsecond, and being atomic it gives each
  // thread its own number.
  return std::to_string(now.tv_sec) + ".M" + std::to_string(now.tv_usec) + "P" +
         std::to_string(::getpid()) + "Q" + std::to_string(++counter) + "." + host;
}

}  // namespace mapi
