/*
 * Writes values as raw bytes under the settings key and reads them back through KeyReader, by name
 * and by index. A read ends in one of three ways that callers must tell apart: a value, a problem
 * with a full sentence for the user, or neither when nothing is stored there.
 */
#include "settings_reading.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings_key.h"
#include "testing/scoped_registry.h"

namespace {

using std::string;

class SettingsReadingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(settings::OpenSettingsKey(&key_), ERROR_SUCCESS); }
  void TearDown() override { RegCloseKey(key_); }

  // Stores exactly the bytes given and adds no NUL, so a case can leave the terminator out or put
  // one in the middle.
  void Store(const string& name, DWORD type, const string& bytes) {
    ASSERT_EQ(
        RegSetValueEx(key_, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                      static_cast<DWORD>(bytes.size())),
        ERROR_SUCCESS);
  }

  // Outlives TearDown, so the key is closed before the scoped registry goes away.
  ScopedRegistry registry_;
  HKEY key_ = nullptr;
};

TEST_F(SettingsReadingTest, StringsAreReadWholeOrRefused) {
  struct Case {
    const char* name;
    DWORD type;
    string bytes;
    std::optional<string> text;  // nothing: refused
    const char* found;           // what the refusal says the value is
  };
  // The explicit lengths keep the NUL bytes that a plain literal would lose: "C:\x" is 4
  // characters, stored as 5 bytes. Text ends at the first NUL, so the 6 bytes of "inner nul" read
  // as "ab". No bytes at all is refused, while a single NUL is a proper empty string.
  const Case cases[] = {
      {"plain", REG_SZ, string("C:\\x\0", 5), "C:\\x", nullptr},
      {"expand", REG_EXPAND_SZ, string("%HOME%/x\0", 9), "%HOME%/x", nullptr},  // unexpanded
      {"empty", REG_SZ, string("\0", 1), "", nullptr},
      {"inner nul", REG_SZ, string("ab\0cd\0", 6), "ab", nullptr},
      {"259", REG_SZ, string(259, 'a') + '\0', string(259, 'a'), nullptr},
      {"300", REG_SZ, string(300, 'b') + '\0', string(300, 'b'), nullptr},
      {"5000", REG_EXPAND_SZ, string(5000, 'c') + '\0', string(5000, 'c'), nullptr},
      {"no nul", REG_SZ, "abc", std::nullopt, "is REG_SZ data without a closing NUL byte"},
      {"no bytes", REG_SZ, "", std::nullopt, "is REG_SZ data without a closing NUL byte"},
      {"binary", REG_BINARY, string("abc\0", 4), std::nullopt, "is REG_BINARY data of 4 bytes"},
      {"dword", REG_DWORD, string(4, '\0'), std::nullopt, "is REG_DWORD data of 4 bytes"},
      {"odd type", 11, string("abc\0", 4), std::nullopt, "is type 11 data of 4 bytes"},
  };
  for (const Case& c : cases) Store(c.name, c.type, c.bytes);
  const settings::KeyReader reader(key_, "HKEY_CURRENT_USER\\K");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = reader.String(c.name);
    EXPECT_EQ(read.value, c.text);
    if (c.text) {
      EXPECT_EQ(read.problem, "");
    } else {
      EXPECT_EQ(read.problem, "The value \"" + string(c.name) + "\" under HKEY_CURRENT_USER\\K " +
                                  c.found +
                                  ", but it must be a string (REG_SZ or REG_EXPAND_SZ) ending in "
                                  "a NUL byte. " +
                                  settings::kHowToMend);
    }
  }
  // An absent value is no failure, which leaves the caller free to use a default.
  const auto missing = reader.String("missing");
  EXPECT_FALSE(missing.value);
  EXPECT_FALSE(missing.failed());
}

// Values are expected in the order they were stored, not by name: "short" comes before the name
// made of n's.
TEST_F(SettingsReadingTest, EnumerationReadsNamesAndDataOfAnyLength) {
  const string longName(300, 'n');
  Store("short", REG_SZ, string("Mailbox/Inbox\0", 14));
  Store(longName, REG_SZ, string(5000, 'p') + '\0');
  Store("x", REG_BINARY, string(1000, '\x01'));
  const settings::KeyReader reader(key_, "HKEY_CURRENT_USER\\K");

  const auto first = reader.ValueAt(0);
  ASSERT_TRUE(first.value);
  EXPECT_EQ(first.value->name, "short");
  EXPECT_EQ(reader.StringOf(*first.value).value, "Mailbox/Inbox");
  const auto second = reader.ValueAt(1);
  ASSERT_TRUE(second.value);
  EXPECT_EQ(second.value->name, longName);
  EXPECT_EQ(reader.StringOf(*second.value).value, string(5000, 'p'));
  const auto third = reader.ValueAt(2);
  ASSERT_TRUE(third.value);
  EXPECT_EQ(third.value->type, REG_BINARY);
  EXPECT_EQ(third.value->data.size(), 1000u);
  // Enumeration hands over data of any type; the demand for a string is made in StringOf.
  EXPECT_TRUE(reader.StringOf(*third.value).failed());
  // One past the last index gives neither a value nor a problem, so a loop can end there without
  // reporting an error.
  const auto past = reader.ValueAt(3);
  EXPECT_FALSE(past.value);
  EXPECT_FALSE(past.failed());
}

}  // namespace
