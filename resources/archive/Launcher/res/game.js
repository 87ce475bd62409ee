// The game: the login form with the saved login, Play, the game's start states and start errors, the game
// data that PlayDock still fetches, and the advance patch downloaded beside the running game.
"use strict";

var Play = {
  hasKey: false,
  future: false,     // the advance patch is being requested or downloaded beside the game
  full: false,       // the full client is being requested, downloaded or installed beside the game
  closeDelayMs: 3000,
  // Start errors after which the game's files are suspected: the player is offered the full check.
  checkCodes: ["-3", "-4", "-5", "-9", "-10"],

  Prepare: function () {
    Screen.Status("stepGameReady", null);
    Screen.Progress("busy");
    App.Send(App.Commands.GAME_SET_READY_COMMAND);
  },

  Ready: function () {
    document.getElementById("loginForm").hidden = Play.hasKey;
    document.getElementById("keyNotice").hidden = !Play.hasKey;
    Screen.HideCard();
    Screen.Status("stepReady", null, "stepReadyDetail");
    Screen.Progress("done");
    Screen.Notice(Road.prepatch ? "prepatchNotice" : null);
    Screen.Primary("play", Play.Run, true);
  },

  Run: function () {
    var login = document.getElementById("login");
    if (!Play.hasKey && !login.value.trim()) {
      Screen.Notice("loginMissing");
      login.focus();
      return;
    }
    Screen.Notice(null);
    Screen.Status("gameStarting", null);
    Screen.Progress("busy");
    Screen.Primary("play", Play.Run, false);
    if (Play.hasKey && !login.value)
      App.Send(App.Commands.GAME_RUN_COMMAND);
    else
      App.Send(App.Commands.GAME_RUN_COMMAND, login.value + "<=>" + document.getElementById("password").value);
  },

  // Whether the advance patch should download beside the game.
  WantsFuture: function () {
    return Road.prepatch && Settings.advanceDownloads;
  },

  DownloadFuture: function () {
    Download.Begin("downloadFuture", null);
    App.Send(App.Commands.PATCHES_DOWNLOAD_COMMAND);
  },

  FutureReady: function () {
    Play.future = false;
    Screen.Status("gameRunning", null, "downloadComplete");
  },

  FutureFailed: function () {
    Play.future = false;
    Download.End();
    Screen.Status("gameRunning", null);
  }
};

// The length of the authorisation key: not 0 when the player is signed in by a key.
Page.On("Game.OnEpayCheck", function (args) {
  Play.hasKey = (Number(args[0]) || 0) !== 0;
  Screen.Status("gameEpayCheck", null);
  App.Send(App.Commands.GAME_START_EPAY_AUTOUPDATE);
});

Page.On("Game.OnReady", function (args) {
  Play.hasKey = (Number(args[0]) || 0) !== 0;
  Play.Ready();
});

Page.On("Game.OnPreRun", function () {
  Screen.Status("gameStarting", null);
  Screen.Progress("busy");
});

Page.On("Game.OnRun", function () {
  Screen.Status("gameRunning", null, "gameRunningDetail");
  Screen.Progress("done");
  if (Settings.downloadFull) {
    // The player asked for the whole game in the background: the missing files come while it runs.
    Play.full = true;
    App.Send(App.Commands.FULL_DOWNLOAD_COMMAND);
  } else if (Play.WantsFuture()) {
    App.Send(App.Commands.PATCHES_REQUEST_FUTURE_COMMAND);
  } else {
    setTimeout(App.Exit, Play.closeDelayMs);
  }
});

Page.On("Game.OnStartError", function (args) {
  var code = args[0];
  if (Play.checkCodes.indexOf(code) >= 0) {
    Screen.Problem({ title: "gameStartErrorTitle", text: "gameStartErrorCheck", textArgs: [code],
                     retry: Checks.FullCheck, retryKey: "fullCheckAction" });
    return;
  }
  var text = code === "-1" ? "gameStartErrorCrash" : code === "-2" ? "gameStartErrorProcess" : "gameStartErrorCode";
  Screen.Problem({ title: "gameStartErrorTitle", text: text, textArgs: [code], retry: Play.Ready,
                   retryKey: "play" });
});

Page.On("Game.OnPdConnectFail", function () {
  Screen.Notice("gamePdConnectFail");
});

Page.On("Game.OnPdConnectionLost", function () {
  Screen.Notice("gamePdConnectionLost");
});

// The share of the game data that is ready (a percentage with decimals), and whether the base packs are there.
Page.On("Game.OnDownloading", function (args) {
  var percent = Math.min(100, Number(args[0]) || 0);
  Screen.Notice(null);
  Screen.Detail("gamePacks", [Math.floor(percent)]);
});

Page.On("Game.OnDownloadingFinished", function () {
  Screen.Detail("gamePacksReady");
});

Page.On("Game.ExitGame", function () {
  App.Exit();
});

