// The launcher's update of itself: the download of the new launcher (first process), its installation by the
// downloaded copy (second process), and the clean-up by the installed launcher (third process).
"use strict";

var SelfUpdate = {
  actionUpdate: 1,
  actionReinstall: 2,
  action: 1,

  // `action`: update (1) or reinstall (2), what the downloaded launcher is started to do.
  Begin: function (action) {
    SelfUpdate.action = action;
    Screen.Card({ kind: "info", title: "selfUpdateTitle",
                  text: action === SelfUpdate.actionReinstall ? "repairLauncherText" : "selfUpdateText" });
    Screen.Status("selfUpdateFetching", null);
    Screen.Progress("busy");
    Screen.Primary(null, null);
    App.Send(App.Commands.NEW_LAUNCHER_COMMAND);
  },

  Retry: function () {
    SelfUpdate.Begin(SelfUpdate.action);
  },

  Problem: function (title, text, textArgs) {
    Download.End();
    Screen.Problem({ title: title, text: text, textArgs: textArgs, retry: SelfUpdate.Retry });
  }
};

Page.On("LauncherDownload.OnStartTorrentDownload", function () {
  Screen.Status("selfUpdateFetching", null);
});

Page.On("LauncherDownload.OnFinishTorrentDownload", function () {
  App.Send(App.Commands.DOWNLOAD_LAUNCHER_COMMAND);
});

Page.On("LauncherDownload.OnStartFilesDownload", function () {
  Download.Begin("downloadLauncher", SelfUpdate.Retry);
  Download.Started();
});

Page.On("LauncherDownload.OnFinishFilesDownload", function () {
  Download.Complete();
  Screen.Status("selfUpdateInstalling", null);
  Screen.Progress("busy");
  App.Send(App.Commands.RUN_DOWNLOADED_LAUNCHER, String(SelfUpdate.action));
});

Page.On("LauncherDownload.OnServerError", function (args) {
  SelfUpdate.Problem("serverErrorTitle", "serverErrorText", [args[0]]);
});

Page.On("LauncherDownload.OnLogicError", function (args) {
  SelfUpdate.Problem("logicErrorTitle", "logicErrorText", [args[0]]);
});

Page.On("LauncherDownload.OnTorrentError", function () {
  SelfUpdate.Problem("torrentErrorTitle", "torrentErrorText");
});

Page.On("LauncherDownload.OnDownloadCompleteTimeout", function () {
  Download.End();
  Screen.Problem({ title: "completeTimeoutTitle", text: "completeTimeoutText", retry: App.SafeRestart,
                   retryKey: "restartLauncher" });
});

// In the downloaded copy: it installs itself over the game's launcher.
Page.On("LauncherUpdate.OnNeedUpdate", function () {
  Screen.Status("selfUpdateInstalling", null);
  Screen.Progress("busy");
});

Page.On("LauncherUpdate.OnUpdated", function () {
  Screen.Status("selfUpdateDone", null);
  Screen.Progress("done");
  App.Send(App.Commands.RUN_NEW_LAUNCHER);
});

Page.On("LauncherUpdate.OnNotUpdated", function () {
  Screen.Problem({ title: "selfUpdateFailedTitle", text: "selfUpdateFailedText", retry: Road.SelfUpdate });
});

// One argument per launcher file that another program holds open.
Page.On("LauncherUpdate.OnLockedFiles", function (files) {
  Screen.Problem({ title: "selfUpdateLockedTitle", text: "selfUpdateLockedText",
                   list: files.map(function (file) { return { text: file }; }), retry: Road.SelfUpdate });
});

// In the installed launcher after an update: the downloaded copy is removed.
Page.On("LauncherUpdate.OnDeleteTempDir", function () {
  Screen.Status("selfUpdateCleanup", null);
});

Page.On("LauncherUpdate.OnNoNeedUpdate", function () {
  Road.Check();
});
