/*
 * Decodes a BMP file held whole in a span. read_header parses the file and info headers, checks
 * the pixel format and, for 16 and 32 bits, turns the colour masks into per-channel shift and
 * width values. decode_bmp then checks the pixel budget before anything is allocated. Run-length
 * files go to decode_run_length, which walks the stream twice: once to check every index and once
 * to write. Other files are bounds-checked as a whole, then decoded row by row through the
 * palette, by byte swapping, or through the masks. Every multi-byte field is read little-endian at
 * an offset from the file's start.
 */
#include "codec/bmp_decode.h"

#include "codec/internal/bmp_errors.h"
#include "codec/internal/bmp_run_length.h"
#include "codec/internal/decoding.h"

#include <algorithm>
#include <bit>

namespace codec {

namespace {

// Values of the info header's compression field; check_pixel_format refuses any other value. A
// core header leaves the field 0, which is read as Rgb.
enum class Compression : std::uint32_t {
    Rgb = 0,
    Rle8 = 1,
    Rle4 = 2,
    Bitfields = 3,
    AlphaBitfields = 6
};

// One colour channel packed into a 16- or 32-bit pixel.
struct Channel {
    // The channel's bits within the pixel; 0 means the channel is absent, and channel_value then
    // yields 0.
    std::uint32_t mask = 0;
    // Position of the mask's lowest set bit, so that (pixel & mask) >> shift gives the raw channel
    // value.
    unsigned shift = 0;
    // Width of the run of set bits; channel_value scales the raw value to 8 bits by this width.
    unsigned bits = 0;
};

// The fields of the file and info headers that decoding needs; the signed height is split into its
// magnitude and the top_down flag.
struct BmpHeader {
    std::uint32_t pixel_offset = 0;
    std::uint32_t header_size = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool top_down = false;
    unsigned bits_per_pixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t image_size = 0; // in bytes; 0 when not given
    std::uint32_t colors_used = 0;
    // Bytes per palette entry: 4 (B, G, R, unused), or 3 for the 12-byte core header.
    unsigned palette_entry_size = 4;
    Channel red, green, blue, alpha;
};

// Palette entries reordered to R, G, B. 256 entries cover the largest palette, 8 bits per pixel,
// and size never exceeds 1 << bits_per_pixel.
struct Palette {
    std::uint8_t rgb[256][3] = {};
    unsigned size = 0;
};

} // namespace

// Bytes before the info header; the info header's first field is its own size.
static constexpr std::size_t file_header_size = 14;

// Little-endian reads at a byte offset. Callers must first check that the bytes lie inside the
// file.
static std::uint16_t u16_at(std::span<std::uint8_t const> file, std::size_t offset)
{
    return std::uint16_t(file[offset] | (file[offset + 1] << 8));
}

static std::uint32_t u32_at(std::span<std::uint8_t const> file, std::size_t offset)
{
    return std::uint32_t(file[offset]) | (std::uint32_t(file[offset + 1]) << 8) |
           (std::uint32_t(file[offset + 2]) << 16) | (std::uint32_t(file[offset + 3]) << 24);
}

using internal::bmp_error;

static Result<Channel> channel_from_mask(std::uint32_t mask, unsigned bits_per_pixel)
{
    // A zero mask marks an absent channel, as with the alpha of a plain 16- or 32-bit file.
    if (mask == 0)
        return Channel {};
    // Example: mask 0x07E0 gives shift 5 and bits 6; 0x3F & 0x40 is 0, so the bits form one run. A
    // split mask such as 0x5 gives 0x5 & 0x6 = 0x4, which is not 0, so it is refused.
    auto shift = unsigned(std::countr_zero(mask));
    auto bits = unsigned(std::popcount(mask));
    // The set bits must be one run, and inside the pixel.
    if (((mask >> shift) & ((mask >> shift) + 1)) != 0 || shift + bits > bits_per_pixel)
        return fail(bmp_error("invalid bit-field mask " + std::to_string(mask)));
    return Channel { mask, shift, bits };
}

static Result<> read_masks(std::span<std::uint8_t const> file, BmpHeader& header)
{
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    auto compression = Compression(header.compression);
    // Without bit fields the layout is fixed and has no alpha: 5-5-5 for 16 bits, and B, G, R in
    // the low three bytes for 32 bits. Such files therefore decode to RGB.
    if (compression == Compression::Rgb) {
        if (header.bits_per_pixel == 16) {
            red = 0x7C00, green = 0x03E0, blue = 0x001F;
        } else {
            red = 0xFF0000, green = 0xFF00, blue = 0xFF;
        }
    } else {
        // A plain info header is followed by the masks; the longer headers hold them.
        auto with_alpha = compression == Compression::AlphaBitfields || header.header_size >= 56;
        // Example: with a 40-byte header and Bitfields, the masks occupy file bytes 54 to 65. With
        // AlphaBitfields, or with a header of 56 bytes or more, they occupy bytes 54 to 69, alpha
        // included.
        auto offset = file_header_size + 40;
        auto end = offset + (with_alpha ? 16 : 12);
        if (file.size() < end)
            return fail(bmp_error("the bit-field masks are truncated"));
        red = u32_at(file, offset);
        green = u32_at(file, offset + 4);
        blue = u32_at(file, offset + 8);
        alpha = with_alpha ? u32_at(file, offset + 12) : 0;
    }
    // Each mask is checked against the pixel width, and the first bad mask fails the whole header.
    header.red = TRY(channel_from_mask(red, header.bits_per_pixel));
    header.green = TRY(channel_from_mask(green, header.bits_per_pixel));
    header.blue = TRY(channel_from_mask(blue, header.bits_per_pixel));
    header.alpha = TRY(channel_from_mask(alpha, header.bits_per_pixel));
    return {};
}

static bool is_run_length(BmpHeader const& header)
{
    auto compression = Compression(header.compression);
    return compression == Compression::Rle8 || compression == Compression::Rle4;
}

// Only bottom-up run-length data is accepted, and each RLE kind needs its matching bits per pixel.
static Result<> check_run_length_format(BmpHeader const& header)
{
    if (Compression(header.compression) == Compression::Rle8 && header.bits_per_pixel != 8)
        return fail(bmp_error("RLE8 compression needs 8 bits per pixel"));
    if (Compression(header.compression) == Compression::Rle4 && header.bits_per_pixel != 4)
        return fail(bmp_error("RLE4 compression needs 4 bits per pixel"));
    if (header.top_down)
        return fail(bmp_error("a run-length bitmap cannot be top-down"));
    return {};
}

// Run-length files return after their own check. The rest need Rgb, Bitfields or AlphaBitfields,
// and bit fields are allowed only with 16 or 32 bits per pixel.
static Result<> check_pixel_format(BmpHeader const& header)
{
    if (is_run_length(header))
        return check_run_length_format(header);
    auto compression = Compression(header.compression);
    if (compression != Compression::Rgb && compression != Compression::Bitfields &&
        compression != Compression::AlphaBitfields)
        return fail(bmp_error("unsupported compression " + std::to_string(header.compression)));
    switch (header.bits_per_pixel) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (compression != Compression::Rgb)
            return fail(bmp_error("bit fields need 16 or 32 bits per pixel"));
        return {};
    case 16:
    case 32:
        return {};
    }
    return fail(bmp_error("unsupported bits per pixel " + std::to_string(header.bits_per_pixel)));
}

