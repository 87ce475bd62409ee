// The rules the window applies to what crosses between page and launcher: command addresses, script text,
// and vfs addresses with the files they name.

#include "launcher/ui/NavigationRules.h"
#include "launcher/ui/ScriptText.h"
#include "launcher/ui/VfsScheme.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(NavigationRulesTest, AppCommands)
{
  const struct {
    const char* m_address;
    int32_t m_code;
    const char* m_param;
  } cases[] = {
      {"app:666", 666, " "},
      {"APP:20@true", 20, "true"},
      {"aPp:9000@a@b@c", 9000, "a@b@c"},
      {"app:9000@%D0%B8%D0%B3%D1%80%D0%BE%D0%BA%201", 9000, "игрок 1"},
      {"app:700@user%3C%3D%3Epass", 700, "user<=>pass"},
      {"app:12abc@x", 12, "x"},
      {"app:@x", 0, "x"},
      {"app:", 0, " "},
      {"app: -5", -5, " "},
      {"app:99999999999", INT32_MAX, " "},
  };
  for (const auto& c : cases) {
    std::optional<NavigationRules::AppCommand> command = NavigationRules::ParseAppCommand(c.m_address);
    ASSERT_TRUE(command) << c.m_address;
    EXPECT_EQ(command->m_code, c.m_code) << c.m_address;
    EXPECT_EQ(command->m_param, c.m_param) << c.m_address;
  }
  for (const char* other : {"vfs://Launcher/res/launcher.htm", "ap:1", " app:1", "http://x/app:1", ""})
    EXPECT_FALSE(NavigationRules::ParseAppCommand(other)) << other;
}

TEST(NavigationRulesTest, ExternalLinkMarkers)
{
  auto link = NavigationRules::FindExternalLink("vfs://Launcher/res/OPEN_HREF:https://news.example/a?b=1");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->m_address, "https://news.example/a?b=1");
  EXPECT_FALSE(link->m_inSystemBrowser);

  link = NavigationRules::FindExternalLink("about:blankOPEN_HREF_IN_IE:https://support.example/");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->m_address, "https://support.example/");
  EXPECT_TRUE(link->m_inSystemBrowser);

  EXPECT_FALSE(NavigationRules::FindExternalLink("https://news.example/OPEN_HREF"));
}

TEST(ScriptTextTest, QuotedTextCannotEndTheLiteralOrTheScriptBlock)
{
  const struct {
    std::string m_text;
    const char* m_quoted;
  } cases[] = {
      {"plain", R"("plain")"},
      {"", R"("")"},
      {"\"quote\" \\ back", R"("\"quote\" \\ back")"},
      {"</script>", R"("\u003c/script>")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("\x00\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
      {"\xe2\x80\xa8|\xe2\x80\xa9", R"("\u2028|\u2029")"},
      {"юникод 😀", "\"юникод 😀\""},
      {"bad \xff byte", "\"bad \xef\xbf\xbd byte\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScriptText::Quote(c.m_text), c.m_quoted) << c.m_text;
}

TEST(ScriptTextTest, CallsAndFunctionNames)
{
  EXPECT_EQ(ScriptText::ArrayCall("MessageProc", {"AppReady"}), R"(MessageProc(["AppReady"]);)");
  EXPECT_EQ(ScriptText::ArrayCall("Launcher.SetLogin", {"a", ""}), R"(Launcher.SetLogin(["a", ""]);)");
  EXPECT_EQ(ScriptText::PositionalCall("AppReady", {}), "AppReady();");
  EXPECT_EQ(ScriptText::PositionalCall("f", {"1", "2"}), R"(f("1", "2");)");
  for (const char* good : {"MessageProc", "Patching.OnAnswer", "$x._y2"})
    EXPECT_TRUE(ScriptText::IsFunctionPath(good)) << good;
  for (const char* bad : {"", "a..b", ".a", "a.", "2a", "a(1)", "a;b", "a b", "a[0]"})
    EXPECT_FALSE(ScriptText::IsFunctionPath(bad)) << bad;
}

TEST(VfsAddressTest, PathsStayInsideTheRoot)
{
  const struct {
    const char* m_address;
    const char* m_path;  // null: refused
  } cases[] = {
      {"vfs://Launcher/res/launcher.htm", "Launcher/res/launcher.htm"},
      {"vfs://Launcher/res/launcher.htm/", "Launcher/res/launcher.htm"},
      {"vfs://launcher/res/app.js?v=2#top", "launcher/res/app.js"},
      {"vfs://HTMLResources/img/a%20b.png", "HTMLResources/img/a b.png"},
      {"vfs:Launcher/res/launcher.htm", nullptr},
      {"vfs:///etc/passwd", nullptr},
      {"vfs://Launcher/../../etc/passwd", nullptr},
      {"vfs://Launcher/%2e%2e/%2E%2E/etc/passwd", nullptr},
      {"vfs://Launcher/res/..%5C..%5Cetc", nullptr},
      {"vfs://%2Fetc/passwd", nullptr},
      {"vfs://", nullptr},
  };
  for (const auto& c : cases) {
    std::optional<std::string> path = VfsScheme::PathOfAddress(c.m_address);
    if (c.m_path) {
      ASSERT_TRUE(path) << c.m_address;
      EXPECT_EQ(*path, c.m_path) << c.m_address;
    } else {
      EXPECT_FALSE(path) << c.m_address << " -> " << path.value_or("");
    }
  }
}

}  // namespace
