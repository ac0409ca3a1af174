/*
 * Wraps registry access for the option pages. A page opens the key into a ScopedKey and passes the
 * handle to the readers, which turn a failed query or an unsuitable value into nullopt, or to the
 * writers, which return the registry's status code for the caller to check. Numbers are taken
 * apart and rebuilt by shifts, so their stored form does not depend on the machine's byte order.
 */
#include "page_values.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "resources.h"

namespace pages {

namespace {

constexpr DWORD kStringBuffer = 260;

// Each byte is widened before its shift, since a BYTE promotes to int and 0x80 << 24 would run
// into the sign bit. Bytes 66 66 66 3F give 0x3F666666.
std::uint32_t FromLittleEndian(const std::array<BYTE, 4>& bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

ScopedKey::~ScopedKey() {
  if (key_ != nullptr) RegCloseKey(key_);
}

// Closes the key held before, so one object can be reused without a leak; clearing key_ keeps the
// destructor from closing that key twice if the open fails.
HKEY* ScopedKey::Put() {
  if (key_ != nullptr) RegCloseKey(key_);
  key_ = nullptr;
  return &key_;
}

bool OpenExisting(const std::string& path, ScopedKey& key) {
  return RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, key.Put()) ==
         ERROR_SUCCESS;
}

bool OpenOrCreate(const std::string& path, ScopedKey& key) {
  return RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, key.Put(), nullptr) == ERROR_SUCCESS;
}

std::optional<std::string> ReadString(HKEY key, const char* name) {
  std::array<char, kStringBuffer> buffer{};
  DWORD size = kStringBuffer;
  DWORD type = REG_NONE;
  // `size` goes in as the capacity and comes out as the bytes read. Testing it for 0 must precede
  // buffer[size - 1], or the index would wrap round.
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 || buffer[size - 1] != '\0') {
    return std::nullopt;
  }
  return std::string(buffer.data());
}

std::optional<std::uint32_t> ReadDword(HKEY key, const char* name) {
  std::array<BYTE, 4> bytes{};
  DWORD size = bytes.size();
  DWORD type = REG_NONE;
  if (RegQueryValueEx(key, name, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != bytes.size()) {
    return std::nullopt;
  }
  return FromLittleEndian(bytes);
}

std::optional<float> ReadFloat(HKEY key, const char* name) {
  std::array<BYTE, 4> bytes{};
  DWORD size = bytes.size();
  DWORD type = REG_NONE;
  if (RegQueryValueEx(key, name, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS ||
      type != REG_BINARY || size != bytes.size()) {
    return std::nullopt;
  }
  const float number = std::bit_cast<float>(FromLittleEndian(bytes));
  // Four bytes can also spell infinity or NaN, for example 0x7F800000, which no page could
  // sensibly show.
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

LONG WriteString(HKEY key, const char* name, const std::string& text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

namespace {

std::array<BYTE, 4> LittleEndian(std::uint32_t bits) {
  return {static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits >> 16),
          static_cast<BYTE>(bits >> 24)};
}

}  // namespace

LONG WriteDword(HKEY key, const char* name, std::uint32_t number) {
  const std::array<BYTE, 4> bytes = LittleEndian(number);
  return RegSetValueEx(key, name, 0, REG_DWORD, bytes.data(), bytes.size());
}

LONG WriteFloat(HKEY key, const char* name, float number) {
  const std::array<BYTE, 4> bytes = LittleEndian(std::bit_cast<std::uint32_t>(number));
  return RegSetValueEx(key, name, 0, REG_BINARY, bytes.data(), bytes.size());
}

std::string ProductName() { return LoadResourceString(IDS_PROJNAME).value_or("Corvane"); }

std::string SettingsKeyPath() { return LoadResourceString(IDS_SETTINGS_KEY).value_or(""); }

}  // namespace pages
