#pragma once
// The page's script bridge over a WebKit web view. Calls are made with webkit_web_view_evaluate_javascript
// and are asynchronous: a call reports true once issued, and a script error is logged when the engine
// reports it (and told to the caller that asked with CallDone). Until the first document of the view
// completes the bridge is unbound and keeps the events in a pending list, delivered in order by Bind. A
// page without MessageProc gets no event calls: each reports false.
//
// Main thread only.

#include "launcher/states/IHtmlScript.h"

#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GCancellable GCancellable;

class CHtmlScript : public IHtmlScript {
public:
  CHtmlScript() = default;
  ~CHtmlScript();
  CHtmlScript(const CHtmlScript&) = delete;
  CHtmlScript& operator=(const CHtmlScript&) = delete;

  bool PostEvent(const std::string& name, const std::vector<std::string>& args) override;
  bool PostEvent(const std::string& name, const std::vector<std::string>& args, CallDone done) override;
  bool PostEvent(const std::string& name) override;
  bool CallArray(const std::string& function, const std::vector<std::string>& args) override;
  bool CallPositional(const std::string& function, const std::vector<std::string>& args) override;

  // Binds the bridge to the view's page and makes the pending calls in order; false for a null view.
  // `hasEntryFunction`: the page defines MessageProc. The view must outlive the binding (Unbind before it
  // goes).
  bool Bind(WebKitWebView* view, bool hasEntryFunction);
  // Calls still running report nothing afterwards.
  void Unbind();
  bool IsBound() const { return m_view != nullptr; }

  // The script that tells whether the page defines MessageProc (true or false).
  static const char* EntryFunctionTest();

private:
  enum class CallKind { Array, Positional };
  struct PendingCall {
    CallKind m_kind;
    std::string m_function;
    std::vector<std::string> m_args;
  };

  bool Evaluate(const std::string& script, CallDone done = {});

  WebKitWebView* m_view = nullptr;
  bool m_hasEntryFunction = false;
  // Cancels the calls in flight when the bridge is unbound; a new one for the next binding.
  GCancellable* m_calls = nullptr;
  std::vector<PendingCall> m_pending;
};
