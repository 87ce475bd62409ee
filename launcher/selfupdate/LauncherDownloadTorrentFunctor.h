#pragma once
// Command 2700: fetches "Launcher.torrent" from the patch server and stores it in a new temporary folder
// "LAUNCHER..." of the installation's "Patches/Temp" (TemporaryCopy.h), where command 2701 downloads the
// launcher's files.
//
// Main thread only (timer ticks).

#include "launcher/selfupdate/LauncherDownloadTorrentView.h"
#include "launcher/states/IAbstractFunctor.h"
#include "launcher/states/Timer.h"
#include "net/HttpHandlerFunctorBase.h"

#include <filesystem>
#include <string>

namespace LauncherDownloadTorrent {

class LauncherDownloadTorrentFunctor final
    : public HttpHandler::HttpHandlerFunctorBase<AbstractFunctor::IAbstractFunctor, Timer> {
public:
  // `gameRoot`: the installation whose "Patches/Temp" receives the temporary folder.
  LauncherDownloadTorrentFunctor(Strong<AbstractServer::IAbstractServer> server,
                                 Strong<LauncherDownloadTorrentView> view, std::string gameRoot);

  bool OnComplete(const char* data, size_t size) override;
  void OnError(int code) override;
  void OnHttpError(int code) override;

  // The stored torrent file; empty until the fetch completed.
  const std::filesystem::path& GetTorrentPath() const { return m_torrentPath; }

protected:
  Strong<Timer> CreateTimer() override { return m_view->CreateTimer(); }
  void OnStarted() override { m_view->OnStart(); }

private:
  Strong<LauncherDownloadTorrentView> m_view;
  std::string m_gameRoot;
  std::filesystem::path m_torrentPath;
};

}  // namespace LauncherDownloadTorrent
