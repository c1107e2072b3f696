#include "codec/png_decode.h"

#include "codec/internal/decoding.h"
#include "codec/png_fast_decode.h"

#include "base/verify.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace codec {

namespace {

// What the libpng callbacks reach through their user pointers. Plain data only: libpng leaves
// through longjmp, which must not skip a destructor.
struct PngSource {
    std::span<std::uint8_t const> file;
    std::size_t offset = 0;
    char message[256] = {};
};

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int color_type = 0;
    int interlace_type = 0;
    bool has_transparency = false;
};

struct RowTarget {
    std::uint8_t* samples = nullptr;
    std::size_t row_bytes = 0;
    png_uint_32 height = 0;
};

class PngReader {
  public:
    explicit PngReader(PngSource& source)
        : m_png(png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning))
    {
        if (m_png)
            m_info = png_create_info_struct(m_png);
    }
    ~PngReader() { png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr); }
    PngReader(PngReader const&) = delete;
    PngReader& operator=(PngReader const&) = delete;

    bool is_open() const { return m_png && m_info; }
    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

  private:
    static void on_error(png_structp png, png_const_charp message)
    {
        auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
        std::snprintf(source->message, sizeof source->message, "%s", message);
        png_longjmp(png, 1);
    }
    static void on_warning(png_structp, png_const_charp) {}

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

} // namespace

static void read_from_memory(png_structp png, png_bytep out, std::size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->file.size() - source->offset)
        png_error(png, "unexpected end of file");
    std::memcpy(out, source->file.data() + source->offset, length);
    source->offset += length;
}

// Chunks that do not change the pixels; they are skipped unread.
static png_byte const skipped_chunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
    "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";

static void prepare(png_structp png, PngSource* source)
{
    png_set_read_fn(png, source, read_from_memory);
    // No limit on the width or height by themselves: the pixel budget bounds the image.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped_chunks,
                                sizeof skipped_chunks / 5);
}

// Reads the chunks up to the first image data. Returns false when libpng reported an error.
static bool read_header(png_structp png, png_infop info, PngHeader* header)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    png_get_IHDR(png, info, &header->width, &header->height, &header->bit_depth,
                 &header->color_type, &header->interlace_type, nullptr, nullptr);
    header->has_transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    return true;
}

// Reads every pass of every row straight into the target's rows. Returns false when libpng
// reported an error.
static bool read_rows(png_structp png, png_infop info, RowTarget const* target)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_expand(png);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The file's chunks can make libpng change its mind about transparency (a tRNS chunk before
    // and after the palette of an RGB file): then the rows are not what the header promised.
    if (png_get_rowbytes(png, info) != target->row_bytes)
        png_error(png, "inconsistent transparency chunks");
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < target->height; ++y)
            png_read_row(png, target->samples + y * target->row_bytes, nullptr);
    }
    return true;
}

// The colour type png_set_expand gives for a file.
static ColorType expanded_color_type(PngHeader const& header)
{
    switch (header.color_type) {
    case PNG_COLOR_TYPE_GRAY:
        return header.has_transparency ? ColorType::GrayAlpha : ColorType::Gray;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return ColorType::GrayAlpha;
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_PALETTE:
        return header.has_transparency ? ColorType::Rgba : ColorType::Rgb;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return ColorType::Rgba;
    }
    // libpng refuses every other colour type while reading the header.
    VERIFY_NOT_REACHED();
}

// Files whose samples PngRgbaDecoder writes as they are stored, which is what libpng's expansion
// gives for them.
static bool decodes_fast(PngHeader const& header)
{
    return header.bit_depth == 8 &&
           (header.color_type == PNG_COLOR_TYPE_RGB ||
            header.color_type == PNG_COLOR_TYPE_RGB_ALPHA) &&
           header.interlace_type == PNG_INTERLACE_NONE && !header.has_transparency;
}

Result<Image> decode_png(std::span<std::uint8_t const> file, std::uint64_t budget)
{
    PngSource source { file };
    PngReader reader(source);
    if (!reader.is_open())
        return fail(memory_limit_text());
    prepare(reader.png(), &source);

    PngHeader header;
    if (!read_header(reader.png(), reader.info(), &header))
        return fail(internal::decoding_error_text(ImageFormat::Png, source.message));

    auto color_type = expanded_color_type(header);
    auto bit_depth = header.bit_depth == 16 ? BitDepth::Sixteen : BitDepth::Eight;
    auto rest =
        TRY(internal::reserve_pixels(header.width, header.height, color_type, bit_depth, budget));

    auto image = TRY(Image::create(header.width, header.height, color_type, bit_depth));
    // The fast decoder's texts are never shown: after any failure libpng goes on from the image
    // data, where it stopped reading the header, and its answer stands.
    if (decodes_fast(header)) {
        PngRgbaDecoder decoder;
        if (decoder.decode(file, image.samples(), { PngLayout::Stored, rest }))
            return image;
    }
    RowTarget target { image.samples().data(), image.row_bytes(), header.height };
    if (!read_rows(reader.png(), reader.info(), &target))
        return fail(internal::decoding_error_text(ImageFormat::Png, source.message));
    return image;
}

} // namespace codec
