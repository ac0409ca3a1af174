// corvane: starts the program that runs the command line, in this process (its id, arguments,
// environment and descriptors stay). A delivery agent starts `corvane filter` once a message,
// so its start is its speed: that line goes to the filter entry, corvane-filter, which loads
// only what scoring a message needs; every other line goes to the client, corvane-client,
// which loads the mail stores, the add-in host and the toolkit. Both live beside the add-in.
// This program uses nothing but the C library, so that handing over costs next to nothing.
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kExitTemporaryFailure = 75;  // as corvane filter fails

// "filter" or "filter --score-only", and nothing else: the filter entry's whole command line.
bool IsFilterLine(int argc, char** argv) {
  return (argc == 2 || argc == 3) && std::strcmp(argv[1], "filter") == 0 &&
         (argc == 2 || std::strcmp(argv[2], "--score-only") == 0);
}

// The program `name` where a build (<build>/bin/../lib) or the installed package
// (bin/../lib/<triplet>/corvane) keeps it, as `path`; false when it is in neither.
bool FindProgram(const char* name, char* path, std::size_t size) {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return false;
  self[length] = '\0';
  char* slash = std::strrchr(self, '/');
  if (slash == nullptr) return false;
  *slash = '\0';
  const char* const folders[] = {"../lib", CORVANE_INSTALLED_LIBDIR};
  for (const char* folder : folders) {
    const int written = std::snprintf(path, size, "%s/%s/%s", self, folder, name);
    if (written > 0 && static_cast<std::size_t>(written) < size && ::access(path, X_OK) == 0) {
      return true;
    }
  }
  return false;
}

// Replaces this process with `name`, run with `arguments`; returns only when it cannot.
void Exec(const char* name, char** arguments) {
  char path[PATH_MAX];
  if (FindProgram(name, path, sizeof path)) ::execv(path, arguments);
}

// What corvane filter does on a failure: the message passes on unchanged (nothing with
// --score-only), and the exit status asks the delivery agent to try again later.
int PassOnUnchanged(bool scoreOnly) {
  char buffer[65536];
  for (ssize_t got; !scoreOnly && (got = ::read(STDIN_FILENO, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t wrote =
          ::write(STDOUT_FILENO, buffer + done, static_cast<std::size_t>(got - done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return kExitTemporaryFailure;
      done += wrote;
    }
  }
  return kExitTemporaryFailure;
}

}  // namespace

int main(int argc, char** argv) {
  const bool filter = IsFilterLine(argc, argv);
  if (filter) {
    char* arguments[] = {argv[0], argc == 3 ? argv[2] : nullptr, nullptr};
    Exec("corvane-filter", arguments);
  }
  // The client runs every command, the filter too when its entry cannot be started.
  Exec("corvane-client", argv);
  const int error = errno;
  std::fprintf(stderr,
               "corvane: cannot start corvane-client (looked for it in ../lib and %s beside "
               "corvane): %s%s\n",
               CORVANE_INSTALLED_LIBDIR, std::strerror(error),
               filter ? "; the message is passed on unchanged" : "");
  return filter ? PassOnUnchanged(argc == 3) : 1;
}
