var LauncherTexts = window.LauncherTexts || {};
LauncherTexts.ENG = {
  stageStarting: "Starting…",
  stageSettings: "Fetching the server settings…",
  stageSelfUpdate: "Looking for a launcher update…",
  stageChecking: "Checking the game files…",
  stagePatches: "Looking for game updates…",
  stageReady: "The game is ready",
  stageDiagnosticsFailed: "The diagnostic tool could not be started",
  login: "Login",
  password: "Password",
  play: "Play"
};
