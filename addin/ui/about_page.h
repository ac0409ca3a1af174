// CAboutPage: the last tab of every page set, "About Corvane": the product's name and
// version and the maker's notice. It holds no settings and writes nothing.
#ifndef ADDIN_UI_ABOUT_PAGE_H
#define ADDIN_UI_ABOUT_PAGE_H

#include <string>

#include "platform/toolkit.h"

// The text the page shows: "Corvane 1.0.1002" first, then the maker's notice, lines joined by
// CR LF.
std::string AboutText();

class CAboutPage : public CPropertyPage {
 public:
  CAboutPage();
  ~CAboutPage() override;

  std::string m_strAboutText;  // shown in control 211

 protected:
  // The event table is empty.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* exchange) override;
  BOOL OnInitDialog() override;
};

#endif  // ADDIN_UI_ABOUT_PAGE_H
