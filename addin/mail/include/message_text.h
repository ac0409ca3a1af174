// WriteMessageText, ReadMessageText: the text of a message as the classifier reads it.
#ifndef ADDIN_MESSAGE_TEXT_H
#define ADDIN_MESSAGE_TEXT_H

#include <ostream>
#include <string>

#include "platform/mapi.h"

// What reading one message came to.
enum class MessageReading {
  kRead,         // its text was read (a property the message lacks counts as absent)
  kGone,         // it was moved or deleted before it could be read
  kUnreadable,   // it is there but could not be opened or read (permissions, too many open
                 // files, an I/O error); its text is not to be used
  kUnreachable,  // the store could not be reached (StoreUnreachable): no fault of the message,
                 // and every message after it would fail the same way
};

// Whether `result` says the store itself is out of reach (a server that stopped answering, a
// connection lost and not opened again, a logon that no longer works) rather than that one
// message or folder could not be used.
bool StoreUnreachable(HRESULT result);

// Appends to `stream` the message's transport headers (or, when it has none, its subject),
// then, when it has a body, a line feed and the body. A property the message lacks, or one
// too large to be handed out in one piece, counts as absent; a property that the store could
// not read makes the message unreadable, with the store's reason in `*failure` (when given),
// and what was written then is not the message's text. Nothing else is written.
MessageReading WriteMessageText(IMAPIProp* message, std::ostream& stream,
                                std::string* failure = nullptr);
// The same, appended to `text`; on a failure nothing is appended.
MessageReading WriteMessageText(IMAPIProp* message, std::string& text,
                                std::string* failure = nullptr);

// What `object` says made its call fail with `result` (GetLastError), else the result code.
std::string FailureText(IMAPIProp* object, HRESULT result);

// The text of one message, as ReadMessageText gives it.
struct MessageText {
  MessageReading reading = MessageReading::kRead;
  std::string text;     // for kRead: what WriteMessageText wrote
  std::string failure;  // for kUnreadable and kUnreachable: why, for people ("Too many open
                        // files", or the store's sentence naming its account)
};

// The text of the message `entryId` of `store`, as WriteMessageText writes it. A message that
// cannot be found is gone; one that cannot be opened for another reason is unreadable. Safe to
// call on several threads at once.
MessageText ReadMessageText(IMsgStore* store, const std::string& entryId);

#endif  // ADDIN_MESSAGE_TEXT_H
