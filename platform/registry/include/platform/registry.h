// The registry: named, typed values under a tree of keys, kept per user.
//
// The functions follow the documented registry calls: their names, argument conventions and
// Win32 result codes. Behind them is one SQLite database per user, by default
// $XDG_CONFIG_HOME/corvane/registry.db (~/.config/corvane/registry.db), or the file that the
// environment variable CORVANE_REGISTRY names. Every write is one transaction, and several
// processes may use the database at once.
//
// Key and value names compare without regard to ASCII letter case and keep the case they were
// created with. Key paths separate their components with '\'. Enumeration follows creation
// order. Data are stored as the caller's bytes together with their type; a reader applies its
// own rule to strings (whether the last byte is NUL is the writer's business).
//
// An HKEY is a handle to one key with the rights it was opened with, valid until RegCloseKey.
// A handle that is not open (null, closed, made up) gives ERROR_INVALID_HANDLE; a handle whose
// key has been deleted since gives ERROR_KEY_DELETED. A failure of the database itself gives
// ERROR_CANTOPEN, ERROR_BADDB (not a registry database), ERROR_REGISTRY_CORRUPT (damaged),
// ERROR_CANTREAD or ERROR_CANTWRITE (locked too long, disk full, ...), and
// RegLastDatabaseError() says why. A file that is not a registry database, or a damaged one,
// is never changed, reset or replaced.
#ifndef PLATFORM_REGISTRY_H
#define PLATFORM_REGISTRY_H

#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

struct RegistryKey;
using HKEY = RegistryKey*;
using REGSAM = DWORD;

// The two hives. Predefined handles need no opening and ignore RegCloseKey.
PLATFORM_API extern const HKEY HKEY_CLASSES_ROOT;
PLATFORM_API extern const HKEY HKEY_CURRENT_USER;

// Access rights. They are recorded on a handle, and writes through it are checked:
// RegSetValueEx and RegDeleteValue need KEY_SET_VALUE, creating a subkey KEY_CREATE_SUB_KEY,
// RegDeleteKey and RegDeleteTree either of the two; ERROR_ACCESS_DENIED otherwise. Reads are
// not checked.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Opens `subKey` below `key`, creating every missing key on the way. `subKey` may be null or
// empty (a new handle to `key` itself) and may end in one '\'; a path with an empty name (a
// leading or doubled '\') or a line break gives ERROR_BAD_PATHNAME. Creating needs
// KEY_CREATE_SUB_KEY on `key`; opening an existing key needs no right and is a read: it does
// not wait for another process's writer, and only creating takes the write lock. The new
// handle has the rights `access`. `keyClass` and `security` are accepted and ignored.
// `disposition`, when not null, receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. On
// failure `*result` is null.
PLATFORM_API LONG RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass,
                                 DWORD options, REGSAM access, const void* security, HKEY* result,
                                 LPDWORD disposition);

// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist. Paths as above.
PLATFORM_API LONG RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);

PLATFORM_API LONG RegCloseKey(HKEY key);

// Reads a value (null or "" names the key's default value). `type` and `size` may be null.
// With `data` null, only the type and the size are reported. When `*size` is smaller than the
// value, ERROR_MORE_DATA is returned with `*size` set to the size needed and `data` untouched.
PLATFORM_API LONG RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                  LPBYTE data, LPDWORD size);

// Writes a value: exactly `size` bytes of `data`, with `type`. An existing value (of any
// letter case) gets the new type and data and keeps its name and place in the order. Value
// names may hold any byte except line breaks (ERROR_INVALID_PARAMETER).
PLATFORM_API LONG RegSetValueEx(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type,
                                const BYTE* data, DWORD size);

// The value at `index` in creation order. `*nameLength` is the name buffer's size in
// characters on entry and the name's length without NUL on return; `type`, `data` and `size`
// as for RegQueryValueEx. ERROR_NO_MORE_ITEMS past the last value; ERROR_MORE_DATA when the
// name or the data does not fit.
PLATFORM_API LONG RegEnumValue(HKEY key, DWORD index, LPSTR valueName, LPDWORD nameLength,
                               LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);

// The subkey at `index` in creation order, like RegEnumValue. Class and time are not kept:
// `keyClass` gets an empty string when given, `lastWriteTime` is ignored.
PLATFORM_API LONG RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength,
                               LPDWORD reserved, LPSTR keyClass, LPDWORD classLength,
                               void* lastWriteTime);

PLATFORM_API LONG RegDeleteValue(HKEY key, LPCSTR valueName);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some), with its values.
// `subKey` "" deletes `key` itself; a hive cannot be deleted.
PLATFORM_API LONG RegDeleteKey(HKEY key, LPCSTR subKey);

// Deletes `subKey` with everything below it; with `subKey` null or empty, everything below
// `key` (its subkeys and values) but not the key itself.
PLATFORM_API LONG RegDeleteTree(HKEY key, LPCSTR subKey);

