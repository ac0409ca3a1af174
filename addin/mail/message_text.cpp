#include "message_text.h"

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
