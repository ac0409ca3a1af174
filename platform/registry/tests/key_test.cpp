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
  Key key;
  DWORD disposition = 0;
  // A single call makes all three levels. The disposition describes the last key in the path, and
  // the later open of "Software\\Corvane" shows that the levels between are ordinary keys.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Corvane\\Filter", 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(),
                           &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_NE(key.get(), nullptr);

  Key again;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Corvane\\Filter", 0, nullptr,
                           REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, again.out(),
                           &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  Key middle;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Corvane", 0, KEY_READ, middle.out()),
            ERROR_SUCCESS);
  EXPECT_THAT(SubkeyNames(middle), ElementsAre("Filter"));
}

TEST_F(KeyTest, NamesIgnoreAsciiCaseAndKeepTheCaseTheyWereCreatedWith) {
  Key created(Create(HKEY_CURRENT_USER, "Software\\CorVane"));
  Key opened;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\corvane", 0, KEY_READ, opened.out()),
            ERROR_SUCCESS);
  SetText(created, "Shared", "yes");
  EXPECT_TRUE(Get(opened, "shared").has_value());

  DWORD disposition = 0;
  Key recreated;
  // Opening with another spelling does not rename anything: both levels are listed afterwards as
  // they were first written.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\CORVANE", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, recreated.out(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_THAT(SubkeyNames(HKEY_CURRENT_USER), ElementsAre("Software"));
  Key software(Create(HKEY_CURRENT_USER, "Software"));
  EXPECT_THAT(SubkeyNames(software), ElementsAre("CorVane"));

  // Only ASCII letters fold: these are two keys.
  Key upper(Create(software, "\xC3\x84pfel"));  // "Äpfel"
  // In UTF-8 the two names differ in their second byte, 84 against A4. Folding leaves bytes
  // outside ASCII alone, so the count below is 3: CorVane and these two.
  Key lower(Create(software, "\xC3\xA4pfel"));  // "äpfel"
  EXPECT_EQ(SubkeyNames(software).size(), 3u);
}

TEST_F(KeyTest, HivesAreSeparateTrees) {
  Key user(Create(HKEY_CURRENT_USER, "Corvane.Addin"));
  Key classes;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Corvane.Addin", 0, KEY_READ, classes.out()),
            ERROR_FILE_NOT_FOUND);
  // A failed open leaves a null handle, so there is nothing to close.
  EXPECT_EQ(classes.get(), nullptr);
  Key made(Create(HKEY_CLASSES_ROOT, "Corvane.Addin\\CLSID"));
  EXPECT_THAT(SubkeyNames(HKEY_CLASSES_ROOT), ElementsAre("Corvane.Addin"));
  // The CLSID key was made under the key of the same name in the other hive and must not show up
  // here.
  EXPECT_TRUE(SubkeyNames(user).empty());
}

TEST_F(KeyTest, AnEmptySubkeyGivesAnotherHandleToTheSameKey) {
  Key key(Create(HKEY_CURRENT_USER, "Software"));
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    Key same;
    ASSERT_EQ(RegOpenKeyEx(key, empty, 0, KEY_ALL_ACCESS, same.out()), ERROR_SUCCESS);
    // Each open gives a handle of its own, to be closed by itself, even when it refers to a key
    // that is already open.
    EXPECT_NE(same.get(), key.get());
    SetText(same, "Through", "the other handle");
    EXPECT_TRUE(Get(key, "Through").has_value());
  }
  Key created(Create(key, ""));
  EXPECT_TRUE(Get(created, "Through").has_value());
}

