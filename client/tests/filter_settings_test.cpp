/*
 * Checks how the spam filter's settings are read from and written to the registry. One test plants
 * raw values and reads them through ReadFilterSettings; the other writes through
 * WriteFilterSettings and looks at the raw type and bytes with StoredValue, so that an encoding
 * both functions got wrong alike would still show. A ScopedRegistry has to exist before a key is
 * touched, and the table makes a new one for each row, so no row sees the values of another.
 */
#include "filter_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "addin_settings.h"
#include "registry_values.h"
#include "testing/scoped_registry.h"

namespace {

// The type and bytes of a value of the settings key.
struct Stored {
  DWORD type = REG_NONE;
  std::string bytes;
};

// A key that cannot be opened, or a value that cannot be read into the 16 bytes, gives the default
// Stored; its REG_NONE and empty bytes then fail the caller's type check.
Stored StoredValue(const char* name) {
  ScopedKey key;
  if (OpenKeyForReading(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key) != ERROR_SUCCESS) return {};
  Stored stored;
  char data[16];
  // Goes in as the room in `data` and comes back as the number of bytes read, which is the length
  // that assign takes below.
  DWORD size = sizeof data;
  if (RegQueryValueEx(key.Get(), name, nullptr, &stored.type, reinterpret_cast<BYTE*>(data),
                      &size) != ERROR_SUCCESS) {
    return {};
  }
  stored.bytes.assign(data, size);
  return stored;
}

// Gives the four bytes of the float in memory, not its text, so stored values are compared bit for
// bit and no rounding can hide a difference.
std::string Bytes(float value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

TEST(FilterSettingsTest, ReadsBuiltInValuesForWhatIsAbsentOrMistyped) {
  ScopedRegistry registry;
  std::string error;
  // An empty registry is a success with the built-in values; a failed read would be an empty
  // optional, which equals no FilterSettings.
  EXPECT_EQ(ReadFilterSettings(&error), FilterSettings{});
  ScopedKey key;
  ASSERT_EQ(CreateKeyForWriting(HKEY_CURRENT_USER, kCorvaneSettingsKey, &key), ERROR_SUCCESS);
  WriteDwordValue(key.Get(), "Spam Threshold", 1);  // not REG_BINARY
  WriteStringValue(key.Get(), "Combination Max", "20");
  const float bias = 3.5f;
  RegSetValueEx(key.Get(), "NonSpam Bias", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&bias),
                sizeof bias);
  const std::optional<FilterSettings> read = ReadFilterSettings(&error);
  ASSERT_TRUE(read) << error;
  // Just the bias had the right type, so 3.5 comes from the registry. The DWORD 1 and the string
  // "20" are passed over, not converted, which leaves 15 and 0.9.
  EXPECT_EQ(*read, (FilterSettings{3.5f, 15, 0.9f}));
}

TEST(FilterSettingsTest, WritesOnlyWhatTheFilterPageAndTheAddinAccept) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const struct {
    FilterSettings settings;
    bool accepted;
  } cases[] = {
      {{2.0f, 15, 0.5f}, true},
      {{2.0f, 15, 1.0f}, true},
      {{2.0f, 15, 0.49f}, false},
      {{2.0f, 15, 1.01f}, false},
      {{2.0f, 15, nan}, false},
      {{0.0f, 15, 0.9f}, true},  // the page sets no range on the bias factor
      {{-1.5f, 15, 0.9f}, true},
      {{infinity, 15, 0.9f}, false},
      {{nan, 15, 0.9f}, false},
      {{2.0f, 1, 0.9f}, true},
      {{2.0f, 4000000000u, 0.9f}, true},
      {{2.0f, 0, 0.9f}, false},  // the add-in refuses it: every score would be 0.5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatSetting(c.settings.nonSpamBias) + " " +
                 std::to_string(c.settings.combinationMax) + " " +
                 FormatSetting(c.settings.spamThreshold));
    ScopedRegistry registry;
    std::string error;
    // Valid, and different from every row in all three fields, so a refused write that changed
    // even one of them would show.
    const FilterSettings before{1.25f, 12, 0.95f};
    ASSERT_TRUE(WriteFilterSettings(before, &error)) << error;
    EXPECT_EQ(FilterSettingsProblem(c.settings).empty(), c.accepted);
    EXPECT_EQ(WriteFilterSettings(c.settings, &error), c.accepted);
    const FilterSettings expected = c.accepted ? c.settings : before;
    if (c.accepted) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error, "");
    }
    // Stored as the Filter page stores them: two 4-byte REG_BINARY floats and a REG_DWORD.
    const Stored threshold = StoredValue("Spam Threshold");
    EXPECT_EQ(threshold.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(threshold.bytes, Bytes(expected.spamThreshold));
    const Stored bias = StoredValue("NonSpam Bias");
    EXPECT_EQ(bias.type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(bias.bytes, Bytes(expected.nonSpamBias));
    const Stored maximum = StoredValue("Combination Max");
    EXPECT_EQ(maximum.type, static_cast<DWORD>(REG_DWORD));
    DWORD count = 0;
    // Must hold before the memcpy, which would otherwise read past a shorter value.
    ASSERT_EQ(maximum.bytes.size(), sizeof count);
    std::memcpy(&count, maximum.bytes.data(), sizeof count);
    EXPECT_EQ(count, expected.combinationMax);
  }
}

}  // namespace
