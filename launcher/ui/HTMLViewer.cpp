#include "launcher/ui/HTMLViewer.h"

#include "basic/Report.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/Restart.h"
#include "launcher/states/CommandCodes.h"
#include "launcher/main/MainState.h"
#include "launcher/ui/LauncherMapFile.h"
#include "nstl/StrProc.h"
#include "resources/ApplicationIcon.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <string_view>

namespace {

// The big and small icons of the window, from the built-in application icon.
void SetIcons(GtkWindow* window)
{
  std::string_view png = Resources::ApplicationIcon();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader)
    return;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader);
    GdkPixbuf* small = gdk_pixbuf_scale_simple(icon, 16, 16, GDK_INTERP_BILINEAR);
    GList* icons = g_list_append(g_list_append(nullptr, icon), small);
    gtk_window_set_icon_list(window, icons);
    g_list_free(icons);
    g_object_unref(small);
  } else {
    KR_REPORT("Can't read the application icon");
  }
  g_object_unref(loader);
}

DragRect MainDragRect()
{
  DragRect rect;
  rect.m_right = Resources::LoadNumber(StringId::MainDragRight);
  rect.m_bottom = Resources::LoadNumber(StringId::MainDragBottom);
  return rect;
}

}  // namespace

HTMLViewer::HTMLViewer(std::string pageAddress, std::string registryKey, Strong<AppParams> params,
                       std::vector<std::string>* handoffArguments)
    : CHtmlDialog(std::move(pageAddress), std::move(registryKey), MainDragRect()),
      m_handoffArguments(handoffArguments), m_params(std::move(params))
{
}

HTMLViewer::~HTMLViewer()
{
  ReleaseMainState();
  if (m_readyWait)
    g_source_remove(m_readyWait);
  if (GtkWindow* window = GetGtkWindow())
    g_signal_handlers_disconnect_by_data(window, this);
}

bool HTMLViewer::OnInitDialog()
{
  m_mapFile = LauncherMapFile::Create([this] { Raise(); });
  if (!m_mapFile)
    return false;
  if (!CHtmlDialog::OnInitDialog())
    return false;
  GtkWindow* window = GetGtkWindow();
  SetIcons(window);
  gtk_window_set_title(window, Resources::LoadString(StringId::ProductName).c_str());
  SetClientSize(Resources::LoadNumber(StringId::MainWindowWidth), Resources::LoadNumber(StringId::MainWindowHeight));
  g_signal_connect(window, "notify::is-active", G_CALLBACK(OnActiveChanged), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(OnWindowState), this);
  return true;
}

void HTMLViewer::OnDocumentComplete()
{
  m_documentCompleteSeen = true;
  m_mainState = Strong<MainState>(new MainState(this, m_params));
  MainState::Publish(m_mainState);
  // The page answers "AppReady" with 666 while it runs the call. A page that cannot take the call (no
  // MessageProc, or its script fails) never will: the window closes at once instead of at the end of the wait.
  bool issued = GetScript().PostEvent("AppReady", {}, [this](const std::string& error) {
    if (!error.empty())
      GiveUpWaitingForThePage();
  });
  if (!issued) {
    GiveUpWaitingForThePage();
    return;
  }
  if (!m_pageReady && !IsEnded())
    m_readyWait = g_timeout_add(kReadyWaitMs, OnReadyWaitOver, this);
}

gboolean HTMLViewer::OnReadyWaitOver(gpointer self)
{
  auto* viewer = static_cast<HTMLViewer*>(self);
  viewer->m_readyWait = 0;
  viewer->GiveUpWaitingForThePage();
  return G_SOURCE_REMOVE;
}

void HTMLViewer::GiveUpWaitingForThePage()
{
  if (m_readyWait) {
    g_source_remove(m_readyWait);
    m_readyWait = 0;
  }
  if (!m_pageReady && !IsEnded())
    Close(IMainWindow::Result::Ok);
}

bool HTMLViewer::OnAppCommand(int32_t code, const std::string& param)
{
  switch (code) {
  case CommandCode::JavaScriptReady:
    m_pageReady = true;
    if (m_readyWait) {
      g_source_remove(m_readyWait);
      m_readyWait = 0;
    }
    return false;
  case CommandCode::AppExit:
    if (m_exitTerminates)
      Terminate(StrProc::ToBool(param));
    if (Strong<MainState> state = m_mainState)
      state->OnCommand(code, param);
    Close(IMainWindow::Result::Cancel);
    return true;
  case CommandCode::AppTerminate:
    Terminate(StrProc::ToBool(param));
  case CommandCode::AppSafeRestart:
    RestartSelf();
    Close(IMainWindow::Result::Cancel);
    return true;
  case CommandCode::AppMinimize:
    Minimize();
    return false;
  default:
    if (Strong<MainState> state = m_mainState)
      state->OnCommand(code, param);
    return false;
  }
}

IHtmlScript& HTMLViewer::GetScript()
{
  return GetHtmlCtrl().GetScript();
}

void HTMLViewer::Minimize()
{
  gtk_window_iconify(GetGtkWindow());
}

void HTMLViewer::Close(IMainWindow::Result result)
{
  ReleaseMainState();
  EndDialog(result == IMainWindow::Result::Ok ? CHtmlDialog::Result::Ok : CHtmlDialog::Result::Cancel);
}

void HTMLViewer::SetTitleVersion(const std::string& version)
{
  std::string title = Resources::LoadString(StringId::TitleWithVersion);
  size_t slot = title.find("%s");
  if (slot != std::string::npos)
    title.replace(slot, 2, version);
  gtk_window_set_title(GetGtkWindow(), title.c_str());
}

void HTMLViewer::EndWithHandoff(std::vector<std::string> arguments)
{
  if (m_handoffArguments)
    *m_handoffArguments = std::move(arguments);
  Close(IMainWindow::Result::Cancel);
}

void HTMLViewer::Raise()
{
  gtk_window_present(GetGtkWindow());
}

void HTMLViewer::OnActiveChanged(GObject*, GParamSpec*, gpointer self)
{
  static_cast<HTMLViewer*>(self)->ReportActiveState();
}

gboolean HTMLViewer::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self)
{
  auto* viewer = static_cast<HTMLViewer*>(self);
  bool minimized = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  if (minimized != viewer->m_minimized) {
    viewer->m_minimized = minimized;
    viewer->ReportActiveState();
  }
  return FALSE;
}

void HTMLViewer::ReportActiveState()
{
  if (!m_documentCompleteSeen)
    return;
  bool active = gtk_window_is_active(GetGtkWindow());
  GetScript().PostEvent("OnWindowActiveStateChanged", {active ? "1" : "0", m_minimized ? "1" : "0"});
}

void HTMLViewer::ReleaseMainState()
{
  if (!m_mainState)
    return;
  Strong<MainState> state = std::move(m_mainState);
  m_mainState = nullptr;
}
