// Scenarios of the capture editor. The test opens it in a 640 x 480 window; the captures here are
// 960 x 720, so one window pixel is 1.5 canvas pixels.
const { invoke } = window.pageApi;
const $ = (id) => document.getElementById(id);
const scale = 1.5;
const captureSize = [960, 720];
const tip = "Выделите область · Esc — отмена";
const tool = (name) => document.querySelector(`[data-tool="${name}"]`);

// Each pixel tells where it is: red and green are x and y modulo 256, blue their high bits.
const patternAt = (x, y) => [x & 255, y & 255, ((x >> 8) * 16 + (y >> 8)) & 255, 255];

// Blocks of colour as screenshots have them: rows repeated, runs of one colour longer than a
// deflate match, and pixels unlike their neighbours.
const blocksAt = (x, y) => (x >= 600 ? [40, 80, 120, 255] : [((x >> 4) * 7) & 255, ((y >> 3) * 13) & 255, 98 + (x & 1), 255]);

function capturePng([width, height], paint = patternAt) {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  const pixels = context.createImageData(width, height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) pixels.data.set(paint(x, y), 4 * (y * width + x));
  }
  context.putImageData(pixels, 0, 0);
  const url = canvas.toDataURL("image/png");
  return url.slice(url.indexOf(",") + 1);
}

const capture = capturePng(captureSize);

async function start(t) {
  await t.call("get_capture", () => true, "the load at page start");
}

async function load(t, png = capture) {
  await t.answer("get_capture", { ok: { png, x: 0, y: 0, width: captureSize[0], height: captureSize[1] } });
  await t.emit("capture-ready");
  await t.call("get_capture");
  await t.call("editor_ready");
  await t.settle();
}

// What the user sees at a canvas pixel: the editing layer over the veiled capture.
function seen(x, y) {
  const probe = document.createElement("canvas");
  probe.width = 1;
  probe.height = 1;
  const context = probe.getContext("2d");
  for (const layer of document.querySelectorAll("canvas")) context.drawImage(layer, x, y, 1, 1, 0, 0, 1, 1);
  return [...context.getImageData(0, 0, 1, 1).data];
}

const near = (a, b, tolerance = 2) => a.length === b.length && a.every((v, i) => Math.abs(v - b[i]) <= tolerance);
const veiled = ([r, g, b]) => [r, g, b].map((v) => Math.round((v * 136) / 255)).concat(255);
const hex = (colour) => [1, 3, 5].map((i) => parseInt(colour.slice(i, i + 2), 16)).concat(255);

function selectionShown() {
  return {
    dimensions: $("dimensions").hidden ? null : $("dimensions").textContent,
    toolbar: !$("toolbar").hidden,
    tip: !$("tip").hidden,
  };
}

async function selection(t) {
  await start(t);
  await load(t);
  const rows = [
    { drag: [[100, 100], [101, 101], [102, 102]], shown: "3 × 3", left: 100, top: 72 },
    { drag: [[100, 100], [101, 101]], shown: null },
    { drag: [[100, 100], [101, 150], [101, 200]], shown: null },
    { drag: [[300, 250], [200, 200], [100, 100]], shown: "300 × 225", left: 100, top: 72 },
    { drag: [[100, 100], [200, 200], [300, 250]], shown: "300 × 225", left: 100, top: 72 },
    { drag: [[600, 400], [650, 500], [700, 600]], shown: "60 × 120", left: 600, top: 372 },
  ];
  for (const row of rows) {
    const what = JSON.stringify(row.drag);
    await t.drag(row.drag);
    t.check(selectionShown(), { dimensions: row.shown, toolbar: row.shown !== null, tip: row.shown === null }, `${what}: what shows`);
    if (row.shown) {
      t.check([$("dimensions").style.left, $("dimensions").style.top], [`${row.left}px`, `${row.top}px`], `${what}: the label's place`);
      tool("crop").click();
      await t.settle();
      t.check(selectionShown(), { dimensions: null, toolbar: false, tip: true }, `${what}: after selecting anew`);
    }
  }
  t.check($("tip").textContent, tip, "the tip");

  await t.drag([[100, 100], [250, 250], [400, 400], [300, 150], [200, 200]], { pause: 0.1 });
  t.check(selectionShown().dimensions, "150 × 150", "a selection grown and shrunk again");
  t.check(near(seen(500, 500), veiled(patternAt(500, 500))), true, "the veil where the selection reached before");
  t.check(seen(250, 250), patternAt(250, 250), "the capture inside the selection");
  checkNoStalePixels(t, "after growing and shrinking the selection");
  tool("crop").click();
  await t.settle();

  await t.drag([[100, 100], [300, 300]]);
  tool("color").click();
  t.check($("palette").hidden, false, "the palette opened");
  // The other buttons do nothing, outside the selection and inside it, where the primary one draws.
  for (const [button, name] of [[2, "middle"], [3, "right"]]) {
    for (const [x, y] of [[500, 50], [200, 200]]) {
      const what = `a press of the ${name} button at ${x}, ${y}`;
      await t.click(x, y, { button });
      t.check($("palette").hidden, false, `the palette after ${what}`);
      t.check(selectionShown().dimensions, "300 × 300", `the selection after ${what}`);
    }
  }
  t.check(seen(300, 300), patternAt(300, 300), "the capture where the other buttons pressed");
  await t.drag([[20, 400], [40, 420]]);
  t.check($("palette").hidden, true, "the palette after a press outside the selection");
  t.check(selectionShown().dimensions, "300 × 300", "the selection after a press outside it");
}

