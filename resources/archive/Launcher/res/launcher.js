// The launcher's main page: the readiness handshake, the road of a session as far as the launcher offers
// it, and a state area that shows what the launcher reports.
"use strict";

var Screen = {
  language: "RUS",
  activityLimit: 10,

  Text: function (key) {
    var texts = (window.LauncherTexts && LauncherTexts[Screen.language]) || {};
    return texts[key] !== undefined ? texts[key] : key;
  },

  ApplyTexts: function () {
    var labelled = document.querySelectorAll("[data-text]");
    for (var i = 0; i < labelled.length; ++i)
      labelled[i].textContent = Screen.Text(labelled[i].getAttribute("data-text"));
  },

  SetLanguage: function (code) {
    Screen.language = code;
    document.getElementById("languageStyle").href = "vfs://HTMLResources" + code + "/css/language.css";
    Screen.ApplyTexts();
  },

  SetStage: function (key) {
    var stage = document.getElementById("stage");
    stage.setAttribute("data-text", key);
    stage.textContent = Screen.Text(key);
  },

  // One line per event of the launcher, newest last; text only, never markup.
  Record: function (name, args) {
    var list = document.getElementById("activity");
    if (!list)
      return;
    var item = document.createElement("li");
    item.textContent = [name].concat(args).join(" | ");
    list.appendChild(item);
    while (list.children.length > Screen.activityLimit)
      list.removeChild(list.firstChild);
  }
};

Page.Listen(Screen.Record);

Page.On("AppReady", function () {
  App.Send(App.Commands.JAVA_SCRIPT_READY);
  Screen.SetStage("stageSettings");
  App.Send(App.Commands.OVERRIDE_PROCESS_COMMAND);
});

Page.On("GlobalOverride.OnSuccess", function () {
  App.Send(App.Commands.LOCALE_LOAD_COMMAND);
  App.Send(App.Commands.PREFS_LOAD_COMMAND, "false");
  Screen.SetStage("stageSelfUpdate");
  App.Send(App.Commands.LAUNCHER_UPDATE_COMMAND);
});

Page.On("Locale.OnLoad", function (args) {
  if (args.length > 0 && args[0])
    Screen.SetLanguage(args[0]);
});

Page.On("LauncherUpdate.OnNoNeedUpdate", function () {
  Screen.SetStage("stageChecking");
  App.Send(App.Commands.INITINAL_CHECK_COMMAND);
});

Page.On("InitialCheck.OnReadyToUpdate", function () {
  App.Send(App.Commands.CHECK_ATTRIBUTES_RUN_COMMAND, "false");
});

Page.On("CheckAttributes.OnSuccessChecking", function () {
  Screen.SetStage("stagePatches");
  App.Send(App.Commands.PATCHES_REQUEST_COMMAND);
});

Page.On("Patching.OnResponse", function () {
  Screen.SetStage("stageChecking");
  App.Send(App.Commands.FAST_CHECK_RUN_COMMAND);
});

Page.On("FastCheck.OnSuccess", function () {
  App.Send(App.Commands.GAME_SET_READY_COMMAND);
});

Page.On("Game.OnReady", function () {
  Screen.SetStage("stageReady");
  document.getElementById("playButton").disabled = false;
});

Page.On("Launcher.SetLogin", function (args) {
  document.getElementById("login").value = args.length > 0 ? args[0] : "";
});

Page.On("Launcher.OnFrameLoad", function () {});

Page.On("Launcher.OnKRdiagRunError", function () {
  Screen.SetStage("stageDiagnosticsFailed");
});

Page.On("OnWindowActiveStateChanged", function (args) {
  document.body.classList.toggle("inactive", args[0] !== "1");
});

Page.On("App.OnCancel", function () {});

document.addEventListener("DOMContentLoaded", function () {
  Screen.ApplyTexts();
  document.getElementById("minimizeButton").addEventListener("click", App.Minimize);
  document.getElementById("closeButton").addEventListener("click", App.Exit);
  document.getElementById("playButton").addEventListener("click", function () {
    var login = document.getElementById("login").value;
    var password = document.getElementById("password").value;
    App.Send(App.Commands.GAME_RUN_COMMAND, login + "<=>" + password);
  });
});
