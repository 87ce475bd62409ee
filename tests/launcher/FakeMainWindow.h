#pragma once
// A main window without a screen for the state tests: records the page events and window requests.

#include "launcher/states/IHtmlScript.h"
#include "launcher/states/IMainWindow.h"

#include <string>
#include <vector>

struct PageCall {
  std::string m_function;
  std::vector<std::string> m_args;
  bool operator==(const PageCall&) const = default;
};

class FakeMainWindow : public IMainWindow, public IHtmlScript {
public:
  IHtmlScript& GetScript() override { return *this; }
  void Minimize() override { ++m_minimized; }
  void Close(Result result) override { m_closed.push_back(result); }
  void SetTitleVersion(const std::string& version) override { m_title = version; }
  void EndWithHandoff(const std::string& arguments) override { m_handoff = arguments; }
  void SetExitTerminates(bool terminates) override { m_exitTerminates = terminates; }

  bool PostEvent(const std::string& name, const std::vector<std::string>& args) override
  {
    std::vector<std::string> all = {name};
    all.insert(all.end(), args.begin(), args.end());
    m_calls.push_back({"MessageProc", all});
    return true;
  }
  bool PostEvent(const std::string& name) override { return PostEvent(name, {}); }
  bool CallArray(const std::string& function, const std::vector<std::string>& args) override
  {
    m_calls.push_back({function, args});
    return true;
  }
  bool CallPositional(const std::string& function, const std::vector<std::string>& args) override
  {
    m_calls.push_back({function, args});
    return true;
  }

  std::vector<PageCall> m_calls;
  int m_minimized = 0;
  std::vector<Result> m_closed;
  std::string m_title;
  std::string m_handoff;
  bool m_exitTerminates = false;
};
