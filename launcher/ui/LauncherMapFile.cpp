#include "launcher/ui/LauncherMapFile.h"

#include "platform/SingleInstance.h"

#include <utility>

Strong<LauncherMapFile> LauncherMapFile::Create(std::function<void()> raiseWindow)
{
  if (!Platform::PublishRaiseHandler(std::move(raiseWindow)))
    return nullptr;
  return Strong<LauncherMapFile>(new LauncherMapFile);
}

LauncherMapFile::~LauncherMapFile()
{
  Platform::WithdrawRaiseHandler();
}
