#include "message_text.h"

#include <sstream>
#include <utility>

#include "platform/com_ptr.h"

namespace {

// Writes the 8-bit string property `tag`, freeing it at once; false when it cannot be read.
bool WriteStringProperty(IMAPIProp* message, ULONG tag, std::ostream& stream,
                         const char* before = "") {
  LPSPropValue value = nullptr;
  if (FAILED(HrGetOneProp(message, tag, &value))) return false;
  stream << before << value->Value.lpszA;
  MAPIFreeBuffer(value);
  return true;
}

}  // namespace

void WriteMessageText(IMAPIProp* message, std::ostream& stream) {
  if (!WriteStringProperty(message, PR_TRANSPORT_MESSAGE_HEADERS, stream)) {
    WriteStringProperty(message, PR_SUBJECT, stream);
  }
  WriteStringProperty(message, PR_BODY, stream, "\n");
}

std::optional<std::string> ReadMessageText(IMsgStore* store, const std::string& entryId) {
  std::string id = entryId;  // OpenEntry takes a pointer to bytes it may not change
  ULONG type = 0;
  ComPtr<IUnknown> object;
  if (FAILED(store->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()),
                              nullptr, MAPI_BEST_ACCESS, &type, object.Put()))) {
    return std::nullopt;
  }
  ComPtr<IMAPIProp> message;
  if (FAILED(object.As(&message))) return std::nullopt;
  std::ostringstream text;
  WriteMessageText(message.Get(), text);
  return std::move(text).str();
}
