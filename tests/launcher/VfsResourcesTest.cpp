// The files the vfs scheme serves: the built-in archive over a root folder of the test's own.

#include "UiEnvironment.h"
#include "launcher/app/AppParams.h"
#include "launcher/ui/HTMLViewer.h"
#include "launcher/ui/VfsScheme.h"
#include "resources/PageArchive.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <utime.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class VfsResourcesTest : public testing::Test {
protected:
  void SetUp() override
  {
    m_root = fs::path(UiTest::ScratchFolder()) /
             (std::string("resources-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_root / "Launcher/res");
  }
  // Every test mounts its own file system; the shared one comes back afterwards.
  void TearDown() override
  {
    VfsScheme::MountResources(UiTest::ScratchFolder() + "/Resources/", "LauncherResources.pak",
                              Resources::PageArchive());
  }

  void Mount() { ASSERT_TRUE(VfsScheme::MountResources(m_root.string() + "/", "LauncherResources.pak", Resources::PageArchive())); }

  void WriteOnDisk(const std::string& relative, const std::string& text, time_t modified)
  {
    std::ofstream(m_root / relative) << text;
    utimbuf times = {modified, modified};
    utime((m_root / relative).c_str(), &times);
  }

  std::string Served(const std::string& path)
  {
    std::string bytes;
    return VfsScheme::ReadResource(path, &bytes) ? bytes : "<missing>";
  }

  fs::path m_root;
};

TEST_F(VfsResourcesTest, ArchiveFilesAreFoundInAnyLetterCaseAndServedWholeEachTime)
{
  Mount();
  std::string page = Served("Launcher/res/launcher.htm");
  EXPECT_NE(page.find("vfs://HTMLResources/js/app.js"), std::string::npos);
  EXPECT_NE(Served("htmlresources/js/APP.js").find("function MessageProc("), std::string::npos);
  EXPECT_EQ(Served("launcher/RES/Launcher.HTM"), page);
  EXPECT_EQ(Served("Launcher/res/launcher.htm"), page) << "a repeated request serves the file from its start";
  EXPECT_EQ(Served("Launcher/res/missing.htm"), "<missing>");
}

TEST_F(VfsResourcesTest, NewerFileOnDiskReplacesTheArchiveFileAndAnOlderOneDoesNot)
{
  WriteOnDisk("Launcher/res/launcher.htm", "newer", time(nullptr) + 120);
  WriteOnDisk("Launcher/res/launcher.js", "older", 631152000);  // 1990
  WriteOnDisk("Launcher/res/extra.css", "only on disk", 631152000);
  Mount();

  EXPECT_EQ(Served("Launcher/res/launcher.htm"), "newer");
  EXPECT_NE(Served("Launcher/res/launcher.js"), "older");
  EXPECT_NE(Served("Launcher/res/launcher.js"), "<missing>");
  EXPECT_EQ(Served("Launcher/res/extra.css"), "only on disk");
}

TEST_F(VfsResourcesTest, RootAbsoluteReferencesOfAPageAreServedFromTheRoot)
{
  Mount();
  const struct {
    const char* m_address;  // as the engine asks for it
    const char* m_file;     // none: not served
  } cases[] = {
      {"vfs://Launcher/res/launcher.htm", "Launcher/res/launcher.htm"},
      {"vfs://HTMLResources/js/app.js", "HTMLResources/js/app.js"},
      // "/HTMLResources/js/app.js" and "/LauncherLocaleENG/strings.js" in "vfs://Launcher/res/launcher.htm"
      {"vfs://launcher/HTMLResources/js/app.js", "HTMLResources/js/app.js"},
      {"vfs://Launcher/LauncherLocaleENG/strings.js?v=2", "LauncherLocaleENG/strings.js"},
      {"vfs://launcher/res/missing.js", nullptr},
      {"vfs://launcher/../HTMLResources/js/app.js", nullptr},
  };
  for (const auto& c : cases) {
    std::string bytes;
    bool served = VfsScheme::ReadAddress(c.m_address, &bytes);
    EXPECT_EQ(served, c.m_file != nullptr) << c.m_address;
    if (c.m_file && served)
      EXPECT_EQ(bytes, Served(c.m_file)) << c.m_address;
  }
}

TEST_F(VfsResourcesTest, PageOverrideOnDiskWithRootAbsoluteReferencesGetsReady)
{
  // The built-in page with every "vfs://X/..." reference written the documented way, "/X/...".
  std::string page = Served("Launcher/res/launcher.htm");
  ASSERT_NE(page, "<missing>");
  for (size_t at = page.find("vfs://"); at != std::string::npos; at = page.find("vfs://", at))
    page.replace(at, 6, "/");
  ASSERT_NE(page.find("src=\"/HTMLResources/js/app.js\""), std::string::npos);
  WriteOnDisk("Launcher/res/launcher.htm", page, time(nullptr) + 120);
  Mount();

  std::vector<std::string> handoff;
  HTMLViewer viewer("vfs://Launcher/res/launcher.htm", "", MakeStrong<AppParams>(), &handoff);
  ASSERT_TRUE(viewer.Create());
  EXPECT_TRUE(UiTest::RunUntil([&] { return viewer.IsPageReady(); })) << "no 666 from the page";
}

TEST_F(VfsResourcesTest, UnmountedFilesAreNotServed)
{
  Mount();
  ASSERT_NE(Served("Launcher/res/launcher.htm"), "<missing>");
  VfsScheme::UnmountResources();
  EXPECT_EQ(Served("Launcher/res/launcher.htm"), "<missing>");
}

}  // namespace
