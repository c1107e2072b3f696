// The settings window: edits the settings record field by field, captures a new hotkey by key
// press, and checks for and installs updates.
import { bareModifiers, hotkeyOf, superKey } from "./hotkey.js";
import { hydrate } from "./icons.js";

const { invoke, listen } = window.pageApi;

const texts = {
  listening: "Нажмите клавишу…",
  unrecognisedKey: "Эта клавиша не распознана. Выберите другую.",
  versionPrefix: "Quillmark ",
  updateHeading: "Доступна версия ",
  defaultNotes: "Улучшения Quillmark",
  upToDateHeading: "Обновления",
  upToDateNotes: "Установлена последняя версия.",
  installing: "Загружаем и проверяем обновление…",
  verifying: "Проверяем подпись и запускаем установку…",
  downloadPrefix: "Загрузка: ",
};
const defaultHotkey = "PrintScreen";

const find = (name) => document.querySelector(`[data-settings="${name}"]`);
const shell = find("shell");
const hotkeyButton = find("hotkey");
const resetButton = find("reset");
const folderPath = find("folder");
const pickButton = find("pick");
const openButton = find("open");
const autostartToggle = find("autostart");
const telemetryToggle = find("telemetry");
const versionText = find("version");
const updatesButton = find("updates");
const captureButton = find("capture");
const closeButton = find("close");
const statusLine = find("status");
const updateDialog = find("update-dialog");
const updateHeading = find("update-heading");
const updateNotes = find("update-notes");
const updateStatus = find("update-status");
const laterButton = find("update-later");
const installButton = find("update-install");

hydrate();

let config; // the settings record as last read or saved; unset until `settings` first answers
let choosing = false; // a new hotkey is being captured
let saving = false; // a save_settings call, or a settings call, is pending
let staleConfig = false; // the window was shown again while one was pending
let installing = false; // an install_update call is pending
let superHeld = false; // the Windows key is down
let hotkeyStatus = ""; // the hotkey status text last shown, empty when none

function showError(text) {
  statusLine.hidden = false;
  statusLine.textContent = text;
  statusLine.classList.add("error");
}

function hideStatus() {
  statusLine.hidden = true;
  statusLine.textContent = "";
  statusLine.classList.remove("error");
}

// The backend's status text is shown as an error; once an empty one comes (a lost hotkey is
// back), the text shown last goes, unless another error has taken its place meanwhile.
function showHotkeyStatus(text) {
  if (text) showError(text);
  else if (hotkeyStatus && statusLine.textContent === hotkeyStatus) hideStatus();
  hotkeyStatus = text;
}

// Shortens a hotkey text for the button: only the first occurrence of each part is replaced.
function displayHotkey(hotkey) {
  return hotkey.replace("PrintScreen", "Print Screen").replace("Key", "").replace("Control", "Ctrl");
}

function render() {
  if (config === undefined) return;
  hotkeyButton.textContent = choosing ? texts.listening : displayHotkey(config.hotkey);
  hotkeyButton.classList.toggle("listening", choosing);
  folderPath.textContent = config.folder;
  autostartToggle.checked = config.autostart === true;
  telemetryToggle.checked = config.telemetry === true;
}

// At most one save is pending, and none while the settings are read; a save asked for meanwhile
// is dropped, and the controls fall back to the last saved or read record when the pending call
// ends.
async function save(record) {
  if (saving) return;
  saving = true;
  try {
    await invoke("save_settings", { value: record });
    config = record;
    hideStatus();
    // A save can leave word of what it had to repair, such as a damaged registry file set aside.
    await showShortcutStatus();
  } catch (error) {
    showError(String(error));
  }
  saving = false;
  render();
  if (staleConfig) await readSettings();
}

const saveField = (field, value) => save({ ...config, [field]: value });

async function setKeyListening(enabled) {
  try {
    await invoke("listen_key", { enabled });
    return true;
  } catch (error) {
    showError(String(error));
    return false;
  }
}

async function markHotkeyListening() {
  if (!(await setKeyListening(true))) return;
  choosing = true;
  render();
  hideStatus();
}

async function cancelKey() {
  if (!choosing) return;
  choosing = false;
  await setKeyListening(false);
  render();
}

// Keys let go outside the window are never seen, so nothing counts as held after focus loss.
function leaveWindow() {
  superHeld = false;
  return cancelKey();
}

function toggleKeyCapture() {
  return choosing ? cancelKey() : markHotkeyListening();
}


async function captureHotkey(event) {
  event.preventDefault();
  event.stopPropagation();
  if (event.key === "Escape") return cancelKey();
  if (bareModifiers.includes(event.key)) return;
  if (!event.code || event.code === "Unidentified") return showError(texts.unrecognisedKey);
  // Over before the save goes out, so that a dropped or refused save still ends the capture.
  choosing = false;
  await saveField("hotkey", hotkeyOf(event, superHeld));
  await setKeyListening(false);
  render();
}

async function hideWindow() {
  try {
    await invoke("hide_settings", {});
  } catch {
    // Hiding is best effort; the window has nothing useful to say about a refusal.
  }
}

