// The completion time-out of the launcher's files download, driven tick by tick.
#include "launcher/selfupdate/LauncherDownloadFilesView.h"
#include "tests/launcher/FakeMainWindow.h"

#include <gtest/gtest.h>

namespace {

using LauncherDownloadFiles::LauncherDownloadFilesView;

// Feeds the view byte counts and idle times by hand, so minutes of waiting pass at once, and reads
// the outcome from the page calls that the fake window recorded.
class LauncherDownloadFilesViewTest : public testing::Test {
protected:
  std::vector<std::string> Events() const
  {
    std::vector<std::string> names;
    for (const PageCall& call : m_window.m_calls)
      names.push_back(call.m_args.at(0));
    return names;
  }

  // Declared before the view, which is given its address, so it is built first and destroyed last.
  FakeMainWindow m_window;
  Strong<LauncherDownloadFilesView> m_view = MakeStrong<LauncherDownloadFilesView>(&m_window);
};

TEST_F(LauncherDownloadFilesViewTest, AllLoadedButUnfinishedForMoreThan300SecondsIsToldOnce)
{
  m_view->SetAllLoaded(100, 100);
  m_view->OnIdle(200000);
  m_view->OnIdle(100000);
  EXPECT_TRUE(Events().empty()) << "300 000 ms is still in time";
  // 200000 + 100000 + 1 = 300001 ms, the first value past the limit; the long tick after it must
  // not send a second event.
  m_view->OnIdle(1);
  m_view->OnIdle(400000);
  EXPECT_EQ(Events(), std::vector<std::string>{"LauncherDownload.OnDownloadCompleteTimeout"});
}

TEST_F(LauncherDownloadFilesViewTest, ATickWithBytesMissingStartsTheCountAgain)
{
  m_view->SetAllLoaded(100, 100);
  m_view->OnIdle(250000);
  m_view->SetAllLoaded(99, 100);
  // This tick sees 99 of 100 bytes. Without the restart the two long ticks would add up to 500000
  // ms and time out.
  m_view->OnIdle(1000);
  m_view->SetAllLoaded(100, 100);
  m_view->OnIdle(250000);
  EXPECT_TRUE(Events().empty());
}

TEST_F(LauncherDownloadFilesViewTest, NoTimeOutAfterTheCompletionWasReported)
{
  m_view->SetAllLoaded(100, 100);
  m_view->OnComplete();
  m_view->OnIdle(400000);
  EXPECT_EQ(Events(), std::vector<std::string>{"LauncherDownload.OnFinishFilesDownload"});
}

}  // namespace
