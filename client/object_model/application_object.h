// ApplicationObject: the mail client's application object, which add-ins find with
// CoCreateInstance(CLSID_OutlookApplication) once the client has registered it as running.
//
// It shows at most one explorer, and is an event source (IConnectionPointContainer) with one
// connection point, for DIID_ApplicationEvents, on which FireNewMail delivers NewMail.
//
// References: Create gives one reference to the caller; the application holds its explorer
// and every subscribed sink. An add-in's sinks hold the add-in, which holds the application
// and its buttons: DisconnectSinks ends every subscription, the application's and those of
// every button of the explorer, and so breaks those cycles at shutdown.
#ifndef CLIENT_OBJECT_MODEL_APPLICATION_OBJECT_H
#define CLIENT_OBJECT_MODEL_APPLICATION_OBJECT_H

#include "platform/dispatch_stubs.h"
#include "explorer_object.h"
#include "platform/com_ptr.h"
#include "platform/connection_point.h"
#include "platform/outlook.h"

class ApplicationObject final : public DispatchStubs<_Application>,
                                public IConnectionPointContainer {
 public:
  // An application showing `explorer`, or none when it is null.
  static ComPtr<ApplicationObject> Create(ComPtr<ExplorerObject> explorer);

  ApplicationObject(const ApplicationObject&) = delete;
  ApplicationObject& operator=(const ApplicationObject&) = delete;

  // IUnknown: IUnknown, IDispatch and _Application give the application (its identity);
  // IConnectionPointContainer the event source.
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // _Application: the explorer with a reference, or S_OK with null when there is none.
  HRESULT ActiveExplorer(_Explorer** explorer) override;

  // IConnectionPointContainer: the point for DIID_ApplicationEvents, or
  // CONNECT_E_NOCONNECTION. Enumeration is not offered (E_NOTIMPL).
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

  // Tells every subscribed sink that mail has arrived: NewMail (DISPID_NEWMAIL), without
  // arguments. Returns the first failure of a sink, or S_OK.
  HRESULT FireNewMail();

  // Ends every subscription to the application's events and to those of the explorer's
  // buttons.
  void DisconnectSinks();

  // The explorer, or null.
  ExplorerObject* Explorer() const { return explorer_.Get(); }
  std::size_t SinkCount() const { return applicationEvents_.ConnectionCount(); }

 private:
  explicit ApplicationObject(ComPtr<ExplorerObject> explorer);
  ~ApplicationObject() override = default;

  ULONG references_ = 1;
  const ComPtr<ExplorerObject> explorer_;
  ConnectionPointImpl applicationEvents_{this, DIID_ApplicationEvents};
};

#endif  // CLIENT_OBJECT_MODEL_APPLICATION_OBJECT_H
