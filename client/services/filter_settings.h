// The three numbers that tune the filter, as the options sheet's Filter page reads, checks and
// writes them under HKEY_CURRENT_USER\Software\Orlenby\Corvane: "NonSpam Bias" (REG_BINARY,
// a 4-byte float), "Combination Max" (REG_DWORD) and "Spam Threshold" (REG_BINARY float).
#ifndef CLIENT_COMMANDS_FILTER_SETTINGS_H
#define CLIENT_COMMANDS_FILTER_SETTINGS_H

#include <cstdint>
#include <optional>
#include <string>

struct FilterSettings {
  float nonSpamBias = 2.0f;
  std::uint32_t combinationMax = 15;
  float spamThreshold = 0.9f;

  friend bool operator==(const FilterSettings&, const FilterSettings&) = default;
};

// The values stored now; one that is absent or of the wrong type or size gives its built-in
// value, as the Filter page shows it. Nothing, with `*error` a sentence, when the registry
// database cannot be read.
std::optional<FilterSettings> ReadFilterSettings(std::string* error);

// Why `settings` cannot be written, as a sentence; empty when it can. The threshold must lie
// from 0.5 to 1 (compared as the float that is stored), as the Filter page demands. The page
// takes any number for the other two, but the add-in refuses to load a bias factor that is not
// a finite number or a combination maximum of 0 (which would score every message 0.5), so
// neither is written either.
std::string FilterSettingsProblem(const FilterSettings& settings);

// Checks `settings` as above and writes the three values in the Filter page's order. False,
// with `*error` a sentence, when they are refused or cannot be written.
bool WriteFilterSettings(const FilterSettings& settings, std::string* error);

// The numbers as the Filter page shows them: "%.6g" for the floats.
std::string FormatSetting(float value);

#endif  // CLIENT_COMMANDS_FILTER_SETTINGS_H
