// What the launcher and the page say to each other, collected from their sources: every event the launcher's
// code can send has a handler in the page, and every command the page sends is a command code the launcher
// routes.

#include "PageDriver.h"

#include "launcher/app/AppParams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {
namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The files under `folder` (of the source tree) whose extension is one of `extensions`.
std::map<fs::path, std::string> Sources(const std::string& folder, const std::set<std::string>& extensions)
{
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(KR_SOURCE_DIR) / folder))
    if (entry.is_regular_file() && extensions.count(entry.path().extension().string()))
      files[entry.path()] = ReadText(entry.path());
  return files;
}

// Event names in the launcher's code: the first argument of every PostEvent call, and every text literal
// shaped like a page event ("Group.OnSomething", "Group.SetSomething").
std::set<std::string> LauncherEvents()
{
  const std::regex postEvent(R"re(PostEvent\(\s*"([A-Za-z_.]+)")re");
  const std::regex eventLiteral(R"re("([A-Z][A-Za-z]*\.(On|Set)[A-Za-z_]+)")re");
  std::set<std::string> names;
  for (const auto& [path, text] : Sources("launcher", {".cpp", ".h"})) {
    // The firewall dialogs talk to pages of their own (Firewall.htm, FirewallPost.htm; tests/firewall).
    if (path.filename().string().rfind("FirewallDlg", 0) == 0)
      continue;
    for (const std::regex* pattern : {&postEvent, &eventLiteral})
      for (std::sregex_iterator match(text.begin(), text.end(), *pattern), end; match != end; ++match)
        names.insert((*match)[1]);
  }
  return names;
}

class BridgeCoverageTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_page.Open()); }
  UiTest::PageDriver m_page{MakeStrong<AppParams>()};
};

TEST_F(BridgeCoverageTest, EveryEventTheLauncherSendsHasAHandler)
{
  std::set<std::string> events = LauncherEvents();
  ASSERT_TRUE(events.count("Patching.OnAnswer") && events.count("AppReady")) << "the collection found the events";
  for (const std::string& name : events)
    EXPECT_EQ(m_page.Evaluate("Page.Handles('" + name + "')"), "true") << name << " has no handler in the page";
}

TEST_F(BridgeCoverageTest, EveryCommandThePageSendsIsACodeTheLauncherRoutes)
{
  // The command codes by the page's names, from the comments of the code table.
  const std::string table = ReadText(fs::path(KR_SOURCE_DIR) / "launcher/states/CommandCodes.h");
  const std::regex entry(R"((\w+) = (\d+),\s*//\s*([^\n]*))");
  struct Code {
    std::string m_name;
    int m_value;
  };
  std::map<std::string, Code> byPageName;
  const std::regex pageName(R"([A-Z][A-Z_]+|App\.\w+)");
  for (std::sregex_iterator match(table.begin(), table.end(), entry), end; match != end; ++match) {
    std::string comment = (*match)[3];
    for (std::sregex_iterator word(comment.begin(), comment.end(), pageName), none;
         word != none; ++word)
      byPageName[(*word)[0]] = {(*match)[1], std::stoi((*match)[2])};
  }
  ASSERT_TRUE(byPageName.count("PATCHES_REQUEST_COMMAND"));

  // Where the launcher handles a code: a use of its name outside the table.
  std::string code;
  for (const auto& [path, text] : Sources("launcher", {".cpp"}))
    code += text;

  // The commands the page's scripts send.
  const std::regex sent(R"(App\.Commands\.(\w+)|(App\.(?:Exit|Minimize|SafeRestart|Terminate))\b)");
  std::set<std::string> pageNames;
  for (const auto& [path, text] : Sources("resources/archive", {".js"}))
    for (std::sregex_iterator match(text.begin(), text.end(), sent), end; match != end; ++match)
      pageNames.insert((*match)[1].matched ? (*match)[1].str() : (*match)[2].str());
  ASSERT_TRUE(pageNames.count("PATCHES_DOWNLOAD_COMMAND") && pageNames.count("App.Exit"));

  for (const std::string& name : pageNames) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(byPageName.count(name)) << "not in the command code table";
    const Code& known = byPageName[name];
    if (name.rfind("App.", 0) != 0) {
      EXPECT_EQ(m_page.Evaluate("App.Commands." + name), std::to_string(known.m_value)) << "the page's value";
    }
    EXPECT_NE(code.find("CommandCode::" + known.m_name), std::string::npos) << "no route for " << known.m_name;
  }
}

}  // namespace
