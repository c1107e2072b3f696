/*
 * Decodes an in-memory JPEG through libjpeg in two stages, each with its own setjmp as the point a
 * libjpeg error returns to, so each stage reports failure as false. read_header chooses the output
 * colour space and reads the output size. decode_jpeg then reserves the pixel bytes from the
 * budget and creates the image. read_scanlines fills the image one scanline at a time. Both stages
 * share one JpegDecoder, which destroys the decompressor however decode_jpeg exits.
 */
#include "codec/jpeg_decode.h"

#include "codec/internal/decoding.h"
#include "codec/internal/jpeg_error.h"

#include <algorithm>
#include <climits>

namespace codec {

namespace {

// Output size after the colour space is chosen; components is 1 for gray and 3 otherwise, CMYK
// included, because CMYK rows are converted to RGB.
struct JpegHeader {
    JDIMENSION width = 0;
    JDIMENSION height = 0;
    int components = 0;
};

// Where read_scanlines writes: the image's first sample, the stride between rows, and the cap
// handed to libjpeg's memory manager for its own buffers.
struct RowTarget {
    std::uint8_t* samples = nullptr;
    std::size_t row_bytes = 0;
    long memory_limit = 0;
};

// The decompressor and its error manager; destroyed on every way out.
struct JpegDecoder {
    // libjpeg needs err set before jpeg_create_decompress, which read_header calls, so it is
    // attached at construction.
    JpegDecoder() { cinfo.err = internal::attach_error_handler(error); }
    ~JpegDecoder() { jpeg_destroy_decompress(&cinfo); }
    JpegDecoder(JpegDecoder const&) = delete;
    JpegDecoder& operator=(JpegDecoder const&) = delete;

    jpeg_decompress_struct cinfo {};
    internal::JpegErrorHandler error {};
};

} // namespace

// libjpeg can turn YCCK into CMYK, so both spaces take the same conversion path.
static bool is_cmyk(J_COLOR_SPACE space)
{
    return space == JCS_CMYK || space == JCS_YCCK;
}

// Reads the header and fixes the output colour space. Returns false when libjpeg reported an error.
static bool read_header(JpegDecoder* decoder, std::span<std::uint8_t const> file,
                        JpegHeader* header)
{
    auto* cinfo = &decoder->cinfo;
    // A libjpeg error resumes here with a nonzero value; the function returns false and the
    // message stays in decoder->error for error_text.
    if (setjmp(decoder->error.jump))
        return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, file.data(), static_cast<unsigned long>(file.size()));
    // With TRUE a stream holding only tables and no image is an error rather than a quiet return.
    jpeg_read_header(cinfo, TRUE);
    // Gray stays gray, CMYK and YCCK come out as CMYK for cmyk_to_rgb, and every other space,
    // YCbCr included, is converted to RGB by libjpeg.
    if (cinfo->jpeg_color_space == JCS_GRAYSCALE)
        cinfo->out_color_space = JCS_GRAYSCALE;
    else if (is_cmyk(cinfo->jpeg_color_space))
        cinfo->out_color_space = JCS_CMYK;
    else
        cinfo->out_color_space = JCS_RGB;
    // output_width and output_height are only valid after this call, and the image is sized from
    // them before decompression starts.
    jpeg_calc_output_dimensions(cinfo);
    header->width = cinfo->output_width;
    header->height = cinfo->output_height;
    header->components = cinfo->out_color_space == JCS_GRAYSCALE ? 1 : 3;
    return true;
}

// Adobe writes CMYK inverted (0 is full ink); other writers store it plainly.
static void cmyk_to_rgb(JSAMPLE const* cmyk, std::uint8_t* rgb, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        // Both k and ink are turned into the amount of light, where 255 means none of that ink, so
        // their product is the channel.
        unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int i = 0; i < 3; ++i) {
            unsigned ink = inverted ? cmyk[i] : 255u - cmyk[i];
            // Rounds the product back to 0..255: light 200 under black light 128 gives (25600 +
            // 127) / 255 = 100.
            rgb[i] = std::uint8_t((ink * k + 127) / 255);
        }
    }
}

// Decodes every scanline into the target's rows. Returns false when libjpeg reported an error.
static bool read_scanlines(JpegDecoder* decoder, RowTarget const* target)
{
    auto* cinfo = &decoder->cinfo;
    if (setjmp(decoder->error.jump))
        return false;
    // Set before jpeg_start_decompress, where libjpeg plans its large buffers, such as a
    // progressive file's coefficients, against this cap.
    cinfo->mem->max_memory_to_use = target->memory_limit;
    jpeg_start_decompress(cinfo);
    JSAMPARRAY cmyk_row = nullptr;
    // CMYK output has four samples per pixel and cannot land in a three-sample row, so one scratch
    // row comes from libjpeg's image pool, which is freed with the decompressor.
    if (cinfo->out_color_space == JCS_CMYK)
        cmyk_row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                               cinfo->output_width * 4, 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        // output_scanline counts the rows already delivered, so it is the index of the next row.
        auto* row = target->samples + std::size_t(cinfo->output_scanline) * target->row_bytes;
        if (cmyk_row) {
            jpeg_read_scanlines(cinfo, cmyk_row, 1);
            cmyk_to_rgb(cmyk_row[0], row, cinfo->output_width, cinfo->saw_Adobe_marker);
        } else {
            // Gray and RGB rows already have the image's layout and are written in place.
            JSAMPROW rows[] = { row };
            jpeg_read_scanlines(cinfo, rows, 1);
        }
    }
    return true;
}

// Out of memory is told apart so that it gives the same text as the budget check does.
static std::string error_text(internal::JpegErrorHandler const& error)
{
    if (internal::is_out_of_memory(error))
        return memory_limit_text();
    return internal::decoding_error_text(ImageFormat::Jpeg, error.message);
}

Result<Image> decode_jpeg(std::span<std::uint8_t const> file, std::uint64_t budget)
{
    JpegDecoder decoder;
    JpegHeader header;
    if (!read_header(&decoder, file, &header))
        return fail(error_text(decoder.error));

    auto color_type = header.components == 1 ? ColorType::Gray : ColorType::Rgb;
    // The pixel bytes come off the budget before Image::create allocates them; what is left limits
    // libjpeg below.
    auto remaining = TRY(
        internal::reserve_pixels(header.width, header.height, color_type, BitDepth::Eight, budget));
    auto image = TRY(Image::create(header.width, header.height, color_type, BitDepth::Eight));

    // libjpeg reads a limit of 0 as none at all.
    auto limit = std::clamp<std::uint64_t>(remaining, 1, LONG_MAX);
    // The clamp keeps the limit between 1 and LONG_MAX, so the cast to long cannot turn negative.
    RowTarget target { image.samples().data(), image.row_bytes(), static_cast<long>(limit) };
    if (!read_scanlines(&decoder, &target))
        return fail(error_text(decoder.error));
    return image;
}

} // namespace codec
