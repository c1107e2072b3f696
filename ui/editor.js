// The capture editor: shows the frozen desktop under a veil, lets the user select a region and
// mark it, and copies or saves the region with its marks.
import { decodeCapture } from "./capture_decode.js";
import { icon } from "./icons.js";

const { invoke, listen } = window.pageApi;

const selectTip = "Выделите область · Esc — отмена";
const colourLabelPrefix = "Цвет ";
const toolButtons = [
  { tool: "pen", label: "Перо", caption: "Перо" },
  { tool: "arrow", label: "Стрелка", caption: "Стрелка" },
  { tool: "rect", label: "Рамка", caption: "Рамка" },
  { tool: "color", label: "Цвет", caption: "Цвет" },
  { tool: "undo", label: "Отменить · Ctrl+Z", caption: "Отмена" },
  { tool: "crop", label: "Выделить заново", caption: "Область" },
  { tool: "copy", label: "Копировать · Ctrl+C", caption: "Копировать" },
  { tool: "save", label: "Сохранить · Ctrl+S (Shift — выбор файла)", caption: "Сохранить" },
  { tool: "close", label: "Закрыть · Esc", caption: "Закрыть" },
];
const drawingTools = ["pen", "arrow", "rect"];
const colours = ["#ef4444", "#0068f2", "#16a34a", "#f59e0b", "#181b20", "#ffffff"];
const veilColour = "#0007";
const smallestSelection = 3; // canvas pixels, in width and in height

const find = (name) => document.querySelector(`[data-editor="${name}"]`);
const canvas = find("screen");
const context = canvas.getContext("2d");
const tip = find("tip");
const dimensions = find("dimensions");
const toolbar = find("toolbar");
const palette = find("palette");

// The capture under its veil sits on a canvas of its own below the editing canvas and is painted
// once per load; a repaint then touches only the selection, whatever the size of the capture.
const frozen = document.createElement("canvas");
canvas.before(frozen);
const frozenContext = frozen.getContext("2d");

let image = null; // the decoded capture
let selection = null; // {x, y, w, h} in canvas pixels
let drag = null; // {start, select: true} while selecting, {select: false} while marking
let marks = [];
let current = null; // the mark being drawn
let tool = "pen";
let color = colours[0];
let exporting = false;
let sx = 1;
let sy = 1;
let painted = null; // the part of the editing canvas that holds the last painting
let shownSelection = null; // the selection as the editing canvas shows it
let shownMark = null; // the mark in progress as the editing canvas shows it
let pending = []; // other changes to repaint at the next frame
let frame = 0; // the requested animation frame, if any

// What a frame costs is what the engine repaints. It takes the whole extent of every drawing call
// as changed, clip or not, grown by a pixel for smoothing, and joins a frame's changes into
// rectangles along bands of rows. It repaints those one by one while they are at most ten and
// cover under a quarter of their bounds, and otherwise their bounds whole; a rectangle costs
// about as much per row as per seven hundred of its pixels. So a frame repaints only what
// changed, cut into slices of rows and laid out for that rule at the least cost.
const engineRects = 10;
const engineCoverage = 0.25;
const rowCost = 700; // in repainted pixels
const ownPixelCost = 0.25; // the page's own painting, per pixel of an area
const ownAreaCost = 8000; // and per area
const maxSlices = 8;
const maxChanges = 48;
const joinWastes = [0, 4096, 65536, Infinity]; // pixels
const far = 1e9; // beyond every canvas

const clamp = (value, low, high) => Math.min(Math.max(value, low), high);
const lerp = (p, q, t) => ({ x: p.x + (q.x - p.x) * t, y: p.y + (q.y - p.y) * t });

// The pointer never gets past the last pixel column or row, so a point there counts as the far
// edge: a drag into a corner selects to the edge of the screen.
function point(event) {
  const along = (client, inner, scale, size) => (client >= inner - 1 ? size : clamp(client * scale, 0, size));
  return {
    x: along(event.clientX, innerWidth, sx, canvas.width),
    y: along(event.clientY, innerHeight, sy, canvas.height),
  };
}

function rect(a, b) {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(a.x - b.x), h: Math.abs(a.y - b.y) };
}

// The border line counts as inside.
function contains(r, p) {
  return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.w && p.y <= r.y + r.h;
}

