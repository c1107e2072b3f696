// Scenarios of the settings page. The test loads it with the record `loaded` below.
const $ = (id) => document.getElementById(id);
const loaded = { hotkey: "Control+Shift+KeyS", folder: "/home/user/Shots", autostart: false, telemetry: false };
const listeningText = "Нажмите клавишу…";
const unrecognised = "Эта клавиша не распознана. Выберите другую.";

// The page's own calls at load, answered by the test.
async function loadedPage(t) {
  for (const command of ["settings", "app_version", "shortcut_status"]) await t.call(command);
  await t.pointAt(200, 40);
}

async function startKeyCapture(t) {
  $("hotkey").click();
  await t.call("listen_key", (args) => args.enabled === true, "listen_key true");
  await t.until(() => $("hotkey").textContent === listeningText, "the button to listen");
  t.check($("hotkey").classList.contains("listening"), true, "the listening button's class");
}

function statusShown() {
  const status = $("status");
  return status.hidden ? null : { text: status.textContent, error: status.classList.contains("error") };
}

async function hotkeyCapture(t) {
  await loadedPage(t);
  t.check($("hotkey").textContent, "Ctrl+Shift+S", "the loaded hotkey's display form");
  const rows = [
    { keys: "ctrl+shift+s", hotkey: "Control+Shift+KeyS", shown: "Ctrl+Shift+S" },
    { keys: "shift+ctrl+s", hotkey: "Control+Shift+KeyS", shown: "Ctrl+Shift+S" },
    { keys: "super+shift+alt+ctrl+F5", hotkey: "Control+Alt+Shift+Super+F5", shown: "Ctrl+Alt+Shift+Super+F5" },
    { keys: "alt+a", hotkey: "Alt+KeyA", shown: "Alt+A" },
    { keys: "shift+Print", hotkey: "Shift+PrintScreen", shown: "Shift+Print Screen" },
    { keys: "ctrl+alt+1", hotkey: "Control+Alt+Digit1", shown: "Ctrl+Alt+Digit1" },
    { keys: "Prior", hotkey: "PageUp", shown: "PageUp" },
    { keys: "Print", hotkey: "PrintScreen", shown: "Print Screen" },
  ];
  let saved = loaded;
  for (const row of rows) {
    await startKeyCapture(t);
    await t.key(row.keys);
    const save = await t.call("save_settings", () => true, `save_settings after ${row.keys}`);
    t.check(save.args, { value: { ...saved, hotkey: row.hotkey } }, `${row.keys}: the record saved`);
    saved = save.args.value;
    await t.call("shortcut_status", () => true, `shortcut_status after ${row.keys}`);
    await t.call("listen_key", (args) => args.enabled === false, `listen_key false after ${row.keys}`);
    await t.settle();
    t.check($("hotkey").textContent, row.shown, `${row.keys}: the button`);
    t.check($("hotkey").classList.contains("listening"), false, `${row.keys}: the button's class`);
  }
  t.check(await t.remaining(), [], "calls besides the saves");
}

async function keysThatDoNotSave(t) {
  await loadedPage(t);
  await startKeyCapture(t);
  for (const key of ["shift", "ctrl", "alt", "Super_L"]) {
    await t.key(key);
    t.check($("hotkey").textContent, listeningText, `${key} alone keeps the capture`);
  }
  await t.key("ISO_Level3_Shift");
  t.check(statusShown(), { text: unrecognised, error: true }, "a key without a code");
  t.check($("hotkey").textContent, listeningText, "the capture after a key without a code");
  await t.key("ctrl+F7");
  const save = await t.call("save_settings");
  t.check(save.args.value.hotkey, "Control+F7", "the next valid key");
  await t.call("shortcut_status", () => true, "shortcut_status after the save");
  await t.call("listen_key", (args) => args.enabled === false, "listen_key false");
  await t.settle();
  t.check(statusShown(), null, "the status after a successful save");
  for (const key of ["Escape", "ctrl+Escape", "shift+alt+Escape"]) {
    await startKeyCapture(t);
    await t.key(key);
    await t.call("listen_key", (args) => args.enabled === false, `listen_key false after ${key}`);
    await t.settle();
    t.check($("hotkey").textContent, "Ctrl+F7", `${key}: the button`);
  }
  t.check(await t.remaining(), [], "calls after the cancels");
  await t.key("Escape");
  await t.call("hide_settings", () => true, "hide_settings on Escape outside a capture");
}

