// The road of a session, in the launcher's order: readiness, server settings, language and preferences,
// the launcher's own update, the initial check, the attribute check, the patch request; then either the
// player's confirmation, the download and the patch tool, or the quick check and the game.
"use strict";

var Road = {
  installedVersion: "",
  upToDate: false,       // the patch request said the installation is current
  autoConfirm: false,    // the player already confirmed the update (a retried download)
  prepatch: false,       // an advance patch of the next version is announced
  afterAttributes: "request",
  offer: null,           // { isOld, versions } of the last answer

  SelfUpdate: function () {
    Screen.Status("stepSelfUpdate", null);
    Screen.Progress("busy");
    App.Send(App.Commands.LAUNCHER_UPDATE_COMMAND);
  },

  // From the initial check on; also what "Retry" of a failed request or download does, since it makes a new
  // update flow whatever state the launcher is in.
  Check: function () {
    Road.upToDate = false;
    Screen.HideCard();
    Screen.Status("stepInitialCheck", null);
    Screen.Progress("busy");
    Screen.Primary(null, null);
    App.Send(App.Commands.INITINAL_CHECK_COMMAND);
  },

  // The attribute check; `beforeDownload` says whether the download or the patch request follows it.
  Attributes: function (beforeDownload) {
    Road.afterAttributes = beforeDownload ? "download" : "request";
    Screen.Status("stepAttributes", null);
    Screen.Progress("busy");
    App.Send(App.Commands.CHECK_ATTRIBUTES_RUN_COMMAND, beforeDownload ? "true" : "false");
  },

  RequestPatches: function () {
    Screen.Status("stepPatchRequest", null, Road.installedVersion ? "stepPatchRequestDetail" : null,
                  [Road.installedVersion]);
    Screen.Progress("busy");
    App.Send(App.Commands.PATCHES_REQUEST_COMMAND);
  },

  Offer: function (isOld, versions) {
    var target = versions[versions.length - 1];
    var steps = [];
    var from = Road.installedVersion;
    versions.forEach(function (version) {
      steps.push({ text: (from ? from + "  \u2192  " : "") + version });
      from = version;
    });
    Road.offer = { isOld: isOld, versions: versions };
    var action = isOld ? "offerActionOld" : "offerAction";
    Screen.Status("offerTitle", null, function () { return Screen.Text("offerHint", [Screen.Text(action)]); });
    Screen.Progress(null);
    Screen.Card({
      kind: "info",
      title: "offerTitle",
      text: isOld ? "offerOldText" : "offerText",
      textArgs: isOld ? [target] : [Road.installedVersion || "?", versions.length, target],
      list: steps
    });
    Screen.Primary(action, Road.Confirm);
  },

  Confirm: function () {
    Road.autoConfirm = true;
    Screen.HideCard();
    Road.Attributes(true);
  },

  Download: function () {
    Download.Begin("downloadPatches", Road.Check);
    App.Send(App.Commands.PATCHES_DOWNLOAD_COMMAND);
  },

  FastCheck: function () {
    Screen.Status("stepFastCheck", null);
    Screen.Progress("busy");
    App.Send(App.Commands.FAST_CHECK_RUN_COMMAND);
  },

  ShowVersion: function (version) {
    var element = document.getElementById("versionText");
    if (version)
      Screen.PutText(element, "versionLabel", [version]);
    else
      Screen.PutText(element, "versionUnknown");
  }
};

Page.On("AppReady", function () {
  App.Send(App.Commands.JAVA_SCRIPT_READY);
  Screen.Status("stepServerSettings", null);
  Screen.Progress("busy");
  App.Send(App.Commands.OVERRIDE_PROCESS_COMMAND);
});

// Two numbers: the PlayDock hand-over mode, and the time (seconds since 1970) after which PlayDock may be
// offered again.
Page.On("GlobalOverride.OnSuccess", function (args) {
  App.Send(App.Commands.LOCALE_LOAD_COMMAND);
  App.Send(App.Commands.PREFS_LOAD_COMMAND, "false");
  if (PlayDockOffer.IsDue(args[0], args[1]))
    PlayDockOffer.Offer(Road.SelfUpdate);
  else
    Road.SelfUpdate();
});

Page.On("InitialCheck.OnCheckRequest", function () {
  Screen.Status("stepInterruptedUpdate", null);
});

Page.On("InitialCheck.OnReadyToUpdate", function () {
  Road.Attributes(false);
});

Page.On("InitialCheck.OnNeedRepair", function () {
  Checks.FullCheck();
});

Page.On("CheckAttributes.OnStartChecking", function () {
  Screen.Progress("busy");
});

