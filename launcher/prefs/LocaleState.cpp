#include "launcher/prefs/LocaleState.h"

#include "launcher/states/CommandCodes.h"

Strong<LocaleState> LocaleState::Create(IMainWindow* window)
{
  return MakeStrong<LocaleState>(MakeStrong<LocaleFunctor>(MakeStrong<LocaleView>(window)));
}

bool LocaleState::Load()
{
  GetFunctor()->Load();
  return true;
}

bool LocaleState::OnCommand(int32_t code, const std::string& param)
{
  if (code != CommandCode::LocaleSave)
    return false;
  GetFunctor()->Save(param);
  return true;
}
