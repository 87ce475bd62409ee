// The download panel, shared by every download of the launcher (patches, repair data, the launcher itself,
// PlayDock): progress with percent, speed, bytes of total, time left, sources, the stalled notice, and the
// disk-space and access-rights failures with what the player can do about them.
"use strict";

var Download = {
  active: false,
  retry: null,
  titleKey: "downloadPatches",
  speed: 0,
  stalled: false,

  // A download starts: `titleKey` names it, `retry` starts it again after a failure.
  Begin: function (titleKey, retry) {
    Download.active = true;
    Download.titleKey = titleKey;
    Download.retry = retry || null;
    Download.speed = 0;
    Download.stalled = false;
    Screen.HideCard();
    Screen.Status(titleKey, null, "downloadStarting");
    Screen.Progress(0);
    Screen.Notice(null);
    Screen.Primary(null, null);
    Download.ShowStats(true);
    ["statBytes", "statSpeed", "statTimeLeft", "statPeers"].forEach(function (id) {
      Screen.PutLiteral(document.getElementById(id), "");
    });
  },

  Started: function () {
    if (!Download.active)
      return;
    Screen.Detail("downloadConnecting");
  },

  Complete: function () {
    Download.End();
    Screen.Progress("done");
    Screen.Status("downloadComplete");
  },

  End: function () {
    Download.active = false;
    Download.ShowStats(false);
    Screen.Notice(null);
  },

  ShowStats: function (shown) {
    document.getElementById("downloadStats").hidden = !shown;
    document.getElementById("reserveToggle").hidden = !shown;
  },

  // A failure of the running download (or of the step after it); the card says what to do.
  Fail: function (title, text, textArgs) {
    var retry = Download.retry || Road.Check;
    Download.End();
    Screen.Problem({ title: title, text: text, textArgs: textArgs, retry: retry });
  },

  // Six numbers: percent, bytes loaded, bytes total, download and upload rate (bytes per second), bytes
  // uploaded. The byte counts are the low 32 bits of the launcher's counters.
  Progress: function (args) {
    var loaded = Number(args[1]) || 0;
    var total = Number(args[2]) || 0;
    var rate = Math.max(0, Number(args[3]) || 0);
    var fraction = total > 0 ? loaded / total : (Number(args[0]) || 0) / 100;
    if (!Download.active)
      Download.Begin(Download.titleKey, Download.retry);
    // A moving average keeps the time left from jumping with every report.
    Download.speed = Download.speed > 0 ? Download.speed * 0.7 + rate * 0.3 : rate;
    if (rate > 0 && Download.stalled) {
      Download.stalled = false;
      Screen.Notice(null);
    }
    Screen.Progress(fraction);
    Screen.Detail(null);
    Screen.Put(document.getElementById("statBytes"), function () {
      return Screen.Text("downloadOfTotal", [Screen.Bytes(loaded), Screen.Bytes(total)]);
    });
    Screen.Put(document.getElementById("statSpeed"), function () {
      return Screen.Text("downloadSpeed", [Screen.Bytes(rate)]);
    });
    var left = total > loaded && Download.speed > 1 ? (total - loaded) / Download.speed : -1;
    Screen.Put(document.getElementById("statTimeLeft"), function () {
      if (total > 0 && loaded >= total)
        return "";
      return left >= 0 ? Screen.Text("downloadTimeLeft", [Screen.Duration(left)]) : Screen.Text("downloadTimeUnknown");
    });
  },

  SetReserveChannel: function (on) {
    document.getElementById("reserveChannel").checked = on;
    document.getElementById("prefReserve").checked = on;
    App.Send(App.Commands.LAUNCHER_RESERVE_DOWNLOAD_CHANNEL_COMMAND, on ? "true" : "false");
  }
};

Page.On("Downloader.OnProgress", function (args) {
  Download.Progress(args);
});

// Five values per source: address, bytes received, receive rate, bytes sent, send rate.
Page.On("Downloader.OnPeersInfo", function (args) {
  var count = Math.floor(args.length / 5);
  Screen.PutText(document.getElementById("statPeers"), "downloadPeers", [count]);
});

Page.On("Downloader.OnPeersLost", function () {
  Download.stalled = true;
  Download.speed = 0;
  Screen.Notice("downloadStalled");
});

Page.On("Downloader.OnChecking", function () {
  Screen.Detail("downloadChecking");
});

Page.On("Downloader.OnConnecting", function () {
  Screen.Detail("downloadConnecting");
});

Page.On("Downloader.OnUncorrectableError", function () {
  Download.Fail("torrentErrorTitle", "uncorrectableErrorText");
});

Page.On("Launcher.OnDiskSpaceError", function () {
  Download.Fail("diskSpaceTitle", "diskSpaceText");
});

Page.On("Launcher.OnAccessRightsError", function () {
  Download.Fail("accessRightsTitle", "accessRightsText");
});

document.addEventListener("DOMContentLoaded", function () {
  document.getElementById("reserveChannel").addEventListener("change", function (event) {
    Download.SetReserveChannel(event.target.checked);
  });
});
