#pragma once
// A view reports a flow's progress to the page: one operation per page event, each building the argument
// list and posting the event through the window's script bridge. Views refer to the main window without
// owning it; the window releases every state (hence every view) before it closes.
//
// Main thread only.

#include "basic/RefCounter.h"
#include "launcher/states/Timer.h"

#include <cstdint>
#include <string>
#include <vector>

class IMainWindow;

class IView : public RefCounter {
public:
  explicit IView(IMainWindow* window) : m_window(window) { MarkMainThreadOnly(); }

  // A new timer of the main window with the view's fixed key, or none for views without periodic work.
  virtual Strong<Timer> CreateTimer() { return nullptr; }

protected:
  // Posts a page event; false when the script could not be called.
  bool PostEvent(const std::string& name, const std::vector<std::string>& args = {});
  // A new timer of this view's window with `key`.
  Strong<Timer> MakeTimer(int32_t key);
  IMainWindow* GetWindow() const { return m_window; }

private:
  IMainWindow* m_window;
};
