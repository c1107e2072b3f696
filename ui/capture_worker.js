// Decodes a run of bands of a banded capture (see capture_decode.js) in a worker, with the
// engine's own PNG decoder: each band's IDAT chunk, as it stands in the capture, becomes the
// image data of a small PNG file of the band's rows.
import { bytesFromBase64 } from "./base64.js";

const signature = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const zlibHeader = [0x78, 0x01];
// Closes a band's stream, which the next band's would have continued.
const finalEmptyBlock = [0x01, 0x00, 0x00, 0xff, 0xff];

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

const u32 = (value) => [value >>> 24, (value >>> 16) & 255, (value >>> 8) & 255, value & 255];

// A whole chunk of a few bytes of data.
function chunk(type, data) {
  const body = [...type].map((c) => c.charCodeAt(0)).concat(data);
  let crc = 0xffffffff;
  for (const byte of body) crc = crcTable[(crc ^ byte) & 255] ^ (crc >>> 8);
  return new Uint8Array([...u32(data.length), ...body, ...u32((crc ^ 0xffffffff) >>> 0)]);
}

const end = chunk("IEND", []);

// The band's own PNG file: the capture's header with the band's height, its chunk, and the end
// of its stream.
function bandFile(width, band, bytes) {
  const header = chunk("IHDR", [...u32(width), ...u32(band.rows), 8, 6, 0, 0, 0]);
  const parts = [signature, header];
  if (!band.first) parts.push(chunk("IDAT", zlibHeader));
  parts.push(bytes.subarray(band.start, band.end));
  parts.push(chunk("IDAT", [...(band.last ? [] : finalEmptyBlock), ...u32(band.adler)]));
  parts.push(end);
  return new Blob(parts, { type: "image/png" });
}

// The message: the text of the bytes that hold the bands' chunks, how many of its first bytes to
// skip, the image's width, and the bands: their chunk's [start, end) in the bytes after the skip,
// their first row, rows and Adler-32, and whether one starts or ends the stream.
async function decode({ text, skip, width, bands }) {
  const bytes = bytesFromBase64(text).subarray(skip);
  const bitmaps = await Promise.all(bands.map((band) => createImageBitmap(bandFile(width, band, bytes))));
  return bitmaps.map((bitmap, i) => ({ bitmap, row: bands[i].row }));
}

self.onmessage = async ({ data }) => {
  try {
    const parts = await decode(data);
    self.postMessage({ parts }, parts.map((part) => part.bitmap));
  } catch (error) {
    self.postMessage({ error: String(error) });
  }
};
