/*
 * Turns an HRESULT into text for messages: the code is written as hex digits, and a search through
 * a fixed table adds the symbolic name when the code is listed there.
 */
#include "hresult_text.h"

#include <cstdio>
#include <utility>

#include "platform/class_factory.h"
#include "platform/mapi.h"
#include "platform/object_creation.h"

std::string HresultText(HRESULT hr) {
  static constexpr std::pair<HRESULT, const char*> kNames[] = {
      {S_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_NOINTERFACE, "E_NOINTERFACE"},
      {E_POINTER, "E_POINTER"},
      {E_ABORT, "E_ABORT"},
      {E_FAIL, "E_FAIL"},
      {E_UNEXPECTED, "E_UNEXPECTED"},
      {E_ACCESSDENIED, "E_ACCESSDENIED"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
      {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
      {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
      {MAPI_E_NOT_FOUND, "MAPI_E_NOT_FOUND"},
      {MAPI_E_LOGON_FAILED, "MAPI_E_LOGON_FAILED"},
  };
  char hex[16];
  // The cast prints a failure code, negative as an HRESULT, as its 32-bit pattern. Ten characters
  // and the NUL fit in the 16 bytes.
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(hr));
  for (const auto& [code, name] : kNames) {
    if (code == hr) return std::string(hex) + " (" + name + ")";
  }
  return hex;
}