const grow = (r, m) => ({ x: r.x - m, y: r.y - m, w: r.w + 2 * m, h: r.h + 2 * m });

function overlap(a, b) {
  const x = Math.max(a.x, b.x);
  const y = Math.max(a.y, b.y);
  const w = Math.min(a.x + a.w, b.x + b.w) - x;
  const h = Math.min(a.y + a.h, b.y + b.h) - y;
  return w > 0 && h > 0 ? { x, y, w, h } : null;
}

function union(a, b) {
  if (!a || !b) return a ?? b;
  return rect({ x: Math.min(a.x, b.x), y: Math.min(a.y, b.y) },
    { x: Math.max(a.x + a.w, b.x + b.w), y: Math.max(a.y + a.h, b.y + b.h) });
}

// The parts of a that lie outside b.
function subtract(a, b) {
  const o = overlap(a, b);
  if (!o) return [a];
  return [
    { x: a.x, y: a.y, w: a.w, h: o.y - a.y },
    { x: a.x, y: o.y + o.h, w: a.w, h: a.y + a.h - o.y - o.h },
    { x: a.x, y: o.y, w: o.x - a.x, h: o.h },
    { x: o.x + o.w, y: o.y, w: a.x + a.w - o.x - o.w, h: o.h },
  ].filter((r) => r.w > 0 && r.h > 0);
}

// Bands of width 2 m along the four edges of r.
function ring(r, m) {
  return [
    { x: r.x - m, y: r.y - m, w: r.w + 2 * m, h: 2 * m },
    { x: r.x - m, y: r.y + r.h - m, w: r.w + 2 * m, h: 2 * m },
    { x: r.x - m, y: r.y - m, w: 2 * m, h: r.h + 2 * m },
    { x: r.x + r.w - m, y: r.y - m, w: 2 * m, h: r.h + 2 * m },
  ];
}

// Whole canvas pixels covering r, or null when none.
function pixelArea(r) {
  const x = Math.max(0, Math.floor(r.x));
  const y = Math.max(0, Math.floor(r.y));
  const w = Math.min(canvas.width, Math.ceil(r.x + r.w)) - x;
  const h = Math.min(canvas.height, Math.ceil(r.y + r.h)) - y;
  return w > 0 && h > 0 ? { x, y, w, h } : null;
}

// Half a mark's line width, and room for its smoothed edge.
const markMargin = () => 1.5 * sx + 2;
const borderMargin = () => sx / 2 + 2;

// The part [t0, t1] of the segment p-q inside the area e, or null.
function clipSegment(p, q, e) {
  const dx = q.x - p.x;
  const dy = q.y - p.y;
  let t0 = 0;
  let t1 = 1;
  for (const [den, num] of [[-dx, p.x - e.x], [dx, e.x + e.w - p.x], [-dy, p.y - e.y], [dy, e.y + e.h - p.y]]) {
    if (den === 0) {
      if (num < 0) return null;
    } else if (den < 0) {
      t0 = Math.max(t0, num / den);
    } else {
      t1 = Math.min(t1, num / den);
    }
  }
  return t0 <= t1 ? [t0, t1] : null;
}

// The runs of a polyline inside the area (all of it without one), each with its distance from
// the line's start.
function clipPolyline(line, area) {
  if (!area) return [{ start: 0, points: line }];
  const pieces = [];
  let piece = null;
  let travelled = 0;
  for (let i = 1; i < line.length; i++) {
    const p = line[i - 1];
    const q = line[i];
    const length = Math.hypot(q.x - p.x, q.y - p.y);
    const span = clipSegment(p, q, area);
    if (!span) {
      piece = null;
    } else {
      if (!piece || span[0] > 0) {
        piece = { start: travelled + span[0] * length, points: [lerp(p, q, span[0])] };
        pieces.push(piece);
      }
      piece.points.push(lerp(p, q, span[1]));
      if (span[1] < 1) piece = null;
    }
    travelled += length;
  }
  return pieces;
}

function trace(target, points) {
  target.moveTo(points[0].x, points[0].y);
  for (const p of points.slice(1)) target.lineTo(p.x, p.y);
}

// The edges of r as a closed line, clockwise from its top left corner.
function outline(r) {
  const right = r.x + r.w;
  const bottom = r.y + r.h;
  return [{ x: r.x, y: r.y }, { x: right, y: r.y }, { x: right, y: bottom }, { x: r.x, y: bottom }, { x: r.x, y: r.y }];
}

