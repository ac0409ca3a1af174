/*
 * Decides on first use which back end shows the process's windows, and keeps that decision in one
 * mutex-guarded Choice. ChooseWindowBackend only records a wish; CurrentBackend acts on it through
 * Choose, which needs a display and a loadable desktop library and otherwise falls back to
 * ConsoleBackend. A wish must therefore come before the first call that needs a back end,
 * CurrentWindowBackend included, since that forces the decision too.
 */
#include "backend_choice.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "console.h"
#include "console_backend.h"
#include "platform/toolkit_testing.h"
#include "platform/window_backend.h"

namespace toolkit {
namespace {

struct Choice {
  // Recursive because CurrentBackend holds it while Choose calls DesktopBackendPath, which locks
  // it again; a plain mutex would deadlock there.
  std::recursive_mutex mutex;
  WindowBackend asked = WindowBackend::kAutomatic;
  // Never destroyed: views of windows still open at exit refer to it.
  std::unique_ptr<Backend> chosen;
  bool desktop = false;
  std::string pathForTesting;
};

Choice& TheChoice() {
  static auto* choice = new Choice;
  return *choice;
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

void Explain(const std::string& why) {
  Console::Instance().WriteLine("Desktop windows cannot be shown (" + why +
                                "); using the console instead.");
}

// Takes the desktop when it is asked for (or automatic and installed) and a display is there.
void Choose(Choice& choice) {
  choice.desktop = false;
  if (choice.asked != WindowBackend::kConsole) {
    const std::string path = DesktopBackendPath();
    // Automatic stays silent when the display or the library file is missing. An explicit kDesktop
    // goes on to the load even without the file, so that the loader's message gives the reason; a
    // file that is there but fails to load is reported in both cases.
    const bool automatic = choice.asked == WindowBackend::kAutomatic;
    if (!DisplayPresent()) {
      if (!automatic)
        Explain("no display: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are not set");
    } else if (automatic && ::access(path.c_str(), F_OK) != 0) {
      // Not installed: the console is the expected choice, nothing to say.
    } else {
      std::string why;
      choice.chosen = LoadDesktopBackend(path, &why);
      if (choice.chosen) {
        choice.desktop = true;
        return;
      }
      Explain(why);
    }
  }
  choice.chosen = std::make_unique<ConsoleBackend>();
}

}  // namespace

Backend& CurrentBackend() {
  Choice& choice = TheChoice();
  const std::lock_guard lock(choice.mutex);
  if (!choice.chosen) Choose(choice);
  return *choice.chosen;
}

Backend* ChosenBackend() {
  Choice& choice = TheChoice();
  const std::lock_guard lock(choice.mutex);
  return choice.chosen.get();
}

void SetBackendForTesting(std::unique_ptr<Backend> backend) {
  Choice& choice = TheChoice();
  const std::lock_guard lock(choice.mutex);
  choice.chosen = std::move(backend);
  // An injected back end thus reports as kConsole; the wish in asked is kept for the next choice
  // if backend is null.
  choice.desktop = false;
}

void ResetBackendChoiceForTesting() {
  Choice& choice = TheChoice();
  const std::lock_guard lock(choice.mutex);
  choice.chosen.reset();
  choice.desktop = false;
  choice.asked = WindowBackend::kAutomatic;
}

void SetDesktopBackendPathForTesting(const std::string& path) {
  Choice& choice = TheChoice();
  const std::lock_guard lock(choice.mutex);
  choice.pathForTesting = path;
}

std::string DesktopBackendPath() {
  {
    Choice& choice = TheChoice();
    const std::lock_guard lock(choice.mutex);
    if (!choice.pathForTesting.empty()) return choice.pathForTesting;
  }
  // The file this code was loaded from: the toolkit's library, or a program it is linked into.
  static const int marker = 0;
  Dl_info info{};
  std::string file;
  // For code linked into a program, dladdr may give just argv[0], which realpath cannot resolve
  // when the program was found through PATH; /proc/self/exe then names the file.
  if (::dladdr(&marker, &info) != 0 && info.dli_fname != nullptr) file = info.dli_fname;
  if (char* resolved = ::realpath(file.c_str(), nullptr)) {
    file = resolved;
    std::free(resolved);
  } else {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    file = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
  }
  // A toolkit at /opt/a/lib/t.so gives /opt/a/lib/ plus the library name; a name without a slash
  // gives the current directory.
  const std::size_t slash = file.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : file.substr(0, slash);
  return directory + "/" + kDesktopBackendLibrary;
}

bool DisplayPresent() {
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

std::unique_ptr<Backend> LoadDesktopBackend(const std::string& path, std::string* why) {
  // RTLD_NOW makes unresolved functions fail here, where the reason can be reported, and not at a
  // later call.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = ::dlerror();
    if (why != nullptr) *why = error != nullptr ? error : "cannot load " + path;
    return nullptr;
  }
  using Entry = Backend* (*)();
  void* symbol = ::dlsym(library, kDesktopBackendEntry);
  if (symbol == nullptr) {
    if (why != nullptr) *why = path + " has no " + kDesktopBackendEntry;
    return nullptr;
  }
  Entry entry = nullptr;
  static_assert(sizeof entry == sizeof symbol);
  // Copies the bits because C++ does not guarantee a cast from an object pointer to a function
  // pointer.
  std::memcpy(&entry, &symbol, sizeof entry);
  std::unique_ptr<Backend> backend(entry());
  if (!backend && why != nullptr) *why = "the desktop back end in " + path + " did not start";
  return backend;
}

}  // namespace toolkit

BOOL ChooseWindowBackend(WindowBackend choice) {
  toolkit::Choice& state = toolkit::TheChoice();
  const std::lock_guard lock(state.mutex);
  // Refused once a back end exists, as windows may already have views made by it.
  if (state.chosen) return FALSE;
  state.asked = choice;
  return TRUE;
}

WindowBackend CurrentWindowBackend() {
  toolkit::CurrentBackend();
  toolkit::Choice& state = toolkit::TheChoice();
  const std::lock_guard lock(state.mutex);
  return state.desktop ? WindowBackend::kDesktop : WindowBackend::kConsole;
}
