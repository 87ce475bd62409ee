#include "launcher/ui/HtmlScript.h"

#include "basic/Report.h"
#include "launcher/ui/ScriptText.h"

#include <webkit2/webkit2.h>

namespace {

constexpr char kEntryFunction[] = "MessageProc";

void OnEvaluated(GObject* view, GAsyncResult* result, gpointer)
{
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value)
    g_object_unref(value);
  if (error) {
    KR_REPORT("Script call failed: %s", error->message);
    g_error_free(error);
  }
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

bool CHtmlScript::PostEvent(const std::string& name, const std::vector<std::string>& args)
{
  if (m_view)
    return CallArray(kEntryFunction, EventArray(name, args));
  KR_REPORT("HTML Script is not ready");
  m_pending.push_back({CallKind::Array, name, args});
  return true;
}

bool CHtmlScript::PostEvent(const std::string& name)
{
  if (m_view)
    return CallArray(kEntryFunction, {name});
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

bool CHtmlScript::Bind(WebKitWebView* view)
{
  if (!view) {
    KR_REPORT("HTML Script Is NULL");
    return false;
  }
  m_view = view;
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

bool CHtmlScript::Evaluate(const std::string& script)
{
  if (!m_view)
    return false;
  webkit_web_view_evaluate_javascript(m_view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
                                      OnEvaluated, nullptr);
  return true;
}
