#pragma once
// The language's page event. The page picks its texts and style sheets by the code itself.
//
// Main thread only.

#include "launcher/states/IView.h"

#include <string>

class ILocaleView : public IView {
public:
  using IView::IView;

  // "Locale.OnLoad" with the language code (empty: the page's default language).
  virtual void ReportLocale(const std::string& code) = 0;
};

class LocaleView : public ILocaleView {
public:
  using ILocaleView::ILocaleView;

  void ReportLocale(const std::string& code) override;
};
