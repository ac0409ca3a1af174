// MAPI profiles kept in the registry (see platform/mapi_profiles.h), all but their removal,
// which removes what an IMAP profile keeps on this machine too (profile_removal.cpp): this unit
// needs nothing of the IMAP client, so that a program that only reads profiles links none.
#include <strings.h>

#include <algorithm>
#include <vector>

#include "platform/mapi.h"
#include "platform/mapi_profiles.h"
#include "platform/registry.h"
#include "profile_key.h"

namespace {

// The first name is a value of the key that holds all profiles; the other value names belong to
// one profile's own key. The create functions and ReadProfile share them, so changing a string
// cuts off profiles already stored under the old one.
constexpr const char* kDefaultProfileValue = "DefaultProfile";
constexpr const char* kMaildirValue = "Maildir";
constexpr const char* kDisplayNameValue = "Display Name";
constexpr const char* kMaxPropertySizeValue = "Max Property Size";
constexpr const char* kProviderValue = "Provider";
constexpr const char* kImapProvider = "IMAP";
constexpr const char* kImapAccountValue = "IMAP Account";
constexpr const char* kPasswordCommandValue = "Password Command";
constexpr const char* kTokenCommandValue = "OAuth2 Token Command";
constexpr const char* kCaFileValue = "CA File";
constexpr const char* kFingerprintValue = "Fingerprint";
constexpr const char* kInsecurePlaintextValue = "Insecure Plaintext";
constexpr const char* kTimeoutValue = "Timeout";

// A backslash separates registry keys, so a name such as "a\b" would reach a key "b" below "a".
bool IsValidProfileName(const std::string& name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below 0x20;
    // the cast lets non-ASCII names through.
    const auto byte = static_cast<unsigned char>(c);
    return c == '\\' || byte < 0x20 || byte == 0x7F;
  });
}

// Joins the name unchecked, so callers run IsValidProfileName first.
std::string ProfileKeyPath(const std::string& name) {
  return std::string(kMapiProfilesKey) + "\\" + name;
}

// ERROR_SUCCESS becomes S_OK, so callers can hand over their last error whatever it is.
HRESULT FromRegistry(LONG error) {
  if (error == ERROR_FILE_NOT_FOUND) return MAPI_E_NOT_FOUND;
  return HRESULT_FROM_WIN32(error);
}

// A REG_SZ value up to its first zero byte; nothing when absent or of another type.
std::optional<std::string> ReadString(HKEY key, const char* valueName) {
  // The first query asks for the size, the second for the data. A value that grows in between is
  // measured again, up to three times in all, and then counts as absent.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
      return std::nullopt;
    }
    // Registry strings may be stored without a terminating zero. The extra zero byte ends them
    // anyway: three stored bytes "abc" get a buffer of four. It also keeps the buffer from being
    // empty for a value of size 0.
    std::vector<BYTE> data(size + 1u, 0);
    const LONG error = RegQueryValueEx(key, valueName, nullptr, &type, data.data(), &size);
    if (error == ERROR_MORE_DATA) continue;  // changed meanwhile
    // The type is tested again because the value may have been replaced since the first query.
    if (error != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data.data()));
  }
  return std::nullopt;
}

std::optional<DWORD> ReadDword(HKEY key, const char* valueName) {
  DWORD type = REG_NONE;
  DWORD value = 0;
  // Goes in as the room available and comes back as the stored size. A longer value fails the
  // query; a shorter one is caught by the size test.
  DWORD size = sizeof value;
  if (RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value) {
    return std::nullopt;
  }
  return value;
}

LONG WriteString(HKEY key, const char* valueName, const std::string& text) {
  return RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));  // with its terminating zero
}

// The profile's name as its key was created, or nothing when there is no such profile.
std::optional<std::string> StoredProfileName(const std::string& name) {
  // Registry key names ignore case, hence the comparison without case; the result has the listed
  // spelling, not the caller's.
  for (const std::string& profile : ListProfiles()) {
    if (::strcasecmp(profile.c_str(), name.c_str()) == 0) return profile;
  }
  return std::nullopt;
}

}  // namespace

