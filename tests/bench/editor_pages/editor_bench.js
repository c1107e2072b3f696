// Drives the editor benchmark on the live editor page: loads captures of two sizes, exports a
// full-screen region, and records the frames of drags made with real pointer input. The backend
// (editor_bench.cpp) keeps and prints the figures.
import { failures, t } from "./page_tools.js";

const { invoke } = window.pageApi;

const sizes = [[1920, 1080], [3840, 2160]];
const kinds = ["synthetic", "photo"];
const loadRuns = 7;
const exportRuns = 5;
const dragRuns = 5;
const moveSeconds = 0.008; // a 125 Hz mouse
const tool = (name) => document.querySelector(`[data-tool="${name}"]`);

// Epoch milliseconds, comparable with the backend's clock.
const now = () => performance.timeOrigin + performance.now();

async function resizeTo([width, height]) {
  if (innerWidth === width && innerHeight === height) return;
  await t.resize(width, height);
  await t.until(() => innerWidth === width && innerHeight === height, `the window at ${width} x ${height}`);
}

async function loadCapture(kind, [width, height]) {
  await invoke("bench_load", { kind, width, height });
  await t.call("editor_ready", () => true, `editor_ready of the ${kind} capture at ${width} x ${height}`);
  await t.settle();
}

let saveKeyAt = null;
window.addEventListener("keydown", (event) => {
  if (event.ctrlKey && event.code === "KeyS") saveKeyAt = now();
}, true);

async function exportRegion(region) {
  saveKeyAt = null;
  await t.key("ctrl+s");
  let saved = null;
  await t.until(async () => (saved = await invoke("bench_saved", { keyAt: saveKeyAt, region })) !== null, "the save", 30);
  await t.until(() => !tool("save").disabled, "the tool bar after the save", 30);
  return saved;
}

// Frame intervals (between animation frame timestamps) and the main thread's time per frame
// (from the frame's start until a task posted in it runs, after the frame's rendering), from the
// press to the release of the primary button, without the frames of the press and the release.
function frameRecorder() {
  const intervals = [];
  const busy = [];
  let recording = false;
  let last = null;
  let frameStart = 0;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => busy.push(performance.now() - frameStart);
  const frame = (timestamp) => {
    if (!recording) return;
    if (last !== null) intervals.push(timestamp - last);
    last = timestamp;
    frameStart = timestamp;
    channel.port2.postMessage(null);
    requestAnimationFrame(frame);
  };
  window.addEventListener("pointerdown", () => {
    recording = true;
    last = null;
    requestAnimationFrame(frame);
  }, true);
  window.addEventListener("pointerup", () => {
    recording = false;
  }, true);
  return { take: () => ({ intervals: intervals.splice(0).slice(1, -1), busy: busy.splice(0).slice(1, -1) }) };
}

const frames = frameRecorder();

// Window positions from a to b in the given number of steps, bent by the offset function.
function path(a, b, steps, offset = () => [0, 0]) {
  const points = [];
  for (let i = 0; i <= steps; i++) {
    const f = i / steps;
    const [dx, dy] = offset(f);
    points.push([Math.round(a[0] + (b[0] - a[0]) * f + dx), Math.round(a[1] + (b[1] - a[1]) * f + dy)]);
  }
  return points;
}

const gestures = [
  {
    name: "selection",
    points: [...path([200, 150], [3700, 2050], 150), ...path([3700, 2050], [1800, 1000], 60).slice(1)],
    after: async () => {
      tool("crop").click();
      await t.settle();
    },
  },
  { name: "pen stroke", tool: "pen", points: path([200, 1080], [3600, 1080], 200, (f) => [0, 700 * Math.sin(f * 4 * Math.PI)]) },
  { name: "frame", tool: "rect", points: path([300, 250], [3500, 1900], 150) },
  // A hand's drag is not straight: the arrow's end strays off the line from its start.
  { name: "arrow", tool: "arrow", points: path([100, 100], [3700, 2050], 150, (f) => [-50 * Math.sin(Math.PI * f), 90 * Math.sin(Math.PI * f)]) },
];

async function measureDrags() {
  tool("crop").click();
  await t.settle();
  for (const gesture of gestures) {
    if (gesture.tool) {
      await t.drag([[0, 0], [3839, 2159]]);
      tool(gesture.tool).click();
    }
    for (let run = 0; run < dragRuns; run++) {
      frames.take();
      await t.drag(gesture.points, { pause: moveSeconds });
      await invoke("bench_frames", { gesture: gesture.name, ...frames.take() });
      if (gesture.tool) await t.key("ctrl+z");
      else await gesture.after();
    }
    if (gesture.tool) {
      tool("crop").click();
      await t.settle();
    }
  }
}

async function run() {
  await t.call("get_capture", () => true, "the load at page start");
  for (const size of sizes) {
    await resizeTo(size);
    for (const kind of kinds) for (let run = 0; run < loadRuns; run++) await loadCapture(kind, size);
    const [width, height] = size;
    await t.drag([[width - 1, height - 1], [width / 2, height / 2], [0, 0]]);
    const region = `${width - 1}x${height - 1}`;
    for (let run = 0; run < exportRuns; run++) await exportRegion(region);
  }
  await measureDrags();
  await invoke("bench_report", {});
}

try {
  await run();
} catch (error) {
  failures.push(`the benchmark stopped: ${error}\n${error?.stack ?? ""}`);
}
await invoke("test_done", { failures });
