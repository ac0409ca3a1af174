// The registrar: writes and removes registry entries described by a registration script.
//
// A script names a hive and a tree of keys:
//
//   HKCR
//   {
//     NoRemove AppID                        a key that unregistration never deletes
//     {
//       'Name With Spaces' = s 'default'    a key with a REG_SZ default value
//       {
//         val Named = s 'data'              a named REG_SZ value of the enclosing key
//       }
//       ForceRemove Fresh                   deleted with all below it before it is written
//     }
//   }
//
// Names are bare words or quoted with '' ('' inside stands for one quote); a name with braces,
// such as an identifier, must be quoted. %NAME% is replaced
// by the caller's value for NAME before parsing (quotes in the value are doubled), %% by %.
// Registration creates every key and writes its values; ForceRemove keys are deleted with all
// below them first. Unregistration deletes every key with all below it, except NoRemove keys,
// whose subkeys are visited instead. A key that is already gone counts as deleted.
#ifndef ADDIN_REGISTRAR_H
#define ADDIN_REGISTRAR_H

#include <map>
#include <string>
#include <string_view>

#include "platform/types.h"

using RegistrarReplacements = std::map<std::string, std::string, std::less<>>;

// Runs `script`; returns S_OK, E_INVALIDARG for a malformed script (nothing is written), or the
// first registry failure as an HRESULT (entries written before it stay).
HRESULT RunRegistrationScript(std::string_view script, const RegistrarReplacements& replacements,
                              bool registering);

#endif  // ADDIN_REGISTRAR_H
