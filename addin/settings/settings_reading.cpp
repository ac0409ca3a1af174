/*
 * Reads the values of one registry key and checks their type, size and range before a caller gets
 * them decoded. String, Dword and Float fetch the raw bytes through Stored, while ValueAt fetches
 * them by index as raw data that StringOf can decode. A reading ends in one of three ways: a
 * value, nothing at all for a missing value, or a finished message with a Fault that tells a
 * registry failure from a bad stored value. The messages for bad values end with kHowToMend, and
 * IgnoredValue relies on finding that sentence there.
 */
#include "settings_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace settings {
namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string TypeName(DWORD type) {
  switch (type) {
    case REG_NONE:
      return "REG_NONE";
    case REG_SZ:
      return "REG_SZ";
    case REG_EXPAND_SZ:
      return "REG_EXPAND_SZ";
    case REG_BINARY:
      return "REG_BINARY";
    case REG_DWORD:
      return "REG_DWORD";
    default:
      return "type " + std::to_string(type);
  }
}

// "REG_BINARY data of 8 bytes".
std::string TypeAndSize(const StoredValue& value) {
  return TypeName(value.type) + " data of " + std::to_string(value.data.size()) +
         (value.data.size() == 1 ? " byte" : " bytes");
}

// The shortest text that reads back as `number`: "0.9", not "0.899999976".
std::string FloatText(float number) {
  // to_chars writes no closing NUL, so the length of the text comes from result.ptr.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, number);
  return std::string(text, result.ptr);
}

// An open side puts no limit in the text, so 2 with an open top gives " of at least 2", and two
// open sides give nothing.
std::string Bounds(const std::string& lowest, const std::string& highest, bool lowestOpen,
                   bool highestOpen) {
  if (lowestOpen && highestOpen) return "";
  if (highestOpen) return " of at least " + lowest;
  if (lowestOpen) return " of at most " + highest;
  return " from " + lowest + " to " + highest;
}

constexpr const char* kStringExpected = "a string (REG_SZ or REG_EXPAND_SZ) ending in a NUL byte";

}  // namespace

const char* const kHowToMend =
    "Set it with 'corvane options', or with 'corvane reg export <file>', an editor and "
    "'corvane reg import <file>'.";

// Puts "It is ignored." before the advice, so that the text runs from the fault to its effect to
// the cure; a problem without the advice gets it at the end.
std::string IgnoredValue(const std::string& problem) {
  const std::size_t mend = problem.rfind(kHowToMend);
  if (mend == std::string::npos) return problem + " It is ignored.";
  return problem.substr(0, mend) + "It is ignored. " + problem.substr(mend);
}

// A database failure is told in the registry's own words when it has any; otherwise `failure`,
// passed without a full stop, gets the status, as in "... cannot be read (registry error 5)."
std::string RegistryProblem(LONG status, const std::string& failure) {
  if (RegIsDatabaseFailure(status)) {
    std::string text = RegLastDatabaseError();
    if (!text.empty()) return text;
  }
  return failure + " (registry error " + std::to_string(status) + ").";
}

KeyReader::KeyReader(HKEY key, std::string keyPath) : key_(key), keyPath_(std::move(keyPath)) {}

std::string KeyReader::Unusable(const std::string& name, const std::string& found,
                                const std::string& expected) const {
  return "The value " + Quoted(name) + " under " + keyPath_ + " is " + found + ", but it must be " +
         expected + ". " + kHowToMend;
}

// Asks for the size first and then for the data, starting over when the second call finds the
// buffer too small.
Reading<StoredValue> KeyReader::Stored(const char* name) const {
  for (;;) {
    StoredValue value{name, REG_NONE, {}};
    DWORD size = 0;
    LONG status = RegQueryValueEx(key_, name, nullptr, &value.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
      value.data.resize(size);
      status = RegQueryValueEx(key_, name, nullptr, &value.type, value.data.data(), &size);
      if (status == ERROR_MORE_DATA) continue;  // it grew in between
      // The value may also have shrunk, and spare bytes at the end would upset the callers' size
      // and NUL checks.
      value.data.resize(size);
    }
    // Also reached when the value is deleted between the two calls.
    if (status == ERROR_FILE_NOT_FOUND) return {};
    if (status != ERROR_SUCCESS) {
      return {std::nullopt,
              RegistryProblem(
                  status, "The value " + Quoted(name) + " under " + keyPath_ + " cannot be read"),
              Fault::kRegistry};
    }
    return {std::move(value), {}};
  }
}

