/*
 * Converts between std::string and BSTR by explicit length, so embedded NULs survive, and compares
 * names without regard to the locale.
 */
#include "string_property.h"

#include <algorithm>

HRESULT GetStringProperty(const std::string& value, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

std::string StringOf(BSTR text) {
  return text == nullptr ? std::string() : std::string(text, SysStringLen(text));
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  // Given both ends, std::equal also compares the lengths: "Bar" and "Bars" differ.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}
