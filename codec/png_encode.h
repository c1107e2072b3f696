#pragma once

#include "codec/image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace codec {

// How hard a PNG writer compresses.
enum class PngCompression {
    Fast,  // the fastest deflate level: captures on their way to the editor, the clipboard
    Small, // a high level for files that are kept; several times the work of Fast
    // Fast, in bands that a reader can decode each on its own, in parallel: every band's deflate
    // data starts afresh on a byte boundary and fills an IDAT chunk of its own (the first band's
    // behind the zlib header, the stream's Adler-32 in one more chunk after the last band), its
    // first row refers to no row above (filter Sub), and a band_index_chunk before the image data
    // gives each band's Adler-32. A band's chunk, with an empty final block and that Adler-32
    // after it, is the image data of a PNG file of its rows. Captures on their way to the editor
    // page.
    Banded,
};

// The private ancillary chunk of a Banded file, not safe to copy (it describes the image data):
// the rows of every band but the last (4 bytes, big-endian), then the Adler-32 of each band's
// filtered rows (4 bytes each).
inline constexpr char band_index_chunk[5] = "baND";

// Writes PNG files of any ImageView in its own colour type and sample depth, without colour
// profile, Exif or other ancillary chunks (but the band index of Banded). Each row gets the
// adaptive filter choice (the filter with the smallest sum of absolute values); bands of rows are
// filtered and deflated in parallel and joined into one zlib stream in one IDAT chunk (a few for
// data beyond 2 GiB; one per band in a Banded file).
//
// The encoder keeps its threads and scratch memory from one call to the next, so a repeated
// encode of the same size allocates nothing new. Use it from one thread at a time.
class PngEncoder {
  public:
    // threads 0 means one per hardware thread.
    explicit PngEncoder(unsigned threads = 0, PngCompression compression = PngCompression::Fast);
    ~PngEncoder();
    PngEncoder(PngEncoder const&) = delete;
    PngEncoder& operator=(PngEncoder const&) = delete;

    unsigned threads() const;

    // Replaces the contents of png with the PNG file of the image; png's capacity is reused.
    // The samples must hold exactly width × height pixels. Fails with
    // "Format error encoding Png: {detail}" when the width or height is 0 or above 2^31 - 1, and
    // with memory_limit_text() when memory for the file cannot be had.
    Result<> encode(ImageView image, std::vector<std::uint8_t>& png);

    // Gives back the scratch memory until the next encode; the threads stay.
    void release_memory();

  private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Encodes one image with a PngEncoder of its own, using every hardware thread; failures as
// PngEncoder::encode.
Result<std::vector<std::uint8_t>> encode_png(ImageView image,
                                             PngCompression compression = PngCompression::Fast);

} // namespace codec
