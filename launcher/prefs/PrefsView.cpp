#include "launcher/prefs/PrefsView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

std::string Flag(bool value)
{
  return value ? "1" : "0";
}

// The limits are shown as whole kilobytes per second, truncated as a C cast would (a value from the
// settings file may be anything, so it is first kept within the integer's range).
std::string Limit(float value)
{
  if (std::isnan(value))
    return "0";
  return std::to_string(int32_t(std::clamp(double(value), double(INT32_MIN), double(INT32_MAX))));
}

}  // namespace

void PrefsView::ReportLoad(const PrefsRecord& current, const PrefsRecord& defaults,
                           const std::vector<std::string>& modeTexts)
{
  std::vector<std::string> args = {
    Flag(current.m_moveByClick),     Flag(defaults.m_moveByClick),
    Flag(current.m_mute),            Flag(defaults.m_mute),
    Flag(current.m_fullScreen),      Flag(defaults.m_fullScreen),
    std::to_string(current.m_quality),         std::to_string(defaults.m_quality),
    std::to_string(current.m_screenModeIndex), std::to_string(defaults.m_screenModeIndex),
    std::to_string(current.m_patchKeepSize),   std::to_string(defaults.m_patchKeepSize),
    Flag(current.m_fullUpdates),        Flag(defaults.m_fullUpdates),
    Flag(current.m_onlyRequestedPacks), Flag(defaults.m_onlyRequestedPacks),
    Flag(current.m_advanceDownloads),   Flag(defaults.m_advanceDownloads),
    Limit(current.m_limitActive),    Limit(defaults.m_limitActive),
    Limit(current.m_limitRun),       Limit(defaults.m_limitRun),
  };
  args.insert(args.end(), modeTexts.begin(), modeTexts.end());
  PostEvent("Prefs.OnLoad", args);
}

void PrefsView::ReportError()
{
  PostEvent("Prefs.OnError");
}

void PrefsView::ReportApplied()
{
  PostEvent("Prefs.OnApply");
}

void PrefsView::ReportReset()
{
  PostEvent("Prefs.OnReset");
}

void PrefsView::ReportDemoState(bool fullVersionConfirmed)
{
  PostEvent("App.SetDemoState", {Flag(!fullVersionConfirmed)});
}

void PrefsView::ReportDownloadFullState(bool downloadFull)
{
  PostEvent("App.SetDownloadFullState", {Flag(downloadFull)});
}

void PrefsView::ReportLogin(const std::string& login)
{
  PostEvent("Launcher.SetLogin", {login});
}
