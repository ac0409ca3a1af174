// String properties of the object model: held as std::string, handed over as BSTRs.
#ifndef CLIENT_OBJECT_MODEL_STRING_PROPERTY_H
#define CLIENT_OBJECT_MODEL_STRING_PROPERTY_H

#include <string>

#include "platform/bstr.h"

// A new BSTR holding `value` in `*out`, which the caller frees. E_POINTER for null `out`,
// E_OUTOFMEMORY when no string can be had.
HRESULT GetStringProperty(const std::string& value, BSTR* out);

// Whether `a` and `b` are equal ignoring ASCII letter case, as the object model compares
// the names of bars and the captions of controls.
bool EqualsIgnoringCase(const std::string& a, const std::string& b);

// The bytes of `text`, embedded NULs included; "" for null.
std::string StringOf(BSTR text);

#endif  // CLIENT_OBJECT_MODEL_STRING_PROPERTY_H
