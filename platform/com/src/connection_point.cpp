/*
 * Keeps the sinks subscribed to one event interface of a container and calls them when an event
 * fires. Advise files a sink under a fresh cookie, Unadvise takes it out by that cookie, and Fire
 * walks a copy of the list while checking each cookie against the live one. Sinks may therefore
 * subscribe or unsubscribe from inside an event. References to a point are counted on its
 * container, so holding either keeps the container alive.
 */
#include "platform/connection_point.h"

#include <algorithm>
#include <utility>

ConnectionPointImpl::ConnectionPointImpl(IConnectionPointContainer* container,
                                         REFIID eventInterface)
    : container_(container), eventInterface_(eventInterface) {}

ConnectionPointImpl::~ConnectionPointImpl() { UnadviseAll(); }

HRESULT ConnectionPointImpl::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid == IUnknown::iid || riid == IConnectionPoint::iid) {
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG ConnectionPointImpl::AddRef() { return container_->AddRef(); }

ULONG ConnectionPointImpl::Release() { return container_->Release(); }

HRESULT ConnectionPointImpl::GetConnectionInterface(IID* eventInterface) {
  if (eventInterface == nullptr) return E_POINTER;
  *eventInterface = eventInterface_;
  return S_OK;
}

HRESULT ConnectionPointImpl::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) return E_POINTER;
  container_->AddRef();
  *container = container_;
  return S_OK;
}

HRESULT ConnectionPointImpl::Advise(IUnknown* sink, DWORD* cookie) {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (sink == nullptr) return E_POINTER;
  // The event interface derives from IDispatch alone, so its pointer is an IDispatch pointer.
  void* events = nullptr;
  // Fire needs nothing but Invoke, so a sink that does not know the event interface is still
  // accepted through plain IDispatch.
  if (FAILED(sink->QueryInterface(eventInterface_, &events)) || events == nullptr) {
    events = nullptr;
    if (FAILED(sink->QueryInterface(IDispatch::iid, &events)) || events == nullptr) {
      return CONNECT_E_CANNOTCONNECT;
    }
  }
  const DWORD given = NextCookie();
  // Attach takes over the reference QueryInterface already counted. Nothing looks for duplicates:
  // a sink advised twice holds two cookies and gets each event twice.
  connections_.push_back(
      Connection{given, ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(events))});
  *cookie = given;
  return S_OK;
}

HRESULT ConnectionPointImpl::Unadvise(DWORD cookie) {
  const auto found = std::find_if(connections_.begin(), connections_.end(),
                                  [cookie](const Connection& c) { return c.cookie == cookie; });
  if (found == connections_.end()) return CONNECT_E_NOCONNECTION;
  // Released after it has left the list, so the sink's Release may call back in.
  const ComPtr<IDispatch> sink = std::move(found->sink);
  connections_.erase(found);
  return S_OK;
}

HRESULT ConnectionPointImpl::EnumConnections(IEnumConnections** connections) {
  if (connections != nullptr) *connections = nullptr;
  return E_NOTIMPL;
}

HRESULT ConnectionPointImpl::Fire(DISPID member, DISPPARAMS& params) {
  // A handler may release the last outside reference to the container; this one keeps it until the
  // loop is done.
  const ComPtr<IConnectionPointContainer> keepAlive(container_);
  // Advise and Unadvise in a handler change connections_, which would invalidate a loop over it.
  // The copy also holds a reference to each sink during its call.
  const std::vector<Connection> subscribed = connections_;
  HRESULT firstFailure = S_OK;
  for (const Connection& connection : subscribed) {
    // With cookies 1, 2 and 3, if sink 1 unadvises 2, then 2 is skipped and 3 is still called. A
    // sink added meanwhile waits for the next event.
    if (!IsConnected(connection.cookie)) continue;
    const HRESULT hr = connection.sink->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT,
                                               DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    // A failing sink does not stop the others; only the first failure is reported.
    if (FAILED(hr) && SUCCEEDED(firstFailure)) firstFailure = hr;
  }
  return firstFailure;
}

HRESULT ConnectionPointImpl::Fire(DISPID member) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  return Fire(member, none);
}

void ConnectionPointImpl::UnadviseAll() {
  // Released after the list is empty, so a sink's Release may call back in.
  const std::vector<Connection> ended = std::exchange(connections_, {});
}

bool ConnectionPointImpl::IsConnected(DWORD cookie) const {
  return std::any_of(connections_.begin(), connections_.end(),
                     [cookie](const Connection& c) { return c.cookie == cookie; });
}

DWORD ConnectionPointImpl::NextCookie() {
  // Counts up from 1; after wrapping around, skips 0 and the cookies still in use.
  do {
    // From 0xFFFFFFFF this wraps to 0, which is skipped because Advise hands out 0 on failure;
    // next comes 1, or 2 if 1 is still connected.
    ++lastCookie_;
  } while (lastCookie_ == 0 || IsConnected(lastCookie_));
  return lastCookie_;
}

HRESULT FindConnectionPointAmong(std::initializer_list<ConnectionPointImpl*> points, REFIID riid,
                                 IConnectionPoint** point) {
  if (point == nullptr) return E_POINTER;
  *point = nullptr;
  for (ConnectionPointImpl* candidate : points) {
    if (candidate->EventInterface() == riid) {
      candidate->AddRef();
      *point = candidate;
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}
