// Values: writing, reading, enumerating and deleting them, with the buffer conventions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "registry_fixture.h"

namespace registry_test {
namespace {

using ::testing::ElementsAre;

// Checks how values are stored, queried, enumerated and deleted, using one open key that the
// fixture class creates for each test. Tests about content go through the inherited helpers, while
// those about buffer sizes and rejected arguments call the registry functions directly to see the
// exact status and the sizes written back. Since the database is fresh, a test can state the
// complete list of value names it expects.
class ValueTest : public RegistryTest {
 protected:
  ValueTest() : key_(Create(HKEY_CURRENT_USER, "Software\\Corvane")) {}
  ScopedKey key_;
};

TEST_F(ValueTest, KeepsTheCallersBytesAndTypeAsGiven) {
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // The explicit lengths keep the NULs: string_view("text\0", 5) gives five bytes, whereas
  // Bytes("text") stops before the NUL and gives four. Some entries pair a type with data of an
  // unusual size, such as the two-byte REG_DWORD, because neither may be adjusted.
  const Case cases[] = {
      {"Text", REG_SZ, Bytes(std::string_view("text\0", 5))},
      {"TextWithoutNul", REG_SZ, Bytes("text")},
      {"TextWithTwoNuls", REG_SZ, Bytes(std::string_view("a\0b\0", 4))},
      {"Expand", REG_EXPAND_SZ, Bytes(std::string_view("%HOME%\0", 7))},
      {"Binary", REG_BINARY, {0x00, 0xFF, 0x80, 0x0A}},
      {"Empty", REG_BINARY, {}},
      {"EmptyText", REG_SZ, {}},
      {"Number", REG_DWORD, {0x0A, 0, 0, 0}},
      {"ShortNumber", REG_DWORD, {1, 2}},
      {"Quad", 11, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"None", REG_NONE, {9}},
      {"Unknown", 0x12345678, {1}},
  };
  // All values are written before the first is read, so one overwriting another would show.
  for (const Case& c : cases) Set(key_.Get(), c.name, c.type, c.data);
  for (const Case& c : cases) {
    // No case uses this type, so a query that failed to write the type would be noticed.
    DWORD type = 0xFFFFFFFF;
    EXPECT_EQ(Get(key_.Get(), c.name, &type), c.data) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
}

TEST_F(ValueTest, QueryReportsSizesAndAsksForMoreRoom) {
  Set(key_.Get(), "Value", REG_BINARY, {1, 2, 3, 4, 5});

  DWORD type = 0;
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(key_.Get(), "Value", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 5u);

  // The fill marks which bytes a call writes.
  BYTE data[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  // One byte short of the five stored: the call must report the needed size and leave the buffer
  // alone.
  size = 4;
  EXPECT_EQ(RegQueryValueEx(key_.Get(), "Value", nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(data[0], 0xEE);  // untouched

  size = 5;
  EXPECT_EQ(RegQueryValueEx(key_.Get(), "Value", nullptr, nullptr, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 5u);
  // An exact fit writes five bytes and nothing past them.
  EXPECT_THAT(data, ElementsAre(1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE));

  size = sizeof data;
  EXPECT_EQ(RegQueryValueEx(key_.Get(), "Value", nullptr, nullptr, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 5u);

  // With neither buffer nor size the query is a plain test for existence, but a buffer without its
  // size is refused.
  EXPECT_EQ(RegQueryValueEx(key_.Get(), "Value", nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueEx(key_.Get(), "Value", nullptr, nullptr, data, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueEx(key_.Get(), "Absent", nullptr, &type, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(ValueTest, NullAndEmptyNameAreTheDefaultValue) {
  SetText(key_.Get(), nullptr, "default");
  EXPECT_EQ(Get(key_.Get(), ""), Bytes(std::string_view("default\0", 8)));
  SetText(key_.Get(), "", "replaced");
  EXPECT_EQ(Get(key_.Get(), nullptr), Bytes(std::string_view("replaced\0", 9)));
  // A single entry shows that both spellings reached the same value, which is enumerated under the
  // empty name.
  EXPECT_THAT(ValueNames(key_.Get()), ElementsAre(""));
  EXPECT_EQ(RegDeleteValue(key_.Get(), nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key_.Get(), ""), ERROR_FILE_NOT_FOUND);
}

TEST_F(ValueTest, NamesIgnoreAsciiCaseAndReplacingKeepsNameAndPlace) {
  SetText(key_.Get(), "First", "1");
  SetText(key_.Get(), "SpamThreshold", "old");
  SetText(key_.Get(), "Last", "3");
  // Replaces the type as well as the data, yet the value keeps its first spelling and its middle
  // position.
  Set(key_.Get(), "SPAMTHRESHOLD", REG_DWORD, {7, 0, 0, 0});

  DWORD type = 0;
  EXPECT_EQ(Get(key_.Get(), "spamthreshold", &type), (std::vector<BYTE>{7, 0, 0, 0}));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_THAT(ValueNames(key_.Get()), ElementsAre("First", "SpamThreshold", "Last"));

  SetText(key_.Get(), "\xC3\x84", "A umlaut");  // only ASCII letters fold
  SetText(key_.Get(), "\xC3\xA4", "a umlaut");
  // Three names from above plus these two; folding the umlauts together would give four.
  EXPECT_EQ(ValueNames(key_.Get()).size(), 5u);
}

TEST_F(ValueTest, EnumeratesInCreationOrderAcrossDeletes) {
  // The names are out of alphabetical order, so a sorted enumeration would fail the check below.
  for (const char* name : {"b", "a", "c", "d"}) SetText(key_.Get(), name, name);
  EXPECT_EQ(RegDeleteValue(key_.Get(), "C"), ERROR_SUCCESS);
  SetText(key_.Get(), "c", "again");
  // The recreated value goes to the end instead of back to its old third place.
  EXPECT_THAT(ValueNames(key_.Get()), ElementsAre("b", "a", "d", "c"));
  EXPECT_EQ(RegDeleteValue(key_.Get(), "c"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key_.Get(), "c"), ERROR_FILE_NOT_FOUND);
}

TEST_F(ValueTest, EnumValueBufferRules) {
  Set(key_.Get(), "Counter", REG_DWORD, {1, 0, 0, 0});  // a name of 7 characters

  char name[16];
  // The smallest capacity that works: seven characters plus the NUL. The length that comes back,
  // 7, leaves the NUL out.
  DWORD length = 8;
  DWORD type = 0;
  BYTE data[4];
  DWORD size = sizeof data;
  ASSERT_EQ(RegEnumValue(key_.Get(), 0, name, &length, nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Counter");
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);

  // The name without room for its NUL.
  std::memset(name, '#', sizeof name);
  length = 7;
  EXPECT_EQ(RegEnumValue(key_.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  EXPECT_EQ(length, 7u);
  // The '#' fill is still there, so a name that does not fit is not partly copied.
  EXPECT_EQ(name[0], '#');

  // The data without room.
  length = sizeof name;
  // Three bytes for a four-byte value; the size comes back as the four needed.
  size = 3;
  EXPECT_EQ(RegEnumValue(key_.Get(), 0, name, &length, nullptr, &type, data, &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);

  // Only the size.
  size = 0;
  length = sizeof name;
  EXPECT_EQ(RegEnumValue(key_.Get(), 0, name, &length, nullptr, nullptr, nullptr, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);

  length = sizeof name;
  // The key holds one value, so index 1 is the first past the end. ValueNames relies on this
  // status to stop.
  EXPECT_EQ(RegEnumValue(key_.Get(), 1, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumValue(key_.Get(), 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumValue(key_.Get(), 0, name, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumValue(key_.Get(), 0, name, &length, nullptr, nullptr, data, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(ValueTest, RejectsWhatCannotBeStored) {
  const BYTE data[] = {1};
  // A null pointer is refused when the size says there is data, but accepted further down with
  // size 0, which stores an empty value.
  EXPECT_EQ(RegSetValueEx(key_.Get(), "Data", 0, REG_BINARY, nullptr, 1), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueEx(key_.Get(), "Line\nBreak", 0, REG_BINARY, data, 1),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueEx(key_.Get(), "Return\r", 0, REG_BINARY, data, 1), ERROR_INVALID_PARAMETER);
  // The refused calls must not leave a value behind.
  EXPECT_TRUE(ValueNames(key_.Get()).empty());

  EXPECT_EQ(RegSetValueEx(key_.Get(), "Nothing", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  // Get returns an optional, so this passes only if the value exists and is empty; a missing one
  // would be nullopt.
  EXPECT_EQ(Get(key_.Get(), "Nothing"), std::vector<BYTE>{});
}

TEST_F(ValueTest, NamesAndDataMayHoldAnyOtherByte) {
  const std::string name = "Quote\" back\\slash = [x] @ \t\x01\xFF";
  std::vector<BYTE> data(256);
  // Holds each byte value once, including the line breaks that names refuse. The first byte is 0,
  // so REG_SZ data cut at its first NUL would come back empty.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i);
  Set(key_.Get(), name.c_str(), REG_SZ, data);
  EXPECT_EQ(Get(key_.Get(), name.c_str()), data);
  EXPECT_THAT(ValueNames(key_.Get()), ElementsAre(name));
}

}  // namespace
}  // namespace registry_test
