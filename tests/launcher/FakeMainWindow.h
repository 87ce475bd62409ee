#pragma once
// A main window without a screen for the state tests: records the page events and window requests.

#include "launcher/states/IHtmlScript.h"
#include "launcher/states/IMainWindow.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

// The user's answers to the modal dialogs, given by a test in advance: the files to choose, one per open-file
// dialog (none left: cancel), and the answer to every question. What the dialogs showed is recorded.
class ScriptedDialogs final : public IUserDialogs {
public:
  struct Shown {
    std::string m_kind;  // "file", "message" or "question"
    std::string m_caption;
    std::string m_text;
    bool operator==(const Shown&) const = default;
  };

  std::optional<std::string> ChooseFile(const std::string& title, const std::string& filterName,
                                        const std::string& filterPattern) override
  {
    m_shown.push_back({"file", filterName + "|" + filterPattern, title});
    if (m_files.empty())
      return std::nullopt;
    std::string file = m_files.front();
    m_files.pop_front();
    return file;
  }
  void ShowMessage(const std::string& caption, const std::string& text) override
  {
    m_shown.push_back({"message", caption, text});
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override
  {
    m_shown.push_back({"question", caption, text});
    return m_yes;
  }

  std::deque<std::string> m_files;
  bool m_yes = false;
  std::vector<Shown> m_shown;
};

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
  void EndWithHandoff(std::vector<std::string> arguments) override { m_handoff = std::move(arguments); }
  void SetExitTerminates(bool terminates) override { m_exitTerminates = terminates; }
  IUserDialogs& GetDialogs() override { return m_dialogs; }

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
  std::vector<std::string> m_handoff;
  bool m_exitTerminates = false;
  ScriptedDialogs m_dialogs;
};
