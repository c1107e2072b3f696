// Scenarios of the setup page. The test holds the page's "setup_defaults" call; each scenario
// answers it with the record it needs.
const $ = (id) => document.getElementById(id);
const defaults = {
  install: "/opt/Quillmark",
  hotkey: "Control+Shift+KeyS",
  folder: "/home/user/Documents/Quillmark/Screenshots",
  autostart: false,
  telemetry: true,
};
const texts = {
  badPath: "Укажите полный путь к папке.",
  unrecognised: "Клавиша не распознана. Попробуйте другую.",
  listening: "Нажмите клавишу…",
  cancelled: "Установка отменена: разрешение администратора не предоставлено.",
};

const visible = (element) => element.getClientRects().length > 0;

// What the user sees of the wizard's frame: the sections shown, the footer, the bars, the error.
function shown() {
  return {
    sections: ["step0", "step1", "step2", "done"].filter((id) => visible($(id))),
    back: visible($("back")),
    counter: $("counter").textContent,
    next: $("next").textContent,
    bars: [...document.querySelectorAll(".steps span")].map((bar) => (bar.classList.contains("selected") ? "■" : "□")).join(""),
    error: visible($("error")) ? $("error").textContent : null,
  };
}

const onStep = (n) => ({
  sections: [`step${n - 1}`],
  back: n > 1,
  counter: `${n} из 3`,
  next: n === 3 ? "Установить" : "Далее",
  bars: "■".repeat(n) + "□".repeat(3 - n),
  error: null,
});

// Positions are taken once the card has popped in.
const cardInPlace = () => Promise.all(document.getAnimations().map((animation) => animation.finished));
const controls = () => [...document.querySelectorAll("button, input")];
const keyShown = () => ({ text: $("key-value").textContent, listening: $("key").classList.contains("listening") });

async function answerDefaults(t, answer) {
  await t.call("setup_defaults");
  await t.release("setup_defaults", answer);
  await t.settle();
  await t.pointAt(200, 30);
  await cardInPlace();
}

async function loaded(t, record = defaults) {
  await answerDefaults(t, { ok: record });
  await t.until(() => $("install").value === record.install, "the defaults in the fields");
}

async function next(t) {
  $("next").click();
  await t.settle();
}

async function back(t) {
  $("back").click();
  await t.settle();
}

async function toStep(t, n) {
  for (let step = 1; step < n; step++) await next(t);
  t.check(shown(), onStep(n), `on the way to step ${n}`);
}

// Presses "Установить" and returns the record the page sent.
async function install(t) {
  await next(t);
  const call = await t.call("setup_install");
  return call.args;
}

async function stepsAndCounter(t) {
  await t.call("setup_defaults");
  t.check(shown(), onStep(1), "the markup before the defaults arrive");
  t.check([$("install").value, $("folder").value, $("key-value").textContent], ["", "", "Print Screen"], "the fields before the defaults");
  await next(t);
  t.check(shown(), onStep(1), "Далее before the defaults");

  const { telemetry, ...withoutTelemetry } = defaults;
  await t.release("setup_defaults", { ok: { ...withoutTelemetry, autostart: true } });
  await t.until(() => $("install").value === defaults.install, "the defaults in the fields");
  await t.pointAt(200, 30);
  await cardInPlace();
  t.check([$("folder").value, $("startup").checked, $("telemetry").checked], [defaults.folder, true, false], "the folder and the switches");

  // Each move as the user makes it, with the pointer; the close button answers on every step.
  const walk = [
    ["next", 2], ["next", 3], ["back", 2], ["back", 1], ["next", 2], ["next", 3],
  ];
  for (const [button, step] of walk) {
    await t.clickOn($(button));
    t.check(shown(), onStep(step), `after ${button} to step ${step}`);
    await t.clickOn($("close"));
    await t.call("setup_close", () => true, `setup_close on step ${step}`);
  }
  t.check(keyShown(), { text: "Ctrl+Shift+S", listening: false }, "the picker shows the hotkey short");

  $("folder").value = "Screenshots";
  await next(t);
  t.check(shown(), { ...onStep(3), error: texts.badPath }, "a relative folder on step 3");
  await back(t);
  t.check(shown(), onStep(2), "Назад clears the error");
  await next(t);
  $("folder").value = " /home/user/Снимки ";
  const sent = await install(t);
  t.check(sent, { value: { install: defaults.install, hotkey: defaults.hotkey, folder: "/home/user/Снимки", autostart: true, telemetry: false } }, "the record sent");
  t.check(await t.remaining(), [], "calls besides the install");
}

