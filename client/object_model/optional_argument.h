// Reading the VARIANT arguments that the object model declares as optional.
//
// An omitted argument (VT_ERROR with DISP_E_PARAMNOTFOUND) gives the fallback; any other value
// is converted with VariantChangeType (a by-reference value is read through its reference), and
// one that does not convert gives DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW, leaving `*value` as
// it was.
#ifndef CLIENT_OBJECT_MODEL_OPTIONAL_ARGUMENT_H
#define CLIENT_OBJECT_MODEL_OPTIONAL_ARGUMENT_H

#include <optional>
#include <string>

#include "platform/dispatch.h"

HRESULT OptionalLong(const VARIANT& argument, LONG fallback, LONG* value);
HRESULT OptionalBool(const VARIANT& argument, bool fallback, bool* value);
HRESULT OptionalString(const VARIANT& argument, const std::string& fallback, std::string* value);

// How a collection's Item names an item: by its name (a string) or by its 1-based position
// (anything that converts to a number). An omitted key gives DISP_E_PARAMNOTFOUND.
struct ItemKey {
  std::optional<std::string> name;
  LONG position = 0;
};
HRESULT ReadItemKey(const VARIANT& index, ItemKey* key);

#endif  // CLIENT_OBJECT_MODEL_OPTIONAL_ARGUMENT_H
