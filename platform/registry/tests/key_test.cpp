// Keys: creating, opening, enumerating and deleting them; handles and their rights.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "registry_fixture.h"

namespace registry_test {
namespace {

using KeyTest = RegistryTest;
using ::testing::ElementsAre;

TEST_F(KeyTest, CreateMakesEveryMissingKeyAndReportsWhetherItDid) {
  ScopedKey key;
  DWORD disposition = 0;
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Corvane\\Filter", 0, nullptr,
                     REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.Put(), &disposition),
      ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_NE(key.Get(), nullptr);

  // disposition still holds REG_CREATED_NEW_KEY from the first call, so the value expected below
  // can only come from the second call writing it.
  ScopedKey again;
  ASSERT_EQ(
      RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Corvane\\Filter", 0, nullptr,
                     REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, again.Put(), &disposition),
      ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  ScopedKey middle;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Corvane", 0, KEY_READ, middle.Put()),
            ERROR_SUCCESS);
  EXPECT_THAT(SubkeyNames(middle.Get()), ElementsAre("Filter"));
}

TEST_F(KeyTest, NamesIgnoreAsciiCaseAndKeepTheCaseTheyWereCreatedWith) {
  ScopedKey created(Create(HKEY_CURRENT_USER, "Software\\CorVane"));
  ScopedKey opened;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\corvane", 0, KEY_READ, opened.Put()),
            ERROR_SUCCESS);
  // Written as Shared through one handle and read as shared through the other: this holds only if
  // both lead to one key and value names ignore case as well.
  SetText(created.Get(), "Shared", "yes");
  EXPECT_TRUE(Get(opened.Get(), "shared").has_value());

  DWORD disposition = 0;
  ScopedKey recreated;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\CORVANE", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, recreated.Put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_THAT(SubkeyNames(HKEY_CURRENT_USER), ElementsAre("Software"));
  ScopedKey software(Create(HKEY_CURRENT_USER, "Software"));
  EXPECT_THAT(SubkeyNames(software.Get()), ElementsAre("CorVane"));

  // Only ASCII letters fold: these are two keys.
  ScopedKey upper(Create(software.Get(), "\xC3\x84pfel"));  // "Äpfel"
  ScopedKey lower(Create(software.Get(), "\xC3\xA4pfel"));  // "äpfel"
  // The two names differ in one byte, 0x84 against 0xA4, which is the same 0x20 that parts an
  // ASCII capital from its small letter. Folding bytes without checking that they are ASCII
  // letters would merge them and give 2 here; 3 is CorVane and both of these.
  EXPECT_EQ(SubkeyNames(software.Get()).size(), 3u);
}

TEST_F(KeyTest, HivesAreSeparateTrees) {
  ScopedKey user(Create(HKEY_CURRENT_USER, "Corvane.Addin"));
  ScopedKey classes;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Corvane.Addin", 0, KEY_READ, classes.Put()),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(classes.Get(), nullptr);
  ScopedKey made(Create(HKEY_CLASSES_ROOT, "Corvane.Addin\\CLSID"));
  EXPECT_THAT(SubkeyNames(HKEY_CLASSES_ROOT), ElementsAre("Corvane.Addin"));
  EXPECT_TRUE(SubkeyNames(user.Get()).empty());
}

TEST_F(KeyTest, AnEmptySubkeyGivesAnotherHandleToTheSameKey) {
  ScopedKey key(Create(HKEY_CURRENT_USER, "Software"));
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    ScopedKey same;
    ASSERT_EQ(RegOpenKeyEx(key.Get(), empty, 0, KEY_ALL_ACCESS, same.Put()), ERROR_SUCCESS);
    // Opening a key again does not share the handle: each one has its own value and is closed on
    // its own, though a write through one is seen through the other.
    EXPECT_NE(same.Get(), key.Get());
    SetText(same.Get(), "Through", "the other handle");
    EXPECT_TRUE(Get(key.Get(), "Through").has_value());
  }
  ScopedKey created(Create(key.Get(), ""));
  EXPECT_TRUE(Get(created.Get(), "Through").has_value());
}

