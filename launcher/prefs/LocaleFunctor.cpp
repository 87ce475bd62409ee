#include "launcher/prefs/LocaleFunctor.h"

#include "config/ConfigKeys.h"
#include "config/GlobalVar.h"

#include <utility>

namespace {

GlobalVar s_localization("localization");

}  // namespace

LocaleFunctor::LocaleFunctor(Strong<ILocaleView> view) : m_view(std::move(view)) {}

void LocaleFunctor::Load()
{
  m_view->ReportLocale(s_localization.GetString());
}

void LocaleFunctor::Save(const std::string& code)
{
  s_localization.Set(code);
  Config::UserSettings().Save();
  m_view->ReportLocale(code);
}
