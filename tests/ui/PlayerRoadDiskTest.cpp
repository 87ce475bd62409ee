// The road's full-disk card (PlayerRoad.h): the patch folder on a small file system of its own, which only
// root may mount, so these cases run as root (and are skipped where mounting is not allowed).

#include "PlayerRoad.h"
#include "tests/launcher/UiEnvironment.h"

#include "tests/support/SmallFileSystem.h"

namespace RoadTest {
namespace {

// The patch folder on a 6 MiB tmpfs (mounting needs root; the test is skipped without it).
TEST_F(PlayerRoadTest, AFullDiskDuringTheDownloadIsExplained)
{
  for (unsigned i = 0; i < 2; ++i)
    ASSERT_NO_FATAL_FAILURE(PublishPatch(i == 0 ? "1.0.2" : "1.0.3", i, 7500000));
  Install("1.0.1");
  SmallFileSystem small(m_tree / "Patches", "6m");
  if (!small.IsMounted())
    GTEST_SKIP() << "cannot mount a small file system here";

  ASSERT_TRUE(m_page.Open());
  ASSERT_TRUE(m_page.WaitForText("cardTitle", Rus("offerTitle"), kFlowMs)) << m_page.Trace();
  ASSERT_TRUE(m_page.Click("primaryButton"));
  ASSERT_TRUE(m_page.WaitForText("cardTitle", Rus("diskSpaceTitle"), 120000)) << m_page.Trace();
  EXPECT_EQ(m_page.Text("cardText"), Rus("diskSpaceText"));
  EXPECT_EQ(m_page.Text("primaryButton"), Rus("retry"));
  m_page.Snapshot("road-disk-full");
}

}  // namespace
}  // namespace RoadTest
