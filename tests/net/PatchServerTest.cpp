// The document servers against nginx on 127.0.0.1 serving a patch folder the test writes: the patch
// request's chain with its advance-patch mode and server list, the consistency question and the repair files.
#include "config/ConfigKeys.h"
#include "config/GlobalVar.h"
#include "documents/PatchServerDocuments.h"
#include "net/CheckingServer.h"
#include "net/PatchServer.h"
#include "net/PatchServerValues.h"
#include "net/RipServer.h"
#include "tests/io/TempFolder.h"
#include "tests/net/ExchangeLog.h"
#include "tests/support/NginxServer.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

GlobalVar g_prepatchReady("prepatch_ready");
GlobalVar g_serverListUrl("chnSrvlistUrl");

// One line per ending event: "patches old=0 1.0.2:<torrent bytes> ...", "finished", "launcher update",
// "consistent", "inconsistent", "rip <names and bytes>", "error 6", "http -3".
class Outcomes : public RefCounter {
public:
  void OnPatches(const Strong<PatchInfos>& patches, bool isOld)
  {
    std::string line = "patches old=" + std::to_string(isOld);
    for (const Strong<PatchInfo>& patch : patches->m_patches)
      line += " " + patch->m_patchedTo + ":" + patch->m_torrent + (patch->m_kind == PatchInfo::kRoutePatch ? "" : "?");
    m_log.push_back(line);
  }
  void OnFinished() { m_log.push_back("finished"); }
  void OnLauncherUpdate() { m_log.push_back("launcher update"); }
  void OnConsistent() { m_log.push_back("consistent"); }
  void OnInconsistent() { m_log.push_back("inconsistent"); }
  void OnRipInfo(const Strong<RipPatchInfo>& info)
  {
    m_log.push_back("rip " + info->m_ripTorrentFile + ":" + info->m_ripTorrent + " " + info->m_launcherTorrentFile +
                    ":" + info->m_launcherTorrent + " version:" + info->m_versionFile);
  }
  void OnError(int code) { m_log.push_back("error " + std::to_string(code)); }
  void OnHttpError(int code) { m_log.push_back("http " + std::to_string(code)); }

  template <class Server>
  void ListenErrors(Server& server)
  {
    server.ErrorEvent().Subscribe(this, &Outcomes::OnError);
    server.HttpErrorEvent().Subscribe(this, &Outcomes::OnHttpError);
  }

  Log m_log;
};

PatchesTree::UpdateItem Patch(const std::string& to, int32_t weight, int32_t id = 1)
{
  PatchesTree::UpdateItem patch;
  patch.m_patchedTo = to;
  patch.m_weight = weight;
  patch.m_dudeVuvodudID = id;
  patch.m_torrentFile = "torrents/" + to + ".torrent";
  return patch;
}

// 1.0.1 -> 1.0.2 -> 1.0.3 -> 1.0.4 (the last is an advance patch while the release is 1.0.3).
PatchesTree History()
{
  PatchesTree tree;
  tree.m_ripTorrentFile = "rip/Full.torrent";
  tree.m_versionFile = "server/game.version";
  tree.m_oldVersionNumber = "1.0.0";
  tree.m_versions = {{"1.0.0", false, {Patch("1.0.1", 1, 0)}},
                     {"1.0.1", false, {Patch("1.0.2", 10)}},
                     {"1.0.2", false, {Patch("1.0.3", 5)}},
                     {"1.0.3", false, {Patch("1.0.4", 5)}},
                     {"1.0.4", false, {}}};
  return tree;
}

class PatchServerTest : public testing::Test {
protected:
  void SetUp() override
  {
    Config::LinkKeyTable();
    PatchServerValues::ServerGameVersion().clear();
    PatchServerValues::PrepatchTarget().clear();
    PatchServerValues::PrepatchAvailable() = false;
    PatchServerValues::FutureUpdateMode() = false;
    g_prepatchReady.Set("");
    g_serverListUrl.Set("");
    fs::create_directories(m_root / "patch" / "torrents");
    fs::create_directories(m_root / "lists");
    m_nginx.emplace(m_root.Path());
    ASSERT_TRUE(m_nginx->IsReady());
    m_config = ServerConfig{"127.0.0.1", "/patch/", m_nginx->Port(), 30000};
    for (const char* version : {"1.0.1", "1.0.2", "1.0.3", "1.0.4"})
      m_root.WriteFile(std::string("patch/torrents/") + version + ".torrent", std::string("torrent of ") + version);
  }
  void TearDown() override { PatchServerValues::FutureUpdateMode() = false; }

