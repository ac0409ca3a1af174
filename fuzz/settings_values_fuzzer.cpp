// The settings as someone else's program or a hand-edited .reg file may have left them in the
// registry database: the add-in's values of every type and size, and a mail profile's. Each
// read takes a value whole when it keeps its rule (a string with its closing NUL, a REG_DWORD
// of 4 bytes or a finite float in REG_BINARY, within bounds), and otherwise names the value in
// a problem, never in part; the values listed are those written; a profile reads as its values
// say, defaults filled in, and logs on only to an absolute Maildir.
#include <fuzzer/FuzzedDataProvider.h>
#include <strings.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/mapi.h"
#include "platform/mapi_profiles.h"
#include "platform/registry.h"
#include "settings_key.h"
#include "settings_reading.h"
#include "testing/scoped_registry.h"

namespace {

namespace fs = std::filesystem;
using settings::StoredValue;

// Made once in LLVMFuzzerInitialize and kept for every input, so what one run writes is still
// there when the next one starts, until LLVMFuzzerTestOneInput clears it.
ScopedRegistry* registry = nullptr;
constexpr const char* kFuzzKey = "Software\\Corvane Fuzz";
constexpr const char* kProfile = "Fuzz";

// Both the settings key and the profile key draw from this one list, so either may also hold names
// that only the other's reader looks for.
const char* const kNames[] = {
    settings::kTrainingFile,  settings::kTableReadSize,
    settings::kNonSpamBias,   settings::kCombinationMax,
    settings::kSpamThreshold, settings::kMapiProfile,
    settings::kSpamFolder,    "Maildir",
    "Display Name",           "Max Property Size",
};
// No rule below accepts REG_NONE or 11, so a setting stored with either must come back as a
// problem.
const DWORD kTypes[] = {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, 11};

// The values as a key holds them after the writes: a write to a name already there (in any
// letter case) replaces its type and data in place.
struct Written {
  // In order of first write. CheckSettings compares position i here with the reader's ValueAt(i),
  // so the order matters as much as the content.
  std::vector<StoredValue> values;

  void Set(StoredValue value) {
    for (StoredValue& old : values) {
      if (::strcasecmp(old.name.c_str(), value.name.c_str()) == 0) {
        // The name keeps its first spelling: "maildir" written again as "MAILDIR" is still listed
        // as "maildir", and CheckSettings compares listed names exactly.
        old.type = value.type;
        old.data = std::move(value.data);
        return;
      }
    }
    values.push_back(std::move(value));
  }
  // The pointer reaches into `values`, so it holds only until the next Set. Null means that no
  // value of that name was written.
  const StoredValue* Find(const char* name) const {
    for (const StoredValue& value : values) {
      if (::strcasecmp(value.name.c_str(), name) == 0) return &value;
    }
    return nullptr;
  }
};

std::vector<StoredValue> ValuesFrom(FuzzedDataProvider& input) {
  std::vector<StoredValue> values;
  while (input.remaining_bytes() > 0 && values.size() < 12) {
    StoredValue value;
    if (input.ConsumeBool()) {
      value.name = kNames[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kNames) - 1)];
    } else {
      value.name = input.ConsumeRandomLengthString(16);
      // A NUL would end the name early at c_str() in WriteValues while the model kept all of it,
      // and the two would no longer match. The name may end up empty.
      std::erase_if(value.name, [](char c) { return c == '\0' || c == '\n' || c == '\r'; });
    }
    value.type = kTypes[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kTypes) - 1)];
    // From 0 to 24 bytes whatever the type, so a REG_DWORD may have 3 bytes or 5, and a string may
    // lack its closing NUL.
    const std::string data = input.ConsumeRandomLengthString(24);
    value.data.assign(data.begin(), data.end());
    values.push_back(std::move(value));
  }
  return values;
}

Written WriteValues(HKEY key, const std::vector<StoredValue>& values) {
  Written written;
  for (const StoredValue& value : values) {
    // Every write has to succeed, odd types and empty data included; only then does the model take
    // the value.
    if (RegSetValueEx(key, value.name.c_str(), 0, value.type, value.data.data(),
                      static_cast<DWORD>(value.data.size())) != ERROR_SUCCESS) {
      std::abort();
    }
    written.Set(value);
  }
  return written;
}

