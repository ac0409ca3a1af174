// The text of one message, read from its file when first asked for and then kept.
//
// The header block is read on its own; the subject and the body come from one GMime parse of
// the file's first `sizeLimit` bytes (see ReadMimeText). When the file has been renamed since
// the message was located (another mail program changed its flags), it is looked up again by
// its unique name. The file opened for the header block is kept open for the parse that
// usually follows, so that a message is opened once; the parse, Forget and the destructor
// close it. The file is opened only where it leads inside the Maildir
// (OpenInsideMaildir); one that leads out is warned about and read as absent. A text that the
// message does not have gives nothing; a file that has vanished, or that cannot be opened or
// read (no permission, too many open files, an I/O error), gives nothing with the errno that
// says why (ENOENT for a vanished one), so that a caller never takes a file it could not read
// for a message without text.
#ifndef PLATFORM_MAPI_MESSAGE_CONTENT_H
#define PLATFORM_MAPI_MESSAGE_CONTENT_H

#include <mutex>
#include <optional>
#include <string>

#include "maildir_message_file.h"
#include "mime_text.h"

namespace mapi {

// One text of the message: the text, nothing when the message has none, or the errno that
// kept it from being read.
struct ContentText {
  std::optional<std::string> text;
  int error = 0;
};

class MessageContent {
 public:
  // The message `file` of the folder at `folderDirectory` in the Maildir `maildir`; header
  // blocks longer than `sizeLimit` bytes are cut after `sizeLimit` + 1 bytes (see
  // ReadHeaderBlock).
  MessageContent(std::string maildir, std::string folderDirectory, MessageFile file,
                 std::size_t sizeLimit);
  ~MessageContent();
  MessageContent(const MessageContent&) = delete;
  MessageContent& operator=(const MessageContent&) = delete;

  ContentText Headers();
  ContentText Subject();
  // The body is handed over rather than copied, since it may be as large as the size limit:
  // asking again reads the file again.
  ContentText Body();

  // The file's bytes as they are, at most `sizeLimit` + 1 of them (so that a caller can tell a
  // file over the limit); read anew at each call, and not kept.
  std::optional<std::string> Raw();

  // Drops the text read so far; it is read again when next asked for.
  void Forget();

 private:
  // The message file opened for reading, or -1 with errno set (ENOENT: it has vanished).
  int Open();
  // The file kept open since the header block was read, else newly opened and kept; -1 when
  // it cannot be opened. mutex_ is held.
  int KeptOpenLocked();
  // Closes the file kept open, if any. mutex_ is held.
  void CloseLocked();
  // The GMime parse, made on first use; mutex_ is held.
  MimeText& ParsedLocked();

  // The file at `path` opened for reading, or -1.
  int OpenFile(const std::string& path) const;

  const std::string maildir_;
  const std::string folderDirectory_;
  const MessageFile file_;
  const std::size_t sizeLimit_;
  std::mutex mutex_;  // guards headers_, mime_ and fd_
  std::optional<ContentText> headers_;
  std::optional<MimeText> mime_;
  int fd_ = -1;
};

}  // namespace mapi

#endif  // PLATFORM_MAPI_MESSAGE_CONTENT_H
