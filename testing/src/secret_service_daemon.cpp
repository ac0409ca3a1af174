/*
 * Runs a private D-Bus session bus and a GNOME keyring daemon on it, so that tests can use a
 * Secret Service apart from the user's own. The constructor lays out a temporary directory, starts
 * the bus, then the keyring, and returns once the service's name has an owner on the bus.
 * Environment gives the variables that lead a process to this pair, and Use sets them in the
 * current process. The destructor undoes this in reverse order.
 */
#include "testing/secret_service_daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "testing/scoped_environment.h"
#include "testing/temp_dir.h"

namespace {

bool Executable(const char* path) { return ::access(path, X_OK) == 0; }

constexpr const char* kBusDaemon = "/usr/bin/dbus-daemon";
constexpr const char* kKeyringDaemon = "/usr/bin/gnome-keyring-daemon";
constexpr const char* kBusSend = "/usr/bin/dbus-send";

// Starts `argv` with `environment` added, standard input from `input` (-1: /dev/null),
// standard output to `output` (-1: the log) and standard error to the log.
pid_t Start(const std::vector<std::string>& argv,
            const std::vector<std::pair<std::string, std::string>>& environment, int input,
            int output, const std::string& log) {
  // The parent returns here with the child's pid; everything below runs in the child, so the
  // redirections and variables set there leave the caller's own untouched.
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int null = ::open("/dev/null", O_RDONLY);
  const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ::dup2(input >= 0 ? input : null, 0);
  ::dup2(output >= 0 ? output : err, 1);
  ::dup2(err, 2);
  for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
  // execv wants a null-terminated array of mutable pointers; they point into argv's strings, which
  // last until the program is replaced. If execv fails, the child leaves with 127.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

// Waits for the child to end and reaps it. Gives its exit status, or -1 when a signal ended it, so
// that 0 means an ordinary successful exit.
int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void End(pid_t pid) {
  // kill would take 0 or -1 as a whole group of processes, so a daemon that was not started must
  // be left out here.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  Wait(pid);
}

}  // namespace

bool SecretServiceDaemon::Installed() {
  return Executable(kBusDaemon) && Executable(kKeyringDaemon) && Executable(kBusSend);
}

SecretServiceDaemon::SecretServiceDaemon() : dir_(std::make_unique<TempDir>()) {
  const std::string d = dir_->path().string();
  ::mkdir((d + "/run").c_str(), 0700);
  ::mkdir((d + "/home").c_str(), 0700);
  ::mkdir((d + "/data").c_str(), 0700);
  bus_address_ = "unix:path=" + d + "/bus";
  WriteTextFile(
      dir_->File("bus.conf"),
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n  <type>session</type>\n  <listen>" +
          bus_address_ +
          "</listen>\n"
          "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
          "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
  const std::string log = dir_->File("daemons.log");
  bus_ =
      Start({kBusDaemon, "--nofork", "--config-file=" + dir_->File("bus.conf")}, {}, -1, -1, log);
  // The keyring's password on standard input unlocks (and first makes) its login keyring.
  int password[2];
  // Close-on-exec keeps the write end out of the keyring daemon, which would otherwise hold its
  // own input open and never see it end. The copy that Start makes as descriptor 0 survives the
  // exec.
  if (::pipe2(password, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  // Waits up to about five seconds for the bus's socket. If it does not appear, the wait for the
  // name below fails too and reports the log.
  for (int wait = 0; wait < 500 && ::access((d + "/bus").c_str(), F_OK) != 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  keyring_ = Start({kKeyringDaemon, "--foreground", "--unlock", "--components=secrets"},
                   Environment(), password[0], -1, log);
  ::close(password[0]);
  (void)!::write(password[1], "test", 4);
  ::close(password[1]);
  // Up once its name is on the bus.
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Each try runs dbus-send, which fails while the name has no owner. The pauses alone allow about
  // ten seconds.
  for (int wait = 0; wait < 500; ++wait) {
    const pid_t ask = Start({kBusSend, "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                             "/org/freedesktop/DBus", "org.freedesktop.DBus.GetNameOwner",
                             "string:org.freedesktop.secrets"},
                            Environment(), -1, quiet, log);
    if (Wait(ask) == 0) {
      ::close(quiet);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(quiet);
  // A constructor that throws gets no destructor call, so both daemons are ended here.
  End(keyring_);
  End(bus_);
  throw std::runtime_error("the Secret Service did not start: " + ReadTextFile(log));
}

SecretServiceDaemon::~SecretServiceDaemon() {
  // The variables are let go while the daemons they lead to still run; then the keyring ends
  // before the bus it is connected to.
  used_.clear();
  End(keyring_);
  End(bus_);
}

std::vector<std::pair<std::string, std::string>> SecretServiceDaemon::Environment() const {
  const std::string d = dir_->path().string();
  return {{"DBUS_SESSION_BUS_ADDRESS", bus_address_},
          {"HOME", d + "/home"},
          {"XDG_DATA_HOME", d + "/data"},
          {"XDG_RUNTIME_DIR", d + "/run"}};
}

void SecretServiceDaemon::Use() {
  used_environment_ = Environment();  // ScopedEnvironment keeps the names' pointers
  for (const auto& [name, value] : used_environment_) {
    // The name pointer leads into used_environment_, which must stay unchanged as long as used_
    // holds these objects.
    used_.push_back(std::make_unique<ScopedEnvironment>(name.c_str(), value));
  }
}