async function singlePendingSave(t) {
  await loadedPage(t);
  await t.answer("save_settings", { hold: true });
  $("autostart").click();
  const first = await t.call("save_settings");
  t.check(first.args, { value: { ...loaded, autostart: true } }, "the first save");
  $("telemetry").click();
  t.check(await t.remaining(), [], "calls while a save is pending");
  await t.release("save_settings", { ok: null });
  await t.call("shortcut_status", () => true, "shortcut_status after the first save");
  await t.until(() => !$("telemetry").checked, "the dropped toggle flipping back");
  t.check($("autostart").checked, true, "the saved toggle");

  const refusal = "Выберите полный путь к папке";
  await t.answer("save_settings", { error: refusal });
  $("autostart").click();
  await t.call("save_settings", (args) => args.value.autostart === false, "the refused save");
  await t.until(() => statusShown() !== null, "the refusal");
  t.check(statusShown(), { text: refusal, error: true }, "the refusal shown");
  t.check($("autostart").checked, true, "the toggle back at the last saved value");

  await t.answer("pick_folder", { ok: null });
  $("pick").click();
  await t.call("pick_folder");
  t.check(await t.remaining(), [], "calls after a cancelled folder choice");
  t.check(statusShown(), { text: refusal, error: true }, "the error after a cancelled folder choice");

  await t.answer("pick_folder", { ok: "/home/user/Новая папка" });
  $("pick").click();
  const folderSave = await t.call("save_settings", (args) => args.value.folder !== loaded.folder);
  t.check(folderSave.args.value, { ...loaded, autostart: true, folder: "/home/user/Новая папка" }, "the chosen folder saved");
  await t.call("shortcut_status", () => true, "shortcut_status after the folder save");
  await t.until(() => $("folder").textContent === "/home/user/Новая папка", "the new folder shown");
  t.check(statusShown(), null, "the status after the save");

  await t.emit("app-error", "Не удалось захватить экран: Нет доступа к экрану");
  await t.until(() => statusShown() !== null, "the capture error");
  t.check(statusShown(), { text: "Не удалось захватить экран: Нет доступа к экрану", error: true }, "the capture error shown");
}

// A save can leave a text for the user in the status (a damaged registry file set aside).
async function saveNotice(t) {
  await loadedPage(t);
  const notice = "Файл реестра /home/user/.config/quillmark/HKEY_CURRENT_USER.reg был повреждён (строка 6: нет закрывающей кавычки). Прежнее содержимое сохранено рядом в файле HKEY_CURRENT_USER.reg.damaged-20260301T101500Z, а в сам файл записано всё, что удалось прочитать.";
  await t.answer("shortcut_status", { ok: notice });
  $("telemetry").click();
  await t.call("save_settings", (args) => args.value.telemetry === true, "the save");
  await t.call("shortcut_status", () => true, "shortcut_status after the save");
  await t.until(() => statusShown() !== null, "the notice");
  t.check(statusShown(), { text: notice, error: true }, "the notice after the save");
  t.check($("telemetry").checked, true, "the saved toggle");

  $("autostart").click();
  await t.call("save_settings", (args) => args.value.autostart === true, "the next save");
  await t.call("shortcut_status", () => true, "shortcut_status after the next save");
  await t.until(() => statusShown() === null, "the notice gone after the next save");
  t.check(await t.remaining(), [], "calls besides the saves and their status");
}

