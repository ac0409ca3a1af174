#include "general_options_page.h"

#include <vector>

#include "dialogs.h"
#include "page_values.h"
#include "settings_key.h"

namespace {

constexpr const char* kTableSizeWarning = "Please enter a whole number between 50 and 2000000000.";

// Whether `text` starts (after blanks) with a whole number within the table sizes accepted.
bool StartsWithTableSize(const std::string& text) {
  std::size_t at = text.find_first_not_of(" \t");
  if (at == std::string::npos || text[at] < '0' || text[at] > '9') return false;
  std::uint64_t number = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    number = number * 10 + static_cast<std::uint64_t>(text[at] - '0');
    if (number > settings::kHighestTableReadSize) return false;
  }
  return number >= settings::kLowestTableReadSize;
}

// The names of the mail profiles, in the registry's enumeration order; empty when the
// profiles key does not open.
std::vector<std::string> ProfileNames() {
  std::vector<std::string> names;
  ScopedKey profiles;
  if (!pages::OpenExisting(settings::kProfilesKey, profiles)) return names;
  for (DWORD index = 0;; ++index) {
    char name[260];
    DWORD length = sizeof name;
    const LONG status =
        RegEnumKeyEx(profiles.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) continue;  // a name too long for the list is left out
    names.emplace_back(name, length);
  }
  return names;
}

}  // namespace

CGeneralOptionsPage::CGeneralOptionsPage() : CPropertyPage(GeneralOptionsTemplate()) {}

CGeneralOptionsPage::~CGeneralOptionsPage() = default;

BOOL CGeneralOptionsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  if ((id == IDC_MAPI_PROFILE && code == CBN_SELENDOK) ||
      ((id == IDC_TRAINING_FILE || id == IDC_TABLE_READ_SIZE) && code == EN_CHANGE)) {
    SetModified(TRUE);
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

void CGeneralOptionsPage::DoDataExchange(CDataExchange* exchange) {
  CPropertyPage::DoDataExchange(exchange);
  DDX_Control(exchange, IDC_MAPI_PROFILE, m_cbProfile);
  DDX_Text(exchange, IDC_TRAINING_FILE, m_strTrainingFile);
  // Every refusal asks for the range, also that of text holding no number at all.
  if (exchange->m_bSaveAndValidate && !exchange->Failed()) {
    std::string text;
    DDX_Text(exchange, IDC_TABLE_READ_SIZE, text);
    if (!StartsWithTableSize(text)) {
      exchange->PrepareEditCtrl(IDC_TABLE_READ_SIZE);
      exchange->Fail(kTableSizeWarning);
      return;
    }
  }
  DDX_Text(exchange, IDC_TABLE_READ_SIZE, m_nTableReadSize);
  DDV_MinMaxUInt(exchange, m_nTableReadSize, settings::kLowestTableReadSize,
                 settings::kHighestTableReadSize);
}

BOOL CGeneralOptionsPage::OnInitDialog() {
  {
    ScopedKey key;
    if (pages::OpenExisting(pages::SettingsKeyPath(), key)) {
      m_strTrainingFile = pages::ReadString(key.Get(), settings::kTrainingFile).value_or("");
      m_strProfile = pages::ReadString(key.Get(), settings::kMapiProfile).value_or("");
      // Any stored number is shown, also one the page will refuse, so that the user sees it.
      if (const auto size = pages::ReadDword(key.Get(), settings::kTableReadSize)) {
        m_nTableReadSize = *size;
      }
    }
  }
  const BOOL result = CPropertyPage::OnInitDialog();  // attaches the list, shows the fields
  for (const std::string& name : ProfileNames()) {
    const int index = m_cbProfile.AddString(name.c_str());
    if (name == m_strProfile) m_cbProfile.SetCurSel(index);
  }
  return result;
}

BOOL CGeneralOptionsPage::OnApply() {
  if (!UpdateData(TRUE)) return FALSE;
  return CPropertyPage::OnApply();
}

void CGeneralOptionsPage::OnOK() {
  ScopedKey key;
  if (!pages::OpenOrCreate(pages::SettingsKeyPath(), key)) return;
  std::string profile;
  if (m_cbProfile.GetLBText(m_cbProfile.GetCurSel(), profile) != CB_ERR) {
    pages::WriteString(key.Get(), settings::kMapiProfile, profile);
  }
  pages::WriteString(key.Get(), settings::kTrainingFile, m_strTrainingFile);
  pages::WriteDword(key.Get(), settings::kTableReadSize, m_nTableReadSize);
}
