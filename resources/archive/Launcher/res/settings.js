// The settings dialog (the game's graphics and sound, the launcher's downloads and language), the manual
// update from disk and the diagnostic tool; and the language the launcher reports.
"use strict";

var Settings = {
  loaded: false,
  current: null,   // the values of the last "Prefs.OnLoad"
  defaults: null,
  advanceDownloads: false,
  demo: false,            // the installation is not confirmed as the full version
  downloadFull: false,    // the full client downloads in the background

  // "Prefs.OnLoad": eleven pairs (current, default) in the record's order, then the display modes.
  Load: function (args) {
    var names = ["moveByClick", "mute", "fullScreen", "quality", "mode", "patchKeep", "fullUpdates",
                 "onlyRequested", "advance", "limitActive", "limitRun"];
    var current = {}, defaults = {};
    names.forEach(function (name, index) {
      current[name] = args[index * 2];
      defaults[name] = args[index * 2 + 1];
    });
    Settings.current = current;
    Settings.defaults = defaults;
    Settings.modes = args.slice(names.length * 2);
    Settings.advanceDownloads = current.advance === "1";
    Settings.loaded = true;
    Settings.Fill(current);
  },

  Fill: function (values) {
    var resolution = document.getElementById("prefResolution");
    resolution.textContent = "";
    Settings.modes.forEach(function (mode, index) {
      var option = document.createElement("option");
      option.value = String(index);
      option.textContent = mode;
      resolution.appendChild(option);
    });
    resolution.value = values.mode;
    document.getElementById("prefQuality").value = values.quality;
    document.getElementById("prefFullScreen").checked = values.fullScreen === "1";
    document.getElementById("prefMoveByClick").checked = values.moveByClick === "1";
    document.getElementById("prefMute").checked = values.mute === "1";
    Settings.SelectNearest(document.getElementById("prefPatchKeep"), values.patchKeep);
    document.getElementById("prefAdvance").checked = values.advance === "1";
    document.getElementById("prefLimitActive").value = values.limitActive;
    document.getElementById("prefLimitRun").value = values.limitRun;
    document.getElementById("graphicsGroup").disabled = false;
    document.getElementById("settingsNotice").hidden = true;
  },

  // Selects the option of `value`; a value the list does not offer is added as it is.
  SelectNearest: function (select, value) {
    select.value = value;
    if (select.value !== value) {
      var option = document.createElement("option");
      option.value = value;
      option.textContent = value;
      select.appendChild(option);
      select.value = value;
    }
  },

  // The apply parameter: the eleven fields of the settings record joined by ":".
  Collect: function () {
    var flag = function (id) { return document.getElementById(id).checked ? "1" : "0"; };
    var number = function (id, fallback) {
      var value = parseInt(document.getElementById(id).value, 10);
      return String(isNaN(value) ? fallback : value);
    };
    var current = Settings.current;
    return [flag("prefMoveByClick"), flag("prefMute"), flag("prefFullScreen"),
            document.getElementById("prefQuality").value, document.getElementById("prefResolution").value || "0",
            document.getElementById("prefPatchKeep").value, current.fullUpdates, current.onlyRequested,
            flag("prefAdvance"), number("prefLimitActive", current.limitActive),
            number("prefLimitRun", current.limitRun)].join(":");
  },

  Open: function () {
    document.getElementById("prefLanguage").value = Screen.language;
    document.getElementById("prefReserve").checked = document.getElementById("reserveChannel").checked;
    if (!Settings.loaded) {
      document.getElementById("settingsNotice").hidden = false;
      Screen.PutText(document.getElementById("settingsNotice"), "settingsPending");
    }
    document.getElementById("settingsOverlay").hidden = false;
  },

  Close: function () {
    document.getElementById("settingsOverlay").hidden = true;
  },

  Apply: function () {
    var language = document.getElementById("prefLanguage").value;
    if (language !== Screen.language)
      Settings.SaveLanguage(language);
    var reserve = document.getElementById("prefReserve").checked;
    if (reserve !== document.getElementById("reserveChannel").checked)
      Download.SetReserveChannel(reserve);
    if (Settings.loaded) {
      Settings.advanceDownloads = document.getElementById("prefAdvance").checked;
      App.Send(App.Commands.PREFS_APPLY_COMMAND, Settings.Collect());
    }
    Settings.Close();
  },

  Reset: function () {
    App.Send(App.Commands.PREFS_RESET_COMMAND);
  },

  SaveLanguage: function (code) {
    App.Send(App.Commands.LOCALE_SAVE_COMMAD, code);
  },

  ApplyPatchFromDisk: function () {
    var full = document.getElementById("manualPatchFull").checked;
    Settings.Close();
    App.Send(App.Commands.PATCHES_APPLY_MANUALLY_COMMAND, "DudeVuvodud.exe" + (full ? "@isfullupdate" : ""));
  },

  RunDiagnostics: function () {
    Settings.Close();
    App.Send(App.Commands.RUN_KR_DIAG_COMMAND);
  },

  // Asks again for the firewall rule that lets other players connect (the player's earlier answer is
  // forgotten); the launcher answers with "Firewall.OnRetry".
  RetryFirewallRule: function () {
    Settings.Close();
    App.Send(App.Commands.RETRY_FIREWALL_RULE_COMMAND);
  }
};