// The first check needs 18 bytes so that the header size at offset 14 can be read. Nothing past
// the headers and masks is read here.
static Result<BmpHeader> read_header(std::span<std::uint8_t const> file)
{
    if (file.size() < file_header_size + 4 || file[0] != 'B' || file[1] != 'M')
        return fail(bmp_error("not a bitmap file"));
    BmpHeader header;
    header.pixel_offset = u32_at(file, 10);
    header.header_size = u32_at(file, 14);
    auto size = header.header_size;
    // Only these info-header sizes are accepted; the size decides where width, height and bits per
    // pixel sit.
    if (size != 12 && size != 40 && size != 52 && size != 56 && size != 108 && size != 124)
        return fail(bmp_error("unsupported header size " + std::to_string(size)));
    if (file.size() < file_header_size + size)
        return fail(bmp_error("the header is truncated"));

    std::int64_t width = 0;
    std::int64_t height = 0;
    // The core header stores unsigned 16-bit width and height at offsets 18 and 20, and bits per
    // pixel at 24. The others store signed 32-bit width and height at 18 and 22.
    if (size == 12) {
        width = u16_at(file, 18);
        height = u16_at(file, 20);
        header.bits_per_pixel = u16_at(file, 24);
        header.palette_entry_size = 3;
    } else {
        width = std::int32_t(u32_at(file, 18));
        height = std::int32_t(u32_at(file, 22));
        header.bits_per_pixel = u16_at(file, 28);
        header.compression = u32_at(file, 30);
        header.image_size = u32_at(file, 34);
        header.colors_used = u32_at(file, 46);
    }
    // A negative height marks top-down rows. Height 0 and INT32_MIN are refused, so the stored
    // magnitude is at most 2^31 - 1.
    if (width <= 0)
        return fail(bmp_error("invalid width " + std::to_string(width)));
    if (height == 0 || height == INT32_MIN)
        return fail(bmp_error("invalid height " + std::to_string(height)));
    header.width = std::uint32_t(width);
    header.top_down = height < 0;
    header.height = std::uint32_t(height < 0 ? -height : height);

    // The format is checked first, so read_masks sees only a known compression. Masks are read
    // only for 16 and 32 bits.
    TRY(check_pixel_format(header));
    if (header.bits_per_pixel >= 16)
        TRY(read_masks(file, header));
    return header;
}