async function placement(t) {
  await start(t);
  await load(t);
  const bar = $("toolbar");
  const rows = [
    { drag: [[50, 10], [200, 100]], label: [50, 4] },
    { drag: [[150, 60], [300, 200]], label: [150, 32] },
    { drag: [[3, 300], [200, 478]], label: [4, 272] },
  ];
  for (const row of rows) {
    const what = JSON.stringify(row.drag);
    await t.drag(row.drag);
    const [[x0, y0], [x1, y1]] = row.drag;
    const left = Math.max(8, Math.min(x0, innerWidth - bar.offsetWidth - 8));
    const top = Math.max(8, Math.min(y1 + 10, innerHeight - bar.offsetHeight - 8));
    t.check([bar.style.left, bar.style.top], [`${left}px`, `${top}px`], `${what}: the tool bar's place`);
    t.check([$("dimensions").style.left, $("dimensions").style.top], row.label.map((v) => `${v}px`), `${what}: the label's place`);
    tool("crop").click();
    await t.settle();
  }
  await t.drag([[100, 100], [300, 200]]);
  await t.resize(320, 240);
  await t.until(() => innerWidth === 320, "the smaller window");
  await t.settle();
  t.check([$("dimensions").textContent, $("dimensions").style.left, $("dimensions").style.top], ["300 × 150", "50px", "22px"], "the label after a resize");
}

// Checks that repainting everything leaves what the drags painted, up to smoothed edges.
function checkNoStalePixels(t, what) {
  const layer = $("screen");
  const context = layer.getContext("2d");
  const before = context.getImageData(0, 0, layer.width, layer.height).data;
  window.dispatchEvent(new Event("resize"));
  const after = context.getImageData(0, 0, layer.width, layer.height).data;
  let worst = 0;
  for (let i = 0; i < before.length; i++) worst = Math.max(worst, Math.abs(before[i] - after[i]));
  t.that(worst <= 64, `${what}: a full repaint changed a pixel by ${worst}`);
}

async function marks(t) {
  await start(t);
  await load(t);
  t.check(near(seen(30, 30), veiled(patternAt(30, 30))), true, "the veil without a selection");
  await t.drag([[50, 50], [250, 200], [450, 350]]);
  t.check(near(seen(30, 30), veiled(patternAt(30, 30))), true, "the veil outside the selection");
  t.check(seen(300, 300), patternAt(300, 300), "the capture inside the selection");

  tool("color").click();
  document.querySelector('[aria-label="Цвет #0068f2"]').click();
  t.check($("palette").hidden, true, "the palette after a colour");
  tool("rect").click();
  t.check([tool("rect").getAttribute("aria-pressed"), tool("pen").getAttribute("aria-pressed"), tool("rect").classList.contains("active")], ["true", "false", true], "the current tool");
  await t.drag([[100, 100], [160, 150], [200, 200]]);
  t.check(seen(225, 150), hex("#0068f2"), "the frame's top edge");
  t.check(seen(225, 225), patternAt(225, 225), "inside the frame");

  tool("pen").click();
  await t.click(300, 300);
  t.check(seen(450, 450), hex("#0068f2"), "the pen's dot");
  t.check(seen(454, 450), patternAt(454, 450), "beside the dot");

  tool("arrow").click();
  await t.drag([[250, 120], [300, 120], [350, 120]]);
  t.check(seen(450, 180), hex("#0068f2"), "the arrow's shaft");
  const head = 13 * scale;
  t.check(seen(Math.round(525 - (head / 2) * Math.cos(0.5)), Math.round(180 - (head / 2) * Math.sin(0.5))), hex("#0068f2"), "the arrow's head");
  checkNoStalePixels(t, "after the marks");

  const steps = [
    { at: [450, 180], after: patternAt(450, 180), what: "the arrow undone" },
    { at: [450, 450], after: patternAt(450, 450), what: "the dot undone" },
    { at: [225, 150], after: patternAt(225, 150), what: "the frame undone" },
    { at: [225, 150], after: patternAt(225, 150), what: "undo without marks" },
  ];
  for (const step of steps) {
    await t.key("ctrl+z");
    t.check(seen(...step.at), step.after, step.what);
  }
  t.check(selectionShown().toolbar, true, "the tool bar after undoing");
  checkNoStalePixels(t, "after undoing");
}

