// VodivErezi: the add-in object. The mail client creates it through the class factory and
// connects it; it owns everything the commands and events use.
#ifndef ADDIN_VODIV_EREZI_H
#define ADDIN_VODIV_EREZI_H

#include <list>
#include <optional>
#include <string>

#include "event_sink.h"
#include "identities.h"
#include "options_sheet.h"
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
#include "quastor_training_check.h"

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

  // Reads the settings into the object, writing defaults back where a value is missing, and
  // makes sure a MAPI profile, a spam folder and at least one nonspam folder are set, sending
  // the user to the options sheet when they cannot be established. False when the user
  // cancelled the sheet while a required setting was missing, or when a stored value or the
  // registry cannot be used (told in a message box and an error event; a stored value also
  // sets m_settingsRepair). A "NonSpam Bias" or "Combination Max" of another type, and a
  // nonspam folder value that is no string, are ignored with a warning event. Both folder
  // checks run, whatever the first gives.
  bool LoadSettings();
  bool CheckSpamFolder(HKEY settingsKey);
  bool CheckNonSpamFolders(const std::string& settingsKeyPath);
  // Ends a settings load with `problem`: a message box and an error event. With `repairOn`,
  // the problem is a stored value that the page `repairOn` of the options sheet can mend, and
  // it is kept in m_settingsRepair. Returns false.
  bool StopLoadingSettings(const std::string& problem, std::optional<OptionsPage> repairOn);

  // Adds the command bar "<product>Addin" with its three buttons to the active explorer.
  HRESULT InstallToolbar();

  // The event handlers.
  void OnScanClick(IDispatch* ctrl, VARIANT_BOOL* cancelDefault);
  void OnOptionsClick(IDispatch* ctrl, VARIANT_BOOL* cancelDefault);
  // Rebuilds the classifier from the nonspam folders and the spam folder, showing progress.
  // Trains nothing, keeping the previous training, when no message of a side was counted or
  // none of a side could be read, and says why in a message box and the event log.
  void RunTraining();
  // Scores every unread message of the Inbox and moves those scoring above the spam threshold
  // into the spam folder. Refuses, saying why in the event log, when the training held is not
  // fit to filter with (see WhyTrainingUnfit) or the spam folder cannot be opened.
  void ScanInbox();
  // Loads the training file into m_filter and records what it holds in m_training; reports a
  // file that cannot be used to the event log. A missing file is no training, not an error.
  void LoadTraining();
  // Why m_filter must not be used to filter (no training, damaged training data, a side
  // without messages, a cancelled training run), with what to do about it; empty when it may.
  std::string WhyTrainingUnfit() const;
  // Shows the options sheet with `pages`, `selected` selected when the set holds it (else the
  // set's first page); IDOK or IDCANCEL. When OK or Apply committed a page, reports
  // kEventSettingsSaved.
  int ShowOptions(OptionsPageSet pages, OptionsPage selected = OptionsPage::kGeneral);

  // Routes an event that sink `sink` received: NewMail (sink 1) and Click (sinks 2 to 4) reach
  // their handlers; every other event is answered S_OK and changes nothing.
  HRESULT DispatchEvent(SinkNumber sink, DISPID member, DISPPARAMS* params);

  // Fields, in the order the object's contract gives them; the operations of the add-in read
  // and write them directly.
  ULONG m_nReferences = 0;
  ComPtr<_Application> m_pApplication;
  ComPtr<CommandBarButton> m_pTrainButton;
  ComPtr<CommandBarButton> m_pScanButton;
  ComPtr<CommandBarButton> m_pOptionsButton;
  HWND m_hExplorerWnd = nullptr;
  Quastor m_filter;
  std::string m_strTrainingFile;
  std::string m_strSpamFolder;
  std::list<std::string> m_nonSpamFolders;
  float m_fSpamThreshold = 0.9f;
  std::string m_strMapiProfile;
  IMAPISession* m_pSession = nullptr;
  IMsgStore* m_pStore = nullptr;
  DWORD m_nTableReadSize = 100;
  std::string m_strProductName;
  // Beyond the contract: what the training in m_filter holds, as LoadTraining found its file
  // or as the last training run left it, and whether that run was cancelled half-way.
  TrainingDataCheck m_training;
  bool m_bTrainingCancelled = false;
  // Beyond the contract: a stored value that the last settings load could not use, and the
  // page of the options sheet that holds it. While it is set the settings are not all loaded:
  // the connection stands so that they can be mended, but only the options command works, and
  // it opens the sheet on that page. A load that succeeds clears it.
  struct SettingsRepair {
    OptionsPage page;
    std::string problem;
  };
  std::optional<SettingsRepair> m_settingsRepair;
  bool m_bTrainingLoaded = false;  // LoadTraining has run since the connection

  // The event sinks, each keeping the cookie of its subscription.
  EventSink m_applicationSink{*this, SinkNumber::kApplication, DIID_ApplicationEvents};
  EventSink m_trainSink{*this, SinkNumber::kTrainButton, DIID__CommandBarButtonEvents};
  EventSink m_scanSink{*this, SinkNumber::kScanButton, DIID__CommandBarButtonEvents};
  EventSink m_optionsSink{*this, SinkNumber::kOptionsButton, DIID__CommandBarButtonEvents};

 private:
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
