// WriteMessageText, ReadMessageText: the text of a message as the classifier reads it.
#ifndef ADDIN_MESSAGE_TEXT_H
#define ADDIN_MESSAGE_TEXT_H

#include <optional>
#include <ostream>
#include <string>

#include "platform/mapi.h"

// Appends to `stream` the message's transport headers (or, when they cannot be read, its
// subject), then, when the body can be read, a line feed and the body. A property that cannot
// be read, for whatever reason, counts as absent. Nothing else is written.
void WriteMessageText(IMAPIProp* message, std::ostream& stream);

// The text of the message `entryId` of `store`, as WriteMessageText writes it; nothing when the
// message cannot be opened. Safe to call on several threads at once.
std::optional<std::string> ReadMessageText(IMsgStore* store, const std::string& entryId);

#endif  // ADDIN_MESSAGE_TEXT_H
