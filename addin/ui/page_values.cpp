/*
 * Moves single values between the option pages and the registry below HKEY_CURRENT_USER. Each
 * reader builds a temporary settings::KeyReader on the caller's open key and passes on only the
 * value of its result. The writers call RegSetValueEx directly and return its status, so a failed
 * write shows only if the caller checks it.
 */
#include "page_values.h"

#include <array>
#include <bit>
#include <limits>

#include "resources.h"
#include "settings_reading.h"

namespace pages {

bool OpenExisting(const std::string& path, ScopedKey& key) {
  // Asks for write access as well, so a key that can be read but not written counts as not opened.
  return RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, key.Put()) ==
         ERROR_SUCCESS;
}

bool OpenOrCreate(const std::string& path, ScopedKey& key) {
  return RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, key.Put(), nullptr) == ERROR_SUCCESS;
}

std::optional<std::string> ReadString(HKEY key, const char* name) {
  return settings::KeyReader(key, SettingsKeyPath()).String(name).value;
}

std::optional<std::uint32_t> ReadDword(HKEY key, const char* name) {
  return settings::KeyReader(key, SettingsKeyPath())
      .Dword(name, 0, std::numeric_limits<DWORD>::max())
      .value;
}

std::optional<float> ReadFloat(HKEY key, const char* name) {
  return settings::KeyReader(key, SettingsKeyPath())
      .Float(name, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity())
      .value;
}

LONG WriteString(HKEY key, const char* name, const std::string& text) {
  // The extra 1 stores the NUL that c_str() supplies: "Ham" takes 4 bytes.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

namespace {

// Shifting puts the low byte first whatever the host's byte order: 1.5f has the bits 0x3FC00000
// and gives 00 00 C0 3F.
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