// A mark as lines; with round ends and corners, cutting a line anywhere leaves its look intact.
function markLines(mark) {
  const { a, b } = mark;
  if (mark.tool === "pen") return [mark.points];
  if (mark.tool === "rect") return [outline(rect(a, b))];
  const angle = Math.atan2(b.y - a.y, b.x - a.x);
  const head = 13 * sx;
  const barb = (spread) => ({ x: b.x - head * Math.cos(angle + spread), y: b.y - head * Math.sin(angle + spread) });
  return [[a, b], [b, barb(-0.5)], [b, barb(0.5)]];
}

const isDot = (mark) => mark.tool === "pen" && mark.points.length === 1;

// Draws a mark, or only its parts within the area when one is given. Widths follow the current
// scale, so a mark measures the same on the screen at every scale.
function draw(target, mark, area = null) {
  target.strokeStyle = mark.color;
  target.fillStyle = mark.color;
  target.lineWidth = 3 * sx;
  target.lineCap = "round";
  target.lineJoin = "round";
  target.beginPath();
  if (isDot(mark)) {
    const [p] = mark.points;
    if (area && !contains(area, p)) return;
    target.arc(p.x, p.y, 1.5 * sx, 0, 2 * Math.PI);
    target.fill();
    return;
  }
  for (const line of markLines(mark)) {
    for (const piece of clipPolyline(line, area)) trace(target, piece.points);
  }
  target.stroke();
}

// A change to repaint is a rectangle, or a line segment {p, q} with the room m that its stroke
// takes on either side.
const lineChange = (p, q) => ({ p, q, m: markMargin() });
const changeBounds = (c) => (c.p ? grow(rect(c.p, c.q), c.m) : c);

function segments(line) {
  const list = [];
  for (let i = 1; i < line.length; i++) list.push([line[i - 1], line[i]]);
  return list;
}

function markCover(mark) {
  if (isDot(mark)) return [grow(rect(mark.points[0], mark.points[0]), markMargin())];
  return markLines(mark).flatMap(segments).map(([p, q]) => lineChange(p, q));
}

const samePoint = (p, q) => p.x === q.x && p.y === q.y;

// Whether b lies on the ray from o through a.
const alongRay = (o, a, b) =>
  (a.x - o.x) * (b.y - o.y) === (a.y - o.y) * (b.x - o.x) && (a.x - o.x) * (b.x - o.x) + (a.y - o.y) * (b.y - o.y) > 0;

// What changes when segment p-q of a stroke becomes r-s: nothing when they are equal; when one
// runs on along the other from a shared end, the part between their other ends; else both.
function segmentChange([p, q], [r, s]) {
  if (samePoint(p, r) && samePoint(q, s)) return [];
  if (samePoint(p, r) && alongRay(p, q, s)) return [lineChange(q, s)];
  if (samePoint(q, s) && alongRay(q, p, r)) return [lineChange(p, r)];
  return [lineChange(p, q), lineChange(r, s)];
}

// What changes on the canvas when the mark in progress goes from the painted state before to
// after (either may be none). A pen stroke only grows.
function markChange(before, after) {
  if (!before || !after) return before || after ? markCover(before ?? after) : [];
  if (after.tool === "pen") return segments(after.points.slice(before.count - 1)).map(([p, q]) => lineChange(p, q));
  const old = markLines(before).flatMap(segments);
  return markLines(after).flatMap(segments).flatMap((segment, i) => segmentChange(old[i], segment));
}

// The state of the mark in progress that a painting shows; its points only grow.
const snapshot = (mark) => mark && { ...mark, count: mark.points.length };

function selectionChange(before, after) {
  const margin = borderMargin();
  if (!before && !after) return [];
  if (!before || !after) return [grow(before ?? after, margin)];
  return [...subtract(before, after), ...subtract(after, before), ...ring(before, margin), ...ring(after, margin)];
}

function showTip(text) {
  tip.textContent = text;
  tip.hidden = false;
}

function measureScale() {
  sx = canvas.width / innerWidth;
  sy = canvas.height / innerHeight;
}

