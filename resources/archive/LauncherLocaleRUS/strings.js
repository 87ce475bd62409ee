var LauncherTexts = window.LauncherTexts || {};
LauncherTexts.RUS = {
  stageStarting: "Запуск…",
  stageSettings: "Получение настроек сервера…",
  stageSelfUpdate: "Проверка обновлений лаунчера…",
  stageChecking: "Проверка файлов игры…",
  stagePatches: "Поиск обновлений игры…",
  stageReady: "Игра готова к запуску",
  stageDiagnosticsFailed: "Не удалось запустить средство диагностики",
  login: "Логин",
  password: "Пароль",
  play: "Играть"
};
