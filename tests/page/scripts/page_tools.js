// The tools of a page driver: checks that collect failures, the scripted backend's commands,
// bounded waits, and real keyboard and pointer input through xdotool.
const { invoke } = window.pageApi;

export const failures = [];

const sleepFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
const keyEvents = [];
const pointerEvents = [];
window.addEventListener("keyup", (event) => keyEvents.push(event.key), true);
window.addEventListener("pointerup", (event) => pointerEvents.push(event.type), true);

// JSON text with the keys of every object sorted, so that key order does not matter.
const canonical = (value) => JSON.stringify(value, (key, v) =>
  v && typeof v === "object" && !Array.isArray(v) ? Object.fromEntries(Object.entries(v).sort(([a], [b]) => (a < b ? -1 : 1))) : v);
const same = (a, b) => canonical(a) === canonical(b);

// The window sits at the screen's origin without a frame; its page may be zoomed (a desktop with
// scaled text), so a window position is the page's position times the window's zoom.
const onScreen = ([x, y]) => [x, y].map((v) => String(Math.round((v * outerWidth) / innerWidth)));
const boxText = (box) => `${box.left},${box.top} ${box.width}x${box.height}`;

// The tools a scenario works with. Every wait is bounded and names what it waited for.
export const t = {
  check(actual, expected, what) {
    if (!same(actual, expected)) failures.push(`${what}: got ${canonical(actual)}, expected ${canonical(expected)}`);
  },
  that(condition, what) {
    if (!condition) failures.push(what);
  },
  // Answers for the next calls of a command: {ok: value}, {error: value} or {hold: true}.
  answer: (command, ...answers) => invoke("test_answer", { command, answers }),
  release: (command, answer) => invoke("test_release", { command, answer }),
  emit: (event, payload = null) => invoke("test_emit", { event, payload }),
  resize: (width, height) => invoke("test_resize", { width, height }),
  calls: [],
  // Collects the page's calls that reached the backend since the last look.
  async newCalls() {
    const fresh = await invoke("test_calls", {});
    this.calls.push(...fresh);
    return fresh;
  },
  // Waits until the page has called the command (with a matching argument check), returns it.
  async call(command, matches = () => true, what = command) {
    let found;
    await this.until(async () => {
      await this.newCalls();
      const index = this.calls.findIndex((c) => c.command === command && matches(c.args));
      if (index < 0) return false;
      found = this.calls.splice(index, 1)[0];
      return true;
    }, `a call of ${what}`);
    return found;
  },
  // The calls still unclaimed, after everything the page sent so far has arrived.
  async remaining() {
    await this.settle();
    await this.newCalls();
    return this.calls.splice(0).map((c) => c.command);
  },
  async until(condition, what, seconds = 5) {
    const end = performance.now() + seconds * 1000;
    while (!(await condition())) {
      if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
      await sleepFrame();
    }
  },
  // Lets the page handle what is queued: answers, events and one painted frame.
  async settle() {
    await this.newCalls();
    await sleepFrame();
    await sleepFrame();
  },
  // Presses a key combination with xdotool and waits until every key of it is up again.
  async key(combo) {
    const before = keyEvents.length;
    await invoke("test_input", { args: ["key", combo] });
    await this.until(() => keyEvents.length >= before + combo.split("+").length, `the keys ${combo}`);
    await this.settle();
  },
  // Moves the pointer through page positions with the primary button held, and lets it go.
  // A pause (seconds) between the moves lets the page paint every step of the way.
  async drag(points, { hold = [], button = 1, pause = 0 } = {}) {
    const before = pointerEvents.length;
    const [first, ...rest] = points;
    const args = [];
    for (const key of hold) args.push("keydown", key);
    args.push("mousemove", ...onScreen(first), "mousedown", button);
    for (const p of rest) args.push(...(pause ? ["sleep", pause] : []), "mousemove", ...onScreen(p));
    args.push("mouseup", button);
    for (const key of hold) args.push("keyup", key);
    await invoke("test_input", { args: args.map(String) });
    await this.until(() => pointerEvents.length > before, "the pointer release");
    await this.settle();
  },
  // Puts the pointer over the page, where the keyboard follows it on a server without a
  // window manager.
  pointAt: (x, y) => invoke("test_input", { args: ["mousemove", ...onScreen([x, y])] }),
  click(x, y, options) {
    return this.drag([[x, y]], options);
  },
  // A click at the centre of an element, as the user makes it.
  clickOn(element, options) {
    const box = element.getBoundingClientRect();
    return this.click(Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2), options);
  },
  frame: sleepFrame,
  // The desktop's text scale the test runs at; the driver sets it from the scenario.
  textScale: 1,
  // Whether the page shows whole, laid out as at text scale 1 in a window of width × height page
  // pixels: the viewport has that size and the window, which grows with the page's zoom, covers
  // it in whole screen pixels.
  checkViewport(width, height, zoom) {
    this.check([innerWidth, innerHeight], [width, height], "the page's viewport");
    this.check([outerWidth, outerHeight], [Math.ceil(width * zoom), Math.ceil(height * zoom)], "the window's size on the screen");
  },
  // Whether container lies within the viewport and every element shown in it within container.
  checkInside(container, what) {
    const within = (box, limits) =>
      box.left >= limits.left - 0.5 && box.top >= limits.top - 0.5 && box.right <= limits.right + 0.5 && box.bottom <= limits.bottom + 0.5;
    const outer = container.getBoundingClientRect();
    this.that(within(outer, { left: 0, top: 0, right: innerWidth, bottom: innerHeight }), `${what}: ${boxText(outer)} is not inside the viewport`);
    for (const element of container.querySelectorAll("*")) {
      if (element.getClientRects().length === 0) continue;
      const box = element.getBoundingClientRect();
      if (box.width === 0 && box.height === 0) continue;
      this.that(within(box, outer), `${what}: ${element.tagName.toLowerCase()}${element.id ? "#" + element.id : ""} at ${boxText(box)} is not inside ${boxText(outer)}`);
    }
  },
  // Whether the elements shown among these overlap none of the others.
  checkApart(elements, what) {
    const shown = elements.filter((element) => element.getClientRects().length > 0);
    shown.forEach((a, i) => shown.slice(i + 1).forEach((b) => {
      const p = a.getBoundingClientRect();
      const q = b.getBoundingClientRect();
      const overlap = Math.min(p.right, q.right) - Math.max(p.left, q.left) > 0.5 && Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top) > 0.5;
      this.that(!overlap, `${what}: ${a.id || a.className || a.tagName} at ${boxText(p)} overlaps ${b.id || b.className || b.tagName} at ${boxText(q)}`);
    }));
  },
};