async function folderPaths(t) {
  // Without a home folder the proposed screenshots folder is relative.
  await loaded(t, { ...defaults, folder: "Quillmark/Screenshots" });
  const installPaths = [
    ["/opt/Quillmark", true],
    ["  /opt/Quillmark\t", true],
    ["/a", true],
    ["/opt/Quillmark/", true],
    ["/opt/Новая папка", true],
    ["//srv", true],
    ["/opt/./Quillmark", true],
    ["/./opt", true],
    ["/opt/..Quillmark", true],
    ["/opt/截图 📷", true],
    ["/process", true],
    ["/devel/Quillmark", true],
    ["/opt/proc", true],
    ["/Proc/x", true],
    ["/", false],
    ["  /  ", false],
    ["//", false],
    ["/.", false],
    ["/./", false],
    ["/.//.", false],
    [" /. ", false],
    ["/..", false],
    ["/opt/..", false],
    ["/opt/../Quillmark", false],
    ["", false],
    ["opt/Quillmark", false],
    ["~/Quillmark", false],
    ["./Quillmark", false],
    ["C:\\Program Files (x86)\\Quillmark", false],
    ["\\\\server\\share", false],
    ["/\u0000opt", false],
    ["/opt/Quill\u0000mark", false],
    ["/opt/Quill\tmark", false],
    ["/opt/Quill\u0001mark", false],
    ["/opt/Quill\u001bmark", false],
    ["/opt/Quill\u007fmark", false],
    ["/opt/Quill\u0085mark", false],
    ["/opt/Quill\u009fmark", false],
    ["/opt/Quill\u00a0mark", true],
    // The folder of whichever program follows the path, and the system's other places.
    ["/proc", false],
    ["/proc/self/cwd", false],
    ["/proc/thread-self/cwd", false],
    ["/proc/1/root", false],
    ["//proc/self/cwd", false],
    ["/./proc/self/cwd", false],
    ["/dev/fd/3", false],
    ["/dev/shm/Quillmark", false],
    ["/sys/Quillmark", false],
    ['/opt/Quill"mark', false],
  ];
  for (const [path, passes] of installPaths) {
    $("install").value = path;
    await next(t);
    t.check(shown(), passes ? onStep(2) : { ...onStep(1), error: texts.badPath }, `the install folder ${JSON.stringify(path)}`);
    if (passes) await back(t);
  }
  t.check($("install").value, '/opt/Quill"mark', "the field keeps the refused text");

  $("install").value = "  /opt/Quillmark  ";
  await next(t);
  await next(t);
  t.check(shown(), onStep(3), "the hotkey step does not check the hidden folder");
  t.check($("folder").value, "Quillmark/Screenshots", "the proposed folder in its field");
  await next(t);
  t.check(shown(), { ...onStep(3), error: texts.badPath }, "the proposed relative folder refused on its own step");
  $("folder").value = "/./";
  await next(t);
  t.check(shown(), { ...onStep(3), error: texts.badPath }, "the root as the screenshots folder refused");
  $("folder").value = "/proc/self/cwd";
  await next(t);
  t.check(shown(), { ...onStep(3), error: texts.badPath }, "the starting folder of a program as the screenshots folder refused");
  t.check(await t.remaining(), [], "calls after the refused paths");

  // Browsing sends the untrimmed text and takes only a folder that was chosen.
  $("folder").value = "  Quillmark/Screenshots ";
  const browses = [
    [{ ok: "/home/user/Новая папка" }, "/home/user/Новая папка", texts.badPath],
    [{ ok: null }, "/home/user/Новая папка", texts.badPath],
    [{ ok: "" }, "/home/user/Новая папка", texts.badPath],
    [{ error: "Command setup_browse not allowed by ACL" }, "/home/user/Новая папка", "Command setup_browse not allowed by ACL"],
    [{ ok: "/srv/shots" }, "/srv/shots", "Command setup_browse not allowed by ACL"],
  ];
  let current = "  Quillmark/Screenshots ";
  for (const [answer, field, error] of browses) {
    await t.answer("setup_browse", answer);
    await t.clickOn($("browse-folder"));
    const call = await t.call("setup_browse");
    t.check(call.args, { current }, `the text sent with ${JSON.stringify(answer)}`);
    await t.settle();
    t.check([$("folder").value, shown().error], [field, error], `after the answer ${JSON.stringify(answer)}`);
    current = field;
  }
  await back(t);
  await back(t);
  await t.answer("setup_browse", { ok: "/usr/local/Quillmark" });
  await t.clickOn($("browse-install"));
  t.check((await t.call("setup_browse")).args, { current: "  /opt/Quillmark  " }, "the install field's text sent");
  await t.until(() => $("install").value === "/usr/local/Quillmark", "the chosen install folder");
  await toStep(t, 3);
  const sent = await install(t);
  t.check([sent.value.install, sent.value.folder], ["/usr/local/Quillmark", "/srv/shots"], "the folders sent");
}