// One backslash at the end is accepted. An empty name at the start, in the middle or after that
// last backslash is refused, as is a carriage return or line feed in a name. The accepted path
// comes first, so the listings at the end must show A and B and nothing from the six refusals.
TEST_F(KeyTest, KeyPathsAreCheckedBeforeAnythingIsMade) {
  struct Case {
    const char* path;
    LONG expected;
  };
  for (const Case& c : {Case{"A\\B\\", ERROR_SUCCESS}, Case{"\\A", ERROR_BAD_PATHNAME},
                        Case{"A\\\\B", ERROR_BAD_PATHNAME}, Case{"\\", ERROR_BAD_PATHNAME},
                        Case{"A\\B\\\\", ERROR_BAD_PATHNAME}, Case{"A\nB", ERROR_BAD_PATHNAME},
                        Case{"A\\B\r", ERROR_BAD_PATHNAME}}) {
    ScopedKey key;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, c.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             key.Put(), nullptr),
              c.expected)
        << c.path;
    EXPECT_EQ(key.Get() != nullptr, c.expected == ERROR_SUCCESS) << c.path;
  }
  EXPECT_THAT(SubkeyNames(HKEY_CURRENT_USER), ElementsAre("A"));
  ScopedKey a(Create(HKEY_CURRENT_USER, "A"));
  EXPECT_THAT(SubkeyNames(a.Get()), ElementsAre("B"));
}

TEST_F(KeyTest, MissingKeyOrResultPointer) {
  // The address of a local gives the handle a value that is not null, so a failed open that leaves
  // it alone differs from one that clears it.
  int sentinel = 0;
  HKEY key = reinterpret_cast<HKEY>(&sentinel);  // must be overwritten
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Absent\\Key", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // Absent does not exist either, yet the answer is about the pointer: the arguments are checked
  // before the key is looked up.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Absent", 0, KEY_READ, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Absent", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(SubkeyNames(HKEY_CURRENT_USER).empty());
}

TEST_F(KeyTest, EnumeratesSubkeysInCreationOrder) {
  ScopedKey root(Create(HKEY_CURRENT_USER, "Root"));
  for (const char* name : {"zeta", "Alpha", "mid", "beta"}) MakeKey(root.Get(), name);
  MakeKey(root.Get(), "Alpha\\Deeper");  // below Alpha, not a subkey of Root
  EXPECT_THAT(SubkeyNames(root.Get()), ElementsAre("zeta", "Alpha", "mid", "beta"));

  ASSERT_EQ(RegDeleteKey(root.Get(), "mid"), ERROR_SUCCESS);
  // The name comes back in another case and after beta: a key made again takes the end of the
  // order and its new spelling, and nothing remains of the old mid.
  MakeKey(root.Get(), "MID");
  EXPECT_THAT(SubkeyNames(root.Get()), ElementsAre("zeta", "Alpha", "beta", "MID"));
}