Page.On("CheckAttributes.OnSuccessChecking", function () {
  if (Road.afterAttributes === "download")
    Road.Download();
  else
    Road.RequestPatches();
});

// One argument per folder that still holds a read-only file.
Page.On("CheckAttributes.OnFailedChecking_ResetAttrError", function (folders) {
  var beforeDownload = Road.afterAttributes === "download";
  Screen.Problem({ title: "attributesTitle", text: "attributesText",
                   list: folders.map(function (folder) { return { text: folder }; }),
                   retry: function () { Road.Attributes(beforeDownload); } });
});

Page.On("CheckAttributes.OnFailedChecking_UnknownError", function () {
  var beforeDownload = Road.afterAttributes === "download";
  Screen.Problem({ title: "attributesTitle", text: "attributesUnknown",
                   retry: function () { Road.Attributes(beforeDownload); } });
});

Page.On("Patching.OnRequest", function (args) {
  Road.installedVersion = args[0] || "";
  Road.ShowVersion(Road.installedVersion);
  Screen.Detail("stepPatchRequestDetail", [Road.installedVersion]);
});

// "true"/"false" (the installation is too old for the small patches), then the versions in route order.
Page.On("Patching.OnAnswer", function (args) {
  var versions = args.slice(1);
  if (Play.future) {
    Play.DownloadFuture();
    return;
  }
  if (Road.autoConfirm)
    Road.Attributes(true);
  else
    Road.Offer(args[0] === "true", versions);
});

// "true" when an advance patch of the next version can be downloaded.
Page.On("Patching.OnResponse", function (args) {
  if (Play.future)
    return;
  Road.upToDate = true;
  Road.autoConfirm = false;
  Road.prepatch = args[0] === "true";
  Road.FastCheck();
});

Page.On("Patching.OnUpdateLauncher", function () {
  SelfUpdate.Begin(SelfUpdate.actionUpdate);
});

Page.On("Patching.OnGlobalCfgError", function () {
  Screen.Problem({ title: "errorTitle", text: "globalCfgError", retry: Road.Check });
});

Page.On("Patching.OnServerError", function (args) {
  if (Play.future)
    return Play.FutureFailed();
  Screen.Problem({ title: "serverErrorTitle", text: "serverErrorText", textArgs: [args[0]], retry: Road.Check });
});

Page.On("Patching.OnLogicError", function (args) {
  if (Play.future)
    return Play.FutureFailed();
  Screen.Problem({ title: "logicErrorTitle", text: "logicErrorText", textArgs: [args[0]], retry: Road.Check });
});

Page.On("Patching.OnDownloadStart", function () {
  Download.Started();
});

Page.On("Patching.OnDownloadComplete", function () {
  Download.Complete();
  if (Play.future) {
    Play.FutureReady();
    return;
  }
  Road.autoConfirm = false;
  Screen.Status("downloadInstalling", null, "downloadInstallingDetail");
  Screen.Progress("busy");
  App.Send(App.Commands.PATCHES_APPLY_COMMAND);
});

Page.On("Patching.OnDownloadCompleteTimeout", function () {
  Download.End();
  Screen.Problem({ title: "completeTimeoutTitle", text: "completeTimeoutText", retry: App.SafeRestart,
                   retryKey: "restartLauncher" });
});

Page.On("Patching.OnTorrentError", function () {
  Download.Fail("torrentErrorTitle", "torrentErrorText");
});

// The check of a partial installation before a download.
Page.On("CheckFullVersion.OnStart", function () {
  Screen.Status("stepVerifyBeforeDownload", null);
  Screen.Progress("busy");
});

Page.On("CheckFullVersion.OnSuccess", function () {
  Road.Download();
});

Page.On("CheckFullVersion.OnComplete", function () {
  Screen.Card({ kind: "question", title: "offerConfirmPartialTitle", text: "offerConfirmPartialText" });
  Screen.Progress(null);
  Screen.Primary("offerConfirmPartialAction", function () {
    Screen.HideCard();
    Road.Download();
  });
});

Page.On("FastCheck.Run", function () {
  Screen.Progress("busy");
});

Page.On("FastCheck.OnSuccess", function () {
  Play.Prepare();
});

Page.On("FastCheck.OnFail", function () {
  Screen.Card({ kind: "problem", title: "fastCheckFailTitle", text: "fastCheckFailText" });
  Screen.Status("fastCheckFailTitle", null);
  Screen.Progress("failed");
  Screen.Primary("fullCheckAction", function () {
    Screen.HideCard();
    Checks.FullCheck();
  });
});