// Marks dragged step by step, every step painted: straight on, back, across their start and
// bent, leave nothing of their earlier shapes.
async function markDrags(t) {
  await start(t);
  await load(t);
  await t.drag([[20, 20], [620, 460]]);
  const rows = [
    { tool: "rect", drag: [[100, 100], [300, 250], [400, 250], [400, 350], [250, 350], [50, 300], [60, 40]] },
    { tool: "arrow", drag: [[100, 300], [200, 300], [300, 300], [350, 400], [150, 420], [300, 100], [250, 50]] },
    { tool: "pen", drag: [[300, 300], [320, 310], [340, 290], [360, 330], [300, 330]] },
  ];
  for (const row of rows) {
    tool(row.tool).click();
    await t.drag(row.drag, { pause: 0.05 });
    checkNoStalePixels(t, `after dragging a mark of ${row.tool}`);
  }
  await t.key("ctrl+z");
  await t.key("ctrl+z");
  checkNoStalePixels(t, "after undoing two marks");
}

// The engine's base64 functions, for the checks of a scenario that hides them from the page.
const fromBase64 = Uint8Array.fromBase64.bind(Uint8Array);

async function decoded(data) {
  const bitmap = await createImageBitmap(new Blob([fromBase64(data)], { type: "image/png" }));
  const canvas = document.createElement("canvas");
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext("2d");
  context.drawImage(bitmap, 0, 0);
  return { width: bitmap.width, height: bitmap.height, at: (x, y) => [...context.getImageData(x, y, 1, 1).data], context };
}

async function exported(t, copy = true) {
  await t.key(copy ? "ctrl+c" : "ctrl+s");
  const call = await t.call(copy ? "copy_image" : "save_image");
  return { ...(await decoded(call.args.data)), call };
}

async function exportGeometry(t) {
  await start(t);
  const rows = [
    { drag: [[7, 7], [14, 14], [21, 21]], x: 10, y: 10, w: 21, h: 21 },
    { drag: [[7, 7], [14, 14], [20, 20]], x: 10, y: 10, w: 20, h: 20 },
    { drag: [[21, 21], [14, 14], [7, 7]], x: 10, y: 10, w: 21, h: 21 },
    { drag: [[600, 440], [650, 470], [700, 520]], x: 900, y: 660, w: 60, h: 60 },
    // The pointer's last column and row count as the screen's edge.
    { drag: [[300, 200], [500, 400], [639, 479]], x: 450, y: 300, w: 510, h: 420 },
  ];
  for (const row of rows) {
    const what = JSON.stringify(row.drag);
    await load(t);
    await t.drag(row.drag);
    const image = await exported(t);
    t.check([image.width, image.height], [row.w, row.h], `${what}: the exported size`);
    t.check(image.at(0, 0), patternAt(row.x, row.y), `${what}: the first exported pixel`);
    t.check(image.at(row.w - 1, row.h - 1), patternAt(row.x + row.w - 1, row.y + row.h - 1), `${what}: the last exported pixel`);
    await t.call("close_editor", () => true, `${what}: closing after the copy`);
  }

  await load(t);
  await t.drag([[100, 100], [200, 200]]);
  tool("rect").click();
  await t.drag([[150, 150], [250, 250]]);
  const image = await exported(t);
  t.check([image.width, image.height], [150, 150], "the region with a mark");
  t.check(image.at(75, 110), hex("#ef4444"), "the mark's left edge in the export");
  t.check(image.at(110, 110), patternAt(260, 260), "inside the mark in the export");
  t.check(image.at(149, 149), patternAt(299, 299), "the region's last pixel, short of the mark's far edge");
  t.check(image.call.args, { data: image.call.args.data }, "the copy's arguments");
  await t.call("close_editor");

  await load(t, capturePng(captureSize, blocksAt));
  await t.drag([[7, 7], [630, 470]]);
  const blocks = await exported(t);
  t.check([blocks.width, blocks.height], [935, 695], "the region of blocks");
  const pixels = blocks.context.getImageData(0, 0, blocks.width, blocks.height).data;
  const wrong = [];
  for (let y = 0; y < blocks.height && wrong.length < 3; y++) {
    for (let x = 0; x < blocks.width && wrong.length < 3; x++) {
      const expected = blocksAt(x + 10, y + 10);
      if (expected.some((v, i) => pixels[4 * (y * blocks.width + x) + i] !== v)) wrong.push([x, y]);
    }
  }
  t.check(wrong, [], "exported pixels unlike the capture's");
  await t.call("close_editor");
}

