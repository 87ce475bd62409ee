#include "launcher/playdock/Messages.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>

namespace PDInterCom {
namespace {

std::string Print(const TiXmlDocument& document)
{
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  document.Accept(&printer);
  return printer.Str();
}

std::string Document(TiXmlElement* root)
{
  TiXmlDocument document;
  document.LinkEndChild(root);
  return Print(document);
}

int32_t Int(const TiXmlElement& element, const char* name)
{
  int value = 0;
  const char* text = element.Attribute(name);
  if (!text || std::sscanf(text, "%d", &value) != 1)
    return 0;
  return value;
}

int64_t Int64(const TiXmlElement& element, const char* name)
{
  long long value = 0;
  const char* text = element.Attribute(name);
  if (!text || std::sscanf(text, "%lld", &value) != 1)
    return 0;
  return value;
}

std::string Text(const TiXmlElement& element, const char* name)
{
  const char* text = element.Attribute(name);
  return text ? text : "";
}

// "true"/"false" as PlayDock writes them, or a number.
bool Bool(const TiXmlElement& element, const char* name)
{
  const char* text = element.Attribute(name);
  if (!text)
    return false;
  if (strcasecmp(text, "true") == 0)
    return true;
  int value = 0;
  return std::sscanf(text, "%d", &value) == 1 && value != 0;
}

// The record's own attributes and its "Pack" children.
PackInfos ReadPackInfos(const TiXmlElement& element)
{
  PackInfos infos;
  infos.m_apiVersion = Int(element, "ApiVersion");
  infos.m_playDockBuild = Int(element, "PlayDockBuild");
  infos.m_serverBuild = Int(element, "ServerBuild");
  infos.m_fullPackSet = Bool(element, "FullPackSet");
  infos.m_buildInfo = Text(element, "BuildInfo");
  infos.m_lastServerVerified = Int64(element, "LastServerVerified");
  for (const TiXmlElement* pack = element.FirstChildElement("Pack"); pack; pack = pack->NextSiblingElement("Pack")) {
    PackInfo info;
    info.m_name = Text(*pack, "Name");
    info.m_readyBuild = Int(*pack, "ReadyBuild");
    info.m_serverBuild = Int(*pack, "ServerBuild");
    info.m_enabled = Bool(*pack, "Enabled");
    info.m_priority = Int(*pack, "Priority");
    if (pack->Attribute("ReadyDone")) {
      info.m_hasSizes = true;
      info.m_readyDone = Int64(*pack, "ReadyDone");
      info.m_readyTotal = Int64(*pack, "ReadyTotal");
      info.m_downloadDone = Int64(*pack, "DownloadDone");
      info.m_downloadTotal = Int64(*pack, "DownloadTotal");
    }
    infos.m_packs.push_back(std::move(info));
  }
  return infos;
}

Progress ReadProgress(const TiXmlElement& element)
{
  Progress progress;
  progress.m_readyDone = Int64(element, "ReadyDone");
  progress.m_readyTotal = Int64(element, "ReadyTotal");
  progress.m_downloadDone = Int64(element, "DownloadDone");
  progress.m_downloadTotal = Int64(element, "DownloadTotal");
  progress.m_alreadyDownloaded = Int64(element, "AlreadyDownloaded");
  progress.m_downloadRate = Int64(element, "DownloadRate");
  if (const TiXmlElement* packs = element.FirstChildElement("Packs"))
    progress.m_packs = ReadPackInfos(*packs);
  return progress;
}

// Calls the progress callback when the root has a "Progress" child.
void DispatchProgressChild(const TiXmlElement& root, const Callbacks& callbacks)
{
  const TiXmlElement* progress = root.FirstChildElement("Progress");
  if (progress && callbacks.m_progress)
    callbacks.m_progress(ReadProgress(*progress));
}

}  // namespace

std::string MakeGetPackInfos()
{
  return Document(new TiXmlElement("GetPackInfosIn"));
}

std::string MakeSetPackStates(const std::vector<PackState>& states)
{
  auto* root = new TiXmlElement("SetPackStateExIn");
  for (const PackState& state : states) {
    auto* entry = new TiXmlElement("ps");
    entry->SetAttribute("Name", state.m_name);
    entry->SetAttribute("Enable", state.m_enable);
    entry->SetAttribute("Priority", state.m_priority);
    root->LinkEndChild(entry);
  }
  return Document(root);
}

std::string MakeSetAcceptedBuild(int32_t build)
{
  auto* root = new TiXmlElement("SetClientAcceptedBuildIn");
  root->SetAttribute("AcceptedBuild", build);
  return Document(root);
}

std::string MakeTerminate()
{
  return Document(new TiXmlElement("TerminatePDIn"));
}

bool DispatchMessage(const std::string& text, const Callbacks& callbacks)
{
  TiXmlDocument document;
  document.Parse(text.c_str());
  if (document.Error())
    return false;
  const TiXmlElement* root = document.RootElement();
  if (!root)
    return false;
  const std::string name = root->ValueStr();
  if (name == "GetNetworkParamsOut") {
    if (callbacks.m_networkParams)
      callbacks.m_networkParams(Int(*root, "DownloadRateLimit"), Int(*root, "UploadRateLimit"),
                                Int(*root, "MaxConnnectionCount"));
  } else if (name == "GetPackInfosOut") {
    DispatchProgressChild(*root, callbacks);
    if (callbacks.m_packInfos)
      callbacks.m_packInfos(ReadPackInfos(*root));
  } else if (name == "GetProgressOut") {
    DispatchProgressChild(*root, callbacks);
  } else if (name == "NewGameBuildInfoOut") {
    DispatchProgressChild(*root, callbacks);
    if (callbacks.m_newBuildInfo)
      callbacks.m_newBuildInfo(ReadPackInfos(*root));
  } else if (name == "NewGameBuildDetectedOut") {
    DispatchProgressChild(*root, callbacks);
    if (callbacks.m_newBuildDetected)
      callbacks.m_newBuildDetected(Int(*root, "NewBuild"), Text(*root, "BuildInfo"));
  } else if (name == "NotifyPackagesFileErrorOut") {
    if (callbacks.m_packagesFileError)
      callbacks.m_packagesFileError(Int(*root, "ErrorCode"));
  } else if (name == "SetParams") {
    SessionParams params;
    params.m_processId = Int64(*root, "ProcessId");
    params.m_apiVersion = Int(*root, "ApiVersion");
    params.m_lightMode = Bool(*root, "LightMode");
    params.m_clientAccepted = Int(*root, "ClientAccepted");
    if (callbacks.m_params)
      callbacks.m_params(params);
  } else {
    return false;
  }
  return true;
}

}  // namespace PDInterCom
