// Drives the bridge measurements; every time is an epoch time in milliseconds, comparable with
// the backend's clock.
const { invoke, listen } = window.pageApi;

const now = () => performance.timeOrigin + performance.now();

function afterFirstPaint() {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
}

// The page's clock is coarse, so a batch of calls is timed as a whole.
async function smallCalls(count) {
  const start = now();
  for (let i = 0; i < count; i++) await invoke("noop", {});
  return (now() - start) / count;
}

async function bigAnswers(command, decode, count) {
  for (let i = 0; i < count; i++) {
    const answer = decode(await invoke(command, {}));
    await invoke("big_arrived", { at: now(), length: answer.png.length });
  }
}

async function uploads(length, count) {
  const data = "A".repeat(length);
  for (let i = 0; i < count; i++) await invoke("upload", { at: now(), data });
}

let smallCall = null;

async function run() {
  await afterFirstPaint();
  await invoke("painted", { at: now() });
  smallCall = await smallCalls(200);
  for (let round = 0; round < 5; round++) {
    await bigAnswers("big", (value) => value, 1);
    await bigAnswers("big_text", (text) => JSON.parse(text), 1);
  }
  await uploads(13_000_000, 3);

  await listen("ping", (event) => invoke("pong", { sequence: event.payload.sequence }));
  await invoke("start_pings", {});
}

listen("finish", () => invoke("page_figures", { smallCall }));
run();
