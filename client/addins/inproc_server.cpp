/*
 * Resolves a ProgID in two registry lookups, the first giving the class identifier that forms the
 * key path of the second. Each failure ends the search with its own message.
 */
#include "inproc_server.h"

#include "platform/unknown.h"
#include "registry_values.h"

std::optional<InprocServer> LocateInprocServer(const std::string& progId, std::string* error) {
  ScopedKey key;
  std::optional<std::string> text;
  if (progId.empty() || progId.find('\\') != std::string::npos ||
      OpenKeyForReading(HKEY_CLASSES_ROOT, progId + "\\CLSID", &key) != ERROR_SUCCESS ||
      !(text = ReadStringValue(key.Get(), nullptr))) {
    *error =
        "the class " + progId + " is not registered (no HKEY_CLASSES_ROOT\\" + progId + "\\CLSID)";
    return std::nullopt;
  }
  const std::optional<GUID> clsid = ParseGuid(*text);
  if (!clsid) {
    *error = "the class " + progId + " has a malformed class identifier \"" + *text + "\"";
    return std::nullopt;
  }
  // The path is built from the parsed identifier, so it has FormatGuid's spelling whatever the
  // registry text looked like.
  const std::string serverKey = "CLSID\\" + FormatGuid(*clsid) + "\\InprocServer32";
  // An empty library path is treated like a missing one.
  if (OpenKeyForReading(HKEY_CLASSES_ROOT, serverKey, &key) != ERROR_SUCCESS ||
      !(text = ReadStringValue(key.Get(), nullptr)) || text->empty()) {
    *error = "the class " + progId + " names no library (no HKEY_CLASSES_ROOT\\" + serverKey + ")";
    return std::nullopt;
  }
  return InprocServer{*clsid, *text};
}
