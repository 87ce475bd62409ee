#include "launcher/game/PackWatch.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace Game {
namespace {

bool IsHiresPack(std::string name)
{
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return name.find(".hires") != std::string::npos;
}

}  // namespace

PackWatch::PackWatch(std::string versionText, int32_t localItemCount)
    : m_versionText(std::move(versionText)), m_localItemCount(localItemCount)
{
}

void PackWatch::OnPackInfos(const PDInterCom::PackInfos& infos, int32_t textureMip, bool onlyRequestedPacks,
                            PDInterCom::IRequestSender& sender)
{
  if (infos.m_serverBuild == 0)
    return;
  if (infos.m_fullPackSet && IsAboutThisGame(infos.m_buildInfo)) {
    m_acceptedServerBuild = infos.m_serverBuild;
    m_tracked.clear();
    m_pending.clear();
    for (const PDInterCom::PackInfo& pack : infos.m_packs) {
      if (!IsHiresPack(pack.m_name) || textureMip < 2)
        m_tracked.push_back({pack.m_name, pack.m_readyBuild == pack.m_serverBuild});
      else
        m_pending.push_back({pack.m_name, 0, 0});
    }
    SendTrackedStates(onlyRequestedPacks, false, sender);
    SendPendingStates(sender);
    m_basePacksReady = 0;
    m_newInformation = true;
    return;
  }
  if (!infos.m_fullPackSet && infos.m_serverBuild == m_acceptedServerBuild) {
    for (const PDInterCom::PackInfo& pack : infos.m_packs)
      for (TrackedPack& tracked : m_tracked)
        if (tracked.m_name == pack.m_name)
          tracked.m_complete = pack.m_readyBuild == pack.m_serverBuild;
    m_newInformation = true;
  }
}

void PackWatch::OnNewBuildInfo(const PDInterCom::PackInfos& infos, PDInterCom::IRequestSender& sender)
{
  if (infos.m_serverBuild != 0 && IsAboutThisGame(infos.m_buildInfo))
    sender.SendGetPackInfos();
}

void PackWatch::OnNewBuildDetected(int32_t newBuild, const std::string& buildInfo, PDInterCom::IRequestSender& sender)
{
  if (newBuild != 0 && IsAboutThisGame(buildInfo))
    sender.SendAcceptedBuild(newBuild);
}

void PackWatch::OnReconnected(bool onlyRequestedPacks, PDInterCom::IRequestSender& sender)
{
  SendPendingStates(sender);
  SendTrackedStates(onlyRequestedPacks, true, sender);
}

bool PackWatch::SendChangedStates(bool onlyRequestedPacks, PDInterCom::IRequestSender& sender)
{
  return SendTrackedStates(onlyRequestedPacks, false, sender);
}

void PackWatch::AskForPackInfos(PDInterCom::IRequestSender& sender)
{
  if ((m_tracked.empty() && (m_ticks == 0 || m_ticks > 29)) || m_ticks > 599) {
    sender.SendGetPackInfos();
    m_ticks = 0;
  }
  ++m_ticks;
}

void PackWatch::Update()
{
  if (!m_newInformation)
    return;
  int32_t complete = 0;
  bool basesReady = true;
  for (const TrackedPack& pack : m_tracked) {
    complete += pack.m_complete ? 1 : 0;
    if (!pack.m_complete && !IsHiresPack(pack.m_name))
      basesReady = false;
  }
  m_basePacksReady = basesReady ? 1 : 0;
  const int32_t done = m_localItemCount + complete;
  const int32_t all = m_localItemCount + int32_t(m_tracked.size());
  m_progress = done < all ? float(done) * 100.0f / float(all) : kFinishedProgress;
  m_newInformation = false;
}

bool PackWatch::SendTrackedStates(bool onlyRequestedPacks, bool reconnection, PDInterCom::IRequestSender& sender)
{
  if ((!reconnection && onlyRequestedPacks == m_lastSentOnlyRequested) || m_tracked.empty())
    return false;
  std::vector<PDInterCom::PackState> states;
  for (const TrackedPack& pack : m_tracked)
    states.push_back(onlyRequestedPacks ? PDInterCom::PackState{pack.m_name, 0, 0}
                                        : PDInterCom::PackState{pack.m_name, 1, -1});
  sender.SendPackStates(states);
  m_lastSentOnlyRequested = onlyRequestedPacks;
  return true;
}

void PackWatch::SendPendingStates(PDInterCom::IRequestSender& sender)
{
  if (m_pending.empty())
    return;
  sender.SendPackStates(m_pending);
  m_pending.clear();
}

}  // namespace Game