static bool has_palette(BmpHeader const& header)
{
    return header.bits_per_pixel <= 8;
}

// Example: at 4 bits per pixel the capacity is 16. colors_used of 0 or 300 both give 16 entries,
// and colors_used of 5 gives 5. Entries are stored B, G, R and reversed here.
static Result<Palette> read_palette(std::span<std::uint8_t const> file, BmpHeader const& header)
{
    Palette palette;
    auto capacity = 1u << header.bits_per_pixel;
    palette.size =
        header.colors_used == 0 || header.colors_used > capacity ? capacity : header.colors_used;
    auto offset = file_header_size + header.header_size;
    if (file.size() < offset + std::size_t(palette.size) * header.palette_entry_size)
        return fail(bmp_error("the palette is truncated"));
    for (unsigned i = 0; i < palette.size; ++i, offset += header.palette_entry_size) {
        palette.rgb[i][0] = file[offset + 2];
        palette.rgb[i][1] = file[offset + 1];
        palette.rgb[i][2] = file[offset];
    }
    return palette;
}

// Example with a 5-bit channel: value 16 gives (16 × 255 + 15) / 31 = 132, and 31 gives 255.
// Channels of 8 or more bits keep their top 8 bits, so a 10-bit value of 1023 becomes 255.
static std::uint8_t channel_value(std::uint32_t pixel, Channel const& channel)
{
    if (channel.bits == 0)
        return 0;
    auto value = (pixel & channel.mask) >> channel.shift;
    if (channel.bits >= 8)
        return std::uint8_t(value >> (channel.bits - 8));
    auto max = (1u << channel.bits) - 1;
    return std::uint8_t((value * 255 + max / 2) / max);
}

// Pixels are 2 or 4 bytes, little-endian, as check_pixel_format allows. channels is 3 or 4 and
// decides whether alpha is written.
static void decode_packed_row(std::uint8_t const* in, std::uint8_t* out, BmpHeader const& header,
                              unsigned channels)
{
    auto bytes = header.bits_per_pixel / 8;
    for (std::uint32_t x = 0; x < header.width; ++x, in += bytes, out += channels) {
        std::uint32_t pixel = bytes == 2
                                  ? std::uint32_t(in[0] | (in[1] << 8))
                                  : std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8) |
                                        (std::uint32_t(in[2]) << 16) | (std::uint32_t(in[3]) << 24);
        out[0] = channel_value(pixel, header.red);
        out[1] = channel_value(pixel, header.green);
        out[2] = channel_value(pixel, header.blue);
        if (channels == 4)
            out[3] = channel_value(pixel, header.alpha);
    }
}

static std::string outside_palette_error(unsigned index)
{
    return bmp_error("palette index " + std::to_string(index) + " outside the palette");
}

// An index at or above the palette's size fails instead of reading past the entries that were
// loaded.
static Result<> put_palette_colour(std::uint8_t* out, Palette const& palette, unsigned index)
{
    if (index >= palette.size)
        return fail(outside_palette_error(index));
    std::copy_n(palette.rgb[index], 3, out);
    return {};
}

// Example at 4 bits per pixel: per_byte is 2, so pixel 0 uses shift 4 and pixel 1 uses shift 0 of
// byte 0. At 1 bit per pixel, pixel 0 uses shift 7.
static Result<> decode_palette_row(std::uint8_t const* in, std::uint8_t* out,
                                   BmpHeader const& header, Palette const& palette)
{
    auto bits = header.bits_per_pixel;
    auto per_byte = 8 / bits;
    auto index_mask = (1u << bits) - 1;
    for (std::uint32_t x = 0; x < header.width; ++x, out += 3) {
        // The leftmost pixel sits in the high bits of its byte.
        auto shift = 8 - bits * (x % per_byte + 1);
        TRY(put_palette_colour(out, palette, (in[x / per_byte] >> shift) & index_mask));
    }
    return {};
}

