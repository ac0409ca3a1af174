// Registering an add-in with the mail client: its library's own registration
// (DllRegisterServer, which writes its class under HKEY_CLASSES_ROOT) and its entry in the
// client's list of add-ins (addin_list.h), and undoing both.
#ifndef CLIENT_ADDINS_ADDIN_REGISTRATION_H
#define CLIENT_ADDINS_ADDIN_REGISTRATION_H

#include <filesystem>
#include <optional>
#include <string>

struct AddinDescription {
  std::string progId;
  std::string friendlyName;
  std::string description;
};

// The Corvane spam filter's add-in and the file name of its library.
inline const AddinDescription kCorvaneAddin{"Orlenby.CorvaneAddin.1", "Corvane",
                                            "Corvane spam filter"};
inline constexpr const char* kCorvaneLibraryName = "libpindrel.so";

// The add-in library `fileName` beside the program: in the executable's directory, else in
// ../lib from it (the build's layout: bin/ and lib/), else in the installed program's library
// folder (../lib/<triplet>/corvane). Nothing when it is in none, with `*error` naming the
// places looked at.
std::optional<std::filesystem::path> LibraryBesideProgram(const std::string& fileName,
                                                          std::string* error);

// Loads `library` (made absolute), calls its DllRegisterServer and writes the list entry of
// `addin` with LoadBehavior 3 (load at startup). False, with `*error` a sentence, when a step
// fails; the steps before it stay done.
bool RegisterAddin(const std::filesystem::path& library, const AddinDescription& addin,
                   std::string* error);

// Removes the list entry of `addin`, then loads `library` and calls its DllUnregisterServer.
// False, with `*error` a sentence, when a step fails.
bool UnregisterAddin(const std::filesystem::path& library, const AddinDescription& addin,
                     std::string* error);

// Whether `addin` is both in the client's list and registered under HKEY_CLASSES_ROOT.
bool IsAddinRegistered(const AddinDescription& addin);

#endif  // CLIENT_ADDINS_ADDIN_REGISTRATION_H
