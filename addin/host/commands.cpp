// The add-in object's commands: each calls its unit with the object's settings, classifier and
// store.
#include "inbox_scan.h"
#include "options_sheet.h"
#include "resources.h"
#include "run_training.h"
#include "settings_load.h"
#include "training_progress_dlg.h"
#include "training_state.h"
#include "vodiv_erezi.h"

// Returns the loader's verdict. The callback lets the loader open the options sheet during the
// load, on the pages it asks for and with kGeneral selected.
bool VodivErezi::LoadSettings() {
  const settings::LoadContext context{m_pStore, m_strProductName,
                                      [this](OptionsPageSet pages) { return ShowOptions(pages); }};
  return settings::LoadSettings(context, m_settings, m_filter, m_settingsRepair);
}

void VodivErezi::RunTraining() {
  m_strProductName = LoadResourceString(IDS_PROJNAME).value_or("");
  TrainingProgressDlg progress(m_hExplorerWnd);
  ::RunTraining(m_pStore, m_settings, m_filter, m_training, progress);
}

// The leading `::` is needed: inside the class the bare name finds this member, which takes no
// arguments.
void VodivErezi::ScanInbox() { ::ScanInbox(m_pStore, m_settings, m_filter, m_training); }

void VodivErezi::LoadTraining() { m_training = ::LoadTraining(m_filter, m_settings.trainingFile); }

std::string VodivErezi::WhyTrainingUnfit() const {
  return ::WhyTrainingUnfit(m_training, m_settings);
}

// Returns the sheet's own result; OnOptionsClick reloads the settings only when it is IDOK. The
// product name is refreshed first.
int VodivErezi::ShowOptions(OptionsPageSet pages, OptionsPage selected) {
  m_strProductName = LoadResourceString(IDS_PROJNAME).value_or("");
  return ::ShowOptions(m_hExplorerWnd, pages, selected);
}
