// Property values as the store computes them, and their copy into MAPI's memory.
//
// Objects describe their properties as a PropertySource; GetProps, table rows and
// HrGetOneProp all go through CopyProperties, which applies the store's rules: every zero byte
// within a string is given as a blank (0x20), so that a reader of the zero-terminated string
// sees all of it, and a value larger than the size limit (strings counted with their
// terminating zero byte) is given as a PT_ERROR value with MAPI_E_NOT_ENOUGH_MEMORY, as MAPI
// does for values too big to be handed out in one piece.
#ifndef PLATFORM_MAPI_PROPERTY_VALUE_H
#define PLATFORM_MAPI_PROPERTY_VALUE_H

#include <string>
#include <variant>
#include <vector>

#include "platform/mapi.h"
#include "provider_api.h"

namespace mapi {

struct Binary {
  std::string bytes;
};

struct PropertyError {
  HRESULT code;
};

// The value of one property, or the error that stands in for it.
using PropertyData = std::variant<PropertyError, LONG, bool, std::string, Binary>;

struct Property {
  ULONG tag;  // with the property's type (PT_ERROR for an error)
  PropertyData data;

  static Property Error(ULONG tag, HRESULT error) {
    return {CHANGE_PROP_TYPE(tag, PT_ERROR), PropertyError{error}};
  }
};

// The properties a message of either store has, in the order GetPropList gives them.
inline std::vector<ULONG> MessagePropertyTags() {
  return {PR_ENTRYID,
          PR_PARENT_ENTRYID,
          PR_OBJECT_TYPE,
          PR_MESSAGE_FLAGS,
          PR_MSG_STATUS,
          PR_SUBJECT,
          PR_TRANSPORT_MESSAGE_HEADERS,
          PR_BODY,
          PR_MESSAGE_SIZE,
          PR_INTERNET_CONTENT};
}

// The properties of one object.
class PropertySource {
 public:
  virtual ~PropertySource() = default;
  // Every property tag the object supports, with its type.
  virtual std::vector<ULONG> Tags() const = 0;
  // The value of `tag`, one of Tags(); an error value when it cannot be given
  // (MAPI_E_NOT_FOUND when the object has no value for it).
  virtual Property Get(ULONG tag) = 0;
  // Lets go of values kept for later calls (a table calls it once a row has been read).
  virtual void ReleaseCachedValues() {}
  // The errno of the last value that the object's file kept from being read (Get gave an
  // error other than MAPI_E_NOT_FOUND for it); 0 when there was none.
  virtual int ReadError() const { return 0; }
};

// The error value for a text that the file kept from being read with `error`: the message
// vanished (ENOENT) gives MAPI_E_OBJECT_DELETED, any other error its own result code.
MAPI_PROVIDER_API Property UnreadableText(ULONG tag, int error);

// A MAPIERROR for IMAPIProp::GetLastError saying `reason`, given by `component`; null in
// `*error` and MAPI_E_NOT_ENOUGH_MEMORY when there is no memory for it.
MAPI_PROVIDER_API HRESULT NewMapiError(const std::string& reason, const char* component,
                                       int lowLevelError, LPMAPIERROR* error);

// The value of `requested` from `source`: the property of that identifier when the type
// matches (or is PT_UNSPECIFIED), else a MAPI_E_NOT_FOUND error value.
Property FetchProperty(PropertySource& source, ULONG requested);

// The values of `tags` in a new array from MAPIAllocateBuffer (strings and binaries chained
// to it with MAPIAllocateMore). Returns MAPI_W_ERRORS_RETURNED when a value is a PT_ERROR one.
HRESULT CopyProperties(PropertySource& source, const std::vector<ULONG>& tags, ULONG sizeLimit,
                       ULONG* count, LPSPropValue* values);

// IMAPIProp::GetProps over `source`: checks the arguments; null `tags` asks for every
// property the object has a value for.
MAPI_PROVIDER_API HRESULT GetPropsOf(PropertySource& source, LPSPropTagArray tags, ULONG flags,
                                     ULONG sizeLimit, ULONG* count, LPSPropValue* values);

// A source of fixed values.
class FixedProperties : public PropertySource {
 public:
  explicit FixedProperties(std::vector<Property> properties) : properties_(std::move(properties)) {}
  std::vector<ULONG> Tags() const override;
  Property Get(ULONG tag) override;

 private:
  std::vector<Property> properties_;
};

// Reads the tags of an SPropTagArray.
std::vector<ULONG> TagsOf(const SPropTagArray& tags);

}  // namespace mapi

#endif  // PLATFORM_MAPI_PROPERTY_VALUE_H
