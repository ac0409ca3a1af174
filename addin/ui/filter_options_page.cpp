/*
 * Moves three filter settings between the registry, the page's members and its edit fields.
 * Opening the page loads the members and then lets the base class show them; edits and "Default"
 * only mark the page as modified; applying it reads the fields back, and OnOK stores the members.
 */
#include "filter_options_page.h"

#include <limits>

#include "dialogs.h"
#include "page_values.h"
#include "settings_key.h"

CFilterOptionsPage::CFilterOptionsPage() : CPropertyPage(FilterOptionsTemplate()) {}

CFilterOptionsPage::~CFilterOptionsPage() = default;

BOOL CFilterOptionsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  if (code == EN_CHANGE &&
      (id == IDC_NONSPAM_BIAS || id == IDC_COMBINATION_MAX || id == IDC_SPAM_THRESHOLD)) {
    SetModified(TRUE);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_FILTER_DEFAULT) {
    OnDefault();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

void CFilterOptionsPage::DoDataExchange(CDataExchange* exchange) {
  CPropertyPage::DoDataExchange(exchange);
  // Each range check directly follows the exchange of its own field, because a refusal puts the
  // focus on the control exchanged last.
  DDX_Text(exchange, IDC_NONSPAM_BIAS, m_fNonSpamBias);
  DDX_Text(exchange, IDC_COMBINATION_MAX, m_nCombinationMax);
  // A maximum of 0 would combine no token at all, and the settings load refuses it.
  DDV_MinMaxUInt(exchange, m_nCombinationMax, settings::kLowestCombinationMax,
                 std::numeric_limits<std::uint32_t>::max());
  DDX_Text(exchange, IDC_SPAM_THRESHOLD, m_fSpamThreshold);
  DDV_MinMaxFloat(exchange, m_fSpamThreshold, settings::kLowestSpamThreshold,
                  settings::kHighestSpamThreshold);
}

BOOL CFilterOptionsPage::OnInitDialog() {
  ScopedKey key;
  const bool opened = pages::OpenExisting(pages::SettingsKeyPath(), key);
  if (opened) {
    // Has to come before the base class call below, which fills the fields from the members.
    m_fNonSpamBias =
        pages::ReadFloat(key.Get(), settings::kNonSpamBias).value_or(kBuiltInNonSpamBias);
    m_nCombinationMax =
        pages::ReadDword(key.Get(), settings::kCombinationMax).value_or(kBuiltInCombinationMax);
    m_fSpamThreshold =
        pages::ReadFloat(key.Get(), settings::kSpamThreshold).value_or(kBuiltInSpamThreshold);
  }
  const BOOL result = CPropertyPage::OnInitDialog();
  // Comes after the base class call, which has just shown the members' initial zeros; done
  // earlier, the clearing would be overwritten.
  if (!opened) {  // no settings at all: empty fields, until typed or "Default"
    for (const int id : {IDC_NONSPAM_BIAS, IDC_COMBINATION_MAX, IDC_SPAM_THRESHOLD}) {
      SetDlgItemText(id, "");
    }
  }
  return result;
}

void CFilterOptionsPage::OnDefault() {
  m_fNonSpamBias = kBuiltInNonSpamBias;
  m_nCombinationMax = kBuiltInCombinationMax;
  m_fSpamThreshold = kBuiltInSpamThreshold;
  // FALSE copies the members to the fields, so the built-in values replace whatever was typed,
  // valid or not.
  UpdateData(FALSE);
  SetModified(TRUE);
}

BOOL CFilterOptionsPage::OnApply() {
  if (!UpdateData(TRUE)) return FALSE;
  return CPropertyPage::OnApply();
}

void CFilterOptionsPage::OnOK() {
  // Stores the members as last exchanged and does not look at the fields, so UpdateData(TRUE) must
  // have succeeded before. If the key cannot be opened or created, nothing is stored.
  ScopedKey key;
  if (!pages::OpenOrCreate(pages::SettingsKeyPath(), key)) return;
  pages::WriteFloat(key.Get(), settings::kNonSpamBias, m_fNonSpamBias);
  pages::WriteDword(key.Get(), settings::kCombinationMax, m_nCombinationMax);
  pages::WriteFloat(key.Get(), settings::kSpamThreshold, m_fSpamThreshold);
}
