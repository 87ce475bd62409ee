#include "launcher/states/IView.h"

#include "launcher/states/Timer.h"
#include "launcher/states/IHtmlScript.h"
#include "launcher/states/IMainWindow.h"

bool IView::PostEvent(const std::string& name, const std::vector<std::string>& args)
{
  IHtmlScript& script = m_window->GetScript();
  return args.empty() ? script.PostEvent(name) : script.PostEvent(name, args);
}

Strong<Timer> IView::MakeTimer(int32_t key)
{
  return MakeStrong<Timer>(key, m_window);
}
