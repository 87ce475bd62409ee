#pragma once
// A patch server for the tests of the launcher's flows and of its page: nginx on 127.0.0.1 serving a folder of
// the test's, which holds under "patch/" the history 1.0.1 -> 1.0.2 -> 1.0.3 (1.0.0 and older are old) and
// 1.0.3 as the current version. The patches' torrents are the test's to publish under "patch/torrents/";
// their web seed is the folder's "seed/".
//
// Test thread only. Header only, for test targets that link the documents and the torrent maker.

#include "documents/PatchServerDocuments.h"
#include "tests/io/TempFolder.h"
#include "tests/support/GameTree.h"
#include "tests/support/NginxServer.h"
#include "torrent/TorrentMaker.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

class PatchServerSite {
protected:
  // Writes the history and the current version; fails the running test when nginx did not start.
  void PublishHistory()
  {
    ASSERT_TRUE(m_nginx->IsReady());
    PatchesTree history;
    history.m_oldVersionNumber = "1.0.0";
    history.m_versions = {{"1.0.1", false, {Patch("1.0.2")}}, {"1.0.2", false, {Patch("1.0.3")}}, {"1.0.3", false, {}}};
    WriteBytes(m_server / "patch/PatchesHistory.xdb", Xml::WriteDocument(history));
    WriteBytes(m_server / "patch/CurrentVersion.xdb", Xml::WriteDocument(CurrentVersion{"1.0.3", "", ""}));
    std::filesystem::create_directories(m_server / "patch/torrents");
  }

  // The torrent of the history's patch to `to` ("torrents/<to>.torrent"): a v1 torrent of `content`, a folder
  // under the server's "seed/", which nginx serves as its web seed.
  void PublishTorrent(const std::string& to, const std::filesystem::path& content)
  {
    BitTorrent::TorrentMakeOptions options;
    options.v1Only = true;
    options.webSeeds = {m_nginx->Url() + "seed/"};
    BitTorrent::MadeTorrent made = BitTorrent::MakeTorrent(content, options);
    ASSERT_FALSE(made.data.empty()) << made.error;
    WriteBytes(m_server / ("patch/torrents/" + to + ".torrent"), std::string(made.data.begin(), made.data.end()));
  }

  // The history's patch to `to`: weight 1, tool run 1, its torrent "torrents/<to>.torrent".
  static PatchesTree::UpdateItem Patch(const std::string& to)
  {
    PatchesTree::UpdateItem patch;
    patch.m_patchedTo = to;
    patch.m_weight = 1;
    patch.m_dudeVuvodudID = 1;
    patch.m_torrentFile = "torrents/" + to + ".torrent";
    return patch;
  }

  TempFolder m_server;
  // Reset by a test to take the server away.
  std::optional<TestSupport::NginxServer> m_nginx{std::in_place, m_server.Path()};
};
