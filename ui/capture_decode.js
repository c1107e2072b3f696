// Turns the capture's image text (base64 of a PNG file) into an ImageBitmap: in native code on
// every core where the framework offers it (the engine's own decoder took half a second for a
// screen-sized photo), else, and for a file the native code refuses, with the engine's decoder,
// which decides what a damaged file gives.
import { bytesFromBase64 } from "./base64.js";

export function decodeCapture(text) {
  const bytes = bytesFromBase64(text);
  const codec = window.pageCodec;
  if (codec) {
    try {
      const { width, height, data } = codec.decodePng(bytes);
      return createImageBitmap(new ImageData(data, width, height));
    } catch {
      // The engine's decoder has the last word.
    }
  }
  return createImageBitmap(new Blob([bytes], { type: "image/png" }));
}