function paintFrozen() {
  frozenContext.drawImage(image, 0, 0);
  frozenContext.fillStyle = veilColour;
  frozenContext.fillRect(0, 0, frozen.width, frozen.height);
}

// The dashed outline, cut to the area; each run keeps the dash phase of the whole outline.
function paintBorder(r, area) {
  context.strokeStyle = "#fff";
  context.lineWidth = sx;
  context.setLineDash([5 * sx, 4 * sx]);
  for (const piece of clipPolyline(outline(r), area)) {
    context.lineDashOffset = piece.start;
    context.beginPath();
    trace(context, piece.points);
    context.stroke();
  }
}

// Repaints one area of whole pixels from scratch. Outside the selection the veiled capture below
// shows through; inside it this canvas shows the capture itself with the marks, cut at the
// selection's edges.
function paintArea(d) {
  // Announces at once the whole extent that the strokes below may reach, so that the engine
  // keeps one changed area for all of them; a transparent fill changes no pixel.
  const reach = grow(d, 2 * markMargin());
  context.fillStyle = "transparent";
  context.fillRect(reach.x, reach.y, reach.w, reach.h);
  context.clearRect(d.x, d.y, d.w, d.h);
  const r = selection;
  if (!r) return;
  context.save();
  context.beginPath();
  context.rect(d.x, d.y, d.w, d.h);
  context.clip();
  context.save();
  context.beginPath();
  context.rect(r.x, r.y, r.w, r.h);
  context.clip();
  const covered = pixelArea(r);
  const shown = covered && overlap(d, covered);
  if (shown) context.drawImage(image, shown.x, shown.y, shown.w, shown.h, shown.x, shown.y, shown.w, shown.h);
  const near = grow(d, markMargin());
  for (const mark of marks) draw(context, mark, near);
  if (current) draw(context, current, near);
  context.restore();
  paintBorder(r, grow(d, borderMargin()));
  context.restore();
}

function showDimensions(r) {
  const text = `${Math.round(r.w)} × ${Math.round(r.h)}`;
  const left = Math.max(4, r.x / sx) + "px";
  const top = Math.max(4, r.y / sy - 28) + "px";
  // Each change of the label is one more rectangle for the engine to repaint.
  if (dimensions.textContent !== text) dimensions.textContent = text;
  dimensions.hidden = false;
  if (dimensions.style.left !== left) dimensions.style.left = left;
  if (dimensions.style.top !== top) dimensions.style.top = top;
}

const sceneBounds = () => (selection ? grow(selection, borderMargin()) : null);

function finishPaint() {
  painted = sceneBounds();
  shownSelection = selection;
  shownMark = snapshot(current);
  if (selection) showDimensions(selection);
}

function stopFrame() {
  if (frame) cancelAnimationFrame(frame);
  frame = 0;
}

// Repaints everything that was or is to be seen, at once.
function paint() {
  stopFrame();
  pending = [];
  if (!image) return;
  const area = union(painted, sceneBounds());
  const pixels = area && pixelArea(area);
  if (pixels) paintArea(pixels);
  finishPaint();
}

// The part of a change within the rows from top to bottom, or null.
function rowPart(c, top, bottom) {
  const rows = { x: -far, y: top, w: 2 * far, h: bottom - top };
  if (!c.p) return overlap(c, rows);
  const span = clipSegment(c.p, c.q, grow(rows, c.m));
  return span && overlap(grow(rect(lerp(c.p, c.q, span[0]), lerp(c.p, c.q, span[1])), c.m), rows);
}

const size = (r) => r.w * r.h;

// Joins areas, the cheapest pair first, while a join adds at most `waste` pixels to what they
// cover.
function joined(areas, waste) {
  const list = [...areas];
  for (;;) {
    let best = null;
    for (let i = 0; i < list.length; i++) {
      for (let j = i + 1; j < list.length; j++) {
        const both = union(list[i], list[j]);
        const shared = overlap(list[i], list[j]);
        const added = size(both) - size(list[i]) - size(list[j]) + (shared ? size(shared) : 0);
        if (added <= waste && (!best || added < best.added)) best = { i, j, both, added };
      }
    }
    if (!best) return list;
    list[best.i] = best.both;
    list.splice(best.j, 1);
  }
}

