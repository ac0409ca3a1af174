// The text of one message, read from its file when first asked for and then kept.
//
// The file is read once, into one buffer sized from its length (see ReadMessageBytes): the
// header block is cut from it, and the subject and the body come from one GMime parse of its
// first `sizeLimit` bytes (see MimeTextOf), after which the buffer is let go. When the file
// has been renamed since the message was located (another mail program changed its flags), it
// is looked up again by its unique name. The file is opened only where it leads inside the
// Maildir (OpenInsideMaildir); one that leads out is warned about and read as absent. A text
// that the message does not have gives nothing; a file that has vanished, or that cannot be
// opened or read (no permission, too many open files, an I/O error), gives nothing with the
// errno that says why (ENOENT for a vanished one), so that a caller never takes a file it
// could not read for a message without text.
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
  // The message file opened for reading, or -1 with errno set (ENOENT: it has vanished);
  // its size goes to `*size`.
  int Open(std::size_t* size);
  // The bytes the texts are made of, read on first use; mutex_ is held.
  const ContentText& BytesLocked();
  // The GMime parse, made on first use; mutex_ is held.
  MimeText& ParsedLocked();

  // The file at `path` opened for reading, or -1; its size goes to `*size`.
  int OpenFile(const std::string& path, std::size_t* size) const;

  const std::string maildir_;
  const std::string folderDirectory_;
  const MessageFile file_;
  const std::size_t sizeLimit_;
  std::mutex mutex_;                  // guards bytes_, headers_ and mime_
  std::optional<ContentText> bytes_;  // the file's first bytes, until the parse is made
  std::optional<ContentText> headers_;
  std::optional<MimeText> mime_;
};

}  // namespace mapi

#endif  // PLATFORM_MAPI_MESSAGE_CONTENT_H
