#pragma once
// The web view of an HTML window: a WebKitWebView filling the window. It turns "app:" navigations into
// commands of the host and opens marked links outside, starts dragging the window from the drag rectangle,
// and binds the script bridge when the first document completes (once it knows whether the page has its
// entry function, so that events to a page without one report false from the start).
//
// WebKitGTK has no browser shortcuts of its own (reload, print and new windows belong to browser
// applications), so keys reach the page as typed; the window only takes Alt+F4, and Escape when the page
// did not take it (the host's cancel). The page's alert and confirm are the launcher's own message boxes
// with the caption "Caption".
//
// Main thread only.

#include "launcher/ui/HtmlScript.h"

#include <string>
#include <webkit2/webkit2.h>

class CHtml_Host_Handlers;

// The part of the window that moves it when dragged, in window coordinates: x from left (inclusive) to
// right (exclusive), y from top to bottom (both inclusive). Empty when right <= left.
struct DragRect {
  int m_left = 0;
  int m_top = 0;
  int m_right = 0;
  int m_bottom = 0;
  bool IsEmpty() const { return m_right <= m_left || m_bottom < m_top; }
  bool Contains(int x, int y) const { return x >= m_left && x < m_right && y >= m_top && y <= m_bottom; }
};

class CHtmlCtrl {
public:
  CHtmlCtrl(CHtml_Host_Handlers& host, GtkWindow* owner, DragRect dragRect);
  ~CHtmlCtrl();
  CHtmlCtrl(const CHtmlCtrl&) = delete;
  CHtmlCtrl& operator=(const CHtmlCtrl&) = delete;

  void Navigate(const std::string& address);
  CHtmlScript& GetScript() { return m_script; }
  WebKitWebView* GetView() const { return m_view; }
  GtkWidget* GetWidget() const { return GTK_WIDGET(m_view); }

private:
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static void OnEntryFunctionTested(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean OnKeyNotTaken(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);

  CHtml_Host_Handlers& m_host;
  GtkWindow* m_owner;
  DragRect m_dragRect;
  WebKitWebView* m_view;
  CHtmlScript m_script;
  bool m_documentCompleted = false;
  // Cancels the entry function test when the control goes first.
  GCancellable* m_entryTest = nullptr;
};
