// AddinHost: the add-ins of the client's list that load at startup, connected together.
//
// ConnectAll connects, in list order, every entry whose LoadBehavior has kLoadAtStartup; an
// add-in that fails is reported and left out, and the others still connect. Shutdown runs in
// the system's order: OnBeginShutdown to every add-in, then for each in reverse order
// OnDisconnection and the release of its object (DisconnectAll); later, once the host has let
// go of the sinks the add-ins may have left subscribed, DllCanUnloadNow and dlclose for each
// in reverse order (UnloadAll).
#ifndef CLIENT_ADDINS_ADDIN_HOST_H
#define CLIENT_ADDINS_ADDIN_HOST_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addin_list.h"
#include "connected_addin.h"
#include "platform/dispatch.h"

class AddinHost {
 public:
  // Called with one sentence per failure (no line break).
  using Reporter = std::function<void(const std::string&)>;

  AddinHost() = default;
  AddinHost(const AddinHost&) = delete;
  AddinHost& operator=(const AddinHost&) = delete;
  // Disconnects and unloads whatever is still connected.
  ~AddinHost();

  // Connects the add-ins of `entries` that load at startup to `application`.
  void ConnectAll(const std::vector<AddinListEntry>& entries, IDispatch* application,
                  const Reporter& report);
  void DisconnectAll(const Reporter& report);
  void UnloadAll();

  const std::vector<std::unique_ptr<ConnectedAddin>>& Addins() const { return addins_; }

 private:
  std::vector<std::unique_ptr<ConnectedAddin>> addins_;
};

#endif  // CLIENT_ADDINS_ADDIN_HOST_H