// The length passed in counts the buffer with room for the NUL, and the length passed out counts
// the name alone: 8 goes in for Filters and 7 comes back. The class buffer gets an empty string
// and length 0.
TEST_F(KeyTest, EnumKeyNameBufferRules) {
  ScopedKey root(Create(HKEY_CURRENT_USER, "Root"));
  MakeKey(root.Get(), "Filters");  // 7 characters

  char name[16];
  char keyClass[4] = "xyz";
  DWORD classLength = sizeof keyClass;
  DWORD length = 8;  // exactly the name and its NUL
  ASSERT_EQ(RegEnumKeyEx(root.Get(), 0, name, &length, nullptr, keyClass, &classLength, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "Filters");
  EXPECT_EQ(length, 7u);
  EXPECT_STREQ(keyClass, "");
  EXPECT_EQ(classLength, 0u);

  // The fill shows a partial copy: when the name does not fit, the buffer must keep its first '#'.
  std::memset(name, '#', sizeof name);
  length = 7;  // no room for the NUL
  EXPECT_EQ(RegEnumKeyEx(root.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(name[0], '#');

  // The full size is given again because the failed call left 7 there. With one subkey, index 1 is
  // past the end, and that must be the reason for the answer, not the buffer.
  length = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(root.Get(), 1, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumKeyEx(root.Get(), 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumKeyEx(root.Get(), 0, name, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
}

// The order of the calls carries the test: Parent is refused while Leaf is below it, Leaf goes
// although it holds a value and has an open handle, a second try finds nothing, and then Parent
// goes too.
TEST_F(KeyTest, DeleteKeyRemovesOnlyAKeyWithoutSubkeys) {
  ScopedKey root(Create(HKEY_CURRENT_USER, "Root"));
  ScopedKey leaf(Create(root.Get(), "Parent\\Leaf"));
  SetText(leaf.Get(), "Value", "v");

  EXPECT_EQ(RegDeleteKey(root.Get(), "Parent"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(root.Get(), "parent\\LEAF"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(root.Get(), "Parent\\Leaf"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(root.Get(), "Parent"), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(root.Get()).empty());
  // Null is refused here, while RegOpenKeyEx and RegDeleteTree take it to mean the handle's own
  // key, as "" does.
  EXPECT_EQ(RegDeleteKey(root.Get(), nullptr), ERROR_INVALID_PARAMETER);

  // "" names the handle's own key; a hive stays.
  ScopedKey own(Create(root.Get(), "Own"));
  EXPECT_EQ(RegDeleteKey(own.Get(), ""), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(root.Get()).empty());
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);

  // A key made again under a deleted key's name starts empty.
  ScopedKey again(Create(root.Get(), "Parent\\Leaf"));
  EXPECT_TRUE(ValueNames(again.Get()).empty());
}

TEST_F(KeyTest, DeleteTreeRemovesEverythingBelow) {
  ScopedKey root(Create(HKEY_CURRENT_USER, "Root"));
  MakeKey(root.Get(), "Tree\\A\\A1\\A2");
  ScopedKey b(Create(root.Get(), "Tree\\B"));
  SetText(b.Get(), "Value", "v");
  MakeKey(root.Get(), "Sibling");

  EXPECT_EQ(RegDeleteTree(root.Get(), "TREE"), ERROR_SUCCESS);
  EXPECT_THAT(SubkeyNames(root.Get()), ElementsAre("Sibling"));
  EXPECT_EQ(RegDeleteTree(root.Get(), "Tree"), ERROR_FILE_NOT_FOUND);

  // Without a subkey: the key's values and subkeys go, the key stays.
  SetText(root.Get(), "Own", "v");
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    MakeKey(root.Get(), "More\\Below");
    EXPECT_EQ(RegDeleteTree(root.Get(), empty), ERROR_SUCCESS);
    EXPECT_TRUE(SubkeyNames(root.Get()).empty());
    EXPECT_TRUE(ValueNames(root.Get()).empty());
  }
  // A write through the same handle works, so the key was emptied and not deleted and made again:
  // a handle to a deleted key would answer ERROR_KEY_DELETED.
  SetText(root.Get(), "StillUsable", "v");
  EXPECT_THAT(ValueNames(root.Get()), ElementsAre("StillUsable"));

  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(HKEY_CURRENT_USER).empty());
}

// A handle belongs to the key it was opened on, not to the path. After the deletion it stays a
// handle that can be closed, but the other calls through it answer ERROR_KEY_DELETED, even once a
// key of the same path exists again.
TEST_F(KeyTest, AHandleToADeletedKeySaysSo) {
  ScopedKey doomed(Create(HKEY_CURRENT_USER, "Root\\Doomed"));
  SetText(doomed.Get(), "Value", "v");
  ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Root"), ERROR_SUCCESS);
  ScopedKey reborn(Create(HKEY_CURRENT_USER, "Root\\Doomed"));  // same name, another key

  char name[16];
  DWORD length = sizeof name;
  DWORD size = 0;
  const BYTE data[] = {1};
  ScopedKey child;
  EXPECT_EQ(RegQueryValueEx(doomed.Get(), "Value", nullptr, nullptr, nullptr, &size),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueEx(doomed.Get(), "Value", 0, REG_BINARY, data, 1), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumValue(doomed.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumKeyEx(doomed.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValue(doomed.Get(), "Value"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyEx(doomed.Get(), "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           child.Put(), nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegOpenKeyEx(doomed.Get(), nullptr, 0, KEY_READ, child.Put()), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteTree(doomed.Get(), nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKey(doomed.Get(), ""), ERROR_KEY_DELETED);
  // Release takes the handle out of doomed, so the result of the close can be checked here and the
  // destructor does not close it a second time.
  EXPECT_EQ(RegCloseKey(doomed.Release()), ERROR_SUCCESS);

  EXPECT_TRUE(ValueNames(reborn.Get()).empty());
}

TEST_F(KeyTest, HandlesThatAreNotOpenAreInvalid) {
  // A plain HKEY keeps its value after the close. No handle may be opened from here to the end of
  // the loop, since a new one could take the freed one's place in memory and make closed valid
  // again; the calls in the loop all have to fail, so none is.
  HKEY closed = Create(HKEY_CURRENT_USER, "Closed");
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  int unrelated = 0;
  const HKEY invalid[] = {nullptr, closed, reinterpret_cast<HKEY>(&unrelated)};
  for (HKEY handle : invalid) {
    char name[16];
    DWORD length = sizeof name;
    DWORD size = 0;
    const BYTE data[] = {1};
    ScopedKey key;
    EXPECT_EQ(RegCloseKey(handle), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(handle, "X", 0, KEY_READ, key.Put()), ERROR_INVALID_HANDLE);
    EXPECT_EQ(
        RegCreateKeyEx(handle, "X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(), nullptr),
        ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueEx(handle, "X", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueEx(handle, "X", 0, REG_BINARY, data, 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumValue(handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumKeyEx(handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValue(handle, "X"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKey(handle, "X"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteTree(handle, "X"), ERROR_INVALID_HANDLE);
  }
  // The predefined handles are never closed.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
  ScopedKey stillOpen(Create(HKEY_CURRENT_USER, "Closed"));
  EXPECT_NE(stillOpen.Get(), nullptr);
}

TEST_F(KeyTest, WritesThroughAReadOnlyHandleAreDenied) {
  ScopedKey writable(Create(HKEY_CURRENT_USER, "Root\\Existing"));
  SetText(writable.Get(), "Value", "kept");
  ScopedKey readOnly;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Root", 0, KEY_READ, readOnly.Put()), ERROR_SUCCESS);
  ScopedKey readOnlyLeaf;
  ASSERT_EQ(RegOpenKeyEx(readOnly.Get(), "Existing", 0, KEY_READ, readOnlyLeaf.Put()),
            ERROR_SUCCESS);

  const BYTE data[] = {1};
  ScopedKey key;
  EXPECT_EQ(RegSetValueEx(readOnlyLeaf.Get(), "Value", 0, REG_BINARY, data, 1),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(readOnlyLeaf.Get(), "Value"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyEx(readOnly.Get(), "New\\Key", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           key.Put(), nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(key.Get(), nullptr);
  EXPECT_EQ(RegDeleteKey(readOnly.Get(), "Existing"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTree(readOnly.Get(), "Existing"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTree(readOnlyLeaf.Get(), nullptr), ERROR_ACCESS_DENIED);

  // Opening an existing key through RegCreateKeyEx needs no right to create.
  EXPECT_EQ(RegCreateKeyEx(readOnly.Get(), "Existing", 0, nullptr, 0, KEY_READ, nullptr, key.Put(),
                           nullptr),
            ERROR_SUCCESS);
  EXPECT_THAT(SubkeyNames(readOnly.Get()), ElementsAre("Existing"));
  // Five bytes: the four letters and the NUL that SetText stores with them.
  EXPECT_EQ(Get(readOnlyLeaf.Get(), "Value"), Bytes(std::string_view("kept", 5)));

  // The rights are those of each handle, not of the key.
  ScopedKey valuesOnly;
  // The parent handle is read-only, yet a handle with KEY_SET_VALUE can be opened through it: the
  // rights come from the mask asked for and are not inherited. This one may write values but not
  // create subkeys.
  ASSERT_EQ(RegOpenKeyEx(readOnly.Get(), "Existing", 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                         valuesOnly.Put()),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(valuesOnly.Get(), "Value", 0, REG_BINARY, data, 1), ERROR_SUCCESS);
  EXPECT_EQ(RegCreateKeyEx(valuesOnly.Get(), "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           key.Put(), nullptr),
            ERROR_ACCESS_DENIED);
}

// A handle that is gone answers ERROR_INVALID_HANDLE, unless a newer handle took its place in
// memory, which only a freed one can.
bool Closed(HKEY handle, const ScopedKey& now) {
  DWORD size = 0;
  // Equal values mean the old handle was freed and its place used again, and then the query would
  // reach the newer, open one. An open handle answers the query otherwise, whether the default
  // value exists or not.
  return handle == now.Get() ||
         RegQueryValueEx(handle, "", nullptr, nullptr, nullptr, &size) == ERROR_INVALID_HANDLE;
}

TEST_F(KeyTest, ScopedKeyClosesWhatItHoldsBeforeItsSlotIsFilledAgainAndWhenItGoes) {
  MakeKey(HKEY_CURRENT_USER, "First");
  MakeKey(HKEY_CURRENT_USER, "Second");
  ScopedKey key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "First", 0, KEY_READ, key.Put()), ERROR_SUCCESS);
  const HKEY first = key.Get();
  // key still holds First when Put is called again, so Put has to close it before giving out the
  // slot, or the handle would leak.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Second", 0, KEY_READ, key.Put()), ERROR_SUCCESS);
  EXPECT_TRUE(Closed(first, key));

  HKEY second = key.Get();
  {
    // The move leaves key empty and makes moved the owner, so the handle is closed at the end of
    // this block.
    ScopedKey moved(std::move(key));
    EXPECT_EQ(moved.Get(), second);
  }
  EXPECT_TRUE(Closed(second, key));
  // Closing an empty ScopedKey succeeds, while RegCloseKey answers ERROR_INVALID_HANDLE for null.
  EXPECT_EQ(key.Close(), ERROR_SUCCESS);  // holds nothing

  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "First", 0, KEY_READ, key.Put()), ERROR_SUCCESS);
  const HKEY kept = key.Release();
  EXPECT_EQ(RegCloseKey(kept), ERROR_SUCCESS);  // still open: Release gave it up unclosed
}

}  // namespace
}  // namespace registry_test
