#include "launcher/ui/HtmlScript.h"

#include "basic/MainThread.h"
#include "basic/Report.h"
#include "launcher/ui/ScriptText.h"

#include <memory>
#include <webkit2/webkit2.h>

namespace {

constexpr char kEntryFunction[] = "MessageProc";

// What a call's answer needs: the caller's report, if any.
struct CallRecord {
  IHtmlScript::CallDone m_done;
};

void OnEvaluated(GObject* view, GAsyncResult* result, gpointer data)
{
  std::unique_ptr<CallRecord> call(static_cast<CallRecord*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value)
    g_object_unref(value);
  if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    // The bridge was unbound: whoever asked may be gone.
    g_error_free(error);
    return;
  }
  std::string reason;
  if (error) {
    reason = error->message;
    KR_REPORT("Script call failed: %s", reason.c_str());
    g_error_free(error);
  }
  if (call->m_done)
    call->m_done(reason);
}

std::vector<std::string> EventArray(const std::string& name, const std::vector<std::string>& args)
{
  std::vector<std::string> all;
  all.reserve(args.size() + 1);
  all.push_back(name);
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

}  // namespace

CHtmlScript::~CHtmlScript()
{
  Unbind();
}

bool CHtmlScript::PostEvent(const std::string& name, const std::vector<std::string>& args)
{
  return PostEvent(name, args, CallDone());
}

bool CHtmlScript::PostEvent(const std::string& name, const std::vector<std::string>& args, CallDone done)
{
  KR_ASSERT_MAIN_THREAD();
  if (m_view) {
    if (!m_hasEntryFunction)
      return false;
    return Evaluate(ScriptText::ArrayCall(kEntryFunction, EventArray(name, args)), std::move(done));
  }
  KR_REPORT("HTML Script is not ready");
  // Kept calls are made when the page binds; their outcome is only logged.
  m_pending.push_back({CallKind::Array, name, args});
  return true;
}

bool CHtmlScript::PostEvent(const std::string& name)
{
  KR_ASSERT_MAIN_THREAD();
  if (m_view)
    return m_hasEntryFunction && CallArray(kEntryFunction, {name});
  KR_REPORT("HTML Script is not ready");
  m_pending.push_back({CallKind::Positional, name, {}});
  return true;
}

bool CHtmlScript::CallArray(const std::string& function, const std::vector<std::string>& args)
{
  return ScriptText::IsFunctionPath(function) && Evaluate(ScriptText::ArrayCall(function, args));
}

bool CHtmlScript::CallPositional(const std::string& function, const std::vector<std::string>& args)
{
  return ScriptText::IsFunctionPath(function) && Evaluate(ScriptText::PositionalCall(function, args));
}

bool CHtmlScript::Bind(WebKitWebView* view, bool hasEntryFunction)
{
  if (!view) {
    KR_REPORT("HTML Script Is NULL");
    return false;
  }
  Unbind();
  m_view = view;
  m_hasEntryFunction = hasEntryFunction;
  m_calls = g_cancellable_new();
  if (!hasEntryFunction)
    KR_REPORT("The page has no %s: its events are not delivered", kEntryFunction);
  std::vector<PendingCall> pending = std::move(m_pending);
  m_pending.clear();
  for (const PendingCall& call : pending) {
    if (call.m_kind == CallKind::Array)
      CallArray(call.m_function, call.m_args);
    else
      CallPositional(call.m_function, call.m_args);
  }
  return true;
}

void CHtmlScript::Unbind()
{
  m_view = nullptr;
  if (m_calls) {
    g_cancellable_cancel(m_calls);
    g_object_unref(m_calls);
    m_calls = nullptr;
  }
}

const char* CHtmlScript::EntryFunctionTest()
{
  return "typeof MessageProc === 'function'";
}

bool CHtmlScript::Evaluate(const std::string& script, CallDone done)
{
  KR_ASSERT_MAIN_THREAD();
  if (!m_view)
    return false;
  webkit_web_view_evaluate_javascript(m_view, script.c_str(), gssize(script.size()), nullptr, nullptr, m_calls,
                                      OnEvaluated, new CallRecord{std::move(done)});
  return true;
}
