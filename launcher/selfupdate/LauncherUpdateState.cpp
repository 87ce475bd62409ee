#include "launcher/selfupdate/LauncherUpdateState.h"

#include "launcher/app/AppParams.h"

#include <utility>

Strong<LauncherUpdateState> LauncherUpdateState::Create(IMainWindow* window, Strong<AppParams> params)
{
  return MakeStrong<LauncherUpdateState>(
      MakeStrong<LauncherUpdateFunctor>(MakeStrong<LauncherUpdateView>(window), std::move(params)));
}
