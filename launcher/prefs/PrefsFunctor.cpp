#include "launcher/prefs/PrefsFunctor.h"

#include "config/ConfigKeys.h"
#include "config/GlobalVar.h"
#include "launcher/prefs/DownloadFlags.h"

#include <utility>

namespace {

// The game's settings.
GlobalVar s_fullScreen("gfxFullScreen");
GlobalVar s_resolution("gfxResolution");
GlobalVar s_moveByClick("use_move_by_click");
GlobalVar s_mute("muteAll");
GlobalVar s_autoDetect("gfxAutoDetect");
GlobalVar s_systemSpec("gfxSystemSpec");
GlobalVar s_systemSpecPartial("gfxSystemSpecPartial");
GlobalVar s_textureMip("gfx_texture_mip");
// The launcher's download settings.
GlobalVar s_patchSaveSize("launcherPatchSaveSize");
GlobalVar s_fullUpdates("full_updates");
GlobalVar s_onlyRequestedPacks("download_only_requested_packs");
GlobalVar s_prepatchDownload("prepatch_download");
GlobalVar s_prepatchLimitActive("prepatch_limit_active");
GlobalVar s_prepatchLimitRun("prepatch_limit_run");
GlobalVar s_downloadFullBackground("download_full_background");
// Shown beside the settings.
GlobalVar s_fullVersionConfirmed("full_version_confirmed");
GlobalVar s_launcherLogin("launcherLogin");

// The resolution the default record selects.
constexpr char kDefaultResolution[] = "1280x1024";

void SetTextureMip(int32_t quality)
{
  if (std::optional<int32_t> mip = TextureMipForQuality(quality))
    s_textureMip.Set(*mip);
}

}  // namespace

PrefsFunctor::PrefsFunctor(Strong<IPrefsView> view, DisplayModeList modes)
    : m_view(std::move(view)), m_modes(std::move(modes)),
      m_defaults(PrefsRecord::Defaults(m_modes.IndexOf(kDefaultResolution), DownloadFlags::ProgressiveDownload()))
{
}

void PrefsFunctor::Load(bool progressive)
{
  DownloadFlags::ProgressiveDownload() = progressive;
  ReadSettings();
  m_defaults = PrefsRecord::Defaults(m_modes.IndexOf(kDefaultResolution), progressive);
  if (m_modes.IsEmpty()) {
    m_view->ReportError();
    return;
  }
  std::vector<std::string> modeTexts;
  for (const DisplayModeEntry& entry : m_modes.GetEntries())
    modeTexts.push_back(entry.m_text);
  m_view->ReportLoad(m_current, m_defaults, modeTexts);
  m_view->ReportDemoState(s_fullVersionConfirmed.GetBool());
  m_view->ReportDownloadFullState(s_downloadFullBackground.GetBool());
  m_view->ReportLogin(s_launcherLogin.GetString());
}

void PrefsFunctor::Apply(const PrefsRecord& record)
{
  m_current = record;
  WriteSettings();
  m_view->ReportApplied();
}

void PrefsFunctor::Reset()
{
  m_current = m_defaults;
  WriteSettings();
  m_view->ReportReset();
}

void PrefsFunctor::SetDownloadFull(bool downloadFull)
{
  s_downloadFullBackground.Set(downloadFull);
  m_view->ReportDownloadFullState(downloadFull);
}

void PrefsFunctor::ReadSettings()
{
  m_current.m_fullScreen = s_fullScreen.GetBool();
  m_current.m_screenModeIndex = m_modes.IndexOf(s_resolution.GetString());
  m_current.m_moveByClick = s_moveByClick.GetBool();
  m_current.m_mute = s_mute.GetBool();
  m_current.m_quality = s_autoDetect.GetBool() ? PrefsRecord::kAutoDetectQuality : s_systemSpec.GetInt();
  SetTextureMip(m_current.m_quality);
  m_current.m_patchKeepSize = s_patchSaveSize.GetInt();
  // Without progressive download every update is a full one and every pack is wanted, whatever the file says.
  if (DownloadFlags::ProgressiveDownload()) {
    m_current.m_fullUpdates = s_fullUpdates.GetBool();
    m_current.m_onlyRequestedPacks = s_onlyRequestedPacks.GetBool();
  } else {
    m_current.m_fullUpdates = true;
    m_current.m_onlyRequestedPacks = false;
  }
  DownloadFlags::OnlyRequestedPacks() = m_current.m_onlyRequestedPacks;
  m_current.m_advanceDownloads = s_prepatchDownload.GetBool();
  m_current.m_limitActive = s_prepatchLimitActive.GetFloat();
  m_current.m_limitRun = s_prepatchLimitRun.GetFloat();
}

void PrefsFunctor::WriteSettings()
{
  s_moveByClick.Set(m_current.m_moveByClick);
  s_mute.Set(m_current.m_mute);
  s_fullScreen.Set(m_current.m_fullScreen);
  s_autoDetect.Set(m_current.m_quality == PrefsRecord::kAutoDetectQuality);
  s_patchSaveSize.Set(m_current.m_patchKeepSize);
  s_fullUpdates.Set(m_current.m_fullUpdates);
  s_onlyRequestedPacks.Set(m_current.m_onlyRequestedPacks);
  DownloadFlags::OnlyRequestedPacks() = m_current.m_onlyRequestedPacks;
  s_prepatchDownload.Set(m_current.m_advanceDownloads);
  s_prepatchLimitActive.Set(double(m_current.m_limitActive));
  s_prepatchLimitRun.Set(double(m_current.m_limitRun));
  if (m_current.m_quality != PrefsRecord::kAutoDetectQuality) {
    s_systemSpec.Set(m_current.m_quality);
    s_systemSpecPartial.Set(true);
  }
  SetTextureMip(m_current.m_quality);
  // With no mode offered the page never applies; the saved resolution then stays as it is.
  if (!m_modes.IsEmpty())
    s_resolution.Set(m_modes.TextAt(m_current.m_screenModeIndex));
  Config::UserSettings().Save();
}
