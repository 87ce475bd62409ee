#include "launcher/prefs/LocaleView.h"

void LocaleView::ReportLocale(const std::string& code)
{
  PostEvent("Locale.OnLoad", {code});
}