  void ServeCurrent(const std::string& gameVersion, const std::string& prepatch = "", const std::string& launcher = "")
  {
    CurrentVersion current{gameVersion, prepatch, launcher};
    m_root.WriteFile("patch/CurrentVersion.xdb", Xml::WriteDocument(current));
  }
  void ServeHistory(const PatchesTree& tree) { m_root.WriteFile("patch/PatchesHistory.xdb", Xml::WriteDocument(tree)); }

  // Runs the patch request for `installed` to its end; the ending events.
  Log RequestPatches(const std::string& installed) { return RequestPatches(installed, WithServerList("")); }
  Log RequestPatches(const std::string& installed, const PatchClientOptions& options)
  {
    Strong<HttpPatchClient> client = MakeStrong<HttpPatchClient>(m_config, installed, options);
    Strong<Outcomes> outcomes = MakeStrong<Outcomes>();
    client->PatchesEvent().Subscribe(outcomes.Get(), &Outcomes::OnPatches);
    client->FinishedEvent().Subscribe(outcomes.Get(), &Outcomes::OnFinished);
    client->LauncherUpdateEvent().Subscribe(outcomes.Get(), &Outcomes::OnLauncherUpdate);
    outcomes->ListenErrors(*client);
    EXPECT_TRUE(client->Request());
    PollUntil(*client, [&] { return !outcomes->m_log.empty(); });
    return outcomes->m_log;
  }

  // The page's server-list setting with `url`; off when `url` is empty.
  PatchClientOptions WithServerList(const std::string& url)
  {
    PatchClientOptions options;
    options.m_usesChannelServerList = !url.empty();
    options.m_channelServerListUrl = url;
    options.m_serverListFile = ServerListFile();
    return options;
  }
  std::string ListUrl(const std::string& name) const
  {
    return "http://127.0.0.1:" + std::to_string(m_nginx->Port()) + "/lists/" + name;
  }
  fs::path ServerListFile() const { return m_root / "game" / "Personal" / "srvlist.xml"; }

  TempFolder m_root;
  std::optional<TestSupport::NginxServer> m_nginx;
  ServerConfig m_config;
};

TEST_F(PatchServerTest, FetchesTheTorrentsOfTheRouteUpToTheRelease)
{
  ServeCurrent("1.0.3", "1.0.4");
  ServeHistory(History());
  EXPECT_EQ(RequestPatches("1.0.1"), Log{"patches old=0 1.0.2:torrent of 1.0.2 1.0.3:torrent of 1.0.3"});
  EXPECT_EQ(PatchServerValues::ServerGameVersion(), "1.0.3");
  EXPECT_FALSE(PatchServerValues::PrepatchAvailable());

  // At the oldest version the history still patches, the installation counts as too old.
  EXPECT_EQ(RequestPatches("1.0.0"), Log{"patches old=1 1.0.1:torrent of 1.0.1"});
}

TEST_F(PatchServerTest, EndsWithoutPatchesOrWithALauncherUpdate)
{
  ServeCurrent("1.0.3");
  ServeHistory(History());
  EXPECT_EQ(RequestPatches("1.0.3"), Log{"finished"});

  ServeCurrent("1.0.3", "", "2.0");
  EXPECT_EQ(RequestPatches("1.0.3"), Log{"launcher update"});
  // Only an installation at the release asks for the launcher first.
  EXPECT_EQ(RequestPatches("1.0.2"), Log{"patches old=0 1.0.3:torrent of 1.0.3"});
}