async function saving(t) {
  await start(t);
  await load(t);
  await t.drag([[100, 100], [300, 300]]);
  await t.answer("save_image", { ok: null });
  const cancelled = await exported(t, false);
  t.check(cancelled.call.args.saveAs, false, "Ctrl+S saves without the dialog");
  await t.settle();
  t.check(await t.remaining(), [], "calls after a cancelled save");
  t.check([selectionShown().toolbar, tool("save").disabled], [true, false], "the editor after a cancelled save");

  await t.answer("save_image", { ok: null }, { ok: null });
  await t.clickOn(tool("save"), { hold: ["shift"] });
  t.check((await t.call("save_image")).args.saveAs, true, "Shift+click saves through the dialog");
  await t.key("ctrl+shift+s");
  t.check((await t.call("save_image")).args.saveAs, true, "Ctrl+Shift+S saves through the dialog");

  const refusal = "Не удалось сохранить файл: Permission denied (os error 13)";
  await t.answer("save_image", { error: refusal });
  await t.key("ctrl+s");
  await t.call("save_image");
  await t.until(() => !tool("save").disabled, "the tool bar enabled again");
  t.check([$("tip").hidden, $("tip").textContent], [false, refusal], "the refusal in the tip");
  t.check(await t.remaining(), [], "calls after a refused save");

  await t.answer("copy_image", { hold: true });
  await t.key("ctrl+c");
  await t.call("copy_image");
  t.check(tool("close").disabled, true, "the tool bar during an export");
  await t.key("Escape");
  t.check(await t.remaining(), [], "Escape during an export");
  await t.release("copy_image", { ok: null });
  await t.call("close_editor", () => true, "closing after the copy");

  await load(t);
  await t.key("Escape");
  await t.call("close_editor", () => true, "closing on Escape");

  await t.answer("get_capture", { ok: { png: "bm90IGEgUE5H", x: 0, y: 0, width: 9, height: 9 } });
  await t.emit("capture-ready");
  await t.call("get_capture");
  await t.call("close_editor", () => true, "closing after a capture that does not decode");
  t.check(await t.remaining(), [], "calls after a failed load");
  t.that(!$("tip").hidden && $("tip").textContent !== tip, "the failure shown in the tip");
}

function pixelsOf(bitmap) {
  const canvas = document.createElement("canvas");
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext("2d");
  context.drawImage(bitmap, 0, 0);
  return context.getImageData(0, 0, bitmap.width, bitmap.height).data;
}

// The first place where two decoded captures differ, or null.
async function difference(bitmap, reference) {
  if (bitmap.width !== reference.width || bitmap.height !== reference.height) {
    return `size ${bitmap.width} x ${bitmap.height} against ${reference.width} x ${reference.height}`;
  }
  const [a, b] = [pixelsOf(bitmap), pixelsOf(reference)];
  const at = a.findIndex((value, i) => value !== b[i]);
  return at < 0 ? null : `pixel ${at >> 2} of ${a.length >> 2}: ${[...a.slice(at & ~3, (at & ~3) + 4)]} against ${[...b.slice(at & ~3, (at & ~3) + 4)]}`;
}

const engineDecoded = (text) => createImageBitmap(new Blob([fromBase64(text)], { type: "image/png" }));

