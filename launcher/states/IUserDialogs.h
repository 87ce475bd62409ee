#pragma once
// The modal dialogs a flow may put in front of the user: the open-file dialog and message boxes. Flows ask
// the main window for them (IMainWindow::GetDialogs), so that they stay free of the toolkit and a test can
// answer in the user's place.
//
// Main thread only.

#include <optional>
#include <string>

class IUserDialogs {
public:
  // The open-file dialog titled `title`, showing only files named like `filterPattern` under the description
  // `filterName`: the existing file chosen, or none when the user cancelled.
  virtual std::optional<std::string> ChooseFile(const std::string& title, const std::string& filterName,
                                                const std::string& filterPattern) = 0;
  // A message with an OK button.
  virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;

protected:
  ~IUserDialogs() = default;
};

// The system's dialogs, modal over the application's active window.
IUserDialogs& SystemDialogs();
