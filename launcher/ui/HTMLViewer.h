#pragma once
// The launcher's main window: the page "vfs://Launcher/res/launcher.htm" in a frameless window of the
// built-in size. When the page's first document completes the window creates MainState, sends "AppReady"
// and waits, with a bound, for the page's command 666 (script calls are asynchronous here); without it
// the window closes with Ok and start-up reports the failure. A page that cannot take the call (no
// MessageProc, or a script error) closes the window as soon as that is known. Page commands go to MainState after the
// window's own codes (666, 1002, 10002, 1004, 2001).
//
// Main thread only.

#include "basic/RefCounter.h"
#include "launcher/ui/HtmlDialog.h"
#include "launcher/states/IMainWindow.h"

#include <string>
#include <vector>

class AppParams;
class LauncherMapFile;
class MainState;

class HTMLViewer : public CHtmlDialog, public IMainWindow {
public:
  // How long the page has to answer "AppReady" with command 666, milliseconds.
  static constexpr unsigned kReadyWaitMs = 5000;

  // `handoffArguments` receives the arguments of EndWithHandoff; it must outlive the window.
  HTMLViewer(std::string pageAddress, std::string registryKey, Strong<AppParams> params,
             std::vector<std::string>* handoffArguments);
  ~HTMLViewer() override;

  bool IsPageReady() const { return m_pageReady; }
  const Strong<MainState>& GetMainState() const { return m_mainState; }

  // CHtml_Host_Handlers
  bool OnAppCommand(int32_t code, const std::string& param) override;
  void OnDocumentComplete() override;

  // IMainWindow
  IHtmlScript& GetScript() override;
  void Minimize() override;
  void Close(IMainWindow::Result result) override;
  void SetTitleVersion(const std::string& version) override;
  void EndWithHandoff(std::vector<std::string> arguments) override;
  void SetExitTerminates(bool terminates) override { m_exitTerminates = terminates; }

protected:
  bool OnInitDialog() override;

private:
  static gboolean OnReadyWaitOver(gpointer self);
  // Closes the window unless the page confirmed readiness (start-up then reports the failure).
  void GiveUpWaitingForThePage();
  static void OnActiveChanged(GObject* window, GParamSpec* property, gpointer self);
  static gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  void Raise();
  void ReportActiveState();
  void ReleaseMainState();

  Strong<MainState> m_mainState;
  std::vector<std::string>* m_handoffArguments;
  Strong<AppParams> m_params;
  Strong<LauncherMapFile> m_mapFile;
  bool m_pageReady = false;
  bool m_documentCompleteSeen = false;
  bool m_exitTerminates = false;
  bool m_minimized = false;
  unsigned m_readyWait = 0;
};