// The language code the launcher keeps; empty means the page's default language.
Page.On("Locale.OnLoad", function (args) {
  Screen.SetLanguage(args[0] || "");
  var texts = Screen.Texts();
  App.Send(App.Commands.LOCALE_SET_DATA_COMMAND, (texts.isChn ? "true" : "false") + "|" + (texts.chnSrvlistUrl || ""));
});

Page.On("Prefs.OnLoad", function (args) {
  Settings.Load(args);
});

Page.On("Prefs.OnError", function () {
  document.getElementById("graphicsGroup").disabled = true;
  var notice = document.getElementById("settingsNotice");
  notice.hidden = false;
  Screen.PutText(notice, "settingsUnavailable");
});

Page.On("Prefs.OnApply", function () {
  Screen.Toast("settingsSaved");
});

Page.On("Prefs.OnReset", function () {
  Screen.Toast("settingsResetDone");
  App.Send(App.Commands.PREFS_LOAD_COMMAND, "false");
});

Page.On("App.SetDemoState", function (args) {
  Settings.demo = args[0] === "1";
});

Page.On("App.SetDownloadFullState", function (args) {
  Settings.downloadFull = args[0] === "1";
});

// The outcome of "try again": added, found (it was there), failed (a message said why), off (no firewall
// filters).
Page.On("Firewall.OnRetry", function (args) {
  var outcome = args[0] || "failed";
  Screen.Toast("firewallRetry_" + outcome, [], outcome === "failed");
});

Page.On("Launcher.OnKRdiagRunError", function (args) {
  Screen.Toast("diagnosticsError", [args[0] || ""], true);
});

document.addEventListener("DOMContentLoaded", function () {
  document.getElementById("settingsButton").addEventListener("click", Settings.Open);
  document.getElementById("settingsCancel").addEventListener("click", Settings.Close);
  document.getElementById("settingsApply").addEventListener("click", Settings.Apply);
  document.getElementById("settingsReset").addEventListener("click", Settings.Reset);
  document.getElementById("manualPatchButton").addEventListener("click", Settings.ApplyPatchFromDisk);
  document.getElementById("diagnosticsButton").addEventListener("click", Settings.RunDiagnostics);
  document.getElementById("firewallRetryButton").addEventListener("click", Settings.RetryFirewallRule);
  document.querySelectorAll(".languageButton").forEach(function (button) {
    button.addEventListener("click", function () {
      var code = button.getAttribute("data-language");
      if (code !== Screen.language)
        Settings.SaveLanguage(code);
    });
  });
});
