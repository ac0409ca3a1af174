#include "property_value.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "errno_result.h"

namespace mapi {
namespace {

// More values than this would not fit one allocation.
constexpr std::size_t kMaxValues = 0xFFFFFFFFu / sizeof(SPropValue);

// Writes `property` into `value`, chaining its memory to `root`.
HRESULT WriteValue(Property property, ULONG sizeLimit, void* root, SPropValue* value) {
  if (auto* text = std::get_if<std::string>(&property.data)) {
    // A string ends at its terminating zero byte, so a zero byte within would hide the rest.
    // They are rare: memchr passes over the bytes between them far faster than a loop.
    for (char *zero = text->data(), *const end = zero + text->size();
         (zero = static_cast<char*>(
              std::memchr(zero, '\0', static_cast<std::size_t>(end - zero)))) != nullptr;) {
      *zero++ = ' ';
    }
    if (text->size() + 1 > sizeLimit)
      property = Property::Error(property.tag, MAPI_E_NOT_ENOUGH_MEMORY);
  } else if (auto* binary = std::get_if<Binary>(&property.data)) {
    if (binary->bytes.size() > sizeLimit) {
      property = Property::Error(property.tag, MAPI_E_NOT_ENOUGH_MEMORY);
    }
  }

  value->ulPropTag = property.tag;
  value->dwAlignPad = 0;
  if (const auto* error = std::get_if<PropertyError>(&property.data)) {
    value->Value.err = error->code;
  } else if (const auto* number = std::get_if<LONG>(&property.data)) {
    value->Value.l = *number;
  } else if (const auto* flag = std::get_if<bool>(&property.data)) {
    value->Value.b = *flag ? 1 : 0;
  } else {
    const std::string& bytes = std::holds_alternative<std::string>(property.data)
                                   ? std::get<std::string>(property.data)
                                   : std::get<Binary>(property.data).bytes;
    const bool isText = std::holds_alternative<std::string>(property.data);
    const auto size = static_cast<ULONG>(bytes.size() + (isText ? 1 : 0));
    void* memory = nullptr;
    if (HRESULT hr = MAPIAllocateMore(size, root, &memory); FAILED(hr)) return hr;
    if (!bytes.empty()) std::memcpy(memory, bytes.data(), bytes.size());
    if (isText) {
      static_cast<char*>(memory)[bytes.size()] = '\0';
      value->Value.lpszA = static_cast<char*>(memory);
    } else {
      value->Value.bin.cb = size;
      value->Value.bin.lpb = static_cast<LPBYTE>(memory);
    }
  }
  return S_OK;
}

// Matches by identifier alone and ignores the type, which FetchProperty judges. Zero means that
// the source does not support the property.
ULONG NativeTag(PropertySource& source, ULONG requested) {
  for (ULONG tag : source.Tags()) {
    if (PROP_ID(tag) == PROP_ID(requested)) return tag;
  }
  return 0;
}

}  // namespace

Property UnreadableText(ULONG tag, int error) {
  return Property::Error(tag, error == ENOENT ? MAPI_E_OBJECT_DELETED : ResultFromErrno(error));
}

HRESULT NewMapiError(const std::string& reason, const char* component, int lowLevelError,
                     LPMAPIERROR* error) {
  *error = nullptr;
  void* buffer = nullptr;
  if (HRESULT hr = MAPIAllocateBuffer(sizeof(MAPIERROR), &buffer); FAILED(hr)) return hr;
  const auto copy = [buffer](const std::string& text) -> LPSTR {
    void* room = nullptr;
    if (FAILED(MAPIAllocateMore(static_cast<ULONG>(text.size() + 1), buffer, &room))) {
      return nullptr;
    }
    std::memcpy(room, text.c_str(), text.size() + 1);
    return static_cast<LPSTR>(room);
  };
  auto* details = static_cast<LPMAPIERROR>(buffer);
  *details = MAPIERROR{MAPI_ERROR_VERSION, copy(reason), copy(component),
                       static_cast<ULONG>(lowLevelError), 0};
  if (details->lpszError == nullptr || details->lpszComponent == nullptr) {
    MAPIFreeBuffer(buffer);
    return MAPI_E_NOT_ENOUGH_MEMORY;
  }
  *error = details;
  return S_OK;
}

Property FetchProperty(PropertySource& source, ULONG requested) {
  const ULONG native = NativeTag(source, requested);
  // No conversion between types takes place: asking for a string property as PT_LONG gives
  // MAPI_E_NOT_FOUND, while PT_UNSPECIFIED accepts the type the source has.
  if (native == 0 || (PROP_TYPE(requested) != PT_UNSPECIFIED && native != requested)) {
    return Property::Error(requested, MAPI_E_NOT_FOUND);
  }
  Property property = source.Get(native);
  // The error carries the requested identifier, whatever tag the source put on it.
  if (PROP_TYPE(property.tag) == PT_ERROR) property.tag = CHANGE_PROP_TYPE(requested, PT_ERROR);
  return property;
}

HRESULT CopyProperties(PropertySource& source, const std::vector<ULONG>& tags, ULONG sizeLimit,
                       ULONG* count, LPSPropValue* values) {
  *count = 0;
  *values = nullptr;
  // Keeps the array's size in bytes within 32 bits, so the cast below cannot cut it off.
  if (tags.size() > kMaxValues) return MAPI_E_INVALID_PARAMETER;
  void* memory = nullptr;
  const auto size = static_cast<ULONG>(sizeof(SPropValue) * tags.size());
  if (HRESULT hr = MAPIAllocateBuffer(size, &memory); FAILED(hr)) return hr;
  auto* array = static_cast<SPropValue*>(memory);
  bool errors = false;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (HRESULT hr = WriteValue(FetchProperty(source, tags[i]), sizeLimit, memory, &array[i]);
        FAILED(hr)) {
      // Frees the strings and binaries of earlier slots as well. The outputs are set only after
      // the loop, so they are still zero and null.
      MAPIFreeBuffer(memory);
      return hr;
    }
    errors = errors || PROP_TYPE(array[i].ulPropTag) == PT_ERROR;
  }
  *count = static_cast<ULONG>(tags.size());
  *values = array;
  // The warning is a success code, so callers using FAILED must still look at the type of each
  // value.
  return errors ? MAPI_W_ERRORS_RETURNED : S_OK;
}

