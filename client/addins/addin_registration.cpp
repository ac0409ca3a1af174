/*
 * Finds an add-in's library near the running program and switches its registration on or off in
 * two places: what the library's own entry point registers, and the client's add-in list. Both
 * directions go through WithLibrary, which loads the library, runs one step on it and tries to
 * close it again. Registering writes the list entry last and unregistering removes it first.
 */
#include "addin_registration.h"

#include <memory>

#include "addin_list.h"
#include "executable_location.h"
#include "hresult_text.h"
#include "inproc_module.h"
#include "registry_values.h"

namespace fs = std::filesystem;

namespace {

// Loads `library` and runs `step` on it; the library is closed afterwards if it allows.
template <typename Step>
bool WithLibrary(const fs::path& library, const char* stepName, Step step, std::string* error) {
  std::string reason;
  std::unique_ptr<InprocModule> module = InprocModule::Load(library.string(), &reason);
  if (!module) {
    *error = "cannot load " + library.string() + ": " + reason;
    return false;
  }
  // The result is a plain number, so it can still be reported after the library that produced it
  // has been closed.
  const HRESULT hr = step(*module);
  // Done after a failed step too. InprocModule's destructor closes nothing, so without this call
  // the library would stay mapped.
  module->UnloadIfUnused();
  if (FAILED(hr)) {
    *error = std::string(stepName) + " of " + library.string() + " failed with " + HresultText(hr);
    return false;
  }
  return true;
}

}  // namespace

std::optional<fs::path> LibraryBesideProgram(const std::string& fileName, std::string* error) {
  const fs::path directory = ExecutableDirectory();
  // With an empty directory the first two candidates would become paths relative to the working
  // directory.
  if (directory.empty()) {
    *error = "cannot tell where the corvane program is, so cannot find " + fileName;
    return std::nullopt;
  }
  const fs::path folders[] = {directory, directory.parent_path() / "lib",
                              (directory / CORVANE_INSTALLED_LIBDIR).lexically_normal()};
  std::error_code ignored;
  for (const fs::path& folder : folders) {
    if (fs::is_regular_file(folder / fileName, ignored)) {
      return (folder / fileName).lexically_normal();
    }
  }
  *error = "no " + fileName + " in " + folders[0].string() + ", " + folders[1].string() + " or " +
           folders[2].string();
  return std::nullopt;
}

bool RegisterAddin(const fs::path& library, const AddinDescription& addin, std::string* error) {
  std::error_code ignored;
  // dlopen searches the system's library path for a name without a slash; an absolute path names
  // exactly one file.
  const fs::path absolute = fs::absolute(library, ignored).lexically_normal();
  if (!WithLibrary(
          absolute, "DllRegisterServer",
          [](const InprocModule& module) { return module.RegisterServer(); }, error)) {
    return false;
  }
  // Reached only once the library has registered itself, so a failure above adds no list entry.
  const LONG written = WriteAddinListEntry(
      AddinListEntry{addin.progId, kLoadBehaviorStartup, addin.friendlyName, addin.description});
  if (written != ERROR_SUCCESS) {
    *error = "cannot write the add-in list entry of " + addin.progId + ": " +
             HresultText(HRESULT_FROM_WIN32(written));
    const std::string why = RegLastDatabaseError();
    if (!why.empty()) *error += " (" + why + ")";
    return false;
  }
  return true;
}

bool UnregisterAddin(const fs::path& library, const AddinDescription& addin, std::string* error) {
  // Done first, so the add-in leaves the list even when its library can no longer be loaded.
  const LONG removed = RemoveAddinListEntry(addin.progId);
  if (removed != ERROR_SUCCESS) {
    *error = "cannot remove the add-in list entry of " + addin.progId + ": " +
             HresultText(HRESULT_FROM_WIN32(removed));
    return false;
  }
  std::error_code ignored;
  return WithLibrary(
      fs::absolute(library, ignored).lexically_normal(), "DllUnregisterServer",
      [](const InprocModule& module) { return module.UnregisterServer(); }, error);
}

bool IsAddinRegistered(const AddinDescription& addin) {
  if (!HasAddinListEntry(addin.progId)) return false;
  // The ProgID's key is opened only to learn that it exists; nothing is read from it.
  ScopedKey key;
  return OpenKeyForReading(HKEY_CLASSES_ROOT, addin.progId, &key) == ERROR_SUCCESS;
}
