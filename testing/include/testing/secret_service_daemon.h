// A private session bus with gnome-keyring's Secret Service on it, for tests: dbus-daemon
// with a configuration in a temporary directory, and gnome-keyring-daemon (secrets only)
// whose keyrings live there too, unlocked at its start. Nothing outside the directory is
// read or written; both daemons are ended when the object is destroyed.
//
// Environment() gives what a process needs to use it (DBUS_SESSION_BUS_ADDRESS, HOME,
// XDG_DATA_HOME, XDG_RUNTIME_DIR); Use() sets it in this process until destruction.
#ifndef TESTING_SECRET_SERVICE_DAEMON_H
#define TESTING_SECRET_SERVICE_DAEMON_H

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TempDir;
class ScopedEnvironment;

class SecretServiceDaemon {
 public:
  // Whether dbus-daemon and gnome-keyring-daemon are installed; tests skip themselves without.
  static bool Installed();

  // Starts both; throws std::runtime_error when the service does not come up.
  SecretServiceDaemon();
  ~SecretServiceDaemon();
  SecretServiceDaemon(const SecretServiceDaemon&) = delete;
  SecretServiceDaemon& operator=(const SecretServiceDaemon&) = delete;

  const std::string& bus_address() const { return bus_address_; }
  std::vector<std::pair<std::string, std::string>> Environment() const;
  void Use();

 private:
  std::unique_ptr<TempDir> dir_;
  std::string bus_address_;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
  std::vector<std::pair<std::string, std::string>> used_environment_;
  std::vector<std::unique_ptr<ScopedEnvironment>> used_;
};

#endif  // TESTING_SECRET_SERVICE_DAEMON_H
