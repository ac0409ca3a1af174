// VodivErezi: the add-in object. The mail client creates it through the class factory and
// connects it; it owns everything the commands and events use.
#ifndef ADDIN_VODIV_EREZI_H
#define ADDIN_VODIV_EREZI_H

#include <optional>
#include <string>

#include "event_sink.h"
#include "identities.h"
#include "options_pages.h"
#include "platform/com_ptr.h"
#include "platform/dispatch.h"
#include "platform/dispatch_stubs.h"
#include "platform/error_info.h"
#include "platform/extensibility.h"
#include "platform/mapi.h"
#include "platform/office.h"
#include "platform/ole_window.h"
#include "platform/outlook.h"
#include "platform/registry.h"
#include "quastor.h"
#include "settings_load.h"
#include "settings_values.h"
#include "training_state.h"

// The object's own dual interface; it adds nothing to IDispatch.
struct IVodivErezi : IDispatch {
  static constexpr IID iid = IID_IVodivErezi;

 protected:
  ~IVodivErezi() = default;
};

class VodivErezi final : public DispatchStubs<IVodivErezi>,
                         public ISupportErrorInfo,
                         public DispatchStubs<_IDTExtensibility2> {
 public:
  // Creates an object with one reference, as the interface `riid` in `*object`. With `outer`,
  // the object becomes part of that aggregate: `riid` must be IUnknown, and what is handed out
  // is the object's own, non-delegating IUnknown.
  static HRESULT Create(IUnknown* outer, REFIID riid, void** object);

  VodivErezi(const VodivErezi&) = delete;
  VodivErezi& operator=(const VodivErezi&) = delete;

  // IUnknown, delegating to the outer object when aggregated. Interfaces are matched in this
  // order: IVodivErezi, IDispatch (that of _IDTExtensibility2), ISupportErrorInfo,
  // _IDTExtensibility2; IUnknown is the IVodivErezi part.
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // ISupportErrorInfo: S_OK for IVodivErezi, S_FALSE for every other interface.
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  // _IDTExtensibility2.
  HRESULT OnConnection(IDispatch* application, ext_ConnectMode connectMode,
                       IDispatch* addInInstance, SAFEARRAY** custom) override;
  HRESULT OnDisconnection(ext_DisconnectMode removeMode, SAFEARRAY** custom) override;
  HRESULT OnAddInsUpdate(SAFEARRAY** custom) override;
  HRESULT OnStartupComplete(SAFEARRAY** custom) override;
  HRESULT OnBeginShutdown(SAFEARRAY** custom) override;

  // Reads the settings into the object (see settings::LoadSettings): the settings, the filter's
  // parameters and m_settingsRepair.
  bool LoadSettings();

  // Adds the command bar "<product>Addin" with its three buttons to the active explorer.
  HRESULT InstallToolbar();

  // The event handlers.
  void OnScanClick(IDispatch* ctrl, VARIANT_BOOL* cancelDefault);
  void OnOptionsClick(IDispatch* ctrl, VARIANT_BOOL* cancelDefault);
  // The commands, on the object's settings, classifier and store: RunTraining (the progress
  // dialog owned by the explorer's window), ScanInbox, LoadTraining (into m_training) and
  // WhyTrainingUnfit, as mail/run_training.h, inbox_scan.h and training_state.h have them.
  void RunTraining();
  void ScanInbox();
  void LoadTraining();
  std::string WhyTrainingUnfit() const;
  // The options sheet (see options_sheet.h), owned by the explorer's window.
  int ShowOptions(OptionsPageSet pages, OptionsPage selected = OptionsPage::kGeneral);

  // Routes an event that sink `sink` received: NewMail (sink 1) and Click (sinks 2 to 4) reach
  // their handlers; every other event is answered S_OK and changes nothing.
  HRESULT DispatchEvent(SinkNumber sink, DISPID member, DISPPARAMS* params);

 private:
  friend struct VodivEreziProbe;  // the object's own tests look at its state

  // Fields, in the order the object's contract gives them, the settings gathered in one value.
  ULONG m_nReferences = 0;
  ComPtr<_Application> m_pApplication;
  ComPtr<CommandBarButton> m_pTrainButton;
  ComPtr<CommandBarButton> m_pScanButton;
  ComPtr<CommandBarButton> m_pOptionsButton;
  HWND m_hExplorerWnd = nullptr;
  Quastor m_filter;
  settings::Values m_settings;
  IMAPISession* m_pSession = nullptr;
  IMsgStore* m_pStore = nullptr;
  std::string m_strProductName;
  // Beyond the contract: what the training in m_filter holds, as LoadTraining found its file
  // or as the last training run left it, and whether that run was cancelled half-way.
  HeldTraining m_training;
  // Beyond the contract: a stored value that the last settings load could not use, and the
  // page of the options sheet that holds it. While it is set the settings are not all loaded:
  // the connection stands so that they can be mended, but only the options command works, and
  // it opens the sheet on that page. A load that succeeds clears it.
  std::optional<settings::SettingsRepair> m_settingsRepair;
  bool m_bTrainingLoaded = false;  // LoadTraining has run since the connection

  // The event sinks, each keeping the cookie of its subscription.
  EventSink m_applicationSink{*this, SinkNumber::kApplication, DIID_ApplicationEvents};
  EventSink m_trainSink{*this, SinkNumber::kTrainButton, DIID__CommandBarButtonEvents};
  EventSink m_scanSink{*this, SinkNumber::kScanButton, DIID__CommandBarButtonEvents};
  EventSink m_optionsSink{*this, SinkNumber::kOptionsButton, DIID__CommandBarButtonEvents};

  // The object's own IUnknown: never delegates, and is what an aggregate holds.
  class InnerUnknown final : public IUnknown {
   public:
    explicit InnerUnknown(VodivErezi& object) : object_(object) {}
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

   private:
    VodivErezi& object_;
  };

  explicit VodivErezi(IUnknown* outer);
  ~VodivErezi() override;

  InnerUnknown m_inner{*this};
  IUnknown* m_pOuter;  // the aggregate's IUnknown, or our own inner one
};

#endif  // ADDIN_VODIV_EREZI_H