TEST_F(KeyTest, KeyPathsAreCheckedBeforeAnythingIsMade) {
  struct Case {
    const char* path;
    LONG expected;
  };
  // One backslash at the end is tolerated. A leading or doubled backslash makes an empty name and
  // is refused, as is a carriage return or line feed anywhere in the path.
  for (const Case& c : {Case{"A\\B\\", ERROR_SUCCESS}, Case{"\\A", ERROR_BAD_PATHNAME},
                        Case{"A\\\\B", ERROR_BAD_PATHNAME}, Case{"\\", ERROR_BAD_PATHNAME},
                        Case{"A\\B\\\\", ERROR_BAD_PATHNAME}, Case{"A\nB", ERROR_BAD_PATHNAME},
                        Case{"A\\B\r", ERROR_BAD_PATHNAME}}) {
    Key key;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, c.path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             key.out(), nullptr),
              c.expected)
        << c.path;
    EXPECT_EQ(key.get() != nullptr, c.expected == ERROR_SUCCESS) << c.path;
  }
  // A and B come from the one valid case. The refused paths added nothing beside them, which shows
  // that the whole path is checked before its first key is made.
  EXPECT_THAT(SubkeyNames(HKEY_CURRENT_USER), ElementsAre("A"));
  Key a(Create(HKEY_CURRENT_USER, "A"));
  EXPECT_THAT(SubkeyNames(a), ElementsAre("B"));
}

TEST_F(KeyTest, MissingKeyOrResultPointer) {
  int sentinel = 0;
  // Starts as a non-null value, so the null check below proves that the failed call wrote to the
  // result and did not just leave it alone.
  HKEY key = reinterpret_cast<HKEY>(&sentinel);  // must be overwritten
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Absent\\Key", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Absent", 0, KEY_READ, nullptr),
            ERROR_INVALID_PARAMETER);
  // Without a place for the handle the call fails before making the key, as the empty listing
  // below confirms.
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Absent", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(SubkeyNames(HKEY_CURRENT_USER).empty());
}

TEST_F(KeyTest, EnumeratesSubkeysInCreationOrder) {
  Key root(Create(HKEY_CURRENT_USER, "Root"));
  for (const char* name : {"zeta", "Alpha", "mid", "beta"}) MakeKey(root, name);
  MakeKey(root, "Alpha\\Deeper");  // below Alpha, not a subkey of Root
  EXPECT_THAT(SubkeyNames(root), ElementsAre("zeta", "Alpha", "mid", "beta"));

  // A key that is deleted and made again counts as new. It moves from third place to the end and
  // takes the new spelling, "MID".
  ASSERT_EQ(RegDeleteKey(root, "mid"), ERROR_SUCCESS);
  MakeKey(root, "MID");
  EXPECT_THAT(SubkeyNames(root), ElementsAre("zeta", "Alpha", "beta", "MID"));
}

