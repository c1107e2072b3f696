// The setup wizard: three steps collect the setup choices, the backend installs with them, and
// the done page starts the installed program. Nothing is stored here; the choices live in the
// page until "setup_install" takes them.
import { bareModifiers, hotkeyOf, superKey } from "./hotkey.js";
import { hydrate } from "./icons.js";

hydrate();

const { invoke } = window.pageApi;

const texts = {
  listening: "Нажмите клавишу…",
  unrecognisedKey: "Клавиша не распознана. Попробуйте другую.",
  badPath: "Укажите полный путь к папке.",
  next: "Далее",
  install: "Установить",
  installing: "Устанавливаем…",
  launch: "Открыть Quillmark",
  counter: (step) => `${step} из 3`,
};
const lastStep = 2;

const find = (name) => document.querySelector(`[data-setup="${name}"]`);
const stepSections = [find("step0"), find("step1"), find("step2")];
const doneSection = find("done");
const stepBars = [...find("steps").children];
const installField = find("install");
const folderField = find("folder");
const startupToggle = find("startup");
const telemetryToggle = find("telemetry");
const keyPicker = find("key");
const keyValue = find("key-value");
const errorLine = find("error");
const backButton = find("back");
const counter = find("counter");
const nextButton = find("next");
const closeButton = find("close");

let page = 0; // the step shown: 0 install folder, 1 hotkey, 2 screenshots folder and options
let choices; // the record "setup_defaults" answered, changed in place; unset until then
let listening = false; // the key picker waits for a key
let busy = false; // "setup_install" runs
let done = false; // the install succeeded; never reset
let superHeld = false; // the Windows key is down

function error(value) {
  const text = value === undefined || value === null ? "" : String(value);
  errorLine.textContent = text;
  errorLine.hidden = text === "";
}

// Shortens a hotkey text for the picker: only the first occurrence of each part is replaced.
function displayHotkey(hotkey) {
  return hotkey.replace("PrintScreen", "Print Screen").replace("Key", "").replace("Control", "Ctrl");
}

function render() {
  stepSections.forEach((section, index) => (section.hidden = done || index !== page));
  doneSection.hidden = !done;
  backButton.hidden = page === 0 || done;
  counter.textContent = done ? "" : texts.counter(page + 1);
  nextButton.textContent = done ? texts.launch : page === lastStep ? texts.install : texts.next;
  stepBars.forEach((bar, index) => bar.classList.toggle("selected", done || index <= page));
  if (listening) keyValue.textContent = texts.listening;
  else if (choices) keyValue.textContent = displayHotkey(String(choices.hotkey));
  keyPicker.classList.toggle("listening", listening);
}

function read() {
  choices.install = installField.value.trim();
  choices.folder = folderField.value.trim();
  choices.autostart = startupToggle.checked;
  choices.telemetry = telemetryToggle.checked;
}

// Where the system shows its processes, devices and settings as files: "/proc/self/cwd" is the
// folder of whichever program follows it.
const systemPlaces = ["proc", "sys", "dev"];

// A full path to a folder of its own: absolute, without double quotes or control characters (line
// breaks, NUL, which ends a path for the system's calls), without ".." segments, with a name left
// once "." and empty segments are dropped ("/." is the root), and not in a system place. The
// backend checks again with its own text, and also follows the links of the part that exists.
function pathOK(text) {
  if (!/^\/[^"\u0000-\u001f\u007f-\u009f]*$/.test(text)) return false;
  const names = text.split("/").filter((segment) => segment !== "" && segment !== ".");
  return names.length > 0 && !names.includes("..") && !systemPlaces.includes(names[0]);
}

function showChoices(answer) {
  choices = answer;
  installField.value = choices.install ?? "";
  folderField.value = choices.folder ?? "";
  startupToggle.checked = choices.autostart === true;
  telemetryToggle.checked = choices.telemetry === true;
  render();
}

async function loadDefaults() {
  try {
    showChoices(await invoke("setup_defaults", {}));
  } catch (rejection) {
    error(rejection);
  }
}

function enableControls(enabled) {
  for (const control of document.querySelectorAll("button, input")) control.disabled = !enabled;
}

async function install() {
  busy = true;
  enableControls(false);
  nextButton.textContent = texts.installing;
  try {
    await invoke("setup_install", { value: choices });
    done = true;
  } catch (rejection) {
    error(rejection);
  }
  busy = false;
  enableControls(true);
  render();
}

async function launch() {
  try {
    await invoke("setup_launch", {});
  } catch (rejection) {
    error(rejection);
  }
}

// The path whose field the step shows. The hotkey step checks none: a refusal there of the
// hidden folder field could not be put right, and the wizard would go no further.
function pathOfStep() {
  if (page === 0) return choices.install;
  if (page === lastStep) return choices.folder;
  return null;
}

// Without the defaults there is no record to fill, so the steps wait for them.
function goForward() {
  if (busy || listening || choices === undefined) return;
  error("");
  if (done) return launch();
  read();
  const path = pathOfStep();
  if (path !== null && !pathOK(path)) return error(texts.badPath);
  if (page === lastStep) return install();
  page += 1;
  render();
}

function goBack() {
  if (busy || done || page === 0) return;
  listening = false;
  page -= 1;
  error("");
  render();
}

function close() {
  if (busy) return;
  // The program ends on success; a refusal leaves nothing for the user to act on.
  invoke("setup_close", {}).catch(() => {});
}

async function browse(field) {
  try {
    const chosen = await invoke("setup_browse", { current: field.value });
    if (chosen) field.value = chosen;
  } catch (rejection) {
    error(rejection);
  }
}

function toggleListening() {
  if (choices === undefined) return;
  listening = !listening;
  error("");
  render();
}


function chooseKey(event) {
  event.preventDefault();
  if (event.key === "Escape") {
    listening = false;
    return render();
  }
  if (bareModifiers.includes(event.key)) return;
  if (!event.code || event.code === "Unidentified") return error(texts.unrecognisedKey);
  choices.hotkey = hotkeyOf(event, superHeld);
  listening = false;
  render();
}

function followSuperKey(event, held) {
  if (event.key === superKey) superHeld = held;
}

function handleKey(event) {
  followSuperKey(event, true);
  if (busy || !listening) return;
  chooseKey(event);
}

nextButton.addEventListener("click", () => goForward());
backButton.addEventListener("click", () => goBack());
closeButton.addEventListener("click", () => close());
find("browse-install").addEventListener("click", () => browse(installField));
find("browse-folder").addEventListener("click", () => browse(folderField));
keyPicker.addEventListener("click", () => toggleListening());
document.addEventListener("keydown", (event) => handleKey(event));
document.addEventListener("keyup", (event) => followSuperKey(event, false));
// Keys let go outside the window are never seen, so nothing counts as held after focus loss.
window.addEventListener("blur", () => {
  superHeld = false;
});

loadDefaults();