// Beyond the documented calls: the database as a .reg text file ("Windows Registry Editor
// Version 5.00"; keys in brackets under their hive names, "name"="text", dword:, hex:,
// hex(2):), so that a user can read and edit their settings. Import adds and replaces; a line
// "[-key]" deletes a key and "name"=- a value. The round trip is exact.
//
// Export follows `path` through its symbolic links, as a shell's ">" does, to the file it
// names; that file is replaced only when it is a regular file or missing (anything else, a
// device or a pipe say, gives ERROR_CANTWRITE): the text is written to a new file beside it
// (mode 0600, or the permissions of the file it replaces) and renamed into place once it is on
// the disk. RegExportText gives the same text. Import applies the whole file in one transaction
// or nothing: a file larger than 16 MiB, a value larger than 1 MiB, a string value that holds a
// zero byte and a malformed line give ERROR_INVALID_DATA, and RegLastDatabaseError() names the
// limit or the line.
PLATFORM_API LONG RegExportFile(const std::string& path);
PLATFORM_API LONG RegExportText(std::string* text);
PLATFORM_API LONG RegImportFile(const std::string& path);

// RegExportText and RegExportFile for the keys `keys` (paths as for RegImportFileWithin) and
// everything below them, in that order; a key that does not exist is left out.
// ERROR_INVALID_PARAMETER when a path names no hive.
PLATFORM_API LONG RegExportTextWithin(const std::vector<std::string>& keys, std::string* text);
PLATFORM_API LONG RegExportFileWithin(const std::string& path,
                                      const std::vector<std::string>& keys);

// RegImportFile for a file that may change only the keys `allowedKeys` (paths under their
// hive's name, "HKEY_CURRENT_USER\Software\...") and everything below them. A change
// elsewhere that leaves the database as it is passes (a key that exists, or one on the way to
// an allowed key; a value given the type and data it has; the deletion of what is not there),
// so that an exported file can be edited and imported again. Any other change outside refuses
// the whole file: nothing is changed, the result is ERROR_ACCESS_DENIED and
// RegLastDatabaseError() names the first key it would have changed.
PLATFORM_API LONG RegImportFileWithin(const std::string& path,
                                      const std::vector<std::string>& allowedKeys);

// A sentence for the user about the last failure of the database itself (cannot open, damaged,
// locked) or of a .reg file, naming the file and the cause; empty when there was none since the
// last call that reached the database. The result codes say what failed; this says why.
PLATFORM_API std::string RegLastDatabaseError();

// Whether `status` is one of the results that mean the database itself failed, which
// RegLastDatabaseError() then explains.
inline bool RegIsDatabaseFailure(LONG status) {
  return status == ERROR_CANTOPEN || status == ERROR_BADDB || status == ERROR_REGISTRY_CORRUPT ||
         status == ERROR_CANTREAD || status == ERROR_CANTWRITE || status == ERROR_OUTOFMEMORY;
}

// Beyond the documented calls: reads taken together. From RegBeginReadTogether to the matching
// RegEndReadTogether (calls nest; the outermost pair counts), every registry call that only
// reads runs in one read transaction, begun by the first of them: together they see one state
// of the database, the one committed when that first read ran, and they pay for one lock
// instead of one each. A call that writes ends the shared transaction and runs in its own, so
// reads after it see the write. What another process commits meanwhile is seen once the shared
// transaction ends: hold it for a short run of reads only (a program's settings, read at its
// start). RegReadTogether is the pair as a scope.
PLATFORM_API void RegBeginReadTogether();
PLATFORM_API void RegEndReadTogether();

class RegReadTogether {
 public:
  RegReadTogether() { RegBeginReadTogether(); }
  ~RegReadTogether() { RegEndReadTogether(); }
  RegReadTogether(const RegReadTogether&) = delete;
  RegReadTogether& operator=(const RegReadTogether&) = delete;
};

// ScopedKey: owns one open key handle and closes it on every way out, and before Put() hands
// its slot to a call that opens another.
class ScopedKey {
 public:
  ScopedKey() = default;
  // Takes over `key`, a handle the caller opened.
  explicit ScopedKey(HKEY key) : key_(key) {}
  ScopedKey(ScopedKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  ScopedKey& operator=(ScopedKey&& other) noexcept {
    if (this != &other) {
      Close();
      key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
  }
  ~ScopedKey() { Close(); }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;

  // Closes what is held and gives the address for an out argument (RegOpenKeyEx's result).
  HKEY* Put() {
    Close();
    return &key_;
  }
  HKEY Get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }
  // Gives the handle up without closing it.
  HKEY Release() { return std::exchange(key_, nullptr); }
  // Closes now: RegCloseKey's result, ERROR_SUCCESS when nothing was held.
  LONG Close() {
    const HKEY key = std::exchange(key_, nullptr);
    return key != nullptr ? RegCloseKey(key) : ERROR_SUCCESS;
  }

 private:
  HKEY key_ = nullptr;
};

#endif  // PLATFORM_REGISTRY_H
