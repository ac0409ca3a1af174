/*
 * Turns a message, from a file, standard input or an already opened MAPI object, into its subject
 * and the text the filter reads. ReadMessageFileText gets a descriptor and passes it to
 * MessageFileText, which opens a message on it and leaves the conversion to OpenedMessageText.
 * ReadMessageFileText closes the descriptor it obtained, while MessageFileText leaves closing to
 * its caller.
 */
#include "message_file_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/mapi_memory.h"
#include "message_text.h"
#include "platform/com_ptr.h"
#include "platform/mapi_message_file.h"

namespace {

// The subject of an opened message, for display only.
std::string SubjectOf(IMAPIProp* message) {
  // A missing subject and a null string both become an empty one.
  const PropertyValue subject = Property(message, PR_SUBJECT);
  return subject && subject->Value.lpszA != nullptr ? subject->Value.lpszA : "";
}

// A copy of standard input in a file of its own (in memory), since a message is read from its
// start more than once.
int CopyOfStandardInput() {
  const int copy = ::memfd_create("corvane-message", MFD_CLOEXEC);
  if (copy < 0) return -1;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) return copy;
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t wrote = ::write(copy, buffer + done, static_cast<std::size_t>(got - done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        // Closing may change errno, which the caller turns into its error sentence, so it is saved
        // across the call.
        const int saved = errno;
        ::close(copy);
        errno = saved;
        return -1;
      }
      // A write may take only part of the data: if 40000 of 65536 bytes go out, the next pass
      // writes the remaining 25536.
      done += wrote;
    }
  }
  const int saved = errno;
  ::close(copy);
  errno = saved;
  return -1;
}

}  // namespace

std::optional<FolderMessage> OpenedMessageText(IMAPIProp* message, std::string* failure) {
  std::stringstream stream;
  // Text written to the stream before a failure is dropped with it, so no partial message is
  // returned.
  if (WriteMessageText(message, stream, failure) != MessageReading::kRead) return std::nullopt;
  return FolderMessage{SubjectOf(message), std::move(stream).str()};
}

std::optional<FolderMessage> ReadMessageFileText(const std::string& path, ULONG maxPropertySize,
                                                 std::string* error) {
  const bool standardInput = path == "-";
  const std::string name = standardInput ? std::string("standard input") : path;
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
  // keeps a terminal from becoming the controlling one.
  const int fd = standardInput ? CopyOfStandardInput()
                               : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = "cannot read " + name + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::optional<FolderMessage> text = MessageFileText(fd, maxPropertySize, name, error);
  ::close(fd);
  return text;
}

std::optional<FolderMessage> MessageFileText(int fd, ULONG maxPropertySize, const std::string& name,
                                             std::string* error) {
  ComPtr<IMessage> message;
  const HRESULT hr = OpenMessageFile(fd, message.Put(), maxPropertySize);
  if (FAILED(hr)) {
    *error = "cannot read " + name + ": it is not a regular file";
    return std::nullopt;
  }
  std::string failure;
  std::optional<FolderMessage> text = OpenedMessageText(message.Get(), &failure);
  if (!text) *error = "cannot read " + name + ": " + failure;
  return text;
}
