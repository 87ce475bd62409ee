#pragma once
// The two documents the patch server publishes under its path prefix: "CurrentVersion.xdb" (the current
// release) and "PatchesHistory.xdb" (every version with outgoing patches). The element names and their
// order are those the server's publishing tools write; read and write them with Xml::ReadDocument /
// Xml::WriteDocument (xml/XmlDocument.h). Fields missing from a document keep their defaults.
//
// Plain data: any thread, one at a time per object.

#include "xml/IXmlSaver.h"

#include <cstdint>
#include <string>
#include <vector>

// "CurrentVersion.xdb".
struct CurrentVersion {
  std::string m_gameVersion;      // the current release
  std::string m_prepatchVersion;  // the advance patch set published ahead of the next release; empty: none
  std::string m_launcherVersion;  // the launcher version the server expects

  void Serialize(IXmlSaver& saver);
  friend bool operator==(const CurrentVersion&, const CurrentVersion&) = default;
};

// "PatchesHistory.xdb".
struct PatchesTree {
  // One patch.
  struct UpdateItem {
    bool m_beaten = false;        // withdrawn: never chosen
    int32_t m_dudeVuvodudID = 0;  // patches that may be applied in one run share this value
    int32_t m_weight = 0;         // cost of the patch (e.g. its size); lower is preferred
    std::string m_patchedTo;      // the version reached after applying the patch
    std::string m_torrentFile;    // the patch's torrent, under the server's path prefix

    void Serialize(IXmlSaver& saver);
    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
  };

  // One version and the patches that start from it.
  struct VersionItem {
    std::string m_versionNumber;
    bool m_isCritical = false;
    std::vector<UpdateItem> m_updates;

    void Serialize(IXmlSaver& saver);
    friend bool operator==(const VersionItem&, const VersionItem&) = default;
  };

  std::string m_ripTorrentFile;       // the repair package's torrent
  std::string m_versionFile;          // the server's copy of the game version file
  std::string m_repairInstallerFile;  // carried, not fetched
  std::string m_oldVersionNumber;     // installations at or below it are too old to patch
  std::vector<VersionItem> m_versions;  // oldest first; the last is the newest version in the tree

  void Serialize(IXmlSaver& saver);
  friend bool operator==(const PatchesTree&, const PatchesTree&) = default;
};
