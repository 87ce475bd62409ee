// The main page's frame: window buttons, the active-state styling, keys, and the first texts.
"use strict";

Page.On("OnWindowActiveStateChanged", function (args) {
  document.body.classList.toggle("inactive", args[0] !== "1");
  document.body.classList.toggle("minimized", args[1] === "1");
});

// Escape outside the page's own handling: the open dialog closes.
Page.On("App.OnCancel", function () {
  Settings.Close();
});

// The page has no frames of its own to reload.
Page.On("Launcher.OnFrameLoad", function () {});

document.addEventListener("DOMContentLoaded", function () {
  Screen.SetLanguage(Screen.defaultLanguage);
  Screen.Status("stepStarting", null);
  Screen.Progress("busy");
  Road.ShowVersion("");
  document.getElementById("minimizeButton").addEventListener("click", App.Minimize);
  document.getElementById("closeButton").addEventListener("click", App.Exit);
  document.getElementById("primaryButton").addEventListener("click", Screen.PressPrimary);
  document.getElementById("loginForm").addEventListener("submit", function (event) {
    event.preventDefault();
    Screen.PressPrimary();
  });
  document.getElementById("password").addEventListener("keydown", function (event) {
    if (event.key === "Enter")
      Screen.PressPrimary();
  });
  document.addEventListener("keydown", function (event) {
    if (event.key === "Escape")
      Settings.Close();
  });
});