// The changes cut into slices of rows, in each slice joined while that wastes little.
function sliced(changes, bounds, slices, waste) {
  const areas = [];
  for (let i = 0; i < slices; i++) {
    const top = bounds.y + Math.round((bounds.h * i) / slices);
    const bottom = bounds.y + Math.round((bounds.h * (i + 1)) / slices);
    areas.push(...joined(changes.map((c) => rowPart(c, top, bottom)).filter(Boolean), waste));
  }
  return areas.map(pixelArea).filter(Boolean);
}

// The rectangles the engine joins the extents of a frame's drawing calls into: bands of rows,
// each with its runs of columns; a band like the one above it continues its rectangles.
function engineBands(extents) {
  const edges = [...new Set(extents.flatMap((r) => [r.y, r.y + r.h]))].sort((a, b) => a - b);
  const bands = [];
  for (let i = 1; i < edges.length; i++) {
    const runs = [];
    for (const r of extents.filter((e) => e.y < edges[i] && e.y + e.h > edges[i - 1]).sort((a, b) => a.x - b.x)) {
      const last = runs.at(-1);
      if (last && r.x <= last[1]) last[1] = Math.max(last[1], r.x + r.w);
      else runs.push([r.x, r.x + r.w]);
    }
    bands.push({ height: edges[i] - edges[i - 1], runs, key: runs.join() });
  }
  return bands;
}

// The cost of painting the areas in one frame, with room for `others` rectangles that the rest of
// the page changes meanwhile.
function frameCost(areas, others) {
  const reach = Math.ceil(2 * markMargin()) + 1;
  const extents = areas.map((d) => pixelArea(grow(d, reach)));
  let rects = 0;
  let covered = 0;
  let rows = 0;
  let above = "";
  for (const { height, runs, key } of engineBands(extents)) {
    if (key !== above) rects += runs.length;
    above = key;
    for (const [left, right] of runs) covered += (right - left) * height;
    rows += runs.length * height;
  }
  const bounds = extents.reduce(union);
  const own = areas.reduce((sum, d) => sum + ownPixelCost * d.w * d.h + ownAreaCost, 0);
  if (rects <= 1 || rects + others > engineRects || covered >= engineCoverage * bounds.w * bounds.h) {
    return own + bounds.w * bounds.h + rowCost * bounds.h;
  }
  return own + covered + rowCost * rows;
}

// At most maxChanges changes: neighbours in the list (the pieces of one stroke) joined.
function fewer(changes) {
  if (changes.length <= maxChanges) return changes;
  const step = Math.ceil(changes.length / maxChanges);
  const groups = [];
  for (let i = 0; i < changes.length; i += step) groups.push(changes.slice(i, i + step).map(changeBounds).reduce(union));
  return groups;
}

// The areas to paint the changes in: of all the slicings, the cheapest for the engine.
function layout(all, others) {
  const changes = fewer(all);
  const bounds = pixelArea(changes.map(changeBounds).reduce(union));
  if (!bounds) return [];
  let best = [bounds];
  let bestCost = frameCost(best, others);
  for (let slices = 1; slices <= maxSlices; slices++) {
    for (const waste of joinWastes) {
      const areas = sliced(changes, bounds, slices, waste);
      const cost = areas.length ? frameCost(areas, others) : 0;
      if (cost < bestCost) [best, bestCost] = [areas, cost];
    }
  }
  return best;
}

// Paints what changed since the last painting: the selection, the mark in progress and the
// changes waiting.
function paintChanges() {
  stopFrame();
  if (!image) return;
  const moved = shownSelection !== selection;
  const changes = [...pending, ...(moved ? selectionChange(shownSelection, selection) : []), ...markChange(shownMark, current)];
  pending = [];
  // A selection that moves moves its label as well.
  if (changes.length) for (const area of layout(changes, moved ? 4 : 1)) paintArea(area);
  finishPaint();
}

// Pointer moves can come faster than the screen refreshes; what they change is painted once per
// frame.
function paintSoon() {
  if (!frame) frame = requestAnimationFrame(() => paintChanges());
}

// Paints the given changes, and all still waiting for a frame, at once.
function repaint(changes = []) {
  pending.push(...changes);
  paintChanges();
}

