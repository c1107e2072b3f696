#pragma once

#include "base/result.h"

#include <cstdint>
#include <memory>
#include <span>

namespace codec {

struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Reads the size of any PNG file from its signature and IHDR chunk alone. Fails with
// "Format error decoding Png: {detail}", the detail being "not a PNG file", "unexpected end of
// file", "IHDR: CRC error" or "invalid IHDR" (a size of 0 or above 2^31 - 1, an unknown method,
// or a sample depth that the colour type does not allow).
Result<PngSize> read_png_size(std::span<std::uint8_t const> file);

// How PngRgbaDecoder writes pixels: rows top-down without gaps, 8 bits a sample.
enum class PngLayout {
    Rgba,   // R, G, B, A; alpha 255 for an RGB file, or 0 where it has its transparent colour
    Stored, // the file's own samples: R, G, B for an RGB file (a transparent colour not applied)
};

struct PngDecodeOptions {
    PngLayout layout = PngLayout::Rgba;
    // The most memory, beyond the output, that a decode may use for its scratch: the filtered
    // rows and a copy of the compressed ones, of the whole image or of a band per thread.
    std::uint64_t scratch_limit = UINT64_MAX;
};

// Decodes 8-bit RGB and RGBA PNG files without interlacing with libdeflate. A file written in
// bands (PngCompression::Banded) decodes band by band in parallel: each band is inflated,
// checked against its Adler-32 in the band index, and unfiltered straight into the output. Any
// other file is inflated in one piece and unfiltered on one thread. Every chunk's CRC is
// checked, and so is the Adler-32 of the zlib stream (of each band, and of their whole); the
// image data must inflate to exactly the image's rows, though bytes after the stream's Adler-32
// are ignored. Ancillary chunks other than tRNS and the band index are skipped.
//
// The decoder keeps its threads and scratch memory from one call to the next. Use it from one
// thread at a time.
class PngRgbaDecoder {
  public:
    // threads 0 means one per hardware thread.
    explicit PngRgbaDecoder(unsigned threads = 0);
    ~PngRgbaDecoder();
    PngRgbaDecoder(PngRgbaDecoder const&) = delete;
    PngRgbaDecoder& operator=(PngRgbaDecoder const&) = delete;

    unsigned threads() const;

    // Writes the file's pixels to out, which must hold exactly width × height pixels of the
    // layout. The file is input from the world: nothing is read outside it, whatever it says.
    // Fails with memory_limit_text() when the scratch memory exceeds the limit or cannot be had,
    // and otherwise with "Format error decoding Png: {detail}", the detail being:
    // - read_png_size's details for a damaged start;
    // - "not 8-bit RGB or RGBA without interlacing" (palette, gray, 16-bit or interlaced files);
    // - "unexpected end of file" (a truncated file, a chunk that runs past its end, no IEND),
    //   "invalid chunk length", "invalid chunk type", "{type}: CRC error",
    //   "{type}: unhandled critical chunk", "no image data" or "IDAT chunks not consecutive";
    // - "band index does not match the image data" for a band index that does not fit the IDAT
    //   chunks or the stream's Adler-32, or a band whose first row refers to the one above;
    // - "damaged image data" for a bad zlib header, deflate data that does not inflate, or rows
    //   that are too few or too many; "incorrect data check" for a wrong Adler-32; "bad filter
    //   type" for a row with an unknown filter;
    // - "image of {width}x{height} does not fit an output of {size} bytes".
    // After a failure, out holds no meaningful pixels.
    Result<> decode(std::span<std::uint8_t const> file, std::span<std::uint8_t> out,
                    PngDecodeOptions options = {});

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace codec
