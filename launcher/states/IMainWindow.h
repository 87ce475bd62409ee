#pragma once
// What the states and views may ask of the main window. Views refer to the window without owning it.
//
// Main thread only.

#include "launcher/states/IUserDialogs.h"

#include <string>
#include <vector>

class IHtmlScript;

class IMainWindow {
public:
  // How a closed window ended, as the start-up sequence reads it.
  enum class Result { Ok, Cancel };

  // The page's script bridge.
  virtual IHtmlScript& GetScript() = 0;
  virtual void Minimize() = 0;
  // Ends the window's run; the window releases MainState first, so no view calls the page afterwards.
  virtual void Close(Result result) = 0;
  // Title "Kestrel Realms (<version>)".
  virtual void SetTitleVersion(const std::string& version) = 0;
  // Closes the window and hands `arguments` to the patch tool started after it closed, each one argument of
  // the tool as it stands (no splitting, no quoting); none starts no tool.
  virtual void EndWithHandoff(std::vector<std::string> arguments) = 0;
  // While set, the exit command ends the process at once (a download is running).
  virtual void SetExitTerminates(bool terminates) = 0;
  // The modal dialogs over this window; the system's unless a window answers in the user's place.
  virtual IUserDialogs& GetDialogs() { return SystemDialogs(); }

protected:
  ~IMainWindow() = default;
};