function followSuperKey(event, held) {
  if (event.key === superKey) superHeld = held;
}

function handleKey(event) {
  followSuperKey(event, true);
  if (choosing) return captureHotkey(event);
  if (event.key === "Escape") return hideWindow();
}

async function chooseFolder() {
  let folder;
  try {
    folder = await invoke("pick_folder", {});
  } catch (error) {
    return showError(String(error));
  }
  if (folder) await saveField("folder", folder);
}

async function openFolder() {
  try {
    await invoke("open_folder", {});
  } catch (error) {
    showError(String(error));
  }
}

async function startCapture() {
  await cancelKey();
  try {
    await invoke("begin_capture", {});
  } catch {
    // A refused start is silent: the backend has its own reasons and shows them itself.
  }
}

async function hideToTray() {
  await cancelKey();
  await hideWindow();
}

async function showShortcutStatus() {
  showHotkeyStatus(await invoke("shortcut_status", {}));
}

// Takes the record as the backend has it now; whether it came. A save is never built on a record
// older than the one the backend last gave, so a switch the user did not touch is saved as given.
async function readSettings() {
  if (saving) {
    staleConfig = true;
    return false;
  }
  saving = true;
  staleConfig = false;
  let read = false;
  try {
    config = await invoke("settings", {});
    read = true;
  } catch (error) {
    showError(String(error));
  }
  saving = false;
  render();
  if (staleConfig) return readSettings();
  return read;
}

async function loadSettings() {
  if (!(await readSettings())) return;
  try {
    await showShortcutStatus();
  } catch (error) {
    showError(String(error));
  }
}

// Each showing reads the record again: start at login may have been switched off or on with the
// desktop's own tools meanwhile.
function showOpening() {
  replayOpening();
  readSettings();
}

function replayOpening() {
  shell.classList.remove("popup-enter");
  void shell.offsetWidth; // forces a layout so that the animation starts anew
  shell.classList.add("popup-enter");
}

function showUpdate(update) {
  if (update) {
    updateHeading.textContent = texts.updateHeading + update.version;
    updateNotes.textContent = update.notes || texts.defaultNotes;
    installButton.hidden = false;
  } else {
    updateHeading.textContent = texts.upToDateHeading;
    updateNotes.textContent = texts.upToDateNotes;
    installButton.hidden = true;
  }
  updateStatus.textContent = "";
  if (!updateDialog.open) updateDialog.showModal();
}

async function checkUpdates() {
  await cancelKey();
  updatesButton.disabled = true;
  try {
    showUpdate(await invoke("check_updates", {}));
  } catch (error) {
    showError(String(error));
  }
  updatesButton.disabled = false;
}

function enableDialogButtons(enabled) {
  laterButton.disabled = !enabled;
  installButton.disabled = !enabled;
}

async function installUpdate() {
  installing = true;
  enableDialogButtons(false);
  updateStatus.textContent = texts.installing;
  try {
    await invoke("install_update", {});
  } catch (error) {
    updateStatus.textContent = String(error);
  }
  installing = false;
  enableDialogButtons(true);
}

function showUpdateProgress(percent) {
  updateStatus.textContent = percent === 100 ? texts.verifying : texts.downloadPrefix + percent + "%";
}

function closeUpdateDialog() {
  if (!installing) updateDialog.close();
}

function keepDialogWhileInstalling(event) {
  if (installing) event.preventDefault();
}

async function showVersion() {
  try {
    versionText.textContent = texts.versionPrefix + (await invoke("app_version", {}));
  } catch {
    // Without an answer the version row simply stays empty.
  }
}

// A listener that cannot be registered leaves its part of the page deaf; say so.
function follow(event, handler) {
  listen(event, handler).catch((error) => showError(String(error)));
}

hotkeyButton.addEventListener("click", () => toggleKeyCapture());
document.addEventListener("keydown", (event) => handleKey(event));
document.addEventListener("keyup", (event) => followSuperKey(event, false));
resetButton.addEventListener("click", () => saveField("hotkey", defaultHotkey));
autostartToggle.addEventListener("change", () => saveField("autostart", autostartToggle.checked));
pickButton.addEventListener("click", () => chooseFolder());
openButton.addEventListener("click", () => openFolder());
captureButton.addEventListener("click", () => startCapture());
closeButton.addEventListener("click", () => hideToTray());

follow("settings-opened", () => showOpening());
follow("app-error", (event) => showError(String(event.payload)));
follow("shortcut-status", (event) => showHotkeyStatus(String(event.payload)));
window.addEventListener("blur", () => leaveWindow());

loadSettings();

shell.classList.add("popup-enter");

telemetryToggle.addEventListener("change", () => saveField("telemetry", telemetryToggle.checked));
updatesButton.addEventListener("click", () => checkUpdates());
laterButton.addEventListener("click", () => closeUpdateDialog());
installButton.addEventListener("click", () => installUpdate());
updateDialog.addEventListener("cancel", (event) => keepDialogWhileInstalling(event));

follow("update-available", (event) => showUpdate(event.payload));
follow("update-progress", (event) => showUpdateProgress(event.payload));

showVersion();
