/*
 * Shows the fixed text of AboutText() in a single control; the text is loaded once when the page
 * opens, nothing is stored, and commands go on to the base class.
 */
#include "about_page.h"

#include "dialogs.h"

std::string AboutText() {
  return "Corvane 1.0.1002\r\n"
         "\r\n"
         "A spam filter that learns from your own mail which words mark a message as spam.\r\n"
         "\r\n"
         "Copyright (c) Orlenby. All rights reserved.\r\n"
         "\r\n"
         "Corvane comes without any warranty: check your spam folder now and then for mail "
         "that was moved there by mistake.";
}

CAboutPage::CAboutPage() : CPropertyPage(AboutTemplate()) {}

CAboutPage::~CAboutPage() = default;

BOOL CAboutPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  return CPropertyPage::OnCommand(wParam, lParam);
}

void CAboutPage::DoDataExchange(CDataExchange* exchange) {
  CPropertyPage::DoDataExchange(exchange);
  DDX_Text(exchange, IDC_ABOUT_TEXT, m_strAboutText);
}

BOOL CAboutPage::OnInitDialog() {
  // Must come before the base call, which runs DoDataExchange to copy the member into the control;
  // set afterwards, the text would not appear.
  m_strAboutText = AboutText();
  return CPropertyPage::OnInitDialog();
}