// An existing profile of that name is opened and overwritten. Each step runs only if all before it
// succeeded, so the first error is the one returned; values written before it stay.
HRESULT CreateProfile(const std::string& name, const std::string& maildir,
                      const std::string& displayName) {
  if (!IsValidProfileName(name) || maildir.empty() || maildir[0] != '/') {
    return MAPI_E_INVALID_PARAMETER;
  }
  ScopedKey key;
  LONG error =
      RegCreateKeyEx(HKEY_CURRENT_USER, ProfileKeyPath(name).c_str(), 0, nullptr,
                     REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, key.Put(), nullptr);
  if (error == ERROR_SUCCESS) error = WriteString(key.Get(), kMaildirValue, maildir);
  if (error == ERROR_SUCCESS) error = WriteString(key.Get(), kDisplayNameValue, displayName);
  // A profile that was an IMAP one is a Maildir one now; the account's values may stay.
  if (error == ERROR_SUCCESS) {
    error = RegDeleteValue(key.Get(), kProviderValue);
    // A new profile never had this value, so its absence is success. Without it ReadProfile takes
    // the profile for a Maildir one.
    if (error == ERROR_FILE_NOT_FOUND) error = ERROR_SUCCESS;
  }
  return FromRegistry(error);
}

HRESULT CreateImapProfile(const std::string& name, const MapiImapAccount& account,
                          const std::string& displayName) {
  // Only the address is required; the other account strings may be empty and are stored that way.
  if (!IsValidProfileName(name) || account.address.empty()) return MAPI_E_INVALID_PARAMETER;
  ScopedKey key;
  LONG error =
      RegCreateKeyEx(HKEY_CURRENT_USER, ProfileKeyPath(name).c_str(), 0, nullptr,
                     REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, key.Put(), nullptr);
  // ReadDword accepts only a value of a DWORD's full size, so the bool is widened before it is
  // stored.
  const DWORD insecure = account.insecurePlaintext ? 1 : 0;
  if (error == ERROR_SUCCESS) error = WriteString(key.Get(), kProviderValue, kImapProvider);
  if (error == ERROR_SUCCESS) error = WriteString(key.Get(), kImapAccountValue, account.address);
  if (error == ERROR_SUCCESS) {
    error = WriteString(key.Get(), kPasswordCommandValue, account.passwordCommand);
  }
  if (error == ERROR_SUCCESS) {
    error = WriteString(key.Get(), kTokenCommandValue, account.oauth2TokenCommand);
  }
  if (error == ERROR_SUCCESS) error = WriteString(key.Get(), kCaFileValue, account.caFile);
  if (error == ERROR_SUCCESS)
    error = WriteString(key.Get(), kFingerprintValue, account.fingerprint);
  if (error == ERROR_SUCCESS) {
    error = RegSetValueEx(key.Get(), kInsecurePlaintextValue, 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&insecure), sizeof insecure);
  }
  if (error == ERROR_SUCCESS) error = WriteString(key.Get(), kDisplayNameValue, displayName);
  if (error == ERROR_SUCCESS) {
    // Once the provider is IMAP, ReadProfile ignores this value, so it can go last; a profile that
    // never had it is no error.
    error = RegDeleteValue(key.Get(), kMaildirValue);
    if (error == ERROR_FILE_NOT_FOUND) error = ERROR_SUCCESS;
  }
  return FromRegistry(error);
}

HRESULT mapi::DeleteProfileKey(const std::string& name) {
  // An empty name would open the profiles key itself further down, not one profile.
  if (!IsValidProfileName(name)) return MAPI_E_INVALID_PARAMETER;
  ScopedKey profiles;
  LONG error = RegOpenKeyEx(HKEY_CURRENT_USER, kMapiProfilesKey, 0, KEY_ALL_ACCESS, profiles.Put());
  if (error != ERROR_SUCCESS) return FromRegistry(error);
  {
    // Opened only to learn whether the profile exists; the block closes the handle again before
    // the tree is deleted.
    ScopedKey profile;
    error = RegOpenKeyEx(profiles.Get(), name.c_str(), 0, KEY_READ, profile.Put());
    if (error != ERROR_SUCCESS) return FromRegistry(error);
  }
  error = RegDeleteTree(profiles.Get(), name.c_str());
  if (error != ERROR_SUCCESS) return FromRegistry(error);
  // Looked at only after the deletion, so a profile that could not be deleted remains the default.
  const std::optional<std::string> defaultProfile =
      ReadString(profiles.Get(), kDefaultProfileValue);
  if (defaultProfile && ::strcasecmp(defaultProfile->c_str(), name.c_str()) == 0) {
    error = RegDeleteValue(profiles.Get(), kDefaultProfileValue);
    // A default that vanished since it was read is as good as deleted.
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) return FromRegistry(error);
  }
  return S_OK;
}

