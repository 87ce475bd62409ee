// The page side of the launcher bridge, shared by every page of the archive.
//
// Launcher -> page: the launcher calls MessageProc([eventName, arg1, ...]); before the page was ready it
// calls the handler itself, by the event's dotted name, with the arguments as one array ("Launcher.SetLogin"
// becomes Launcher.SetLogin([login])). Handlers are registered with Page.On and take that array.
// Page -> launcher: App.Send(code, param) navigates one new hidden frame to "app:<code>@<param>"; one frame
// per command, because several navigations in one script task would deliver only the last. The parameter
// is percent-encoded here and decoded by the launcher.
"use strict";

var Page = (function () {
  var listeners = [];

  function Resolve(name, create) {
    var parts = name.split(".");
    var scope = window;
    for (var i = 0; i < parts.length - 1; ++i) {
      if (typeof scope[parts[i]] !== "object" || scope[parts[i]] === null) {
        if (!create)
          return null;
        scope[parts[i]] = {};
      }
      scope = scope[parts[i]];
    }
    return { scope: scope, key: parts[parts.length - 1] };
  }

  // The last events, oldest first, as "name | arg | ...": what support staff and tests read back.
  var journal = [];
  var journalLimit = 50;

  function Notify(name, args) {
    journal.push([name].concat(args).join(" | "));
    if (journal.length > journalLimit)
      journal.shift();
    for (var i = 0; i < listeners.length; ++i)
      listeners[i](name, args);
  }

  return {
    // Registers the handler of an event; `handler(args)` receives the arguments as an array of strings.
    On: function (name, handler) {
      var slot = Resolve(name, true);
      slot.scope[slot.key] = function (args) {
        args = args === undefined ? [] : Array.prototype.slice.call(args);
        Notify(name, args);
        handler(args);
      };
    },
    // Calls `listener(name, args)` for every event the launcher sends, handled or not.
    Listen: function (listener) {
      listeners.push(listener);
    },
    Journal: function () {
      return journal.slice();
    },
    // Whether the page has a handler for the event `name`.
    Handles: function (name) {
      var slot = Resolve(name, false);
      return !!slot && typeof slot.scope[slot.key] === "function";
    },
    Dispatch: function (name, args) {
      var slot = Resolve(name, false);
      var handler = slot && slot.scope[slot.key];
      if (typeof handler === "function")
        handler(args);
      else
        Notify(name, args);
    }
  };
})();

function MessageProc(message) {
  var items = message && message.toArray ? message.toArray() : Array.prototype.slice.call(message);
  Page.Dispatch(String(items[0]), items.slice(1).map(String));
}

var App = App || {};

// The last commands sent, oldest first, as "code" or "code@parameter" (passwords left out).
App.sent = [];

App.Sent = function () {
  return App.sent.slice();
};

App.Send = function (code, param) {
  var address = "app:" + code;
  if (param !== undefined && param !== null)
    address += "@" + encodeURIComponent(String(param));
  App.sent.push(code === App.Commands.GAME_RUN_COMMAND ? String(code) : address.substring(4));
  if (App.sent.length > 50)
    App.sent.shift();
  App.Navigate(address);
};

// Navigates one new hidden frame to the command's address.
App.NavigateFrame = function (address) {
  var frame = document.createElement("iframe");
  frame.style.display = "none";
  frame.src = address;
  document.body.appendChild(frame);
  setTimeout(function () { frame.parentNode && frame.parentNode.removeChild(frame); }, 2000);
};

// How commands leave the page; tests of the page alone keep them inside it.
App.Navigate = App.NavigateFrame;

App.Commands = {
  APP_BREAK_COMMAND: 0,
  REPAIR_GAME_VERSION_COMMAND: 6,
  LOCALE_LOAD_COMMAND: 10,
  LOCALE_SET_DATA_COMMAND: 11,
  LAUNCHER_RESERVE_DOWNLOAD_CHANNEL_COMMAND: 12,
  PREFS_LOAD_COMMAND: 20,
  LAUNCHER_UPDATE_COMMAND: 25,
  RUN_NEW_LAUNCHER: 26,
  PATCHES_REQUEST_COMMAND: 30,
  PATCHES_REQUEST_FUTURE_COMMAND: 31,
  FAST_CHECK_RUN_COMMAND: 40,
  CHECK_ATTRIBUTES_RUN_COMMAND: 45,
  FULL_CHECK_RUN_COMMAND: 50,
  RIP_REQUEST_COMMAND: 60,
  GAME_SET_READY_COMMAND: 70,
  GAME_START_PD_COMMAND: 77,
  UPDATE_FIREWALL_COMMAND: 77,
  INITINAL_CHECK_COMMAND: 80,
  LOCALE_SAVE_COMMAD: 100,
  PREFS_RESET_COMMAND: 201,
  PREFS_APPLY_COMMAND: 202,
  PATCHES_DOWNLOAD_COMMAND: 300,
  CHECK_FULL_VERSION_COMMAND: 500,
  PROGRESSIVE_FULL_CHECK_RUN_COMMAND: 501,
  PROGRESSIVE_MINIMUM_CHECK_RUN_COMMAND: 502,
  RIP_DOWNLOAD_COMMAND: 600,
  JAVA_SCRIPT_READY: 666,
  GAME_RUN_COMMAND: 700,
  GAME_START_EPAY_AUTOUPDATE: 770,
  REPAIR_ELOCK_RETRY_COMMAND: 800,
  OVERRIDE_PROCESS_COMMAND: 1010,
  RETRY_FIREWALL_RULE_COMMAND: 2002,
  NEW_LAUNCHER_COMMAND: 2700,
  DOWNLOAD_LAUNCHER_COMMAND: 2701,
  RUN_DOWNLOADED_LAUNCHER: 2702,
  PATCHES_APPLY_COMMAND: 3000,
  PATCHES_APPLY_MANUALLY_COMMAND: 3001,
  RUN_SYS_PD_COMMAND: 3700,
  DOWNLOAD_SYS_PD_COMMAND: 3701,
  INSTALL_SYS_PD_COMMAND: 3702,
  SKIP_SYS_PD_COMMAND: 3703,
  RUN_KR_DIAG_COMMAND: 3800,
  FULL_DOWNLOAD_COMMAND: 4001,
  FULL_DOWNLOADED_COMMAND: 4002,
  RIP_APPLY_COMMAND: 6000,
  REPAIR_ELOCK_ABORT_COMMAND: 8000,
  APP_TERMINATE: 10002
};

App.Exit = function () { App.Send(1002); };
App.SafeRestart = function () { App.Send(1004); };
App.Minimize = function () { App.Send(2001); };
App.Terminate = function (restart) { App.Send(App.Commands.APP_TERMINATE, restart ? "true" : "false"); };

// The launcher's pages have no context menu (it would offer reloading the page).
document.addEventListener("contextmenu", function (event) { event.preventDefault(); });