Reading<StoredValue> KeyReader::ValueAt(DWORD index) const {
  std::vector<char> name(256);
  StoredValue value;
  value.data.resize(256);
  for (;;) {
    auto nameLength = static_cast<DWORD>(name.size());
    auto size = static_cast<DWORD>(value.data.size());
    const LONG status = RegEnumValue(key_, index, name.data(), &nameLength, nullptr, &value.type,
                                     value.data.data(), &size);
    // Retries only when a buffer was really too small, so that another cause of this status cannot
    // loop forever. The name length leaves out the NUL: a length of 300 needs 301 characters.
    if (status == ERROR_MORE_DATA && (nameLength >= name.size() || size > value.data.size())) {
      name.resize(std::max<std::size_t>(name.size(), nameLength + std::size_t{1}));
      value.data.resize(std::max<std::size_t>(value.data.size(), size));
      continue;
    }
    if (status == ERROR_NO_MORE_ITEMS) return {};
    if (status != ERROR_SUCCESS) {
      return {std::nullopt,
              RegistryProblem(status, "The values under " + keyPath_ + " cannot be read"),
              Fault::kRegistry};
    }
    value.name.assign(name.data(), nameLength);
    value.data.resize(size);
    return {std::move(value), {}};
  }
}

Reading<std::string> KeyReader::StringOf(const StoredValue& value) const {
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) {
    return {std::nullopt, Unusable(value.name, TypeAndSize(value), kStringExpected),
            Fault::kWrongType};
  }
  // One zero byte is a valid empty string, but no bytes at all are refused.
  if (value.data.empty() || value.data.back() != 0) {
    return {std::nullopt,
            Unusable(value.name, TypeName(value.type) + " data without a closing NUL byte",
                     kStringExpected),
            Fault::kWrongType};
  }
  const auto* text = reinterpret_cast<const char*>(value.data.data());
  // The text ends at the first NUL, so the bytes "ab\0cd\0" read as "ab".
  return {std::string(text, strnlen(text, value.data.size())), {}};
}

Reading<std::string> KeyReader::String(const char* name) const {
  const Reading<StoredValue> stored = Stored(name);
  if (!stored.value) return {std::nullopt, stored.problem, stored.fault};
  return StringOf(*stored.value);
}

// Both bounds are themselves allowed; 0 and the largest DWORD count as open and stay out of the
// message.
Reading<DWORD> KeyReader::Dword(const char* name, DWORD lowest, DWORD highest) const {
  const Reading<StoredValue> stored = Stored(name);
  if (!stored.value) return {std::nullopt, stored.problem, stored.fault};
  const StoredValue& value = *stored.value;
  const std::string expected =
      "a REG_DWORD number" + Bounds(std::to_string(lowest), std::to_string(highest), lowest == 0,
                                    highest == std::numeric_limits<DWORD>::max());
  if (value.type != REG_DWORD || value.data.size() != sizeof(DWORD)) {
    return {std::nullopt, Unusable(name, TypeAndSize(value), expected), Fault::kWrongType};
  }
  DWORD number = 0;
  std::memcpy(&number, value.data.data(), sizeof number);
  if (number < lowest || number > highest) {
    return {std::nullopt,
            Unusable(name, "REG_DWORD data holding " + std::to_string(number), expected),
            Fault::kOutOfRange};
  }
  return {number, {}};
}

// An infinite bound means no limit on that side.
Reading<float> KeyReader::Float(const char* name, float lowest, float highest) const {
  const Reading<StoredValue> stored = Stored(name);
  if (!stored.value) return {std::nullopt, stored.problem, stored.fault};
  const StoredValue& value = *stored.value;
  const std::string expected =
      "REG_BINARY data of 4 bytes holding a " +
      std::string(std::isinf(lowest) && std::isinf(highest) ? "finite " : "") + "number" +
      Bounds(FloatText(lowest), FloatText(highest), std::isinf(lowest), std::isinf(highest));
  if (value.type != REG_BINARY || value.data.size() != sizeof(float)) {
    return {std::nullopt, Unusable(name, TypeAndSize(value), expected), Fault::kWrongType};
  }
  float number = 0;
  std::memcpy(&number, value.data.data(), sizeof number);
  // NaN compares false with both bounds, and infinity would pass an infinite one, so the bounds
  // alone would not stop them.
  if (!std::isfinite(number) || number < lowest || number > highest) {
    return {std::nullopt, Unusable(name, "REG_BINARY data holding " + FloatText(number), expected),
            Fault::kOutOfRange};
  }
  return {number, {}};
}

}  // namespace settings