function positionBar() {
  if (!selection) return;
  toolbar.hidden = false;
  // Measured at the left edge, so that the window's remaining width does not wrap the bar.
  toolbar.style.left = "0px";
  const left = Math.max(8, Math.min(selection.x / sx, innerWidth - toolbar.offsetWidth - 8));
  const top = Math.max(8, Math.min((selection.y + selection.h) / sy + 10, innerHeight - toolbar.offsetHeight - 8));
  toolbar.style.left = left + "px";
  toolbar.style.top = top + "px";
}

function markActiveTool() {
  for (const button of toolbar.children) {
    const isCurrent = button.dataset.tool === tool;
    button.classList.toggle("active", isCurrent);
    if (drawingTools.includes(button.dataset.tool)) button.setAttribute("aria-pressed", String(isCurrent));
  }
}

function chooseTool(name) {
  tool = name;
  markActiveTool();
}

function togglePalette(button) {
  palette.hidden = !palette.hidden;
  const box = button.getBoundingClientRect();
  palette.style.left = Math.max(8, Math.min(box.left, innerWidth - 250)) + "px";
  palette.style.top = Math.max(8, box.top - 56) + "px";
}

function chooseColour(chosen) {
  color = chosen;
  for (const swatch of palette.children) swatch.setAttribute("aria-pressed", String(swatch.dataset.colour === chosen));
  palette.hidden = true;
}

function undo() {
  const removed = marks.pop();
  repaint(removed ? markCover(removed) : []);
}

function selectAnew() {
  selection = null;
  marks = [];
  toolbar.hidden = true;
  dimensions.hidden = true;
  palette.hidden = true;
  tip.hidden = false;
  paint();
}

function enableToolbar(enabled) {
  for (const button of toolbar.children) button.disabled = !enabled;
}

// The region as image text: whole pixels covering the selection, with every finished mark at the
// width it has on the screen.
function png() {
  const x = Math.floor(selection.x);
  const y = Math.floor(selection.y);
  const w = Math.max(1, Math.min(canvas.width - x, Math.ceil(selection.w)));
  const h = Math.max(1, Math.min(canvas.height - y, Math.ceil(selection.h)));
  const region = document.createElement("canvas");
  region.width = w;
  region.height = h;
  const target = region.getContext("2d", { willReadFrequently: true });
  target.drawImage(image, x, y, w, h, 0, 0, w, h);
  target.translate(-x, -y);
  for (const mark of marks) draw(target, mark);
  const codec = window.pageCodec;
  if (codec) return codec.encodePng(target.getImageData(0, 0, w, h).data, w, h);
  return region.toDataURL("image/png").slice("data:image/png;base64,".length);
}

// The window is hidden by then: the canvases give their pixels back until the next capture sizes
// them again.
function dropCapture() {
  image?.close();
  image = null;
  selection = null;
  marks = [];
  canvas.width = canvas.height = frozen.width = frozen.height = 0;
}

// Rejects with the backend's text; the page keeps its capture then.
async function closeEditor() {
  await invoke("close_editor", {});
  dropCapture();
}

async function close() {
  if (exporting) return;
  try {
    await closeEditor();
  } catch {
    // Nothing to show: the window stays as it is and the user can try again.
  }
}

// Copies or saves the region; a cancelled save dialog leaves the editor as it was.
async function output(action, saveAs) {
  if (!selection || exporting) return;
  exporting = true;
  enableToolbar(false);
  try {
    const data = png();
    const done = action === "copy"
      ? (await invoke("copy_image", { data }), true)
      : Boolean(await invoke("save_image", { data, saveAs }));
    exporting = false;
    if (done) await closeEditor();
  } catch (error) {
    showTip(String(error));
  }
  exporting = false;
  enableToolbar(true);
}

const toolActions = {
  pen: () => chooseTool("pen"),
  arrow: () => chooseTool("arrow"),
  rect: () => chooseTool("rect"),
  color: (event, button) => togglePalette(button),
  undo: () => undo(),
  crop: () => selectAnew(),
  copy: () => output("copy", false),
  save: (event) => output("save", event.shiftKey),
  close: () => close(),
};

function useTool(name, event, button) {
  if (!exporting) toolActions[name](event, button);
}

function buildToolbar() {
  for (const { tool: name, label, caption } of toolButtons) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "icon";
    button.dataset.tool = name;
    button.setAttribute("aria-label", label);
    button.innerHTML = icon(name);
    const text = document.createElement("span");
    text.className = "tool-caption";
    text.textContent = caption;
    button.append(text);
    button.addEventListener("click", (event) => useTool(name, event, button));
    toolbar.append(button);
  }
}

