// Turns the capture's image text (base64 of a PNG file) into an ImageBitmap. The backend writes
// captures in bands that decode each on its own, each band's deflate data in an IDAT chunk of its
// own, and a private "baND" chunk before them: the rows of every band but the last, then each
// band's Adler-32. Workers decode such a file in parallel, off the page's thread, each band as a
// PNG file of its own with the engine's decoder; a small capture, any other file, or an engine
// without workers or OffscreenCanvas, goes to the engine's decoder whole.
import { bytesFromBase64 } from "./base64.js";

const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

const u32 = (bytes, at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
const chunkType = (bytes, at) => String.fromCharCode(...bytes.subarray(at + 4, at + 8));

// The bytes the text stands for.
function decodedLength(text) {
  const padding = text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0;
  return (text.length / 4) * 3 - padding;
}

// length bytes of the file from start on (fewer where the file ends).
function bytesAt(text, start, length) {
  const from = Math.floor(start / 3);
  const bytes = bytesFromBase64(text.slice(from * 4, Math.min(text.length, Math.ceil((start + length) / 3) * 4)));
  return bytes.subarray(start - from * 3, start - from * 3 + length);
}

// Where the bands lie in the file, or null when it is not an 8-bit RGBA file in bands: IHDR,
// the band index, an IDAT chunk per band and one with the Adler-32, IEND.
export function bandLayout(text) {
  if (text.length % 4 !== 0) return null;
  const fileLength = decodedLength(text);
  let bytes = bytesAt(text, 0, 8 + 25 + 8);
  if (bytes.length < 41 || signature.some((value, i) => bytes[i] !== value)) return null;
  if (u32(bytes, 8) !== 13 || chunkType(bytes, 8) !== "IHDR") return null;
  const width = u32(bytes, 16);
  const height = u32(bytes, 20);
  if (bytes[24] !== 8 || bytes[25] !== 6 || bytes[26] !== 0 || bytes[27] !== 0 || bytes[28] !== 0) return null;
  const indexLength = u32(bytes, 33);
  if (chunkType(bytes, 33) !== "baND" || indexLength < 8 || indexLength % 4 !== 0) return null;
  let at = 33 + 12 + indexLength;
  bytes = bytesAt(text, 0, at);
  if (bytes.length < at) return null;
  const bandRows = u32(bytes, 41);
  const count = indexLength / 4 - 1;
  if (width === 0 || bandRows === 0 || count !== Math.ceil(height / bandRows)) return null;
  const bands = [];
  for (let i = 0; i <= count; i++) {
    if (at + 12 > fileLength) return null;
    const chunk = bytesAt(text, at, 8);
    const length = u32(chunk, 0);
    if (chunkType(chunk, 0) !== "IDAT" || at + 12 + length > fileLength) return null;
    if (i === count) {
      if (length !== 4) return null;
    } else {
      const row = i * bandRows;
      bands.push({ start: at, end: at + 12 + length, row, rows: Math.min(bandRows, height - row), adler: u32(bytes, 45 + 4 * i), first: i === 0, last: i + 1 === count });
    }
    at += 12 + length;
  }
  const last = bytesAt(text, at, 8);
  if (at + 12 !== fileLength || u32(last, 0) !== 0 || chunkType(last, 0) !== "IEND") return null;
  return { width, height, bands };
}

// The message for a worker that decodes bands [first, end) of the layout: the part of the text
// that holds their chunks, from a whole group of four symbols on.
function workOrder(text, layout, first, end) {
  const bands = layout.bands.slice(first, end);
  const from = Math.floor(bands[0].start / 3) * 3;
  const to = Math.min(text.length, Math.ceil(bands[bands.length - 1].end / 3) * 4);
  return {
    text: text.slice((from / 3) * 4, to),
    skip: bands[0].start - from,
    width: layout.width,
    bands: bands.map((band) => ({ ...band, start: band.start - bands[0].start, end: band.end - bands[0].start })),
  };
}

// Workers for the bands of one capture. Unless told how many, it takes one per textPerWorker
// of text, up to mostWorkers, and none for a text under two: a worker's start costs more than
// decoding a small capture in parallel saves, and beyond four they cost more than they save on
// a busy machine. Each worker decodes one run of bands; close() ends them all.
const textPerWorker = 5_000_000;
const mostWorkers = 4;

export class CaptureDecoder {
  constructor(count = null) {
    this.count = count;
    this.workers = [];
  }

  workersFor(text) {
    const count = this.count ?? Math.min(mostWorkers, navigator.hardwareConcurrency || 1, Math.round(text.length / textPerWorker));
    if ((this.count === null && count < 2) || typeof Worker !== "function" || typeof OffscreenCanvas !== "function") return [];
    const url = new URL("./capture_worker.js", import.meta.url);
    while (this.workers.length < count) this.workers.push(new Worker(url, { type: "module" }));
    return this.workers.slice(0, count);
  }

  close() {
    for (const worker of this.workers) worker.terminate();
    this.workers = [];
  }

  // The decoded capture, or null when the file is not in bands or takes no workers. Rejects when
  // a band does not decode.
  async decodeBands(text) {
    const layout = bandLayout(text);
    const workers = layout ? this.workersFor(text) : [];
    if (workers.length === 0) return null;
    const canvas = new OffscreenCanvas(layout.width, layout.height);
    const context = canvas.getContext("2d");
    const runs = Math.min(workers.length, layout.bands.length);
    const count = layout.bands.length;
    const parts = [];
    for (let i = 0; i < runs; i++) {
      const worker = workers[i];
      const order = workOrder(text, layout, Math.floor((i * count) / runs), Math.floor(((i + 1) * count) / runs));
      parts.push(new Promise((resolve, reject) => {
        worker.onmessage = ({ data }) => (data.error ? reject(new Error(data.error)) : resolve(data));
        worker.onerror = (event) => reject(new Error(event.message || "The capture's decoder failed"));
        worker.postMessage(order);
      }).then(({ parts }) => {
        for (const { bitmap, row } of parts) {
          context.drawImage(bitmap, 0, row);
          bitmap.close();
        }
      }));
    }
    await Promise.all(parts);
    return canvas.transferToImageBitmap();
  }
}

// The capture's pixels, decoded by the decoder's workers where the file allows it.
export async function decodeCapture(text, decoder) {
  if (decoder) {
    try {
      const bitmap = await decoder.decodeBands(text);
      if (bitmap) return bitmap;
    } catch {
      // The engine's own decoder decides what a damaged file gives.
    }
  }
  return createImageBitmap(new Blob([bytesFromBase64(text)], { type: "image/png" }));
}
