#pragma once
// Numbers of the built-in strings (messages, paths, sizes, titles); the texts are in strings/StringTable.inc.

#include <cstdint>

namespace StringId {
enum : uint32_t {
  TitleWithVersion = 128,          // "Kestrel Realms (%s)"
  DiagnosticTool = 129,            // "KRdiag.exe"
  GameExecutable = 130,
  MessageFileLocked = 132,         // "%s" is the file's full path
  GameVersionFile = 134,
  GlobalCfgFile = 135,
  GameWaitMode = 136,
  PatchesFolder = 137,
  LauncherCfgFile = 138,
  PatchingCommandFile = 139,
  PatchTool = 140,
  DefaultHost = 141,
  DefaultPort = 142,
  MessageNeedAdministrator = 143,
  GameRoot = 144,
  MainWindowHeight = 145,
  MainWindowWidth = 146,
  WebSeeds = 147,                  // separated by ';'
  MessageOldBrowser = 148,
  MessageNetworkDrive = 149,
  MainWindowKey = 150,
  MessagePageNotReady = 151,
  LauncherTitle = 152,
  GameTitle = 153,
  FirewallRuleDescription = 154,
  FirewallWindowWidth = 155,
  FirewallWindowHeight = 156,
  FirewallWindowKey = 157,
  FirewallAskUser = 158,           // empty: the rule is added without asking
  MessageBadPathCharacter = 159,
  ManualApplyTitle = 160,          // "%s" is the installed version
  ManualApplyFilter = 161,
  MessagePatchForOtherVersion = 162,  // the patch's start version, then the installed one
  MessagePatchNotAnnounced = 163,
  MessagePatchFilesMissing = 164,
  AskInstallPatches = 165,         // "%s" is the final target version
  DefaultHostPath = 167,
  LauncherTorrent = 170,
  ProductName = 172,
  GlobalOverrideVersion = 173,
  GlobalOverrideDocument = 174,
  PlayDockIni = 175,
  PlayDockLightIni = 176,
  PlayDockDownloadHost = 177,
  PlayDockDownloadPath = 178,
  PlayDockLoader = 179,
  PlayDockLoaderFolder = 181,
  PlayDockUninstallKey = 182,
  LauncherTempFolder = 183,
  MessagePatchToolRefused = 190,   // "%s" is the tool's path; its signature does not verify
  MessageInstanceNameTaken = 191,  // "%s" names the other user's process that holds the launcher's name
  MessageFirewallRuleNotAdded = 195,  // "%s" says why (pkexec's outcome or the firewall's answer)
  SkippedFileSuffix = 205,
  MainDragRight = 300,
  MainDragBottom = 301,
  FirewallDragRight = 315,
  FirewallDragBottom = 317,
  FirewallPostWindowKey = 334,
  FirewallPostWindowHeight = 551,
  PlayDockLightDefaultVersion = 600,
};
}  // namespace StringId
