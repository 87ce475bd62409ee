#pragma once
// The main window with the real page, driven as a player drives it: reading what the page shows, clicking
// its own buttons, waiting until it shows something. Also the page's record of the events it received and
// the commands it sent, and a picture of the window for the eye (KR_UI_SNAPSHOTS names a folder to save
// them in; without it nothing is saved).
//
// Test thread only.

#include "basic/RefCounter.h"

#include <memory>
#include <string>
#include <vector>

class AppParams;
class HTMLViewer;

namespace UiTest {

class PageDriver {
public:
  explicit PageDriver(Strong<AppParams> params);
  ~PageDriver();

  // Opens the window and waits until the page confirmed it is ready; false when it did not.
  bool Open();
  HTMLViewer& Viewer() { return *m_viewer; }
  // The window ended (exit, restart or hand-off) and what it handed off.
  bool IsEnded() const;
  const std::vector<std::string>& Handoff() const { return m_handoff; }

  // The result of `script` in the page as JSON text (empty on a script error).
  std::string Evaluate(const std::string& script);
  // The text the element `id` shows (empty when it is hidden or missing).
  std::string Text(const std::string& id);
  // Whether the element `id` is shown.
  bool IsShown(const std::string& id);
  // Clicks the element `id` as the page's own click would; false when it is hidden, disabled or missing.
  bool Click(const std::string& id);
  // Clicks the button of the card whose text is `text`.
  bool ClickCardButton(const std::string& text);
  // Every text the player can see now, one entry per text node.
  std::vector<std::string> VisibleTexts();
  // Waits until the element `id` shows `text` (part of its text); false after `timeoutMs`.
  bool WaitForText(const std::string& id, const std::string& text, unsigned timeoutMs = 30000);
  // Waits until the page received the event `name`.
  bool WaitForEvent(const std::string& name, unsigned timeoutMs = 30000);
  // The page's journal of events ("name | arg | ...") and the commands it sent ("code@param").
  std::vector<std::string> Events();
  std::vector<std::string> Commands();
  bool HasSent(const std::string& command);
  // The commands sent after the first `count` (the launcher may answer a command at once, and the page's
  // answer to that lands behind it).
  std::vector<std::string> CommandsSince(size_t count);
  // The text of the language `language` for `key`, from the page's language files.
  std::string LanguageText(const std::string& language, const std::string& key);

  // Saves a picture of the window as <KR_UI_SNAPSHOTS>/<name>.png when that variable is set.
  void Snapshot(const std::string& name);

  // What a failed expectation should print: the page's journal and commands.
  std::string Trace();

private:
  std::vector<std::string> StringList(const std::string& script);

  Strong<AppParams> m_params;
  std::vector<std::string> m_handoff;
  std::unique_ptr<HTMLViewer> m_viewer;
};

}  // namespace UiTest
