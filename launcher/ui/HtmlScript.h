#pragma once
// The page's script bridge over a WebKit web view. Calls are made with webkit_web_view_evaluate_javascript
// and are asynchronous: a call reports true once issued, and a script error is logged when the engine
// reports it. Until the first document of the view completes the bridge is unbound and keeps the events in
// a pending list, delivered in order by Bind.
//
// Main thread only.

#include "launcher/states/IHtmlScript.h"

#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

class CHtmlScript : public IHtmlScript {
public:
  CHtmlScript() = default;
  CHtmlScript(const CHtmlScript&) = delete;
  CHtmlScript& operator=(const CHtmlScript&) = delete;

  bool PostEvent(const std::string& name, const std::vector<std::string>& args) override;
  bool PostEvent(const std::string& name) override;
  bool CallArray(const std::string& function, const std::vector<std::string>& args) override;
  bool CallPositional(const std::string& function, const std::vector<std::string>& args) override;

  // Binds the bridge to the view's page and makes the pending calls in order; false for a null view.
  // The view must outlive the binding (Unbind before it goes).
  bool Bind(WebKitWebView* view);
  void Unbind() { m_view = nullptr; }
  bool IsBound() const { return m_view != nullptr; }

private:
  enum class CallKind { Array, Positional };
  struct PendingCall {
    CallKind m_kind;
    std::string m_function;
    std::vector<std::string> m_args;
  };

  bool Evaluate(const std::string& script);

  WebKitWebView* m_view = nullptr;
  std::vector<PendingCall> m_pending;
};
