#include "documents/PatchServerDocuments.h"

#include "xml/XmlFields.h"

void CurrentVersion::Serialize(IXmlSaver& saver)
{
  Xml::Field(saver, "gameVersion", m_gameVersion);
  Xml::Field(saver, "prepatchVersion", m_prepatchVersion);
  Xml::Field(saver, "launcherVersion", m_launcherVersion);
}

void PatchesTree::UpdateItem::Serialize(IXmlSaver& saver)
{
  Xml::Field(saver, "beaten", m_beaten);
  Xml::Field(saver, "dudeVuvodudID", m_dudeVuvodudID);
  Xml::Field(saver, "weight", m_weight);
  Xml::Field(saver, "patchedTo", m_patchedTo);
  Xml::Field(saver, "torrentFile", m_torrentFile);
}

void PatchesTree::VersionItem::Serialize(IXmlSaver& saver)
{
  Xml::Field(saver, "versionNumber", m_versionNumber);
  Xml::Field(saver, "isCritical", m_isCritical);
  Xml::Field(saver, "updates", m_updates);
}

void PatchesTree::Serialize(IXmlSaver& saver)
{
  Xml::Field(saver, "ripTorrentFile", m_ripTorrentFile);
  Xml::Field(saver, "versionFile", m_versionFile);
  Xml::Field(saver, "repairInstallerFile", m_repairInstallerFile);
  Xml::Field(saver, "oldVersionNumber", m_oldVersionNumber);
  Xml::Field(saver, "versions", m_versions);
}
