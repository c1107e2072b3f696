/*
 * Decodes an RLE8 or RLE4 stream into runs of palette indices. read_run_length pulls two-byte
 * codes from a StreamReader and expands each encoded or absolute run into a shared 255-entry
 * scratch array. It hands that span to a Cursor, which tracks the stored column and row, checks
 * bounds, and calls the IndexRun with only the part inside the width. End-of-line and delta codes
 * move the Cursor without emitting pixels, and any failure stops the loop through TRY.
 */
#include "codec/internal/bmp_run_length.h"

#include "codec/internal/bmp_errors.h"

#include <algorithm>
#include <array>

namespace codec::internal {

using Indices = std::array<std::uint8_t, 255>;

namespace {

// What follows a zero byte; a larger value is the pixel count of an absolute run.
enum Escape : std::uint8_t { EndOfLine = 0, EndOfBitmap = 1, Delta = 2 };

class StreamReader {
  public:
    explicit StreamReader(std::span<std::uint8_t const> stream) : m_stream(stream) {}

    // True only once every byte has been taken, since take never moves the offset past the end.
    bool at_end() const { return m_offset == m_stream.size(); }

    Result<std::span<std::uint8_t const>> take(std::size_t count)
    {
        // Compares against the remaining size rather than m_offset + count, so the test cannot
        // overflow; on failure the offset stays where it was.
        if (m_stream.size() - m_offset < count)
            return fail(bmp_truncated_error());
        auto bytes = m_stream.subspan(m_offset, count);
        m_offset += count;
        return bytes;
    }

  private:
    std::span<std::uint8_t const> m_stream;
    std::size_t m_offset = 0;
};

// Where the next pixel goes, in stored rows of row_capacity pixels, bottom row first.
class Cursor {
  public:
    Cursor(std::uint32_t width, std::uint32_t height, std::uint64_t row_capacity,
           IndexRun const& run)
        : m_width(width), m_height(height), m_row_capacity(row_capacity), m_run(run)
    {
    }

    // Columns from m_width up to m_row_capacity are row padding: they are counted but not handed
    // to m_run. For example, RLE8 width 5 gives capacity 8, and a run of 4 at x 3 passes 2 indices
    // and leaves x at 7.
    Result<> place(std::span<std::uint8_t const> indices)
    {
        if (m_y >= m_height)
            return fail(past_last_row());
        if (m_x + indices.size() > m_row_capacity)
            return fail(past_row_end());
        if (m_x < m_width) {
            auto visible = std::min<std::uint64_t>(indices.size(), m_width - m_x);
            TRY(m_run(std::uint32_t(m_x), std::uint32_t(m_y), indices.first(visible)));
        }
        m_x += indices.size();
        return {};
    }

    Result<> end_line()
    {
        if (m_y >= m_height)
            return fail(past_last_row());
        m_x = 0;
        ++m_y;
        return {};
    }

    // A delta may land exactly on the row capacity or on m_height; a later place or end_line then
    // fails instead.
    Result<> move(std::uint8_t right, std::uint8_t up)
    {
        if (m_x + right > m_row_capacity)
            return fail(past_row_end());
        if (m_y + up > m_height)
            return fail(past_last_row());
        m_x += right;
        m_y += up;
        return {};
    }

  private:
    static std::string past_row_end()
    {
        return bmp_error("the run-length data goes past the end of a row");
    }
    static std::string past_last_row()
    {
        return bmp_error("the run-length data goes past the last row");
    }

    std::uint64_t m_width;
    std::uint64_t m_height;
    std::uint64_t m_row_capacity;
    // Held by reference, so the IndexRun must outlive the Cursor.
    IndexRun const& m_run;
    std::uint64_t m_x = 0;
    std::uint64_t m_y = 0;
};

} // namespace

// Both halves of a byte are pixels in RLE4, the high one first.
static std::uint8_t index_at(std::span<std::uint8_t const> bytes, RunLength kind, std::size_t i)
{
    if (kind == RunLength::Eight)
        return bytes[i];
    // In RLE4, index i lives in byte i / 2; for example, i 3 is the low half of byte 1.
    auto byte = bytes[i / 2];
    return i % 2 == 0 ? std::uint8_t(byte >> 4) : std::uint8_t(byte & 0x0F);
}

// An RLE4 run repeats both halves of its byte in turn.
static std::span<std::uint8_t const> encoded_run(Indices& indices, RunLength kind,
                                                 std::uint8_t count, std::uint8_t value)
{
    // An RLE4 run of 5 with value 0x3A gives the indices 3, A, 3, A, 3.
    auto even = kind == RunLength::Eight ? value : std::uint8_t(value >> 4);
    auto odd = kind == RunLength::Eight ? value : std::uint8_t(value & 0x0F);
    for (std::size_t i = 0; i < count; ++i)
        indices[i] = i % 2 == 0 ? even : odd;
    return std::span(indices).first(count);
}

static Result<std::span<std::uint8_t const>> absolute_run(StreamReader& reader, Indices& indices,
                                                          RunLength kind, std::uint8_t count)
{
    // RLE4 packs two indices per byte, so a count of 5 needs 3 bytes, which the padding below
    // makes 4.
    auto byte_count = kind == RunLength::Eight ? std::size_t(count) : (std::size_t(count) + 1) / 2;
    // The run's bytes are padded to a 16-bit boundary.
    auto bytes = TRY(reader.take(byte_count + byte_count % 2));
    for (std::size_t i = 0; i < count; ++i)
        indices[i] = index_at(bytes, kind, i);
    return std::span(indices).first(count);
}

Result<> read_run_length(std::span<std::uint8_t const> stream, RunLength kind, std::uint32_t width,
                         std::uint32_t height, IndexRun const& run)
{
    auto bits = kind == RunLength::Eight ? 8u : 4u;
    // Pixels per stored row, rounded up to a multiple of 32 bits; RLE4 width 5 is 20 bits, rounded
    // to 32, which is 8 pixels.
    auto row_capacity = (std::uint64_t(bits) * width + 31) / 32 * 32 / bits;
    Cursor cursor(width, height, row_capacity, run);
    StreamReader reader(stream);
    Indices indices;
    while (true) {
        if (reader.at_end())
            return fail(bmp_error("the run-length data has no end marker"));
        // A nonzero first byte is the count of an encoded run; a zero one makes the second byte an
        // escape.
        auto code = TRY(reader.take(2));
        if (code[0] != 0) {
            TRY(cursor.place(encoded_run(indices, kind, code[0], code[1])));
            continue;
        }
        switch (code[1]) {
        case EndOfLine:
            TRY(cursor.end_line());
            break;
        case EndOfBitmap:
            // Returns at the end marker even if bytes remain after it.
            return {};
        case Delta: {
            auto offset = TRY(reader.take(2));
            TRY(cursor.move(offset[0], offset[1]));
            break;
        }
        default: {
            // Escape values 3 to 255 are absolute runs of that many pixels, read from the bytes
            // that follow.
            auto absolute = TRY(absolute_run(reader, indices, kind, code[1]));
            TRY(cursor.place(absolute));
        }
        }
    }
}

} // namespace codec::internal
