// EventSink: one of the add-in object's four subscriptions to the mail client's events.
#ifndef ADDIN_EVENT_SINK_H
#define ADDIN_EVENT_SINK_H

#include "platform/com_ptr.h"
#include "platform/dispatch.h"

class VodivErezi;

// The sinks and the events they are told of.
enum class SinkNumber { kApplication = 1, kTrainButton = 2, kScanButton = 3, kOptionsButton = 4 };

// A sink answers for its event interface, IUnknown and IDispatch with itself, and counts its
// references on the add-in object. Invoke hands every event to VodivErezi::DispatchEvent.
class EventSink final : public IDispatch {
 public:
  static constexpr DWORD kNoCookie = 0xFEFEFEFE;

  EventSink(VodivErezi& owner, SinkNumber number, const IID& eventInterface)
      : owner_(owner), number_(number), eventInterface_(eventInterface) {}
  EventSink(const EventSink&) = delete;
  EventSink& operator=(const EventSink&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                        DISPID* ids) override;
  HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

  // Subscribes to `source`'s connection point for the event interface, keeping the cookie.
  HRESULT Advise(IUnknown* source);
  // Ends the subscription; the cookie becomes kNoCookie.
  HRESULT Unadvise(IUnknown* source);

  DWORD cookie() const { return cookie_; }

 private:
  VodivErezi& owner_;
  SinkNumber number_;
  IID eventInterface_;
  DWORD cookie_ = kNoCookie;
};

#endif  // ADDIN_EVENT_SINK_H
