// VodivEreziProbe: what the add-in object's own tests look at inside it.
#ifndef ADDIN_TESTS_VODIV_EREZI_PROBE_H
#define ADDIN_TESTS_VODIV_EREZI_PROBE_H

#include "vodiv_erezi.h"

struct VodivEreziProbe {
  // The object over `store`, as a connection that opened it leaves it.
  static void SetStore(VodivErezi& addin, IMsgStore* store) { addin.m_pStore = store; }
  static const std::string& ProductName(const VodivErezi& addin) { return addin.m_strProductName; }
  static IMAPISession* Session(const VodivErezi& addin) { return addin.m_pSession; }
  static IMsgStore* Store(const VodivErezi& addin) { return addin.m_pStore; }
  static HWND ExplorerWindow(const VodivErezi& addin) { return addin.m_hExplorerWnd; }
  static const HeldTraining& Training(const VodivErezi& addin) { return addin.m_training; }
  static bool TrainingLoaded(const VodivErezi& addin) { return addin.m_bTrainingLoaded; }
  static void SetTrainingLoaded(VodivErezi& addin, bool loaded) {
    addin.m_bTrainingLoaded = loaded;
  }
  static const std::optional<settings::SettingsRepair>& Repair(const VodivErezi& addin) {
    return addin.m_settingsRepair;
  }
  // The settings the connection loaded; a test may change one that no stored value can hold.
  static settings::Values& Settings(VodivErezi& addin) { return addin.m_settings; }
  static const settings::Values& Settings(const VodivErezi& addin) { return addin.m_settings; }
  static EventSink& ScanSink(VodivErezi& addin) { return addin.m_scanSink; }
  static EventSink& ApplicationSink(VodivErezi& addin) { return addin.m_applicationSink; }
};

#endif  // ADDIN_TESTS_VODIV_EREZI_PROBE_H
