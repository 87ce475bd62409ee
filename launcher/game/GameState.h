#pragma once
// The game flow in MainState's slot 3 (made for command 70). It holds the game functor for its whole life
// and runs the future-patch request and download as its child:
//   31   "Global.OnFutureUpdateState", then the request of announced future patches (the child)
//   77   PlayDock watch, with the page's force-play flag
//   300  the download of the future patches the request found, beside the running game
//   700  start the game: "login<=>password" (no separator: no login and no password)
//   770  the ePay updater, then "Game.OnReady"
//   2700 PlayDock is to end with the flow; the code stays unhandled, for MainState to take
//   4001 the full-client download (FullClientDownload, the child from then on): its repair request; the page
//        then sends 600 (the check and the download beside the game), 4002 (the installation) and, when a
//        file cannot be replaced, 800 or 8000, which the child takes. The installation ends with
//        "Game.ExitGame" when it succeeded and "Game.FullInstallationFailed" otherwise; a 4002 without a
//        full-client download fails at once. A 600 without one stays unhandled: the game flow has no full
//        check whose damaged files a repair download could fetch.
//
// Main thread only.

#include "launcher/game/GameFunctor.h"
#include "launcher/states/SingleState.h"

class AppParams;
class IMainWindow;

namespace Game {

class GameState final : public SingleState {
public:
  // The flow for `params`' installation, its view on `window`; none when the functor cannot be made.
  static Strong<GameState> Create(IMainWindow* window, Strong<AppParams> params);

  // Offers the code to the child first, then handles its own codes.
  bool OnCommand(int32_t code, const std::string& param) override;

  bool Start() { return m_functor->Start(); }
  const Strong<GameFunctor>& GetFunctor() const { return m_functor; }

private:
  GameState(IMainWindow* window, Strong<AppParams> params, Strong<GameView> view, Strong<GameFunctor> functor);

  bool StartFutureRequest();
  bool StartFutureDownload();
  bool RunGame(const std::string& param);
  bool StartFullClientDownload(int32_t code, const std::string& param);
  void OnFullClientInstalled(bool installed);

  IMainWindow* m_window;
  Strong<AppParams> m_params;
  Strong<GameView> m_view;
  Strong<GameFunctor> m_functor;
};

}  // namespace Game
