#include "message_text.h"

#include <iomanip>
#include <sstream>
#include <utility>

#include "platform/com_ptr.h"

std::string FailureText(IMAPIProp* object, HRESULT result) {
  LPMAPIERROR error = nullptr;
  std::string text;
  if (object != nullptr && SUCCEEDED(object->GetLastError(result, 0, &error)) && error != nullptr &&
      error->lpszError != nullptr) {
    text = error->lpszError;
  } else {
    std::ostringstream code;
    code << "error 0x" << std::hex << std::setw(8) << std::setfill('0')
         << static_cast<unsigned long>(static_cast<ULONG>(result));
    text = code.str();
  }
  MAPIFreeBuffer(error);
  return text;
}

bool StoreUnreachable(HRESULT result) {
  return result == MAPI_E_NETWORK_ERROR || result == MAPI_E_LOGON_FAILED;
}

namespace {

// Whether a failure to get a property means the message simply has no such value: it lacks
// it, or the value is too large to be handed out in one piece.
bool CountsAsAbsent(HRESULT result) {
  return result == MAPI_E_NOT_FOUND || result == MAPI_E_NOT_ENOUGH_MEMORY;
}

// Writes the 8-bit string property `tag`, freeing it at once. kRead also when the message has
// no such value (*written false).
MessageReading WriteStringProperty(IMAPIProp* message, ULONG tag, std::ostream& stream,
                                   bool* written, std::string* failure, const char* before = "") {
  *written = false;
  LPSPropValue value = nullptr;
  const HRESULT result = HrGetOneProp(message, tag, &value);
  if (FAILED(result)) {
    if (CountsAsAbsent(result)) return MessageReading::kRead;
    if (result == MAPI_E_OBJECT_DELETED) return MessageReading::kGone;
    if (failure != nullptr) *failure = FailureText(message, result);
    return StoreUnreachable(result) ? MessageReading::kUnreachable : MessageReading::kUnreadable;
  }
  stream << before << value->Value.lpszA;
  MAPIFreeBuffer(value);
  *written = true;
  return MessageReading::kRead;
}

}  // namespace

MessageReading WriteMessageText(IMAPIProp* message, std::ostream& stream, std::string* failure) {
  bool written = false;
  MessageReading reading =
      WriteStringProperty(message, PR_TRANSPORT_MESSAGE_HEADERS, stream, &written, failure);
  if (reading != MessageReading::kRead) return reading;
  if (!written) {
    reading = WriteStringProperty(message, PR_SUBJECT, stream, &written, failure);
    if (reading != MessageReading::kRead) return reading;
  }
  return WriteStringProperty(message, PR_BODY, stream, &written, failure, "\n");
}

MessageText ReadMessageText(IMsgStore* store, const std::string& entryId) {
  std::string id = entryId;  // OpenEntry takes a pointer to bytes it may not change
  ULONG type = 0;
  ComPtr<IUnknown> object;
  MessageText read;
  const HRESULT opened =
      store->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()),
                       nullptr, MAPI_BEST_ACCESS, &type, object.Put());
  if (FAILED(opened)) {
    // Not found: moved or deleted since the table was read, which is no fault of reading.
    read.reading = opened == MAPI_E_NOT_FOUND ? MessageReading::kGone
                   : StoreUnreachable(opened) ? MessageReading::kUnreachable
                                              : MessageReading::kUnreadable;
    if (read.reading != MessageReading::kGone) read.failure = FailureText(store, opened);
    return read;
  }
  ComPtr<IMAPIProp> message;
  if (FAILED(object.As(&message))) {
    read.reading = MessageReading::kGone;  // a folder, not a message: none is there
    return read;
  }
  std::ostringstream text;
  read.reading = WriteMessageText(message.Get(), text, &read.failure);
  if (read.reading == MessageReading::kRead) read.text = std::move(text).str();
  return read;
}