function buildPalette() {
  for (const colour of colours) {
    const swatch = document.createElement("button");
    swatch.type = "button";
    swatch.className = "swatch";
    swatch.dataset.colour = colour;
    swatch.style.setProperty("--swatch", colour);
    swatch.setAttribute("aria-label", colourLabelPrefix + colour);
    swatch.setAttribute("aria-pressed", String(colour === color));
    swatch.addEventListener("click", () => chooseColour(colour));
    palette.append(swatch);
  }
}

function press(event) {
  if (event.button !== 0 || exporting || !image) return;
  palette.hidden = true;
  const p = point(event);
  if (!selection) {
    drag = { start: p, select: true };
  } else if (contains(selection, p)) {
    current = { tool, color, a: p, b: p, points: [p] };
    drag = { select: false };
  } else {
    return;
  }
  canvas.setPointerCapture(event.pointerId);
}

function follow(event) {
  if (!drag) return;
  const p = point(event);
  if (drag.select) {
    selection = rect(drag.start, p);
  } else {
    current.b = p;
    current.points.push(p);
  }
  paintSoon();
}

function settleSelection() {
  if (selection.w < smallestSelection || selection.h < smallestSelection) {
    selection = null;
    dimensions.hidden = true;
  } else {
    tip.hidden = true;
    positionBar();
  }
}

// Ends the gesture and paints what it changed.
function endDrag(event) {
  drag = null;
  if (canvas.hasPointerCapture(event.pointerId)) canvas.releasePointerCapture(event.pointerId);
  repaint();
}

// Ends the mark in progress; in its place the canvas is to show the finished mark, or nothing.
function endMark(finished) {
  pending.push(...markChange(shownMark, finished));
  shownMark = null;
  current = null;
}

// The release point ends a selection; a mark ends where the last move left it.
function release(event) {
  if (!drag) return;
  if (drag.select) {
    selection = rect(drag.start, point(event));
    settleSelection();
  } else {
    marks.push(current);
    endMark(current);
  }
  endDrag(event);
}

// A cancelled selection keeps what the last move made of it, under the release's size rule.
function cancelGesture(event) {
  if (!drag) return;
  if (!drag.select) endMark(null);
  else if (selection) settleSelection();
  endDrag(event);
}

function handleKey(event) {
  if (event.key === "Escape") {
    event.preventDefault();
    close();
  }
  if (event.ctrlKey && event.code === "KeyZ") {
    event.preventDefault();
    undo();
  }
  if (event.ctrlKey && event.code === "KeyC") {
    event.preventDefault();
    output("copy", false);
  }
  if (event.ctrlKey && event.code === "KeyS") {
    event.preventDefault();
    output("save", event.shiftKey);
  }
}

function followResize() {
  if (!image) return;
  measureScale();
  paint();
  positionBar();
}

function showCapture() {
  canvas.width = frozen.width = image.width;
  canvas.height = frozen.height = image.height;
  painted = null;
  measureScale();
  selection = null;
  current = null;
  drag = null;
  marks = [];
  toolbar.hidden = true;
  palette.hidden = true;
  dimensions.hidden = true;
  showTip(selectTip);
  paintFrozen();
  paint();
}

// Shows the stored capture, if there is one; the backend shows the window once it is painted.
async function load() {
  try {
    const capture = await invoke("get_capture", {});
    if (!capture) return;
    image?.close();
    image = null;
    image = await decodeCapture(capture.png);
    showCapture();
    await invoke("editor_ready", {});
  } catch (error) {
    showTip(String(error));
    try {
      await invoke("close_editor", {});
    } catch (closeError) {
      showTip(String(closeError));
    }
  }
}

buildToolbar();
buildPalette();
markActiveTool();
canvas.addEventListener("pointerdown", (event) => press(event));
canvas.addEventListener("pointermove", (event) => follow(event));
canvas.addEventListener("pointerup", (event) => release(event));
canvas.addEventListener("pointercancel", (event) => cancelGesture(event));
document.addEventListener("keydown", (event) => handleKey(event));
window.addEventListener("resize", () => followResize());
try {
  await listen("capture-ready", () => load());
} catch (error) {
  showTip(String(error));
}
load();
