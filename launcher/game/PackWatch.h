#pragma once
// What the game flow knows of the game packs PlayDock still downloads: the packs it tracks (with whether
// each is complete), the pack states still to send, and the progress the page shows.
//
// Tracking: a full pack list about this game (its build information equals the installed version text)
// replaces the tracked packs. Base packs (names without ".hires") are always tracked; ".hires" packs only
// while `gfx_texture_mip` is below 2: otherwise they are switched off (enable 0, priority 0) and not
// counted. A partial list of the accepted build updates the tracked packs' completeness.
// Progress: (local items + complete packs) * 100 / (local items + tracked packs), or 100.1 once everything
// is complete; the base packs are ready when every tracked base pack is complete.
//
// Main thread only: PlayDock's callbacks and the watch's ticks both run there.

#include "launcher/playdock/InterCom.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game {

class PackWatch {
public:
  // Progress once every pack and local item is complete: the page's "finished" mark.
  static constexpr float kFinishedProgress = 100.1f;

  PackWatch(std::string versionText, int32_t localItemCount);

  // PlayDock's callbacks.
  void OnPackInfos(const PDInterCom::PackInfos& infos, int32_t textureMip, bool onlyRequestedPacks,
                   PDInterCom::IRequestSender& sender);
  void OnNewBuildInfo(const PDInterCom::PackInfos& infos, PDInterCom::IRequestSender& sender);
  void OnNewBuildDetected(int32_t newBuild, const std::string& buildInfo, PDInterCom::IRequestSender& sender);
  void OnReconnected(bool onlyRequestedPacks, PDInterCom::IRequestSender& sender);

  // A watch tick's sending part: the tracked packs' states when the only-requested flag changed since they
  // were last sent. True when they were sent.
  bool SendChangedStates(bool onlyRequestedPacks, PDInterCom::IRequestSender& sender);
  // A watch tick's asking part: pack infos while none are tracked (at once, then every 30 ticks) and
  // every 600 ticks anyway. Counts the tick.
  void AskForPackInfos(PDInterCom::IRequestSender& sender);
  // Recomputes progress and base-pack readiness when new information came.
  void Update();

  float GetProgress() const { return m_progress; }
  // -1 unknown, 0 base packs missing, 1 all ready.
  int32_t GetBasePacksReady() const { return m_basePacksReady; }
  size_t GetTrackedCount() const { return m_tracked.size(); }

private:
  struct TrackedPack {
    std::string m_name;
    bool m_complete = false;
  };

  bool IsAboutThisGame(const std::string& buildInfo) const { return buildInfo == m_versionText; }
  // The tracked packs' states: when the flag differs from the one last sent, or always on a reconnection.
  bool SendTrackedStates(bool onlyRequestedPacks, bool reconnection, PDInterCom::IRequestSender& sender);
  void SendPendingStates(PDInterCom::IRequestSender& sender);

  const std::string m_versionText;
  const int32_t m_localItemCount;
  int32_t m_acceptedServerBuild = 0;
  std::vector<TrackedPack> m_tracked;
  std::vector<PDInterCom::PackState> m_pending;
  bool m_newInformation = false;
  int32_t m_basePacksReady = -1;
  float m_progress = 0;
  // Ticks since pack infos were last asked for.
  uint32_t m_ticks = 0;
  // The only-requested flag of the states last sent; PlayDock starts with every pack wanted.
  bool m_lastSentOnlyRequested = false;
};

}  // namespace Game
