// Reading the settings' values under their rules.
//
// A read finds the value, finds it absent, or finds a problem: a sentence for the user. For a
// stored value that cannot be used, the sentence names the value with its key, says what it
// is and what it must be, and ends with kHowToMend. When the registry itself fails (the
// database is locked, cannot be read, is damaged) it is the registry's own sentence,
// unchanged. A value is never taken in part: strings and names of any length are read whole.
#ifndef ADDIN_SETTINGS_READING_H
#define ADDIN_SETTINGS_READING_H

#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace settings {

// What kind of problem a reading found.
enum class Fault {
  kNone,
  kRegistry,    // the registry failed: what is stored is unknown
  kWrongType,   // the value is stored with another type or size than its own
  kOutOfRange,  // the value has its type, but holds what it must not
};

template <typename T>
struct Reading {
  std::optional<T> value;  // the value, when it is there and usable
  std::string problem;     // not empty when the value is there but cannot be used, or unknown
  Fault fault = Fault::kNone;

  bool failed() const { return !problem.empty(); }
  // Whether the problem is the stored value itself, which writing a good one mends.
  bool unusable() const { return fault == Fault::kWrongType || fault == Fault::kOutOfRange; }
};

// A value as stored: its name, type and bytes.
struct StoredValue {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// The sentence that every problem with a stored value ends with.
extern const char* const kHowToMend;

// A problem with a stored value (from a Reading) told as a value that is passed over: "It is
// ignored." before the sentence on how to mend it.
std::string IgnoredValue(const std::string& problem);

// The sentence for a registry call that failed with `status`: the registry's own
// (RegLastDatabaseError) when the database itself failed, otherwise `failure` (a clause such as
// "The settings key ... cannot be opened") with the result code.
std::string RegistryProblem(LONG status, const std::string& failure);

// Reads the values of one open key. `keyPath` names the key in problems, hive included
// ("HKEY_CURRENT_USER\Software\...").
class KeyReader {
 public:
  KeyReader(HKEY key, std::string keyPath);

  // A string: REG_SZ or REG_EXPAND_SZ (used unexpanded) whose last byte is NUL, taken up to
  // its first NUL.
  Reading<std::string> String(const char* name) const;

  // A REG_DWORD of 4 bytes from `lowest` to `highest`.
  Reading<DWORD> Dword(const char* name, DWORD lowest, DWORD highest) const;

  // REG_BINARY data of 4 bytes holding a finite float from `lowest` to `highest` (infinite
  // bounds allow any finite number on their side).
  Reading<float> Float(const char* name, float lowest, float highest) const;

  // The value at `index` in creation order; absent past the last value.
  Reading<StoredValue> ValueAt(DWORD index) const;

  // The string rule of String() applied to a value from ValueAt().
  Reading<std::string> StringOf(const StoredValue& value) const;

 private:
  Reading<StoredValue> Stored(const char* name) const;
  // A problem with the value `name`: it is `found`, and must be `expected`.
  std::string Unusable(const std::string& name, const std::string& found,
                       const std::string& expected) const;

  HKEY key_;
  std::string keyPath_;
};

}  // namespace settings

#endif  // ADDIN_SETTINGS_READING_H
