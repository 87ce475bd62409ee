// The firewall dialogs' pages: the consent page (Firewall.htm: accept 77, cancel and close 1002) and the
// follow-up page (FirewallPost.htm: OK 77, exit and close 1002). The page is ready once both the document
// and the launcher's "AppReady" have come; then it asks for its language (10). On "AppReady" it confirms
// readiness (666). "FWLocale.OnLoad" names the language; an unknown code shows the first one.
"use strict";

var FirewallPage = {
  languages: [
    {
      code: "rus",
      title: "Русский",
      texts: {
        attention: "Внимание!",
        mainHeaderText: "Некоторые возможности «Kestrel Realms» заблокированы брандмауэром Windows",
        mainBodyText: "Брандмауэр Windows заблокировал некоторые функции «Kestrel Realms», влияющие на скорость " +
          "загрузки обновлений. Для полноценной работы игры требуется разрешение на установку связи " +
          "«Kestrel Realms» в следующих сетях",
        liAText: "Доменные сети, например, рабочая сеть",
        liBText: "Частные сети, например, домашняя или рабочая сеть",
        liCText: "Общественные сети, например, в аэропортах и кафе",
        mainFotterText: "Без включения всех разрешений загрузка обновления будет осуществляться на минимальной скорости",
        post: "Брандмауэром Windows не разрешена работа «Kestrel Realms» в некоторых сетях. Это может замедлить " +
          "загрузку обновления.",
        accept: "Разрешить",
        cancel: "Отмена",
        ok: "OK",
        exit: "Выход"
      }
    },
    {
      code: "eng",
      title: "English",
      texts: {
        attention: "Attention!",
        mainHeaderText: "The firewall blocks some features of «Kestrel Realms»",
        mainBodyText: "The firewall has blocked some features of «Kestrel Realms» that affect how fast updates " +
          "download. For the game to work fully, «Kestrel Realms» needs permission to connect on the " +
          "following networks",
        liAText: "Domain networks, such as a workplace network",
        liBText: "Private networks, such as a home or work network",
        liCText: "Public networks, such as those in airports and cafés",
        mainFotterText: "Without all of these permissions updates will download at the lowest speed",
        post: "The firewall does not allow «Kestrel Realms» on some networks. Updates may download more slowly.",
        accept: "Allow",
        cancel: "Cancel",
        ok: "OK",
        exit: "Exit"
      }
    }
  ],
  readyMarks: 0,
  language: null,

  MarkReady: function () {
    if (++FirewallPage.readyMarks === 2)
      App.Send(App.Commands.LOCALE_LOAD_COMMAND);
  },

  // Letter case is not significant: the launcher's settings may spell the code either way.
  SelectLanguage: function (code) {
    var wanted = String(code || "").toLowerCase();
    for (var i = 0; i < FirewallPage.languages.length; ++i) {
      if (FirewallPage.languages[i].code === wanted)
        return FirewallPage.languages[i];
    }
    return FirewallPage.languages[0];
  },

  ShowTexts: function (language) {
    FirewallPage.language = language;
    document.documentElement.lang = language.code;
    var labelled = document.querySelectorAll("[data-text]");
    for (var i = 0; i < labelled.length; ++i) {
      var text = language.texts[labelled[i].getAttribute("data-text")];
      labelled[i].textContent = text !== undefined ? text : "";
    }
  }
};

Page.On("AppReady", function () {
  FirewallPage.MarkReady();
  App.Send(App.Commands.JAVA_SCRIPT_READY);
});

Page.On("FWLocale.OnLoad", function (args) {
  FirewallPage.ShowTexts(FirewallPage.SelectLanguage(args[0]));
});

document.addEventListener("DOMContentLoaded", function () {
  FirewallPage.ShowTexts(FirewallPage.languages[0]);
  var accept = function () { App.Send(App.Commands.UPDATE_FIREWALL_COMMAND); };
  var decline = function () { App.Exit(); };
  var bind = function (id, action) {
    var button = document.getElementById(id);
    if (button)
      button.addEventListener("click", action);
  };
  bind("acceptButton", accept);
  bind("okButton", accept);
  bind("cancelButton", decline);
  bind("exitButton", decline);
  bind("closeButton", decline);
  FirewallPage.MarkReady();
});
