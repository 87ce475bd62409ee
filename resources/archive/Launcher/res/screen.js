// What the player sees of the main window: texts in the chosen language, the status lines, the progress bar,
// the card over the hero (offers, questions, problems), the primary button and short notices.
// Every text reaches the page as textContent: nothing the launcher sends becomes markup.
"use strict";

var Screen = {
  defaultLanguage: "RUS",
  languages: ["RUS", "ENG"],
  language: "RUS",
  primaryRun: null,
  toastTimer: 0,

  Texts: function (code) {
    return (window.LauncherTexts && LauncherTexts[code || Screen.language]) || {};
  },

  // The text of `key` in the current language with "{n}" replaced by args[n]; a key without a text shows
  // the default language's text, so a missing translation never shows a key name.
  Text: function (key, args) {
    var text = Screen.Texts()[key];
    if (text === undefined)
      text = Screen.Texts(Screen.defaultLanguage)[key];
    if (text === undefined)
      return key;
    return String(text).replace(/\{(\d+)\}/g, function (whole, index) {
      return args && args[index] !== undefined ? String(args[index]) : whole;
    });
  },

  // Shows what `render` returns in `element` and renders it again after a language change.
  Put: function (element, render) {
    element.krRender = render;
    element.classList.add("rendered");
    element.textContent = render();
  },

  PutText: function (element, key, args) {
    Screen.Put(element, function () { return Screen.Text(key, args); });
  },

  // Text that is the same in every language (a file path, a version).
  PutLiteral: function (element, text) {
    element.krRender = null;
    element.classList.remove("rendered");
    element.textContent = text;
  },

  ApplyTexts: function () {
    var i, list;
    list = document.querySelectorAll("[data-text]");
    for (i = 0; i < list.length; ++i)
      list[i].textContent = Screen.Text(list[i].getAttribute("data-text"));
    list = document.querySelectorAll("[data-title]");
    for (i = 0; i < list.length; ++i)
      list[i].title = Screen.Text(list[i].getAttribute("data-title"));
    list = document.querySelectorAll("[data-placeholder]");
    for (i = 0; i < list.length; ++i)
      list[i].placeholder = Screen.Text(list[i].getAttribute("data-placeholder"));
    list = document.querySelectorAll(".rendered");
    for (i = 0; i < list.length; ++i)
      if (list[i].krRender)
        list[i].textContent = list[i].krRender();
    Screen.languages.forEach(function (code) {
      var texts = Screen.Texts(code);
      document.querySelectorAll("[data-language='" + code + "'], #prefLanguage option[value='" + code + "']")
        .forEach(function (element) {
          element.textContent = element.tagName === "OPTION" ? texts.languageName : texts.languageShort;
          element.classList.toggle("current", code === Screen.language);
        });
    });
  },

  // Switches the page to the language `code`; an unknown or empty code means the default language.
  SetLanguage: function (code) {
    if (Screen.languages.indexOf(code) < 0)
      code = Screen.defaultLanguage;
    Screen.language = code;
    document.documentElement.lang = code === "RUS" ? "ru" : "en";
    document.getElementById("languageStyle").href = "vfs://HTMLResources" + code + "/css/language.css";
    Screen.ApplyTexts();
  },

  // The two status lines; `detail` is a text key (with `detailArgs`), a render function, or nothing.
  Status: function (key, args, detail, detailArgs) {
    Screen.PutText(document.getElementById("statusTitle"), key, args);
    Screen.Detail(detail, detailArgs);
  },

  Detail: function (detail, args) {
    var element = document.getElementById("statusDetail");
    if (typeof detail === "function")
      Screen.Put(element, detail);
    else if (detail)
      Screen.PutText(element, detail, args);
    else
      Screen.PutLiteral(element, "");
  },

  // The progress bar: a fraction from 0 to 1, "busy" (work of unknown length), "done", "failed", or
  // nothing (no bar: the player is asked something).
  Progress: function (value) {
    var track = document.getElementById("progressTrack");
    track.classList.toggle("idle", value === null || value === undefined);
    var fill = document.getElementById("progressFill");
    var percent = document.getElementById("progressPercent");
    track.classList.toggle("busy", value === "busy");
    track.classList.toggle("done", value === "done");
    track.classList.toggle("failed", value === "failed");
    if (typeof value === "number") {
      var clamped = Math.max(0, Math.min(1, value));
      fill.style.width = (clamped * 100).toFixed(1) + "%";
      percent.textContent = Math.floor(clamped * 100) + "%";
    } else {
      fill.style.width = value === "done" || value === "failed" ? "100%" : value === "busy" ? "" : "0";
      percent.textContent = "";
    }
  },

  // The notice under the progress bar: a text key with args, or nothing to hide it.
  Notice: function (key, args) {
    var notice = document.getElementById("notice");
    notice.hidden = !key;
    if (key)
      Screen.PutText(notice, key, args);
  },

  // The primary button: its text key, what a click does, and whether it can be clicked now.
  Primary: function (key, run, enabled) {
    var button = document.getElementById("primaryButton");
    Screen.primaryRun = run || null;
    if (key)
      Screen.PutText(button, key);
    else
      Screen.PutLiteral(button, "");
    button.disabled = !run || enabled === false;
  },

  PressPrimary: function () {
    var button = document.getElementById("primaryButton");
    if (Screen.primaryRun && !button.disabled)
      Screen.primaryRun();
  },

  // The card over the hero. `card`: kind ("info", "problem" or "question"), title and text keys with their
  // args, list (items of { text, why } where `why` is a text key), buttons ({ key, run, primary }).
  Card: function (card) {
    var element = document.getElementById("card");
    element.className = card.kind || "info";
    Screen.PutText(document.getElementById("cardTitle"), card.title, card.titleArgs);
    var text = document.getElementById("cardText");
    if (card.text)
      Screen.PutText(text, card.text, card.textArgs);
    else
      Screen.PutLiteral(text, "");
    var list = document.getElementById("cardList");
    list.textContent = "";
    (card.list || []).forEach(function (item) {
      var line = document.createElement("li");
      var path = document.createElement("span");
      path.textContent = item.text;
      line.appendChild(path);
      if (item.why) {
        var why = document.createElement("span");
        why.className = "why";
        Screen.PutText(why, item.why, item.whyArgs);
        line.appendChild(why);
      }
      list.appendChild(line);
    });
    var buttons = document.getElementById("cardButtons");
    buttons.textContent = "";
    (card.buttons || []).forEach(function (spec) {
      var button = document.createElement("button");
      button.className = spec.primary ? "primary small" : "secondary";
      Screen.PutText(button, spec.key);
      button.addEventListener("click", function () {
        Screen.HideCard();
        spec.run();
      });
      buttons.appendChild(button);
    });
    element.hidden = false;
  },

  HideCard: function () {
    document.getElementById("card").hidden = true;
  },

  // A failure the player can act on: the card explains, the status says what failed, the primary button
  // runs `retry` (with the text key `retryKey`, "Retry" by default).
  Problem: function (problem) {
    Screen.Card({ kind: "problem", title: problem.title, titleArgs: problem.titleArgs, text: problem.text,
                  textArgs: problem.textArgs, list: problem.list, buttons: problem.buttons });
    Screen.Status(problem.title, problem.titleArgs);
    Screen.Progress("failed");
    Screen.Notice(null);
    Screen.Primary(problem.retry ? problem.retryKey || "retry" : null, problem.retry ? function () {
      Screen.HideCard();
      problem.retry();
    } : null);
  },

  // A short message that disappears by itself; `error` styles it as a failure.
  Toast: function (key, args, error) {
    var toast = document.getElementById("toast");
    Screen.PutText(toast, key, args);
    toast.classList.toggle("error", !!error);
    toast.hidden = false;
    clearTimeout(Screen.toastTimer);
    Screen.toastTimer = setTimeout(function () { toast.hidden = true; }, 4000);
  },

  // "12.3 MB" in the current language's units.
  Bytes: function (count) {
    var units = ["unitB", "unitKB", "unitMB", "unitGB"];
    var value = Number(count) || 0;
    var unit = 0;
    while (value >= 1024 && unit < units.length - 1) {
      value /= 1024;
      ++unit;
    }
    var number = unit === 0 ? String(Math.round(value)) : value.toFixed(value < 10 ? 1 : 0);
    if (Screen.language === "RUS")
      number = number.replace(".", ",");
    return number + " " + Screen.Text(units[unit]);
  },

  // "2 min 5 s" for a number of seconds.
  Duration: function (seconds) {
    seconds = Math.max(0, Math.round(seconds));
    if (seconds < 60)
      return Screen.Text("unitSeconds", [seconds]);
    if (seconds < 3600)
      return Screen.Text("unitMinutes", [Math.floor(seconds / 60), seconds % 60]);
    return Screen.Text("unitHours", [Math.floor(seconds / 3600), Math.floor(seconds / 60) % 60]);
  },

  // Groups of `size` arguments (the launcher's file lists) as arrays.
  Groups: function (args, size) {
    var groups = [];
    for (var i = 0; i + size <= args.length; i += size)
      groups.push(args.slice(i, i + size));
    return groups;
  }
};