async function startListening(t) {
  await t.clickOn($("key"));
  t.check(keyShown(), { text: texts.listening, listening: true }, "the picker listening");
}

async function keyPicker(t) {
  await loaded(t, { ...defaults, hotkey: "PrintScreen" });
  await toStep(t, 2);
  t.check(keyShown(), { text: "Print Screen", listening: false }, "the proposed hotkey");
  await t.clickOn($("key"));
  await t.clickOn($("key"));
  t.check(keyShown(), { text: "Print Screen", listening: false }, "a second press on the picker stops it");
  await t.key("a");
  t.check(keyShown(), { text: "Print Screen", listening: false }, "a key while not listening");

  // The modifiers come in the fixed order whatever order they went down in; Tab, Enter and Space
  // on the focused picker become the hotkey instead of moving on or pressing it again.
  const rows = [
    ["ctrl+shift+s", "Ctrl+Shift+S"],
    ["shift+ctrl+s", "Ctrl+Shift+S"],
    ["super+shift+alt+ctrl+F5", "Ctrl+Alt+Shift+Super+F5"],
    ["alt+a", "Alt+A"],
    ["ctrl+alt+1", "Ctrl+Alt+Digit1"],
    ["Prior", "PageUp"],
    ["ctrl+Print", "Ctrl+Print Screen"],
    ["Tab", "Tab"],
    ["Return", "Enter"],
    ["space", "Space"],
    ["Print", "Print Screen"],
  ];
  for (const [combo, text] of rows) {
    await startListening(t);
    await t.key(combo);
    t.check(keyShown(), { text, listening: false }, `${combo} on the picker`);
    t.check(document.activeElement === $("key"), true, `${combo}: the picker keeps the focus`);
  }

  await startListening(t);
  for (const key of ["shift", "ctrl", "alt", "Super_L"]) {
    await t.key(key);
    t.check(keyShown(), { text: texts.listening, listening: true }, `${key} alone`);
  }
  await t.key("ISO_Level3_Shift");
  t.check([keyShown().listening, shown().error], [true, texts.unrecognised], "a key without a code");
  await t.clickOn($("next"));
  t.check([shown().counter, keyShown().listening, shown().error], ["2 из 3", true, texts.unrecognised], "Далее while listening");
  await t.key("ctrl+F7");
  t.check([keyShown().text, shown().error], ["Ctrl+F7", texts.unrecognised], "a captured key keeps the error");

  for (const combo of ["Escape", "ctrl+Escape", "shift+alt+Escape"]) {
    await startListening(t);
    t.check(shown().error, null, "a press on the picker clears the error");
    await t.key(combo);
    t.check(keyShown(), { text: "Ctrl+F7", listening: false }, `${combo} keeps the hotkey`);
  }

  await startListening(t);
  await t.clickOn($("back"));
  t.check([shown().counter, keyShown().listening], ["1 из 3", false], "Назад while listening");
  await next(t);
  t.check(keyShown(), { text: "Ctrl+F7", listening: false }, "the picker when coming back");
  await next(t);
  t.check((await install(t)).value.hotkey, "Control+F7", "the hotkey sent");
}

