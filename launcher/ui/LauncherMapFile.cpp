#include "launcher/ui/LauncherMapFile.h"

#include "platform/SingleInstance.h"

#include <utility>

Strong<LauncherMapFile> LauncherMapFile::Create(std::function<void()> raiseWindow)
{
  if (!platform::PublishRaiseHandler(std::move(raiseWindow)))
    return nullptr;
  return Strong<LauncherMapFile>(new LauncherMapFile);
}

LauncherMapFile::~LauncherMapFile()
{
  platform::WithdrawRaiseHandler();
}
