#pragma once
// The launcher's main window without a screen, for krtool commands that run the launcher's flows: the
// window operations do nothing, and each command decides what becomes of the page events.
//
// Main thread only.

#include "launcher/states/IHtmlScript.h"
#include "launcher/states/IMainWindow.h"

#include <string>
#include <vector>

namespace KrTool {

class HeadlessWindow : public IMainWindow, public IHtmlScript {
public:
  IHtmlScript& GetScript() override { return *this; }
  void Minimize() override {}
  void Close(Result) override {}
  void SetTitleVersion(const std::string&) override {}
  void EndWithHandoff(std::vector<std::string>) override {}
  void SetExitTerminates(bool) override {}

  using IHtmlScript::PostEvent;
  bool PostEvent(const std::string& name) override { return PostEvent(name, {}); }
};

// A headless window that keeps the page events the flows post, each as its name followed by its arguments.
class RecordingWindow final : public HeadlessWindow {
public:
  using HeadlessWindow::PostEvent;
  bool PostEvent(const std::string& name, const std::vector<std::string>& args) override
  {
    std::vector<std::string> event{name};
    event.insert(event.end(), args.begin(), args.end());
    m_events.push_back(std::move(event));
    return true;
  }
  bool CallArray(const std::string&, const std::vector<std::string>&) override { return true; }
  bool CallPositional(const std::string&, const std::vector<std::string>&) override { return true; }

  std::vector<std::vector<std::string>> m_events;
};

}  // namespace KrTool