// What the string rule makes of a stored value.
std::optional<std::string> StringRule(const StoredValue& value) {
  // The test for empty data must come before back(), which needs at least one byte. The closing
  // NUL also guarantees that the copy below stops inside the data.
  if ((value.type != REG_SZ && value.type != REG_EXPAND_SZ) || value.data.empty() ||
      value.data.back() != 0) {
    return std::nullopt;
  }
  // Ends at the first NUL, not the last: the bytes 'a', 0, 'b', 0 give "a".
  return std::string(reinterpret_cast<const char*>(value.data.data()));
}

// Three outcomes are told apart: a value not stored gives neither value nor problem, a usable one
// gives only the value, and an unusable one gives only the problem.
template <typename T>
void CheckReading(const settings::Reading<T>& reading, const StoredValue* stored,
                  const std::optional<T>& expected) {
  if (reading.value != expected) std::abort();
  if (!stored || expected) {
    if (reading.failed()) std::abort();
    return;
  }
  // A value that cannot be used: named, and the way to mend it told.
  if (reading.problem.find("\"" + stored->name + "\"") == std::string::npos ||
      !reading.problem.ends_with(settings::kHowToMend)) {
    std::abort();
  }
}

// Both bounds are included. A size other than 4 is refused before the copy, so memcpy never reads
// past the data.
std::optional<DWORD> DwordRule(const StoredValue& value, DWORD lowest, DWORD highest) {
  if (value.type != REG_DWORD || value.data.size() != 4) return std::nullopt;
  DWORD number = 0;
  std::memcpy(&number, value.data.data(), 4);
  if (number < lowest || number > highest) return std::nullopt;
  return number;
}

std::optional<float> FloatRule(const StoredValue& value, float lowest, float highest) {
  if (value.type != REG_BINARY || value.data.size() != 4) return std::nullopt;
  float number = 0;
  std::memcpy(&number, value.data.data(), 4);
  // The isfinite test is needed for NaN: it compares false with both bounds, so the range tests
  // alone would let it through.
  if (!std::isfinite(number) || number < lowest || number > highest) return std::nullopt;
  return number;
}

// T appears only in the return type and cannot be deduced, so each caller names it. A missing
// value gives nullopt without running the rule.
template <typename T, typename Rule>
std::optional<T> Apply(const StoredValue* stored, Rule rule) {
  return stored ? rule(*stored) : std::nullopt;
}

void CheckSettings(HKEY key, const Written& written) {
  const settings::KeyReader reader(key, std::string("HKEY_CURRENT_USER\\") + kFuzzKey);
  for (const char* name :
       {settings::kTrainingFile, settings::kMapiProfile, settings::kSpamFolder}) {
    const StoredValue* stored = written.Find(name);
    CheckReading(reader.String(name), stored, Apply<std::string>(stored, StringRule));
  }
  const auto checkDword = [&](const char* name, DWORD lowest, DWORD highest) {
    const StoredValue* stored = written.Find(name);
    CheckReading(
        reader.Dword(name, lowest, highest), stored,
        Apply<DWORD>(stored, [&](const StoredValue& v) { return DwordRule(v, lowest, highest); }));
  };
  checkDword(settings::kTableReadSize, settings::kLowestTableReadSize,
             settings::kHighestTableReadSize);
  checkDword(settings::kCombinationMax, settings::kLowestCombinationMax,
             settings::kHighestCombinationMax);
  const auto checkFloat = [&](const char* name, float lowest, float highest) {
    const StoredValue* stored = written.Find(name);
    CheckReading(
        reader.Float(name, lowest, highest), stored,
        Apply<float>(stored, [&](const StoredValue& v) { return FloatRule(v, lowest, highest); }));
  };
  checkFloat(settings::kSpamThreshold, settings::kLowestSpamThreshold,
             settings::kHighestSpamThreshold);
  checkFloat(settings::kNonSpamBias, settings::kLowestNonSpamBias, settings::kHighestNonSpamBias);

  // Walks the list until the reader gives no value and no problem. That end must fall exactly at
  // the model's size: with 3 values written, indexes 0 to 2 give a value and index 3 gives none.
  for (DWORD i = 0;; ++i) {
    const settings::Reading<StoredValue> at = reader.ValueAt(i);
    if (at.failed()) std::abort();
    if (!at.value) {
      if (i != written.values.size()) std::abort();
      break;
    }
    if (i >= written.values.size()) std::abort();
    const StoredValue& expected = written.values[i];
    if (at.value->name != expected.name || at.value->type != expected.type ||
        at.value->data != expected.data) {
      std::abort();
    }
    const settings::Reading<std::string> text = reader.StringOf(*at.value);
    // The value is known to exist here, so exactly one of text and problem must be set.
    if (text.value != StringRule(expected) || text.failed() == text.value.has_value()) std::abort();
  }
}

