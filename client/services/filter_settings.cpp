/*
 * Moves the filter's three tuning numbers between the current user's registry key and a
 * FilterSettings value, and vets them before they are stored. Reading starts from the struct's
 * defaults and replaces those whose stored value has the right form. Because the read helpers
 * report only absence, RegistryFailure is asked afterwards whether the registry itself failed.
 * Writing runs FilterSettingsProblem first, so a refused set leaves the registry untouched.
 */
#include "filter_settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "addin_settings.h"
#include "console.h"
#include "registry_values.h"
#include "settings_key.h"

namespace {

using settings::kCombinationMax;
using settings::kNonSpamBias;
using settings::kSpamThreshold;

std::optional<float> ReadFloatValue(HKEY key, const char* name) {
  DWORD type = REG_NONE;
  BYTE data[4] = {};
  DWORD size = sizeof data;
  // A shorter value can be read without an error and shows only in the size, so all three tests
  // are needed before the four bytes are taken as a float.
  if (RegQueryValueEx(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS ||
      type != REG_BINARY || size != sizeof data) {
    return std::nullopt;
  }
  float value = 0.0f;
  std::memcpy(&value, data, sizeof value);
  return value;
}

LONG WriteFloatValue(HKEY key, const char* name, float value) {
  BYTE data[sizeof value];
  std::memcpy(data, &value, sizeof value);
  return RegSetValueEx(key, name, 0, REG_BINARY, data, sizeof data);
}

}  // namespace

std::optional<FilterSettings> ReadFilterSettings(std::string* error) {
  FilterSettings settings;
  ScopedKey key;
  if (OpenKeyForReading(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key) != ERROR_SUCCESS) {
    if (std::optional<std::string> failure = RegistryFailure("cannot read the filter settings")) {
      *error = std::move(*failure);
      return std::nullopt;
    }
    return settings;
  }
  if (const auto bias = ReadFloatValue(key.Get(), kNonSpamBias)) settings.nonSpamBias = *bias;
  if (const auto count = ReadDwordValue(key.Get(), kCombinationMax)) {
    settings.combinationMax = *count;
  }
  if (const auto threshold = ReadFloatValue(key.Get(), kSpamThreshold)) {
    settings.spamThreshold = *threshold;
  }
  // ReadFloatValue turns an error into "absent", so without this question an unreadable database
  // would pass for the defaults.
  if (std::optional<std::string> failure = RegistryFailure("cannot read the filter settings")) {
    *error = std::move(*failure);
    return std::nullopt;
  }
  return settings;
}

std::string FilterSettingsProblem(const FilterSettings& settings) {
  // Written as a negated range so that a NaN, for which both comparisons are false, is refused
  // too.
  if (!(settings.spamThreshold >= settings::kLowestSpamThreshold &&
        settings.spamThreshold <= settings::kHighestSpamThreshold)) {
    return "the spam threshold must be a number from " +
           FormatSetting(settings::kLowestSpamThreshold) + " to " +
           FormatSetting(settings::kHighestSpamThreshold) + ", not " +
           FormatSetting(settings.spamThreshold);
  }
  if (!std::isfinite(settings.nonSpamBias)) {
    return "the nonspam bias factor must be a number, not " + FormatSetting(settings.nonSpamBias);
  }
  if (settings.combinationMax < settings::kLowestCombinationMax) {
    return "the combination maximum must be a whole number of at least 1";
  }
  return {};
}

bool WriteFilterSettings(const FilterSettings& settings, std::string* error) {
  if (std::string problem = FilterSettingsProblem(settings); !problem.empty()) {
    *error = std::move(problem);
    return false;
  }
  ScopedKey key;
  const std::string cannotWrite = std::string("cannot write the filter settings under ") +
                                  "HKEY_CURRENT_USER\\" + kCorvaneSettingsKey;
  // The chain stops at the first failure; values written before it stay stored.
  if (CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key) != ERROR_SUCCESS ||
      WriteFloatValue(key.Get(), kNonSpamBias, settings.nonSpamBias) != ERROR_SUCCESS ||
      WriteDwordValue(key.Get(), kCombinationMax, settings.combinationMax) != ERROR_SUCCESS ||
      WriteFloatValue(key.Get(), kSpamThreshold, settings.spamThreshold) != ERROR_SUCCESS) {
    *error = WithDatabaseError(cannotWrite);
    return false;
  }
  return true;
}

std::string FormatSetting(float value) {
  char text[32];
  // Six digits hide the float's rounding: 0.9f widens to about 0.89999998 and prints as "0.9".
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
  return text;
}
