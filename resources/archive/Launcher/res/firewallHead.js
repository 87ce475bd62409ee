// The head both firewall pages share (Firewall.htm, FirewallPost.htm): their styles and scripts, written where
// this script stands, so that they load in this order before the page's body as if each page listed them.
"use strict";
document.write(
  '<link rel="stylesheet" href="vfs://HTMLResources/css/common.css">' +
  '<link rel="stylesheet" href="firewall.css">' +
  '<script src="vfs://HTMLResources/js/app.js"></script>' +
  '<script src="firewall.js"></script>');