TEST_F(PatchServerTest, ReportsServerAndDocumentFailures)
{
  struct Case {
    const char* name;
    std::string current;  // empty: the file is missing
    std::string history;
    std::string installed;
    Log expected;
  };
  const std::string history = Xml::WriteDocument(History());
  const std::string current = Xml::WriteDocument(CurrentVersion{"1.0.3", "", ""});
  const Case cases[] = {
      {"no current version", "", history, "1.0.1", {"http -4"}},
      {"current version unreadable", "<<<", history, "1.0.1", {"http -3"}},
      {"history missing", current, "", "1.0.1", {"http -4"}},
      {"history unreadable", current, "not a document", "1.0.1", {"http -3"}},
      {"no route from the installed version", current, history, "0.9", {"http -2"}},
  };
  for (const Case& c : cases) {
    fs::remove(m_root / "patch" / "CurrentVersion.xdb");
    fs::remove(m_root / "patch" / "PatchesHistory.xdb");
    if (!c.current.empty())
      m_root.WriteFile("patch/CurrentVersion.xdb", c.current);
    if (!c.history.empty())
      m_root.WriteFile("patch/PatchesHistory.xdb", c.history);
    EXPECT_EQ(RequestPatches(c.installed), c.expected) << c.name;
  }

  // A torrent of the route that the server lacks.
  fs::remove(m_root / "patch" / "torrents" / "1.0.3.torrent");
  EXPECT_EQ(RequestPatches("1.0.1"), Log{"http -4"});

  // Nothing listens on the port.
  m_nginx.reset();
  EXPECT_EQ(RequestPatches("1.0.1"), Log{"error 8"});
}

TEST_F(PatchServerTest, AdvancePatchModeRecordsTheTargetWithoutDownloading)
{
  // The advance patch's torrent is missing: it must not be fetched now.
  fs::remove(m_root / "patch" / "torrents" / "1.0.4.torrent");
  ServeCurrent("1.0.3", "1.0.4");
  ServeHistory(History());
  EXPECT_EQ(RequestPatches("1.0.3"), Log{"finished"});
  EXPECT_TRUE(PatchServerValues::PrepatchAvailable());
  EXPECT_EQ(PatchServerValues::PrepatchTarget(), "1.0.4");
}

TEST_F(PatchServerTest, AdvancePatchCheckFailsQuietly)
{
  ServeCurrent("1.0.3", "1.0.4");
  // No history at all, then one that does not parse, then one without a route from 1.0.3.
  EXPECT_EQ(RequestPatches("1.0.3"), Log{"finished"});
  m_root.WriteFile("patch/PatchesHistory.xdb", "garbage");
  EXPECT_EQ(RequestPatches("1.0.3"), Log{"finished"});
  PatchesTree tree = History();
  tree.m_versions[3].m_updates.clear();
  tree.m_versions.pop_back();
  tree.m_versions.push_back({"2.0", false, {}});
  ServeHistory(tree);
  EXPECT_EQ(RequestPatches("1.0.3"), Log{"finished"});
  EXPECT_FALSE(PatchServerValues::PrepatchAvailable());

  // Once the advance set is downloaded, the history is not asked at all.
  ServeHistory(History());
  g_prepatchReady.Set("1.0.4");
  EXPECT_EQ(RequestPatches("1.0.3"), Log{"finished"});
  EXPECT_FALSE(PatchServerValues::PrepatchAvailable());
}

TEST_F(PatchServerTest, FutureModeDownloadsTheAdvancePatch)
{
  ServeCurrent("1.0.3", "1.0.4");
  ServeHistory(History());
  PatchServerValues::FutureUpdateMode() = true;
  // The server list is skipped while the game runs: an unreachable address changes nothing.
  EXPECT_EQ(RequestPatches("1.0.3", WithServerList("http://127.0.0.1:1/none")), Log{"patches old=0 1.0.4:torrent of 1.0.4"});
  EXPECT_EQ(RequestPatches("1.0.2", WithServerList("http://127.0.0.1:1/none")),
            Log{"patches old=0 1.0.3:torrent of 1.0.3 1.0.4:torrent of 1.0.4"});
  EXPECT_FALSE(fs::exists(ServerListFile()));
}