async function installAndDone(t) {
  await loaded(t);
  await toStep(t, 3);
  await t.answer("setup_install", { hold: true });
  await t.clickOn($("next"));
  t.check((await t.call("setup_install")).args, { value: defaults }, "the record sent");
  t.check(controls().filter((control) => !control.disabled).map((control) => control.id), [], "controls enabled while installing");
  t.check(shown(), { ...onStep(3), next: "Устанавливаем…" }, "the page while installing");
  for (const id of ["close", "next", "back", "key", "browse-install", "browse-folder"]) $(id).click();
  await t.key("Return");
  await t.key("space");
  t.check(await t.remaining(), [], "calls while installing");

  await t.release("setup_install", { error: texts.cancelled });
  await t.until(() => !$("next").disabled, "the controls enabled again");
  t.check(shown(), { ...onStep(3), error: texts.cancelled }, "a declined elevation");
  t.check(controls().filter((control) => control.disabled).map((control) => control.id), [], "controls disabled after the install");

  // Every refusal of the backend is shown as it comes, and the install can be started again.
  const refusals = [
    "Укажите полный путь к отдельной папке.",
    "Эта клавиша не поддерживается.",
    "Установка уже выполняется",
    "Не удалось запустить установку. Код ошибки: 2",
    "Нет доступа к папке скриншотов: Permission denied (os error 13)",
    "invalid args `value` for command `setup_install`: missing field `hotkey`",
  ];
  for (const refusal of refusals) {
    await t.answer("setup_install", { error: refusal });
    await install(t);
    await t.until(() => shown().error === refusal, `the refusal ${refusal}`);
    t.check(shown(), { ...onStep(3), error: refusal }, `after ${refusal}`);
  }

  await t.answer("setup_install", { ok: null });
  await install(t);
  const donePage = { sections: ["done"], back: false, counter: "", next: "Открыть Quillmark", bars: "■■■", error: null };
  await t.until(() => shown().sections[0] === "done", "the done page");
  t.check(shown(), donePage, "the done page");
  t.check($("done").querySelector(".done-icon svg") !== null, true, "the done badge's check icon");

  for (const refusal of ["Сначала завершите установку", "No such file or directory (os error 2)"]) {
    await t.answer("setup_launch", { error: refusal });
    await t.clickOn($("next"));
    await t.call("setup_launch");
    await t.until(() => shown().error === refusal, `the launch refusal ${refusal}`);
    t.check(shown(), { ...donePage, error: refusal }, `the done page after ${refusal}`);
  }
  await t.clickOn($("next"));
  await t.call("setup_launch");
  t.check(shown(), donePage, "a launch clears the error");
  await t.clickOn($("close"));
  await t.call("setup_close");
  t.check(await t.remaining(), [], "calls on the done page");
}

async function refusedDefaults(t) {
  const refusal = "Command setup_defaults not allowed by ACL";
  await answerDefaults(t, { error: refusal });
  t.check(shown(), { ...onStep(1), error: refusal }, "the refusal");
  await t.clickOn($("next"));
  t.check(shown(), { ...onStep(1), error: refusal }, "Далее without a record");
  t.check([$("install").value, $("folder").value], ["", ""], "the fields");
  await t.clickOn($("close"));
  await t.call("setup_close");
  t.check(await t.remaining(), [], "calls without a record");
}

// Geometry in window pixels, from the inside of the card's border.
function inCard(element) {
  const card = document.querySelector(".shell").getBoundingClientRect();
  const box = element.getBoundingClientRect();
  return { left: box.left - card.left - 1, right: card.right - 1 - box.right, top: box.top - card.top - 1, bottom: card.bottom - 1 - box.bottom, width: box.width, height: box.height };
}

