#include "launcher/ui/HtmlDialog.h"

#include "basic/Report.h"
#include "launcher/states/CommandCodes.h"
#include "platform/RegistryStore.h"

#include <optional>

namespace {

constexpr char kHorizontalPosition[] = "hPos";
constexpr char kVerticalPosition[] = "vPos";

bool LiesOnAMonitor(int x, int y)
{
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height)
      return true;
  }
  return false;
}

}  // namespace

CHtmlDialog::CHtmlDialog(std::string pageAddress, std::string registryKey, DragRect dragRect)
    : m_pageAddress(std::move(pageAddress)), m_registryKey(std::move(registryKey)), m_dragRect(dragRect)
{
}

CHtmlDialog::~CHtmlDialog()
{
  if (!m_window)
    return;
  SavePosition();
  g_signal_handlers_disconnect_by_data(m_window, this);
  m_ctrl.reset();
  gtk_widget_destroy(GTK_WIDGET(m_window));
  g_object_unref(m_window);
}

CHtmlDialog::Result CHtmlDialog::DoModal()
{
  if (!m_window && !Create())
    return Result::Failed;
  if (!m_ended) {
    m_loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(m_loop);
    g_main_loop_unref(m_loop);
    m_loop = nullptr;
  }
  gtk_widget_hide(GTK_WIDGET(m_window));
  return m_result;
}

bool CHtmlDialog::Create()
{
  m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref_sink(m_window);
  g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDeleteEvent), this);
  g_signal_connect(m_window, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(m_window, "key-press-event", G_CALLBACK(OnKeyPress), this);
  if (!OnInitDialog())
    return false;
  gtk_widget_show_all(GTK_WIDGET(m_window));
  return true;
}

void CHtmlDialog::EndDialog(Result result)
{
  m_result = result;
  m_ended = true;
  if (m_loop)
    g_main_loop_quit(m_loop);
}

void CHtmlDialog::OnCancel()
{
  if (!m_ignoreCancel && m_ctrl)
    m_ctrl->GetScript().PostEvent("App.OnCancel");
}

bool CHtmlDialog::OnInitDialog()
{
  if (!m_dragRect.IsEmpty())
    gtk_window_set_decorated(m_window, FALSE);
  // A window without a frame has no cancel button for Escape to stand for.
  m_ignoreCancel = !m_dragRect.IsEmpty();
  RestorePosition();
  m_ctrl = std::make_unique<CHtmlCtrl>(*this, m_window, m_dragRect);
  m_ctrl->Navigate(m_pageAddress);
  return true;
}

void CHtmlDialog::SetClientSize(int width, int height)
{
  if (width <= 0 || height <= 0)
    return;
  gtk_widget_set_size_request(m_ctrl->GetWidget(), width, height);
  gtk_window_set_default_size(m_window, width, height);
  gtk_window_set_resizable(m_window, FALSE);
  g_signal_connect(m_ctrl->GetWidget(), "size-allocate", G_CALLBACK(OnFirstAllocation), this);
}

void CHtmlDialog::OnFirstAllocation(GtkWidget* widget, GdkRectangle* allocation, gpointer self)
{
  auto* dialog = static_cast<CHtmlDialog*>(self);
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnFirstAllocation), self);
  int width = 0;
  int height = 0;
  gtk_window_get_size(dialog->m_window, &width, &height);
  if (allocation->width != width || allocation->height != height)
    KR_REPORT("Window size and HTML-control size missmatched");
}

void CHtmlDialog::OnCloseRequest()
{
  OnAppCommand(CommandCode::AppExit, "");
}

gboolean CHtmlDialog::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
  if (event->keyval == GDK_KEY_Escape) {
    static_cast<CHtmlDialog*>(self)->OnCancel();
    return FALSE;
  }
  if (event->keyval != GDK_KEY_F4 || !(event->state & GDK_MOD1_MASK))
    return FALSE;
  static_cast<CHtmlDialog*>(self)->OnCloseRequest();
  return TRUE;
}

gboolean CHtmlDialog::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self)
{
  static_cast<CHtmlDialog*>(self)->OnCloseRequest();
  return TRUE;
}

gboolean CHtmlDialog::OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self)
{
  auto* dialog = static_cast<CHtmlDialog*>(self);
  gtk_window_get_position(dialog->m_window, &dialog->m_lastX, &dialog->m_lastY);
  return FALSE;
}

void CHtmlDialog::RestorePosition()
{
  if (m_registryKey.empty())
    return;
  std::optional<uint32_t> x = Platform::RegistryStore::ReadDword(m_registryKey, kHorizontalPosition);
  std::optional<uint32_t> y = Platform::RegistryStore::ReadDword(m_registryKey, kVerticalPosition);
  int left = x ? int32_t(*x) : -1;
  int top = y ? int32_t(*y) : -1;
  if (left >= 0 && top >= 0 && LiesOnAMonitor(left, top))
    gtk_window_move(m_window, left, top);
}

void CHtmlDialog::SavePosition()
{
  if (m_registryKey.empty() || m_lastX < 0 || m_lastY < 0)
    return;
  Platform::RegistryStore::WriteDword(m_registryKey, kVerticalPosition, uint32_t(m_lastY));
  Platform::RegistryStore::WriteDword(m_registryKey, kHorizontalPosition, uint32_t(m_lastX));
}