TEST_F(KeyTest, EnumKeyNameBufferRules) {
  Key root(Create(HKEY_CURRENT_USER, "Root"));
  MakeKey(root, "Filters");  // 7 characters

  char name[16];
  char keyClass[4] = "xyz";
  // On input a length is the size of the buffer, NUL included. On success it becomes the length of
  // the text without the NUL: 8 turns into 7 for "Filters", and the class, reported as empty,
  // gives 0.
  DWORD classLength = sizeof keyClass;
  DWORD length = 8;  // exactly the name and its NUL
  ASSERT_EQ(RegEnumKeyEx(root, 0, name, &length, nullptr, keyClass, &classLength, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "Filters");
  EXPECT_EQ(length, 7u);
  EXPECT_STREQ(keyClass, "");
  EXPECT_EQ(classLength, 0u);

  std::memset(name, '#', sizeof name);
  // Seven characters fit but their NUL does not, so the call returns ERROR_MORE_DATA. The buffer
  // is not touched, not even with a cut-off name, and the '#' fill makes that visible.
  length = 7;  // no room for the NUL
  EXPECT_EQ(RegEnumKeyEx(root, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(name[0], '#');

  // Set the length again before each reuse, since every call may overwrite it. Index 1 is one past
  // the single subkey, which is how a caller's loop learns that it is done.
  length = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(root, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumKeyEx(root, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumKeyEx(root, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
}

TEST_F(KeyTest, DeleteKeyRemovesOnlyAKeyWithoutSubkeys) {
  Key root(Create(HKEY_CURRENT_USER, "Root"));
  Key leaf(Create(root, "Parent\\Leaf"));
  SetText(leaf, "Value", "v");

  // Parent still holds Leaf, so it is refused. Once Leaf is gone the same call succeeds. Values do
  // not count: Leaf has one and is deleted all the same.
  EXPECT_EQ(RegDeleteKey(root, "Parent"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(root, "parent\\LEAF"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(root, "Parent\\Leaf"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(root, "Parent"), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(root).empty());
  // A null subkey is an error here, whereas "" means the handle's own key. RegDeleteTree differs
  // and accepts both.
  EXPECT_EQ(RegDeleteKey(root, nullptr), ERROR_INVALID_PARAMETER);

  // "" names the handle's own key; a hive stays.
  Key own(Create(root, "Own"));
  EXPECT_EQ(RegDeleteKey(own, ""), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(root).empty());
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);

  // A key made again under a deleted key's name starts empty.
  Key again(Create(root, "Parent\\Leaf"));
  // Leaf had a value before it was deleted. If deleting a key left its values behind, they could
  // turn up again here.
  EXPECT_TRUE(ValueNames(again).empty());
}

TEST_F(KeyTest, DeleteTreeRemovesEverythingBelow) {
  Key root(Create(HKEY_CURRENT_USER, "Root"));
  MakeKey(root, "Tree\\A\\A1\\A2");
  Key b(Create(root, "Tree\\B"));
  SetText(b, "Value", "v");
  MakeKey(root, "Sibling");

  EXPECT_EQ(RegDeleteTree(root, "TREE"), ERROR_SUCCESS);
  EXPECT_THAT(SubkeyNames(root), ElementsAre("Sibling"));
  // The tree was removed under the spelling "TREE", so the original spelling must no longer find
  // it either.
  EXPECT_EQ(RegDeleteTree(root, "Tree"), ERROR_FILE_NOT_FOUND);

  // Without a subkey: the key's values and subkeys go, the key stays.
  SetText(root, "Own", "v");
  // Null and "" behave alike. The first round also removes the value "Own", and the second shows
  // that the emptied key can be filled and cleared again through the same handle.
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    MakeKey(root, "More\\Below");
    EXPECT_EQ(RegDeleteTree(root, empty), ERROR_SUCCESS);
    EXPECT_TRUE(SubkeyNames(root).empty());
    EXPECT_TRUE(ValueNames(root).empty());
  }
  SetText(root, "StillUsable", "v");
  EXPECT_THAT(ValueNames(root), ElementsAre("StillUsable"));

  // On a hive this clears the contents and succeeds, while RegDeleteKey on the hive itself is
  // denied. The hive can still be listed afterwards.
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(HKEY_CURRENT_USER).empty());
}

TEST_F(KeyTest, AHandleToADeletedKeySaysSo) {
  Key doomed(Create(HKEY_CURRENT_USER, "Root\\Doomed"));
  SetText(doomed, "Value", "v");
  ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Root"), ERROR_SUCCESS);
  // The old handle refers to the key that was deleted, not to its path. If handles were looked up
  // by name, the calls below would succeed and work on this new key instead.
  Key reborn(Create(HKEY_CURRENT_USER, "Root\\Doomed"));  // same name, another key

  char name[16];
  DWORD length = sizeof name;
  DWORD size = 0;
  const BYTE data[] = {1};
  Key child;
  EXPECT_EQ(RegQueryValueEx(doomed, "Value", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueEx(doomed, "Value", 0, REG_BINARY, data, 1), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumValue(doomed, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumKeyEx(doomed, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValue(doomed, "Value"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyEx(doomed, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, child.out(),
                           nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegOpenKeyEx(doomed, nullptr, 0, KEY_READ, child.out()), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteTree(doomed, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKey(doomed, ""), ERROR_KEY_DELETED);
  // Closing is the one call that still succeeds, because the handle itself is open even though its
  // key is gone. release() gives up ownership, so the wrapper does not close it a second time.
  EXPECT_EQ(RegCloseKey(doomed.release()), ERROR_SUCCESS);

  // The write through the old handle must not have landed in the new key.
  EXPECT_TRUE(ValueNames(reborn).empty());
}

TEST_F(KeyTest, HandlesThatAreNotOpenAreInvalid) {
  // A plain HKEY, not a Key, because the test needs the value after it has been closed and no
  // wrapper should close it again.
  HKEY closed = Create(HKEY_CURRENT_USER, "Closed");
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  int unrelated = 0;
  // Three ways to be invalid: null, closed already, and an address that was never a handle. No
  // call in the loop succeeds in opening anything, so the closed value cannot be handed out again
  // meanwhile.
  const HKEY invalid[] = {nullptr, closed, reinterpret_cast<HKEY>(&unrelated)};
  for (HKEY handle : invalid) {
    char name[16];
    DWORD length = sizeof name;
    DWORD size = 0;
    const BYTE data[] = {1};
    Key key;
    EXPECT_EQ(RegCloseKey(handle), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(handle, "X", 0, KEY_READ, key.out()), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyEx(handle, "X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(),
                             nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueEx(handle, "X", nullptr, nullptr, nullptr, &size),
              ERROR_INVALID_HANDLE);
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
  // Closing a predefined handle succeeds as often as it is asked for and has no effect, so the
  // hive still works for the Create below.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
  Key stillOpen(Create(HKEY_CURRENT_USER, "Closed"));
  EXPECT_NE(stillOpen.get(), nullptr);
}

TEST_F(KeyTest, WritesThroughAReadOnlyHandleAreDenied) {
  Key writable(Create(HKEY_CURRENT_USER, "Root\\Existing"));
  SetText(writable, "Value", "kept");
  Key readOnly;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Root", 0, KEY_READ, readOnly.out()), ERROR_SUCCESS);
  Key readOnlyLeaf;
  // The leaf is opened through the read-only handle to its parent, so the path to it involves no
  // write access at all.
  ASSERT_EQ(RegOpenKeyEx(readOnly, "Existing", 0, KEY_READ, readOnlyLeaf.out()), ERROR_SUCCESS);

  const BYTE data[] = {1};
  Key key;
  EXPECT_EQ(RegSetValueEx(readOnlyLeaf, "Value", 0, REG_BINARY, data, 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(readOnlyLeaf, "Value"), ERROR_ACCESS_DENIED);
  // The missing keys would have to be made, which takes a right that this handle lacks. The result
  // is null, and the listing further down shows that "New" was not made on the way.
  EXPECT_EQ(RegCreateKeyEx(readOnly, "New\\Key", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           key.out(), nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(key.get(), nullptr);
  EXPECT_EQ(RegDeleteKey(readOnly, "Existing"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTree(readOnly, "Existing"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTree(readOnlyLeaf, nullptr), ERROR_ACCESS_DENIED);

  // Opening an existing key through RegCreateKeyEx needs no right to create.
  EXPECT_EQ(RegCreateKeyEx(readOnly, "Existing", 0, nullptr, 0, KEY_READ, nullptr, key.out(),
                           nullptr),
            ERROR_SUCCESS);
  EXPECT_THAT(SubkeyNames(readOnly), ElementsAre("Existing"));
  // Length 5 takes in the NUL that SetText stores after "kept". The value is therefore unchanged
  // by the denied write and the denied deletes above.
  EXPECT_EQ(Get(readOnlyLeaf, "Value"), Bytes(std::string_view("kept", 5)));

  // The rights are those of each handle, not of the key.
  Key valuesOnly;
  // The new handle may set values although the handle it was opened through may not. It may still
  // not create subkeys, since KEY_SET_VALUE does not include that right.
  ASSERT_EQ(RegOpenKeyEx(readOnly, "Existing", 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                         valuesOnly.out()),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(valuesOnly, "Value", 0, REG_BINARY, data, 1), ERROR_SUCCESS);
  EXPECT_EQ(RegCreateKeyEx(valuesOnly, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(),
                           nullptr),
            ERROR_ACCESS_DENIED);
}

}  // namespace
}  // namespace registry_test
