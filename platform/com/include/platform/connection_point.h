// Connection points: how an event source hands its events to the sinks that subscribe.
//
// A source is an IConnectionPointContainer with one IConnectionPoint per event interface it
// fires. A subscriber finds the point for the event interface, calls Advise with its sink and
// keeps the cookie, and ends the subscription with Unadvise(cookie). While subscribed, the
// source holds a reference to the sink.
//
// ConnectionPointImpl below is the connection point that our event sources embed.
#ifndef PLATFORM_CONNECTION_POINT_H
#define PLATFORM_CONNECTION_POINT_H

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/dispatch.h"
#include "platform/types.h"
#include "platform/unknown.h"

inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHresult(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHresult(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHresult(0x80040202);

// Enumerators of connection points and of connections. We never enumerate: the methods that
// would hand them out answer E_NOTIMPL.
struct IEnumConnectionPoints : IUnknown {
  static constexpr IID iid{
      0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

 protected:
  ~IEnumConnectionPoints() = default;
};

struct IEnumConnections : IUnknown {
  static constexpr IID iid{
      0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

 protected:
  ~IEnumConnections() = default;
};

struct IConnectionPoint;

struct IConnectionPointContainer : IUnknown {
  static constexpr IID iid{
      0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  // The connection point for the event interface `riid`, with a reference for the caller;
  // CONNECT_E_NOCONNECTION when the object fires no such events.
  virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

struct IConnectionPoint : IUnknown {
  static constexpr IID iid{
      0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

  // The event interface whose events this point delivers.
  virtual HRESULT GetConnectionInterface(IID* eventInterface) = 0;
  // The object that fires the events, with a reference for the caller.
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  // Subscribes `sink`, which must answer for the event interface, and gives the cookie that
  // names the subscription. CONNECT_E_CANNOTCONNECT when the sink does not answer for it.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  // Ends the subscription `cookie` and releases its sink; CONNECT_E_NOCONNECTION when there
  // is none.
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

 protected:
  ~IConnectionPoint() = default;
};

inline constexpr const IID& IID_IConnectionPointContainer = IConnectionPointContainer::iid;
inline constexpr const IID& IID_IConnectionPoint = IConnectionPoint::iid;

// The connection point of an event source for one event interface, embedded as a member of
// the source object (the container).
//
// The event interface must be a dispinterface, declared as deriving from IDispatch alone:
// events reach the sinks through IDispatch::Invoke. Advise asks the sink for the event
// interface, or failing that for IDispatch, and keeps that reference until Unadvise,
// UnadviseAll or destruction. Cookies count up from 1; no two live subscriptions share one.
//
// The point has no reference count of its own: AddRef and Release go to the container, so
// handing out the point keeps the container alive. QueryInterface answers IUnknown and
// IConnectionPoint with the point itself.
//
// Fire delivers an event to the sinks subscribed when it starts. Each sink is held by a
// reference during its call, and so is the container; a sink unsubscribed meanwhile (by
// itself or by another) is skipped, and one subscribed meanwhile gets the next event. Sinks
// may therefore subscribe and unsubscribe from inside an event.
class ConnectionPointImpl final : public IConnectionPoint {
 public:
  // `container` is the object that embeds this point and must outlive it.
  ConnectionPointImpl(IConnectionPointContainer* container, REFIID eventInterface);
  // Releases the sinks still subscribed.
  ~ConnectionPointImpl();
  ConnectionPointImpl(const ConnectionPointImpl&) = delete;
  ConnectionPointImpl& operator=(const ConnectionPointImpl&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetConnectionInterface(IID* eventInterface) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  // Calls Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, ...) on
  // every sink, in the order they subscribed. Returns the first failure, or S_OK.
  HRESULT Fire(DISPID member, DISPPARAMS& params);
  // The same, for an event without arguments.
  HRESULT Fire(DISPID member);
  // Ends every subscription, as when the source goes away.
  void UnadviseAll();

  const IID& EventInterface() const { return eventInterface_; }
  std::size_t ConnectionCount() const { return connections_.size(); }

 private:
  struct Connection {
    DWORD cookie;
    ComPtr<IDispatch> sink;
  };

  bool IsConnected(DWORD cookie) const;
  DWORD NextCookie();

  IConnectionPointContainer* const container_;
  const IID eventInterface_;
  std::vector<Connection> connections_;
  DWORD lastCookie_ = 0;
};

// FindConnectionPoint for a container: the one of `points` whose event interface is `riid`,
// with a reference for the caller, or CONNECT_E_NOCONNECTION.
HRESULT FindConnectionPointAmong(std::initializer_list<ConnectionPointImpl*> points, REFIID riid,
                                 IConnectionPoint** point);

#endif  // PLATFORM_CONNECTION_POINT_H
