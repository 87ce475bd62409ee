// The full check and the repair: the check's progress, the list of damaged files, the repair download, the
// replacement of the files with its locked-file question, and the check that confirms the result.
"use strict";

var Checks = {
  // The text key that explains a check result code of a file.
  Why: function (code) {
    switch (code) {
    case "2": return "fileMissingFolder";
    case "3": return "fileUnreadable";
    case "4": return "fileSizeMismatch";
    case "5": return "fileHashMismatch";
    default: return "fileOther";
    }
  },

  // Groups of four (path, size, code, index) as card list items.
  Files: function (args) {
    return Screen.Groups(args, 4).map(function (group) {
      return { text: group[0], why: Checks.Why(group[2]), whyArgs: [group[2]] };
    });
  },

  FullCheck: function () {
    Screen.HideCard();
    Screen.Status("fullCheckTitle", null, "fullCheckProgress", [0]);
    Screen.Progress(0);
    Screen.Primary(null, null);
    App.Send(App.Commands.FULL_CHECK_RUN_COMMAND);
  },

  Repair: function () {
    Screen.HideCard();
    Screen.Status("repairRequest", null);
    Screen.Progress("busy");
    Screen.Primary(null, null);
    App.Send(App.Commands.RIP_REQUEST_COMMAND);
  },

  RepairVersionFile: function () {
    Screen.HideCard();
    Screen.Status("repairRequest", null);
    Screen.Progress("busy");
    Screen.Primary(null, null);
    App.Send(App.Commands.REPAIR_GAME_VERSION_COMMAND);
  },

  // The locked-file question answered: the repair tries the file again or stops.
  Answer: function (retry) {
    Screen.HideCard();
    Screen.Status("repairApply", null);
    App.Send(retry ? App.Commands.REPAIR_ELOCK_RETRY_COMMAND : App.Commands.REPAIR_ELOCK_ABORT_COMMAND);
  }
};

Page.On("FullCheck.OnStart", function () {
  Screen.Status("fullCheckTitle", null, "fullCheckProgress", [0]);
  Screen.Progress(0);
});

Page.On("FullCheck.OnProgress", function (args) {
  var percent = Number(args[0]) || 0;
  Screen.Progress(percent / 100);
  Screen.Detail("fullCheckProgress", [percent]);
});

Page.On("FullCheck.OnSuccess", function () {
  Screen.Status("fullCheckOk", null);
  Screen.Progress("done");
  if (Road.upToDate)
    Play.Prepare();
  else
    Road.Check();
});

Page.On("FullCheck.OnComplete", function (args) {
  var files = Checks.Files(args);
  Screen.Card({ kind: "problem", title: "damagedTitle", text: "damagedText", textArgs: [files.length], list: files });
  Screen.Status("damagedTitle", null);
  Screen.Progress("failed");
  Screen.Primary("repairAction", Checks.Repair);
});

Page.On("FullCheck.OnSystemCrash", function (args) {
  var files = Checks.Files(args);
  Screen.Problem({ title: "damagedCrashTitle", text: "damagedCrashText", textArgs: [files.length], list: files,
                   retry: Checks.FullCheck, retryKey: "fullCheckAction" });
});

Page.On("FullCheck.OnFailGameVersion", function () {
  Screen.Problem({ title: "versionFileBadTitle", text: "versionFileBadText", retry: Checks.RepairVersionFile,
                   retryKey: "versionFileRepairAction" });
});

Page.On("Repair.OnRequest", function () {
  Screen.Status("repairRequest", null);
  Screen.Progress("busy");
});

Page.On("Repair.OnAnswer", function () {
  Download.Begin(Play.full ? "downloadFull" : "downloadRepair", Checks.Repair);
  App.Send(App.Commands.RIP_DOWNLOAD_COMMAND);
});

Page.On("Repair.OnGameVersionRepaired", function () {
  Screen.Status("repairVersionFileRestored", null);
  Checks.FullCheck();
});

Page.On("Repair.OnSaveError", function () {
  Screen.Problem({ title: "errorTitle", text: "repairSaveError", retry: Checks.RepairVersionFile });
});

Page.On("Repair.OnServerError", function (args) {
  Screen.Problem({ title: "serverErrorTitle", text: "serverErrorText", textArgs: [args[0]], retry: Checks.Repair });
});

Page.On("Repair.OnLogicError", function (args) {
  Screen.Problem({ title: "logicErrorTitle", text: "logicErrorText", textArgs: [args[0]], retry: Checks.Repair });
});

Page.On("Repair.OnDownloadStart", function () {
  Download.Started();
});

Page.On("Repair.OnDownloadComplete", function () {
  Download.Complete();
  // Beside the game the full client's files are installed by the game flow, which then ends the launcher.
  App.Send(Play.full ? App.Commands.FULL_DOWNLOADED_COMMAND : App.Commands.RIP_APPLY_COMMAND);
});

Page.On("Repair.OnError", function () {
  Download.Fail("errorTitle", "repairError");
});

Page.On("Repair.OnLauncherRepair", function () {
  Download.End();
  SelfUpdate.Begin(SelfUpdate.actionReinstall);
});

Page.On("Repair.OnApply", function () {
  Screen.Status("repairApply", null, "repairApplyProgress", [0]);
  Screen.Progress(0);
});

Page.On("Repair.OnProgress", function (args) {
  var percent = Number(args[0]) || 0;
  Screen.Progress(percent / 100);
  Screen.Detail("repairApplyProgress", [percent]);
});

Page.On("Repair.OnSuccess", function (args) {
  Screen.Status("repairDone", [Screen.Groups(args, 4).length]);
  Checks.FullCheck();
});

// The failure code, then the files as groups of four. The repair reports 2 when the disk had too little
// space for a replacement and 3 when the player stopped it at a file in use.
Page.On("Repair.OnFail", function (args) {
  var code = args[0];
  var text = code === "2" ? "repairFailDiskSpace" : code === "3" ? "repairFailLocked" : "repairFailOther";
  Screen.Problem({ title: "repairFailTitle", text: text, textArgs: [code], list: Checks.Files(args.slice(1)),
                   retry: Checks.FullCheck });
});

// The file that could not be replaced: where the new copy is, and the file in use.
Page.On("Repair.OnLockedFile", function (args) {
  Screen.Card({
    kind: "question",
    title: "lockedTitle",
    text: "lockedText",
    list: [{ text: args[1] || args[0] || "" }],
    buttons: [{ key: "lockedAbort", run: function () { Checks.Answer(false); } },
              { key: "lockedRetry", run: function () { Checks.Answer(true); }, primary: true }]
  });
  Screen.Status("lockedTitle", null);
  Screen.Progress(null);
  Screen.Primary(null, null);
});