async function layout(t) {
  await loaded(t);
  const card = document.querySelector(".shell").getBoundingClientRect();
  t.check([card.left, card.top, card.width, card.height], [6, 6, 448, 388], "the card inside the window");
  const footer = inCard(document.querySelector(".setup-footer"));
  t.check([footer.left, footer.right, footer.bottom], [18, 18, 18], "the footer's insets");
  const nextBox = inCard($("next"));
  t.check([nextBox.height, nextBox.width >= 120, nextBox.right], [40, true, 18], "the primary button");
  t.check(inCard($("counter")).right - nextBox.right - nextBox.width, 12, "the counter beside the primary button");
  const field = inCard(document.querySelector("#step0 .field"));
  t.check([field.height, inCard($("browse-install")).width], [44, 36], "the path field box and its button");
  t.check(getComputedStyle(document.querySelector("#step0 h1")).fontSize, "17px", "the heading size");
  const bars = [...document.querySelectorAll(".steps span")].map((bar) => bar.getBoundingClientRect());
  t.check(bars.map((bar) => bar.height), [3, 3, 3], "the bars' height");
  t.check([bars[1].left - bars[0].right, bars[2].left - bars[1].right, bars[0].width === bars[2].width], [6, 6, true], "the bars share the width");
  const barColours = [...document.querySelectorAll(".steps span")].map((bar) => getComputedStyle(bar).backgroundColor);
  t.check(barColours, ["rgb(0, 104, 242)", "rgb(220, 226, 234)", "rgb(220, 226, 234)"], "the bars' colours on step 1");

  await next(t);
  const picker = inCard($("key"));
  t.check([picker.height >= 48, picker.left, picker.right], [true, 18, 18], "the key picker across the content");
  const editIcon = inCard($("key").lastElementChild);
  t.check(editIcon.right - picker.right, 13, "the edit icon at the picker's right end");
  await t.clickOn($("key"));
  t.check(getComputedStyle($("key")).borderColor, "rgb(0, 104, 242)", "the listening picker's border");
  await t.key("Escape");

  $("error").textContent = "Очень длинный текст ошибки. ".repeat(20);
  $("error").hidden = false;
  const errorBox = inCard($("error"));
  t.check([errorBox.height, errorBox.bottom, errorBox.left, errorBox.right], [78, 64, 18, 18], "a long error text cut off above the footer");
  t.check(footer.bottom + 40 + 6, errorBox.bottom, "6 px between the error box and the footer");

  await t.answer("setup_install", { ok: null });
  await next(t);
  await install(t);
  await t.until(() => visible($("done")), "the done page");
  const badge = inCard(document.querySelector(".done-icon"));
  t.check([badge.width, badge.height], [44, 44], "the done badge");
  t.check(inCard($("next")).right, 18, "the primary button at the right end on the done page");
}

// Every step and the done page show whole and apart in the window, whatever the text scale.
async function wholeStepsAtTextScale(t) {
  await loaded(t);
  t.checkViewport(460, 400, t.textScale);
  const card = document.querySelector(".shell");
  const footer = document.querySelector(".setup-footer");
  const wholeAndApart = (what) => {
    t.checkInside(card, what);
    const section = [...document.querySelectorAll("main > section")].find(visible);
    t.checkApart([document.querySelector("header"), document.querySelector(".steps"), section, footer], `${what}: the card's parts`);
    t.checkApart([...section.children, footer], `${what}: the step's parts and the footer`);
    t.checkApart([...footer.children], `${what}: the footer's parts`);
  };
  for (let step = 1; step <= 3; step++) {
    wholeAndApart(`step ${step}`);
    if (step < 3) await next(t);
  }
  await t.answer("setup_install", { ok: null });
  await install(t);
  await t.until(() => visible($("done")), "the done page");
  wholeAndApart("the done page");
}

export const scenarios = { stepsAndCounter, folderPaths, keyPicker, installAndDone, refusedDefaults, layout, wholeStepsAtTextScale };
