// A message of the Maildir store: one file in a folder's new/ or cur/.
//
// Properties: PR_ENTRYID, PR_PARENT_ENTRYID, PR_OBJECT_TYPE, PR_MESSAGE_FLAGS (MSGFLAG_READ
// when the file is in cur/ with 'S' in its ":2," flags), PR_MSG_STATUS (MSGSTATUS_DELMARKED
// with 'T' in its flags), and from the file's text (read once,
// when first asked for): PR_TRANSPORT_MESSAGE_HEADERS (the header block as stored, ending with
// the last header line's line end), PR_SUBJECT (decoded) and PR_BODY (see mime_text.h),
// absent when the message has none; PR_MESSAGE_SIZE, the file's size in bytes. A text that the
// file keeps from being read (no permission, too many open files, an I/O error) is a PT_ERROR
// value with that error's result code, MAPI_E_OBJECT_DELETED when the file has vanished, and
// GetLastError then says why ("<file>: <reason>").
#ifndef PLATFORM_MAPI_MESSAGE_H
#define PLATFORM_MAPI_MESSAGE_H

#include <memory>
#include <mutex>
#include <string>

#include "com_object.h"
#include "maildir_message_file.h"
#include "message_file_list.h"
#include "platform/com_ptr.h"
#include "platform/mapi.h"
#include "property_value.h"
#include "store.h"
#include "table.h"

namespace mapi {

class Message final : public RefCounted<IMessage> {
 public:
  // The message `file` of the folder `folder` of `store`.
  Message(ComPtr<Store> store, std::string folder, MessageFile file);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) override;
  // After a text property that the file kept from being read: why, as strerror says it.
  HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* error) override;
  HRESULT SetReadFlag(ULONG flags) override;

 private:
  ~Message() override = default;

  const ComPtr<Store> store_;
  const std::string folder_;
  std::mutex mutex_;  // guards file_ and properties_
  MessageFile file_;
  std::unique_ptr<PropertySource> properties_;
};

// The properties of the message `file` in the folder `folder`.
std::unique_ptr<PropertySource> MessageProperties(SharedSettings settings, std::string folder,
                                                  MessageFile file);

// The rows of a contents table of the folder `folder`: one message of `files` each, its
// properties made when the row is read.
std::unique_ptr<TableRows> MessageRows(SharedSettings settings, std::string folder,
                                       MessageFileList files);

}  // namespace mapi

#endif  // PLATFORM_MAPI_MESSAGE_H
