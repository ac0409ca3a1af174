#include "message_text.h"

#include <iomanip>
#include <optional>
#include <sstream>
#include <string_view>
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

// An 8-bit string property of a message, held until it goes out of scope.
class StringProperty {
 public:
  StringProperty() = default;
  ~StringProperty() { MAPIFreeBuffer(value_); }
  StringProperty(const StringProperty&) = delete;
  StringProperty& operator=(const StringProperty&) = delete;

  // Reads the property `tag`. kRead also when the message has no such value (Present() false).
  MessageReading Read(IMAPIProp* message, ULONG tag, std::string* failure) {
    const HRESULT result = HrGetOneProp(message, tag, &value_);
    if (SUCCEEDED(result)) return MessageReading::kRead;
    value_ = nullptr;
    if (CountsAsAbsent(result)) return MessageReading::kRead;
    if (result == MAPI_E_OBJECT_DELETED) return MessageReading::kGone;
    if (failure != nullptr) *failure = FailureText(message, result);
    return StoreUnreachable(result) ? MessageReading::kUnreachable : MessageReading::kUnreadable;
  }

  bool Present() const { return value_ != nullptr; }
  std::string_view Text() const { return value_ != nullptr ? value_->Value.lpszA : ""; }

 private:
  LPSPropValue value_ = nullptr;
};

// Reads the message's transport headers (or, without them, its subject) and its body, and
// hands both to `write(head, body)` once all is read (body: nothing when the message has none).
template <typename Write>
MessageReading ReadHeadAndBody(IMAPIProp* message, std::string* failure, Write write) {
  StringProperty head;
  MessageReading reading = head.Read(message, PR_TRANSPORT_MESSAGE_HEADERS, failure);
  if (reading != MessageReading::kRead) return reading;
  StringProperty subject;
  if (!head.Present()) {
    reading = subject.Read(message, PR_SUBJECT, failure);
    if (reading != MessageReading::kRead) return reading;
  }
  StringProperty body;
  reading = body.Read(message, PR_BODY, failure);
  if (reading != MessageReading::kRead) return reading;
  write(head.Present() ? head.Text() : subject.Text(),
        body.Present() ? std::optional<std::string_view>(body.Text()) : std::nullopt);
  return MessageReading::kRead;
}

}  // namespace

MessageReading WriteMessageText(IMAPIProp* message, std::ostream& stream, std::string* failure) {
  return ReadHeadAndBody(message, failure,
                         [&stream](std::string_view head, std::optional<std::string_view> body) {
                           stream << head;
                           if (body) stream << '\n' << *body;
                         });
}

// The text is put together in one string of its size: through a string stream it was copied
// as the stream grew, and once more out of it.
MessageReading WriteMessageText(IMAPIProp* message, std::string& text, std::string* failure) {
  return ReadHeadAndBody(message, failure,
                         [&text](std::string_view head, std::optional<std::string_view> body) {
                           text.reserve(text.size() + head.size() + (body ? 1 + body->size() : 0));
                           text.append(head);
                           if (body) text.append(1, '\n').append(*body);
                         });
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
  read.reading = WriteMessageText(message.Get(), read.text, &read.failure);
  if (read.reading != MessageReading::kRead) read.text.clear();
  return read;
}
