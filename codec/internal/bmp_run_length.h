#pragma once

#include "base/result.h"

#include <cstdint>
#include <functional>
#include <span>

namespace codec::internal {

enum class RunLength { Eight, Four };

// Receives the palette indices of one run: its pixels from column x of stored row y (row 0 is
// the bottom one), all of them inside the width. Its failure ends the reading.
using IndexRun = std::function<Result<>(std::uint32_t x, std::uint32_t y,
                                        std::span<std::uint8_t const> indices)>;

// Reads the run-length stream of a bitmap of width × height pixels (RLE8 or RLE4, rows from the
// bottom) up to its end-of-bitmap marker and hands every run over, in the order of the stream.
// A run may cover the row's padding to four bytes, as some writers encode it; those pixels are
// dropped. Pixels that the stream skips (a delta, an early end of a line or of the bitmap) get
// no run. Fails with "Format error decoding Bmp: {detail}" when the stream goes past the end of
// a row (padding included) or past the last row, when it ends inside a code or before its end
// marker, and with the failure of run.
Result<> read_run_length(std::span<std::uint8_t const> stream, RunLength kind, std::uint32_t width,
                         std::uint32_t height, IndexRun const& run);

} // namespace codec::internal