// A REG_SZ value up to its first NUL, as the profiles read it.
std::optional<std::string> ProfileString(const StoredValue* stored) {
  // Looser than StringRule on the bytes and stricter on the type: 'a', 'b' without a NUL gives
  // "ab" and empty data gives an empty string, but REG_EXPAND_SZ is refused.
  if (!stored || stored->type != REG_SZ) return std::nullopt;
  if (stored->data.empty()) return std::string();
  const auto* bytes = reinterpret_cast<const char*>(stored->data.data());
  return std::string(bytes, strnlen(bytes, stored->data.size()));
}

void CheckProfile(const Written& profile, const Written& profiles) {
  const std::optional<MapiProfile> read = ReadProfile(kProfile);
  const std::optional<std::string> maildir = ProfileString(profile.Find("Maildir"));
  // A profile exists exactly when its Maildir reads as a string, even an empty one.
  if (read.has_value() != maildir.has_value()) std::abort();
  if (const std::optional<std::string> name = ProfileString(profiles.Find("DefaultProfile"));
      GetDefaultProfile() != (name && !name->empty() ? name : std::nullopt)) {
    std::abort();
  }
  if (!read) return;
  const std::optional<std::string> display = ProfileString(profile.Find("Display Name"));
  const StoredValue* size = profile.Find("Max Property Size");
  // A size of 0, a wrong type or a wrong length counts as not set, and the default applies; there
  // is no upper limit short of the DWORD's own.
  const std::optional<DWORD> maxSize =
      Apply<DWORD>(size, [](const StoredValue& v) { return DwordRule(v, 1, 0xFFFFFFFFu); });
  if (read->maildir != *maildir ||
      read->displayName != (display && !display->empty() ? *display : "Mailbox") ||
      read->maxPropertySize != maxSize.value_or(kDefaultMaxPropertySize)) {
    std::abort();
  }
  ComPtr<IMAPISession> session;
  const HRESULT hr = MAPILogonEx(0, const_cast<LPSTR>(kProfile), nullptr,
                                 MAPI_EXTENDED | MAPI_NO_MAIL | MAPI_NEW_SESSION, session.Put());
  // Checked one way only: a failed logon is accepted even for an absolute path, since the fuzzed
  // directory need not exist.
  if (SUCCEEDED(hr)) {
    if (maildir->empty() || maildir->front() != '/') std::abort();
    session->Logoff(0, 0, 0);
  }
}

// The caller owns the returned key and closes it with RegCloseKey. A key that already exists is
// opened, not replaced.
HKEY CreateKey(const std::string& path) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS) {
    std::abort();
  }
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  registry = new ScopedRegistry;
  std::atexit([] { delete registry; });
  return 0;
}

// The input: the settings' values, then the profile's, then the profiles key's.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // Bytes of the settings' share that ValuesFrom leaves unread after 12 values are dropped; they
  // do not pass on to the profile.
  const std::size_t split = input.ConsumeIntegralInRange<std::size_t>(0, input.remaining_bytes());
  const std::vector<std::uint8_t> settingsBytes = input.ConsumeBytes<std::uint8_t>(split);
  // The provider only points at the bytes, so `settingsBytes` must outlive it.
  FuzzedDataProvider settingsInput(settingsBytes.data(), settingsBytes.size());

  // Empties the hive left by the previous input. Otherwise old values would turn up in the listing
  // that the new model does not have.
  RegDeleteTree(HKEY_CURRENT_USER, nullptr);
  HKEY settingsKey = CreateKey(kFuzzKey);
  const Written settings = WriteValues(settingsKey, ValuesFrom(settingsInput));
  CheckSettings(settingsKey, settings);
  RegCloseKey(settingsKey);

  HKEY profileKey = CreateKey(std::string(kMapiProfilesKey) + "\\" + kProfile);
  const Written profile = WriteValues(profileKey, ValuesFrom(input));
  RegCloseKey(profileKey);
  HKEY profilesKey = CreateKey(kMapiProfilesKey);
  std::vector<StoredValue> defaults;
  // The default profile takes no input of its own: a profile value that happens to have the
  // kMapiProfile name lends its type and data, usable or not. Without one, no default is set.
  if (const StoredValue* name = profile.Find(settings::kMapiProfile)) {
    defaults.push_back(StoredValue{"DefaultProfile", name->type, name->data});
  }
  const Written profiles = WriteValues(profilesKey, defaults);
  RegCloseKey(profilesKey);
  CheckProfile(profile, profiles);
  return 0;
}
