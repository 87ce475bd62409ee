#include "launcher/prefs/PrefsState.h"

#include "basic/Report.h"
#include "launcher/prefs/DisplayModeList.h"
#include "launcher/prefs/PrefsView.h"
#include "launcher/states/CommandCodes.h"
#include "nstl/StrProc.h"

Strong<PrefsState> PrefsState::Create(IMainWindow* window)
{
  Strong<IPrefsView> view = MakeStrong<PrefsView>(window);
  return MakeStrong<PrefsState>(MakeStrong<PrefsFunctor>(view, DisplayModeList::OfThisProcess()));
}

bool PrefsState::Load(const std::string& progressive)
{
  GetFunctor()->Load(StrProc::ToBool(progressive));
  return true;
}

bool PrefsState::OnCommand(int32_t code, const std::string& param)
{
  switch (code) {
  case CommandCode::PrefsReset:
    GetFunctor()->Reset();
    return true;
  case CommandCode::PrefsApply: {
    std::optional<PrefsRecord> record = PrefsRecord::FromApplyText(param);
    if (!record) {
      KR_REPORT("Settings not applied: fewer than eleven fields");
      return false;
    }
    GetFunctor()->Apply(*record);
    return true;
  }
  case CommandCode::PrefsOperation:
    GetFunctor()->SetDownloadFull(param == "1");
    return true;
  default:
    return false;
  }
}
