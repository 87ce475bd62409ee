/*
 * Drives the launcher's window in tests by running short scripts in its web view and reading their
 * results back as JSON text. Open creates the window and waits for the page, so it comes before
 * the other calls. Reads, clicks and the page's record of events and commands go through Evaluate;
 * the helpers parse its JSON with exceptions off, so a script error ends as an empty string, an
 * empty list or false. The waiting methods repeat such reads inside RunUntil until they hold or
 * the time is up.
 */
#include "PageDriver.h"

#include "launcher/app/AppParams.h"
#include "launcher/ui/HTMLViewer.h"
#include "tests/launcher/UiEnvironment.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace UiTest {

namespace {

constexpr char kMainPage[] = "vfs://Launcher/res/launcher.htm";

// A script text literal of `text`.
std::string Quoted(const std::string& text)
{
  // Dumping the string as JSON adds the quotes and escapes quotes, backslashes and line breaks, so
  // the text stays one literal inside a script. The text must be valid UTF-8, otherwise dump
  // throws.
  return nlohmann::json(text).dump();
}

}  // namespace

// The viewer keeps working with the address of m_handoff, so that member is declared before
// m_viewer: it is built first and destroyed last.
PageDriver::PageDriver(Strong<AppParams> params)
    : m_params(std::move(params)),
      m_viewer(std::make_unique<HTMLViewer>(kMainPage, "", m_params, &m_handoff))
{
}

// Defined here because the header only forward-declares HTMLViewer, and unique_ptr needs the
// complete type to delete it.
PageDriver::~PageDriver() = default;

bool PageDriver::Open()
{
  if (!m_viewer->Create())
    return false;
  // A window that ends while loading stops the wait early instead of using up the 30 seconds; the
  // result is then read again from IsPageReady.
  RunUntil([&] { return m_viewer->IsPageReady() || m_viewer->IsEnded(); }, 30000);
  return m_viewer->IsPageReady();
}

bool PageDriver::IsEnded() const
{
  return m_viewer->IsEnded();
}

std::string PageDriver::Evaluate(const std::string& script)
{
  return UiTest::Evaluate(m_viewer->GetHtmlCtrl().GetView(), script);
}

std::vector<std::string> PageDriver::StringList(const std::string& script)
{
  nlohmann::json list = nlohmann::json::parse(Evaluate(script), nullptr, false);
  // Items that are not strings are kept as their JSON text, so a number 5 becomes "5".
  std::vector<std::string> strings;
  if (list.is_array())
    for (const nlohmann::json& item : list)
      strings.push_back(item.is_string() ? item.get<std::string>() : item.dump());
  return strings;
}

std::string PageDriver::Text(const std::string& id)
{
  // An element with display none, or inside one, has no offsetParent and reads as empty. A
  // position: fixed element has none either. textContent joins the texts of all descendants
  // without a separator.
  nlohmann::json text = nlohmann::json::parse(
      Evaluate("(function (e) { return e && e.offsetParent !== null ? e.textContent : ''; })(document.getElementById(" +
               Quoted(id) + "))"),
      nullptr, false);
  return text.is_string() ? text.get<std::string>() : std::string();
}

bool PageDriver::IsShown(const std::string& id)
{
  return Evaluate("(function (e) { return !!e && e.offsetParent !== null; })(document.getElementById(" + Quoted(id) +
                  "))") == "true";
}

bool PageDriver::Click(const std::string& id)
{
  // The check and the click share one script, so the page cannot change between them. The click
  // handlers run before the script returns.
  return Evaluate("(function (e) { if (!e || e.offsetParent === null || e.disabled) return false; e.click(); "
                  "return true; })(document.getElementById(" + Quoted(id) + "))") == "true";
}

bool PageDriver::ClickCardButton(const std::string& text)
{
  return Evaluate("(function () { var b = Array.from(document.querySelectorAll('#card:not([hidden]) #cardButtons "
                  "button')).filter(function (e) { return e.textContent === " + Quoted(text) +
                  "; })[0]; if (!b) return false; b.click(); return true; })()") == "true";
}

std::vector<std::string> PageDriver::VisibleTexts()
{
  return StringList(
      "(function () { var out = []; var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
      " for (var n = walker.nextNode(); n; n = walker.nextNode()) { var t = n.textContent.trim();"
      " var e = n.parentElement; if (t && e && e.offsetParent !== null && getComputedStyle(e).visibility !== 'hidden')"
      " out.push(t); }"
      " document.querySelectorAll('input, button').forEach(function (e) { if (e.offsetParent !== null) {"
      " if (e.placeholder) out.push(e.placeholder); if (e.title) out.push(e.title); } });"
      " return out; })()");
}

bool PageDriver::WaitForText(const std::string& id, const std::string& text, unsigned timeoutMs)
{
  return RunUntil([&] { return Text(id).find(text) != std::string::npos; }, timeoutMs);
}

bool PageDriver::WaitForEvent(const std::string& name, unsigned timeoutMs)
{
  // The whole journal is searched, so an event received before this call counts at once. Including
  // " |" in the prefix keeps a longer event name with the same beginning from matching.
  return RunUntil(
      [&] {
        std::vector<std::string> events = Events();
        return std::any_of(events.begin(), events.end(), [&](const std::string& line) {
          return line == name || line.rfind(name + " |", 0) == 0;
        });
      },
      timeoutMs);
}

std::vector<std::string> PageDriver::Events()
{
  return StringList("Page.Journal()");
}

std::vector<std::string> PageDriver::Commands()
{
  return StringList("App.Sent()");
}

std::vector<std::string> PageDriver::CommandsSince(size_t count)
{
  std::vector<std::string> commands = Commands();
  // The min turns a count beyond the end into an empty result instead of an invalid range.
  commands.erase(commands.begin(), commands.begin() + std::min(count, commands.size()));
  return commands;
}

bool PageDriver::HasSent(const std::string& command)
{
  std::vector<std::string> commands = Commands();
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

std::string PageDriver::LanguageText(const std::string& language, const std::string& key)
{
  nlohmann::json text = nlohmann::json::parse(
      Evaluate("LauncherTexts[" + Quoted(language) + "][" + Quoted(key) + "]"), nullptr, false);
  return text.is_string() ? text.get<std::string>() : std::string();
}

void PageDriver::Snapshot(const std::string& name)
{
  const char* folder = std::getenv("KR_UI_SNAPSHOTS");
  if (!folder || !*folder)
    return;
  std::filesystem::create_directories(folder);
  RunUntil([] { return false; }, 500);  // the page's transitions end
  struct Outcome {
    bool m_done = false;
    std::string m_path;
  } outcome{false, std::string(folder) + "/" + name + ".png"};
  webkit_web_view_get_snapshot(
      m_viewer->GetHtmlCtrl().GetView(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        // The finish call hands over the surface, hence the destroy. Without a surface no file is
        // written, but m_done is still set so that the wait below ends.
        if (surface) {
          cairo_surface_write_to_png(surface, out->m_path.c_str());
          cairo_surface_destroy(surface);
        }
        out->m_done = true;
      },
      &outcome);
  RunUntil([&] { return outcome.m_done; });
}

std::string PageDriver::Trace()
{
  std::string trace = "events:";
  for (const std::string& event : Events())
    trace += "\n  " + event;
  trace += "\ncommands:";
  for (const std::string& command : Commands())
    trace += " " + command;
  return trace;
}

}  // namespace UiTest