TEST_F(PatchServerTest, DownloadsTheServerListBeforeFinishing)
{
  ServeCurrent("1.0.3");
  ServeHistory(History());
  m_root.WriteFile("lists/page.xml", "<servers page/>");
  m_root.WriteFile("lists/configured.xml", "<servers configured/>");

  EXPECT_EQ(RequestPatches("1.0.3", WithServerList(ListUrl("page.xml"))), Log{"finished"});
  EXPECT_EQ(ReadWholeFile(ServerListFile()), "<servers page/>");

  // The setting's address comes first, and the list is replaced.
  g_serverListUrl.Set(ListUrl("configured.xml"));
  EXPECT_EQ(RequestPatches("1.0.3", WithServerList(ListUrl("page.xml"))), Log{"finished"});
  EXPECT_EQ(ReadWholeFile(ServerListFile()), "<servers configured/>");

  // The list's failures are reported, also after an advance-patch check.
  g_serverListUrl.Set("");
  EXPECT_EQ(RequestPatches("1.0.3", WithServerList(ListUrl("missing.xml"))), Log{"http -4"});
  EXPECT_EQ(RequestPatches("1.0.3", WithServerList("no-scheme/srvlist.xml")), Log{"error 6"});
  ServeCurrent("1.0.3", "1.0.4");
  EXPECT_EQ(RequestPatches("1.0.3", WithServerList(ListUrl("missing.xml"))), Log{"http -4"});
  EXPECT_TRUE(PatchServerValues::PrepatchAvailable());
}

TEST_F(PatchServerTest, CheckingServerFollowsTheHistory)
{
  ServeHistory(History());
  struct Case {
    std::vector<std::string> sequence;
    Log expected;
  };
  const Case cases[] = {
      {{"1.0.1", "1.0.2", "1.0.3"}, {"consistent"}},
      {{"1.0.1", "1.0.3"}, {"inconsistent"}},
  };
  for (const Case& c : cases) {
    Strong<HttpCheckingClient> client = HttpCheckingClient::Create(m_config, c.sequence);
    ASSERT_TRUE(client);
    Strong<Outcomes> outcomes = MakeStrong<Outcomes>();
    client->ConsistentEvent().Subscribe(outcomes.Get(), &Outcomes::OnConsistent);
    client->InconsistentEvent().Subscribe(outcomes.Get(), &Outcomes::OnInconsistent);
    outcomes->ListenErrors(*client);
    client->Request();
    PollUntil(*client, [&] { return !outcomes->m_log.empty(); });
    EXPECT_EQ(outcomes->m_log, c.expected);
  }
  EXPECT_FALSE(HttpCheckingClient::Create(m_config, {}));
}

TEST_F(PatchServerTest, RipServerFetchesTheRepairFiles)
{
  ServeHistory(History());
  fs::create_directories(m_root / "patch" / "rip");
  fs::create_directories(m_root / "patch" / "server");
  m_root.WriteFile("patch/rip/Full.torrent", "full torrent");
  m_root.WriteFile("patch/server/game.version", "version bytes");
  auto run = [&] {
    Strong<HttpRipClient> client = MakeStrong<HttpRipClient>(m_config);
    Strong<Outcomes> outcomes = MakeStrong<Outcomes>();
    client->RipInfoEvent().Subscribe(outcomes.Get(), &Outcomes::OnRipInfo);
    outcomes->ListenErrors(*client);
    client->Request();
    PollUntil(*client, [&] { return !outcomes->m_log.empty(); });
    return outcomes->m_log;
  };
  EXPECT_EQ(run(), Log{"http -4"});  // no "Launcher.torrent" yet
  m_root.WriteFile("patch/Launcher.torrent", "launcher torrent");
  EXPECT_EQ(run(), Log{"rip rip/Full.torrent:full torrent Launcher.torrent:launcher torrent version:version bytes"});
  m_root.WriteFile("patch/PatchesHistory.xdb", "");
  EXPECT_EQ(run(), Log{"http -3"});
}

}  // namespace