// Captures as the backend writes them, in bands, decode in native code to the pixels the
// engine's own decoder gives them, and the editor shows them; a file without the band index
// decodes too, and what a cut one gives the engine decides.
async function bandedCaptures(t) {
  await start(t);
  const { decodeCapture } = await import("./capture_decode.js");
  t.that(typeof window.pageCodec?.decodePng === "function", "the framework's native codec in the page");
  const sizes = [[1, 1], [3, 5], [1, 700], [1000, 1], [961, 721], [2560, 1440]];
  for (const [width, height] of sizes) {
    const { text } = await invoke("test_banded_png", { width, height, photo: true });
    t.check(await difference(await decodeCapture(text), await engineDecoded(text)), null, `${width} x ${height}: the pixels`);
  }
  t.check(await difference(await decodeCapture(capture), await engineDecoded(capture)), null, "a file without the band index: the engine's pixels");

  const { text } = await invoke("test_banded_png", { width: 961, height: 721, photo: true });
  const bytes = fromBase64(text);
  const cut = bytes.subarray(0, bytes.length >> 1).toBase64();
  t.that((() => { try { window.pageCodec.decodePng(fromBase64(cut)); } catch (error) { return String(error).includes("Format error decoding Png"); } })(), "a file cut in half: refused by the native codec with its text");
  const outcome = await decodeCapture(cut).then(() => "decoded", () => "refused");
  t.check(outcome, await engineDecoded(cut).then(() => "decoded", () => "refused"), "a file cut in half: as the engine decides");

  const { text: shown } = await invoke("test_banded_png", { width: captureSize[0], height: captureSize[1] });
  await load(t, shown);
  t.check([30, 300, 700].map((x) => near(seen(x, x / 2), veiled(patternAt(x, x / 2)))), [true, true, true], "the banded capture under the veil");

  const { text: large } = await invoke("test_banded_png", { width: 2560, height: 1440, photo: true });
  await load(t, large);
  const reference = pixelsOf(await engineDecoded(large));
  const at = (x, y) => [...reference.slice(4 * (y * 2560 + x), 4 * (y * 2560 + x) + 4)];
  t.check([[5, 5], [1283, 777], [2550, 1430]].map(([x, y]) => near(seen(x, y), veiled(at(x, y)))), [true, true, true], "the large capture under the veil");
}

// The backend draws the editor's first frame itself, the capture under the page's veil as the
// engine blends it: (c × 137) >> 8 for each channel c of an opaque pixel. What the engine does
// with the editor's own veil, over every channel value.
async function veilBlend(t) {
  await start(t);
  await load(t);
  const probe = document.createElement("canvas");
  probe.width = 256;
  probe.height = 1;
  const context = probe.getContext("2d", { willReadFrequently: true });
  const row = context.createImageData(256, 1);
  for (let c = 0; c < 256; c++) row.data.set([c, 255 - c, (c * 7) & 255, 255], 4 * c);
  context.putImageData(row, 0, 0);
  context.fillStyle = "#0007";
  context.fillRect(0, 0, 256, 1);
  const veiledRow = context.getImageData(0, 0, 256, 1).data;
  const wrong = [];
  for (let i = 0; i < 256 * 4; i++) {
    if (i % 4 !== 3 && veiledRow[i] !== (row.data[i] * 137) >> 8) wrong.push(i);
  }
  t.check(wrong.slice(0, 5), [], "channels the engine veils otherwise");
  // The capture on the screen side is the same blend.
  t.check([30, 300, 700].map((x) => seen(x, x / 2).slice(0, 3)), [30, 300, 700].map((x) => patternAt(x, x / 2).slice(0, 3).map((c) => (c * 137) >> 8)), "the capture under the veil, exactly");
}

// Shows a capture and exports a region with the given properties taken away meanwhile.
async function showAndExportWithout(t, properties) {
  const hidden = properties.map(([owner, name]) => {
    const property = Object.getOwnPropertyDescriptor(owner, name);
    delete owner[name];
    return () => property && Object.defineProperty(owner, name, property);
  });
  let data = null;
  try {
    await start(t);
    await load(t);
    t.check(near(seen(30, 30), veiled(patternAt(30, 30))), true, "the capture under the veil");
    await t.drag([[100, 100], [200, 150], [300, 250]]);
    await t.key("ctrl+c");
    data = (await t.call("copy_image")).args.data;
  } finally {
    for (const restore of hidden) restore();
  }
  const image = await decoded(data);
  t.check([image.width, image.height], [300, 225], "the exported size");
  t.check([image.at(0, 0), image.at(299, 224)], [patternAt(150, 150), patternAt(449, 374)], "the exported corners");
  await t.call("close_editor");
}

// Without the framework's native codec the engine decodes the capture and encodes the export.
const withoutNativeCodec = (t) => showAndExportWithout(t, [[window, "pageCodec"]]);

// An engine without Uint8Array.fromBase64 and toBase64 still shows the capture and exports the
// region.
const withoutEngineBase64 = (t) => showAndExportWithout(t, [[Uint8Array, "fromBase64"], [Uint8Array.prototype, "toBase64"]]);

export const scenarios = { selection, placement, marks, markDrags, exportGeometry, saving, withoutEngineBase64, bandedCaptures, withoutNativeCodec, veilBlend };
