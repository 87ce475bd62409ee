#pragma once
// A window whose whole client area is a web view showing one page, run modally: the base of the main
// window and the firewall dialogs. With a drag rectangle the window has no frame and is moved by dragging
// that part of the page, and it ignores the cancel (Escape); a framed window tells its page ("App.OnCancel"),
// unless a dialog answers the cancel itself. Its position is remembered in the registry store under the
// window's key (values "hPos" and "vPos") and restored when it lies on a connected monitor.
//
// Main thread only.

#include "launcher/ui/HtmlCtrl.h"
#include "launcher/ui/HtmlHostHandlers.h"

#include <gtk/gtk.h>
#include <memory>
#include <string>

class CHtmlDialog : public CHtml_Host_Handlers {
public:
  enum class Result { Failed, Ok, Cancel };

  // `registryKey` empty: the position is not remembered.
  CHtmlDialog(std::string pageAddress, std::string registryKey, DragRect dragRect);
  virtual ~CHtmlDialog();
  CHtmlDialog(const CHtmlDialog&) = delete;
  CHtmlDialog& operator=(const CHtmlDialog&) = delete;

  // Creates the window (OnInitDialog) and runs it until it ends; Failed when it could not be created.
  Result DoModal();
  // Creates and shows the window without running it (DoModal does this first); false on failure.
  bool Create();
  // Ends the modal run with `result`; the window goes when DoModal returns.
  void EndDialog(Result result);
  // CHtml_Host_Handlers: Escape. The page event "App.OnCancel", unless the window ignores the cancel; a
  // dialog may answer it itself.
  void OnCancel() override;
  bool IsEnded() const { return m_ended; }

  GtkWindow* GetGtkWindow() const { return m_window; }
  CHtmlCtrl& GetHtmlCtrl() { return *m_ctrl; }

protected:
  // Creates the web view, restores the position and loads the page; false fails the creation.
  virtual bool OnInitDialog();
  // Sizes the window so that its client area is `width` x `height`; sizes that are not positive are
  // ignored.
  void SetClientSize(int width, int height);
private:
  // The window manager's close and Alt+F4 become the exit command (1002) without a parameter.
  void OnCloseRequest();
  static gboolean OnDeleteEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static void OnFirstAllocation(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
  static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  void RestorePosition();
  void SavePosition();

  std::string m_pageAddress;
  std::string m_registryKey;
  DragRect m_dragRect;
  GtkWindow* m_window = nullptr;
  std::unique_ptr<CHtmlCtrl> m_ctrl;
  int m_lastX = -1;
  int m_lastY = -1;
  Result m_result = Result::Failed;
  bool m_ignoreCancel = true;
  bool m_ended = false;
  GMainLoop* m_loop = nullptr;
};
