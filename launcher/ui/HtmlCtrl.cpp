#include "launcher/ui/HtmlCtrl.h"

#include "launcher/ui/HtmlHostHandlers.h"
#include "launcher/ui/NavigationRules.h"
#include "platform/gui/MessageBox.h"

#include <webkit2/webkit2.h>

namespace {
// The caption of the page's message boxes, as the host window gave them.
constexpr char kScriptDialogCaption[] = "Caption";
}  // namespace

CHtmlCtrl::CHtmlCtrl(CHtml_Host_Handlers& host, GtkWindow* owner, DragRect dragRect)
    : m_host(host), m_owner(owner), m_dragRect(dragRect)
{
  m_view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  g_object_ref_sink(m_view);
  WebKitSettings* settings = webkit_web_view_get_settings(m_view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  g_signal_connect(m_view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(m_view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(m_view, "button-press-event", G_CALLBACK(OnButtonPress), this);
  // The view takes every key first and hands back those the page did not handle: they come after.
  g_signal_connect_after(m_view, "key-press-event", G_CALLBACK(OnKeyNotTaken), this);
  g_signal_connect(m_view, "script-dialog", G_CALLBACK(OnScriptDialog), this);
  gtk_container_add(GTK_CONTAINER(m_owner), GTK_WIDGET(m_view));
}

CHtmlCtrl::~CHtmlCtrl()
{
  if (m_entryTest) {
    g_cancellable_cancel(m_entryTest);
    g_object_unref(m_entryTest);
  }
  m_script.Unbind();
  g_signal_handlers_disconnect_by_data(m_view, this);
  g_object_unref(m_view);
}

void CHtmlCtrl::Navigate(const std::string& address)
{
  webkit_web_view_load_uri(m_view, address.c_str());
}

gboolean CHtmlCtrl::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self)
{
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri)
    return FALSE;
  auto* ctrl = static_cast<CHtmlCtrl*>(self);
  if (std::optional<NavigationRules::AppCommand> command = NavigationRules::ParseAppCommand(uri)) {
    webkit_policy_decision_ignore(decision);
    ctrl->m_host.OnAppCommand(command->m_code, command->m_param);
    return TRUE;
  }
  if (std::optional<NavigationRules::ExternalLink> link = NavigationRules::FindExternalLink(uri)) {
    webkit_policy_decision_ignore(decision);
    ctrl->m_host.OpenHref(link->m_address, link->m_inSystemBrowser);
    return TRUE;
  }
  return FALSE;
}

void CHtmlCtrl::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self)
{
  auto* ctrl = static_cast<CHtmlCtrl*>(self);
  if (event != WEBKIT_LOAD_FINISHED || ctrl->m_documentCompleted)
    return;
  ctrl->m_documentCompleted = true;
  ctrl->m_entryTest = g_cancellable_new();
  const char* test = CHtmlScript::EntryFunctionTest();
  webkit_web_view_evaluate_javascript(view, test, -1, nullptr, nullptr, ctrl->m_entryTest, OnEntryFunctionTested, ctrl);
}

void CHtmlCtrl::OnEntryFunctionTested(GObject* view, GAsyncResult* result, gpointer self)
{
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    // The control is gone.
    g_error_free(error);
    return;
  }
  bool hasEntryFunction = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value)
    g_object_unref(value);
  if (error)
    g_error_free(error);
  auto* ctrl = static_cast<CHtmlCtrl*>(self);
  g_clear_object(&ctrl->m_entryTest);
  ctrl->m_script.Bind(WEBKIT_WEB_VIEW(view), hasEntryFunction);
  ctrl->m_host.OnDocumentComplete();
}

gboolean CHtmlCtrl::OnKeyNotTaken(GtkWidget*, GdkEventKey* event, gpointer self)
{
  if (event->keyval != GDK_KEY_Escape)
    return FALSE;
  static_cast<CHtmlCtrl*>(self)->m_host.OnCancel();
  return TRUE;
}

gboolean CHtmlCtrl::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer)
{
  const std::string text = webkit_script_dialog_get_message(dialog);
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
  case WEBKIT_SCRIPT_DIALOG_ALERT:
    Platform::ShowMessage(kScriptDialogCaption, text);
    return TRUE;
  case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    webkit_script_dialog_confirm_set_confirmed(dialog, Platform::AskOkCancel(kScriptDialogCaption, text));
    return TRUE;
  default:
    // Prompts and leave-page questions keep the engine's own dialogs.
    return FALSE;
  }
}

gboolean CHtmlCtrl::OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self)
{
  auto* ctrl = static_cast<CHtmlCtrl*>(self);
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY || ctrl->m_dragRect.IsEmpty())
    return FALSE;
  if (!ctrl->m_dragRect.Contains(int(event->x), int(event->y)))
    return FALSE;
  gtk_window_begin_move_drag(ctrl->m_owner, int(event->button), int(event->x_root), int(event->y_root),
                             event->time);
  return TRUE;
}
