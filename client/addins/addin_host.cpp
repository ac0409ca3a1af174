/*
 * Drives a vector of add-ins, held in connection order, through start-up and shutdown.
 * DisconnectAll leaves the disconnected objects in the vector, and UnloadAll empties it from the
 * back.
 */
#include "addin_host.h"

#include "hresult_text.h"

AddinHost::~AddinHost() {
  // After an explicit DisconnectAll this repeats nothing, because a step that has already run just
  // answers S_OK.
  DisconnectAll([](const std::string&) {});
  UnloadAll();
}

void AddinHost::ConnectAll(const std::vector<AddinListEntry>& entries, IDispatch* application,
                           const Reporter& report) {
  for (const AddinListEntry& entry : entries) {
    if (!entry.LoadsAtStartup()) continue;
    std::string error;
    std::unique_ptr<ConnectedAddin> addin = ConnectedAddin::Connect(entry, application, &error);
    if (addin) {
      addins_.push_back(std::move(addin));
    } else {
      report(error);
    }
  }
}

void AddinHost::DisconnectAll(const Reporter& report) {
  for (const std::unique_ptr<ConnectedAddin>& addin : addins_) {
    const HRESULT hr = addin->BeginShutdown();
    if (FAILED(hr)) {
      report("the add-in " + addin->Entry().progId + " failed OnBeginShutdown with " +
             HresultText(hr));
    }
  }
  for (auto addin = addins_.rbegin(); addin != addins_.rend(); ++addin) {
    const HRESULT hr = (*addin)->Disconnect();
    if (FAILED(hr)) {
      report("the add-in " + (*addin)->Entry().progId + " failed OnDisconnection with " +
             HresultText(hr));
    }
  }
}

void AddinHost::UnloadAll() {
  while (!addins_.empty()) {
    // The answer can be ignored: destroying the add-in does not close a library that asked to stay
    // loaded.
    addins_.back()->Unload();
    addins_.pop_back();
  }
}