// The page loads with a start-up failure (see the test); a hotkey lost later and taken back
// follows the events.
async function hotkeyStatus(t) {
  const startup = "Неподдерживаемая клавиша: Bogus. Доступна кнопка «Сделать скриншот».";
  const lost = "Клавиша занята другой программой: HotKey already registered: PrintScreen. Доступна кнопка «Сделать скриншот».";
  await loadedPage(t);
  await t.until(() => statusShown() !== null, "the start-up failure");
  t.check(statusShown(), { text: startup, error: true }, "the start-up failure shown");

  const steps = [
    { event: "shortcut-status", payload: lost, shown: { text: lost, error: true }, what: "a lost hotkey" },
    { event: "shortcut-status", payload: startup, shown: { text: startup, error: true }, what: "the hotkey back" },
    { event: "shortcut-status", payload: "", shown: null, what: "every hotkey working" },
    { event: "shortcut-status", payload: "", shown: null, what: "still working" },
    { event: "shortcut-status", payload: lost, shown: { text: lost, error: true }, what: "lost again" },
    { event: "app-error", payload: "Не удалось захватить экран: Нет доступа к экрану", shown: { text: "Не удалось захватить экран: Нет доступа к экрану", error: true }, what: "a capture error" },
    { event: "shortcut-status", payload: "", shown: { text: "Не удалось захватить экран: Нет доступа к экрану", error: true }, what: "the hotkey back over a capture error" },
  ];
  for (const step of steps) {
    await t.emit(step.event, step.payload);
    await t.settle();
    t.check(statusShown(), step.shown, step.what);
  }
  t.check(await t.remaining(), [], "calls besides the page's own at load");
}

// Each showing of the window ("settings-opened") reads the record again: start at login may have
// been switched off or on with the desktop's own tools. Saves send what was read last, none is
// built on an older record, and a showing during a save reads once the save has ended.
async function readOnOpening(t) {
  await loadedPage(t);
  const reads = [
    { autostart: true, what: "switched on meanwhile" },
    { autostart: false, what: "switched off meanwhile" },
  ];
  let given = loaded;
  for (const read of reads) {
    given = { ...given, autostart: read.autostart };
    await t.answer("settings", { ok: given });
    await t.emit("settings-opened");
    await t.call("settings", () => true, `settings when shown, ${read.what}`);
    await t.until(() => $("autostart").checked === read.autostart, `the switch ${read.what}`);
    $("telemetry").click();
    const save = await t.call("save_settings", () => true, `the save after showing, ${read.what}`);
    t.check(save.args.value, { ...given, telemetry: !given.telemetry }, `the record saved, ${read.what}`);
    given = save.args.value;
    await t.call("shortcut_status", () => true, `shortcut_status, ${read.what}`);
    await t.settle();
    t.check($("autostart").checked, read.autostart, `the switch after the save, ${read.what}`);
  }

  // Shown while a save is pending: the record is read once the save has ended.
  await t.answer("save_settings", { hold: true });
  $("telemetry").click();
  const pending = await t.call("save_settings");
  await t.answer("settings", { ok: { ...pending.args.value, autostart: true } });
  await t.emit("settings-opened");
  t.check(await t.remaining(), [], "calls while the save is pending");
  await t.release("save_settings", { ok: null });
  await t.call("shortcut_status", () => true, "shortcut_status after the pending save");
  await t.call("settings", () => true, "settings after the pending save");
  await t.until(() => $("autostart").checked, "the switch as read after the save");

  // A save asked for while the record is read is dropped, and the switch shows what was read.
  await t.answer("settings", { hold: true });
  await t.emit("settings-opened");
  await t.call("settings", () => true, "the held settings call");
  $("autostart").click();
  t.check(await t.remaining(), [], "calls while the record is read");
  await t.release("settings", { ok: { ...pending.args.value, autostart: true } });
  await t.settle();
  t.check($("autostart").checked, true, "the switch as read, not as clicked meanwhile");
  t.check(await t.remaining(), [], "calls after the read");
}

function dialogShown() {
  return {
    open: $("update-dialog").open,
    heading: $("update-heading").textContent,
    notes: $("update-notes").textContent,
    status: $("update-status").textContent,
    install: !$("update-install").hidden,
    enabled: !$("update-later").disabled && !$("update-install").disabled,
  };
}