HRESULT GetPropsOf(PropertySource& source, LPSPropTagArray tags, ULONG flags, ULONG sizeLimit,
                   ULONG* count, LPSPropValue* values) {
  if (count == nullptr || values == nullptr) return MAPI_E_INVALID_PARAMETER;
  *count = 0;
  *values = nullptr;
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  if (tags != nullptr) return CopyProperties(source, TagsOf(*tags), sizeLimit, count, values);
  // Every property the object has: the supported ones it holds a value for.
  std::vector<ULONG> present;
  for (ULONG tag : source.Tags()) {
    const Property property = source.Get(tag);
    const auto* error = std::get_if<PropertyError>(&property.data);
    // Only properties without a value are left out; one that fails for another reason stays in and
    // shows its error. CopyProperties then calls Get a second time for each tag kept.
    if (error == nullptr || error->code != MAPI_E_NOT_FOUND) present.push_back(tag);
  }
  return CopyProperties(source, present, sizeLimit, count, values);
}

std::vector<ULONG> FixedProperties::Tags() const {
  std::vector<ULONG> tags;
  for (const Property& property : properties_) tags.push_back(property.tag);
  return tags;
}

Property FixedProperties::Get(ULONG tag) {
  for (const Property& property : properties_) {
    if (property.tag == tag) return property;
  }
  return Property::Error(tag, MAPI_E_NOT_FOUND);
}

std::vector<ULONG> TagsOf(const SPropTagArray& tags) {
  const ULONG* first = tags.aulPropTag;  // cValues tags follow, however many are declared
  return std::vector<ULONG>(first, first + tags.cValues);
}

}  // namespace mapi