Page.On("Game.FullInstallationFailed", function () {
  Play.full = false;
  Screen.Problem({ title: "errorTitle", text: "gameFullInstallFailed", retry: Checks.FullCheck,
                   retryKey: "fullCheckAction" });
});

Page.On("Global.OnFutureUpdateState", function () {
  Play.future = true;
  Screen.Detail("gameFutureUpdate");
});

Page.On("Launcher.SetLogin", function (args) {
  document.getElementById("login").value = args.length > 0 ? args[0] : "";
});

// PlayDock, the maker's game hub: offered after the server settings when the server asks for it and the
// player has not declined it recently.
var PlayDockOffer = {
  next: null,

  // `mode`: the hand-over mode (0 none); `offerAfter`: seconds since 1970 before which it is not offered again.
  IsDue: function (mode, offerAfter) {
    return (Number(mode) || 0) !== 0 && Date.now() / 1000 >= (Number(offerAfter) || 0);
  },

  Offer: function (next) {
    PlayDockOffer.next = next;
    Screen.Status("playDockTitle", null);
    Screen.Progress(null);
    Screen.Card({ kind: "question", title: "playDockTitle", text: "playDockText",
                  buttons: [{ key: "playDockSkip", run: PlayDockOffer.Skip }] });
    Screen.Primary("playDockRun", PlayDockOffer.Run);
  },

  Run: function () {
    Screen.HideCard();
    Screen.Status("playDockStarting", null);
    Screen.Progress("busy");
    Screen.Primary(null, null);
    App.Send(App.Commands.RUN_SYS_PD_COMMAND);
  },

  Skip: function () {
    App.Send(App.Commands.SKIP_SYS_PD_COMMAND, String(Math.floor(Date.now() / 1000)));
    PlayDockOffer.Continue();
  },

  Continue: function () {
    Screen.HideCard();
    Download.End();
    var next = PlayDockOffer.next || Road.SelfUpdate;
    PlayDockOffer.next = null;
    next();
  },

  FetchInstaller: function () {
    Screen.HideCard();
    Download.Begin("downloadPlayDock", PlayDockOffer.FetchInstaller);
    App.Send(App.Commands.DOWNLOAD_SYS_PD_COMMAND);
  },

  // Codes of the run and install steps: 2 not installed, 3 no answer in time, 4 could not be started.
  StartFailed: function (code) {
    if (code === "2") {
      Screen.Card({ kind: "question", title: "playDockTitle", text: "playDockNotInstalled",
                    buttons: [{ key: "playDockSkip", run: PlayDockOffer.Skip }] });
      Screen.Primary("playDockDownload", PlayDockOffer.FetchInstaller);
      return;
    }
    Screen.Problem({ title: "playDockTitle", text: code === "3" ? "playDockTimeout" : "playDockFailed",
                     textArgs: [code], retry: PlayDockOffer.Run,
                     buttons: [{ key: "playDockSkip", run: PlayDockOffer.Skip }] });
  }
};

Page.On("SysPDRun.OnStart", function () {
  Screen.Status("playDockStarting", null);
});

Page.On("SysPDRun.OnReady", function () {
  App.Exit();
});

Page.On("SysPDRun.OnStartStateError", function (args) {
  PlayDockOffer.StartFailed(args[0]);
});

Page.On("SysPDDownload.OnStart", function () {
  Download.Started();
});

Page.On("SysPDDownload.OnComplete", function () {
  Download.Complete();
  Screen.Status("playDockInstalling", null);
  Screen.Progress("busy");
  App.Send(App.Commands.INSTALL_SYS_PD_COMMAND);
});

Page.On("SysPDDownload.OnAbort", function () {
  Download.End();
  Screen.Problem({ title: "playDockTitle", text: "playDockAborted", retry: PlayDockOffer.FetchInstaller,
                   buttons: [{ key: "playDockSkip", run: PlayDockOffer.Skip }] });
});

Page.On("SysPDDownload.OnServerError", function (args) {
  Download.End();
  Screen.Problem({ title: "playDockTitle", text: "playDockServerError", textArgs: [args[0]],
                   retry: PlayDockOffer.FetchInstaller, buttons: [{ key: "playDockSkip", run: PlayDockOffer.Skip }] });
});

Page.On("SysPDDownload.OnLogicError", function (args) {
  Download.End();
  Screen.Problem({ title: "playDockTitle", text: "playDockServerError", textArgs: [args[0]],
                   retry: PlayDockOffer.FetchInstaller, buttons: [{ key: "playDockSkip", run: PlayDockOffer.Skip }] });
});

Page.On("SysPDInstall.OnStart", function () {
  Screen.Status("playDockInstalling", null);
});

Page.On("SysPDInstall.OnReady", function () {
  App.Exit();
});

Page.On("SysPDInstall.OnStartStateError", function (args) {
  PlayDockOffer.StartFailed(args[0]);
});