async function updateDialog(t) {
  await loadedPage(t);
  await t.answer("check_updates", { ok: null });
  $("updates").click();
  await t.call("check_updates");
  await t.until(() => $("update-dialog").open, "the dialog");
  t.check(dialogShown(), { open: true, heading: "Обновления", notes: "Установлена последняя версия.", status: "", install: false, enabled: true }, "up to date");

  await t.answer("check_updates", { ok: { version: "2.2.0", notes: "" } });
  $("updates").click();
  await t.call("check_updates");
  await t.until(() => $("update-heading").textContent === "Доступна версия 2.2.0", "the offered update");
  t.check(dialogShown(), { open: true, heading: "Доступна версия 2.2.0", notes: "Улучшения Quillmark", status: "", install: true, enabled: true }, "offered without notes");

  await t.emit("update-available", { version: "2.3.0", notes: "Быстрее сохраняет" });
  await t.until(() => $("update-heading").textContent === "Доступна версия 2.3.0", "the announced update");
  t.check(dialogShown().notes, "Быстрее сохраняет", "the announced notes");

  await t.answer("install_update", { hold: true });
  $("update-install").click();
  await t.call("install_update");
  t.check(dialogShown(), { open: true, heading: "Доступна версия 2.3.0", notes: "Быстрее сохраняет", status: "Загружаем и проверяем обновление…", install: true, enabled: false }, "installing");
  for (const [percent, text] of [[0, "Загрузка: 0%"], [99, "Загрузка: 99%"], [100, "Проверяем подпись и запускаем установку…"]]) {
    await t.emit("update-progress", percent);
    await t.until(() => $("update-status").textContent === text, `the progress text for ${percent}`);
  }
  $("update-later").click();
  await t.settle();
  t.check($("update-dialog").open, true, "the dialog after Позже while installing");
  await t.key("Escape");
  await t.call("hide_settings", () => true, "hide_settings on Escape");
  t.check($("update-dialog").open, true, "the dialog after Escape while installing");

  await t.release("install_update", { error: "Не удалось установить обновление: timeout" });
  await t.until(() => dialogShown().enabled, "the buttons enabled again");
  t.check(dialogShown(), { open: true, heading: "Доступна версия 2.3.0", notes: "Быстрее сохраняет", status: "Не удалось установить обновление: timeout", install: true, enabled: true }, "after a failed install");
  $("update-later").click();
  await t.until(() => !$("update-dialog").open, "the dialog closing");

  await t.answer("check_updates", { error: "Проверка уже выполняется" });
  $("updates").click();
  await t.call("check_updates");
  await t.until(() => statusShown() !== null, "the check's refusal");
  t.check(statusShown(), { text: "Проверка уже выполняется", error: true }, "the refusal in the status line");
  t.check($("update-dialog").open, false, "the dialog after a refused check");
  t.check($("updates").disabled, false, "the check button after the check");
}

// The card shows whole and laid out as at text scale 1, whatever the scale: its rows, the version
// row and the capture button inside it and apart, the error box and the update dialog too.
async function wholeCardAtTextScale(t) {
  await loadedPage(t);
  await t.until(() => $("version").textContent !== "", "the version");
  await Promise.all(document.getAnimations().map((animation) => animation.finished));
  t.checkViewport(440, 465, t.textScale);
  const card = document.querySelector(".shell");
  const box = card.getBoundingClientRect();
  // Within a page pixel: a zoomed page lies on whole screen pixels.
  const placed = [box.left, box.top, box.width, box.height];
  t.that([6, 6, 428, 453].every((v, i) => Math.abs(placed[i] - v) < 1), `the card inside the window's margin: ${placed}`);
  t.checkInside(card, "the card");
  const rows = [...document.querySelectorAll(".row"), document.querySelector(".version-row")];
  t.checkApart([document.querySelector("header"), document.querySelector("h1"), ...rows, $("capture")], "the card's parts");
  for (const part of [document.querySelector("header"), ...rows]) t.checkApart([...part.children], "the parts of a row");

  await t.emit("app-error", "Не удалось захватить экран: длинный текст ошибки. ".repeat(3));
  await t.until(statusShown, "the error box");
  t.checkInside(card, "the card with the error box");

  await t.emit("update-available", { version: "2.2.0", notes: "Исправления и улучшения. ".repeat(20) });
  await t.until(() => $("update-dialog").open, "the update dialog");
  await Promise.all(document.getAnimations().map((animation) => animation.finished));
  t.checkInside($("update-dialog"), "the update dialog");
  t.checkApart([$("update-heading"), $("update-notes"), $("update-status"), $("update-dialog").querySelector("footer")], "the update dialog's parts");
}

export const scenarios = { hotkeyCapture, keysThatDoNotSave, singlePendingSave, saveNotice, hotkeyStatus, readOnOpening, updateDialog, wholeCardAtTextScale };