// 24-bit pixels are stored B, G, R and are swapped here into R, G, B.
static void decode_bgr_row(std::uint8_t const* in, std::uint8_t* out, std::uint32_t width)
{
    for (std::uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

// Checks that every row lies inside the file; the last row may lack its padding.
static Result<> check_pixel_data(std::span<std::uint8_t const> file, BmpHeader const& header,
                                 std::uint64_t stride)
{
    // Example: 24 bits at width 5 give row_bytes 15 and stride 16, so a height of 3 needs at least
    // 2 × 16 + 15 = 47 bytes after pixel_offset. Dividing by stride keeps the check free of
    // overflow for any height.
    auto row_bytes = (std::uint64_t(header.bits_per_pixel) * header.width + 7) / 8;
    if (header.pixel_offset > file.size() || file.size() - header.pixel_offset < row_bytes ||
        header.height - 1 > (file.size() - header.pixel_offset - row_bytes) / stride)
        return fail(internal::bmp_truncated_error());
    return {};
}

// Every RLE file comes out as 8-bit RGB, whatever the masks say. The image's width and height are
// passed to the run reader, which bounds the runs by them.
static Result<Image> decode_run_length(std::span<std::uint8_t const> file, BmpHeader const& header)
{
    if (header.pixel_offset > file.size())
        return fail(internal::bmp_truncated_error());
    auto stream = file.subspan(header.pixel_offset);
    // A given size ends the stream: what follows may be a colour profile.
    if (header.image_size != 0 && header.image_size < stream.size())
        stream = stream.first(header.image_size);
    auto palette = TRY(read_palette(file, header));

    auto kind = Compression(header.compression) == Compression::Rle8 ? internal::RunLength::Eight
                                                                     : internal::RunLength::Four;
    // The whole stream is checked before the image exists: a few damaged bytes that claim a
    // huge image are refused without taking and filling the memory of every pixel they claim.
    TRY(internal::read_run_length(
        stream, kind, header.width, header.height,
        [&](std::uint32_t, std::uint32_t, std::span<std::uint8_t const> indices) -> Result<> {
            // This first pass only checks that each index lies inside the palette; the second pass
            // relies on that to look entries up directly.
            auto outside = std::ranges::find_if(
                indices, [&](std::uint8_t index) { return index >= palette.size; });
            if (outside != indices.end())
                return fail(outside_palette_error(*outside));
            return {};
        }));

    auto image = TRY(Image::create(header.width, header.height, ColorType::Rgb, BitDepth::Eight));
    // Pixels that the stream skips keep index 0, as in a bitmap of zeros: the first colour.
    auto samples = image.samples();
    for (std::size_t i = 0; i < samples.size(); i += 3)
        std::copy_n(palette.rgb[0], 3, samples.data() + i);
    // The stream and its indices are known to be sound by now: this reading cannot fail.
    TRY(internal::read_run_length(
        stream, kind, header.width, header.height,
        [&](std::uint32_t x, std::uint32_t y, std::span<std::uint8_t const> indices) -> Result<> {
            // The reader's y is flipped to the image's top-first rows, and x is the first pixel
            // that this run covers.
            auto* out = image.row(header.height - 1 - y).data() + std::size_t(x) * 3;
            for (auto index : indices) {
                std::copy_n(palette.rgb[index], 3, out);
                out += 3;
            }
            return {};
        }));
    return image;
}

Result<Image> decode_bmp(std::span<std::uint8_t const> file, std::uint64_t budget)
{
    auto header = TRY(read_header(file));
    // Alpha bits are nonzero only when a 16- or 32-bit file has an alpha mask, so palette, 24-bit
    // and RLE files always decode to RGB.
    auto color_type = header.alpha.bits != 0 ? ColorType::Rgba : ColorType::Rgb;
    TRY(internal::reserve_pixels(header.width, header.height, color_type, BitDepth::Eight, budget));
    if (is_run_length(header))
        return decode_run_length(file, header);

    // Rows are padded to four-byte multiples: the bits in a row are rounded up to 32-bit words,
    // then multiplied by 4.
    auto stride = (std::uint64_t(header.bits_per_pixel) * header.width + 31) / 32 * 4;
    TRY(check_pixel_data(file, header, stride));
    Palette palette;
    if (has_palette(header))
        palette = TRY(read_palette(file, header));

    auto image = TRY(Image::create(header.width, header.height, color_type, BitDepth::Eight));
    for (std::uint32_t y = 0; y < header.height; ++y) {
        // Bottom-up files store the image's last row first, so image row y reads stored row height
        // - 1 - y.
        auto stored_row = header.top_down ? y : header.height - 1 - y;
        auto const* in = file.data() + header.pixel_offset + stored_row * stride;
        auto* out = image.row(y).data();
        // RLE has already been handled, so a palette here means 1, 4 or 8 bits. 24 bits only swap
        // bytes, and 16 and 32 bits go through the masks.
        if (has_palette(header))
            TRY(decode_palette_row(in, out, header, palette));
        else if (header.bits_per_pixel == 24)
            decode_bgr_row(in, out, header.width);
        else
            decode_packed_row(in, out, header, channel_count(color_type));
    }
    return image;
}

} // namespace codec