HRESULT SetDefaultProfile(const std::string& name) {
  if (!IsValidProfileName(name)) return MAPI_E_INVALID_PARAMETER;
  // With a profile created as "Work", setting "work" stores "Work"; a name without a profile is
  // refused before anything is written.
  const std::optional<std::string> stored = StoredProfileName(name);
  if (!stored) return MAPI_E_NOT_FOUND;
  ScopedKey profiles;
  LONG error =
      RegOpenKeyEx(HKEY_CURRENT_USER, kMapiProfilesKey, 0, KEY_READ | KEY_WRITE, profiles.Put());
  if (error == ERROR_SUCCESS) error = WriteString(profiles.Get(), kDefaultProfileValue, *stored);
  return FromRegistry(error);
}

std::optional<std::string> GetDefaultProfile() {
  ScopedKey profiles;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kMapiProfilesKey, 0, KEY_READ, profiles.Put()) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::optional<std::string> name = ReadString(profiles.Get(), kDefaultProfileValue);
  // An empty value means no default, like a missing one. Whether the named profile still exists is
  // not checked.
  if (name && name->empty()) return std::nullopt;
  return name;
}

std::vector<std::string> ListProfiles() {
  std::vector<std::string> names;
  ScopedKey profiles;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kMapiProfilesKey, 0, KEY_READ, profiles.Put()) !=
      ERROR_SUCCESS) {
    return names;
  }
  std::vector<char> buffer(256);
  for (DWORD index = 0;;) {
    // Set anew on each turn: the call takes the buffer's size in it and returns the name's length
    // without the terminating zero.
    DWORD length = static_cast<DWORD>(buffer.size());
    const LONG error = RegEnumKeyEx(profiles.Get(), index, buffer.data(), &length, nullptr, nullptr,
                                    nullptr, nullptr);
    // The index stays put, so the same name is tried again with twice the room: 256, 512 and so on
    // up to 65536.
    if (error == ERROR_MORE_DATA && buffer.size() < 65536) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // The end of the list and a real failure both stop here, and the names found so far are
    // returned.
    if (error != ERROR_SUCCESS) break;
    names.emplace_back(buffer.data(), length);
    ++index;
  }
  return names;
}

std::optional<MapiProfile> ReadProfile(const std::string& name) {
  if (!IsValidProfileName(name)) return std::nullopt;
  ScopedKey key;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, ProfileKeyPath(name).c_str(), 0, KEY_READ, key.Put()) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  MapiProfile profile;
  // The caller's spelling, which may differ in case from the key's.
  profile.name = name;
  const std::optional<std::string> provider = ReadString(key.Get(), kProviderValue);
  if (provider && *provider == kImapProvider) {
    profile.provider = MapiProvider::kImap;
    std::optional<std::string> address = ReadString(key.Get(), kImapAccountValue);
    // The address is the one account value an IMAP profile cannot do without; the missing strings
    // below become empty.
    if (!address) return std::nullopt;
    profile.imap.address = std::move(*address);
    profile.imap.passwordCommand = ReadString(key.Get(), kPasswordCommandValue).value_or("");
    profile.imap.oauth2TokenCommand = ReadString(key.Get(), kTokenCommandValue).value_or("");
    profile.imap.caFile = ReadString(key.Get(), kCaFileValue).value_or("");
    profile.imap.fingerprint = ReadString(key.Get(), kFingerprintValue).value_or("");
    profile.imap.insecurePlaintext = ReadDword(key.Get(), kInsecurePlaintextValue).value_or(0) != 0;
    const std::optional<DWORD> timeout = ReadDword(key.Get(), kTimeoutValue);
    // A missing or zero timeout leaves the value MapiProfile starts with.
    if (timeout && *timeout != 0) profile.imap.timeoutSeconds = *timeout;
  } else if (provider && !provider->empty() && *provider != "Maildir") {
    // An unknown provider is refused rather than read as Maildir; a missing, empty or "Maildir"
    // one goes to the branch below.
    return std::nullopt;
  } else {
    std::optional<std::string> maildir = ReadString(key.Get(), kMaildirValue);
    if (!maildir) return std::nullopt;
    profile.maildir = std::move(*maildir);
  }
  std::optional<std::string> displayName = ReadString(key.Get(), kDisplayNameValue);
  // The create functions store an empty display name as given, so empty is treated like missing
  // here.
  if (displayName && !displayName->empty()) profile.displayName = std::move(*displayName);
  const std::optional<DWORD> maxSize = ReadDword(key.Get(), kMaxPropertySizeValue);
  // Zero does not mean a limit of nothing: it keeps the initial one, as a missing value does.
  if (maxSize && *maxSize != 0) profile.maxPropertySize = *maxSize;
  return profile;
}
