/*
 * Encodes an 8-bit RGB ImageView to JPEG in memory through libjpeg. encode_jpeg checks the view.
 * compress then runs the whole compression under one setjmp into a buffer that libjpeg allocates.
 * The bytes are copied into a vector before JpegEncoder frees both that buffer and the compressor.
 * A libjpeg failure returns from compress as false and becomes either the memory text or a format
 * error carrying libjpeg's message.
 */
#include "codec/jpeg_encode.h"

#include "codec/internal/encoding.h"
#include "codec/internal/jpeg_error.h"

#include "base/verify.h"

#include <cstdlib>

namespace codec {

namespace {

constexpr int quality = 75;

// The compressor, its error manager and the memory libjpeg writes into; released on every way out.
struct JpegEncoder {
    // libjpeg needs err set before jpeg_create_compress, which compress calls.
    JpegEncoder() { cinfo.err = internal::attach_error_handler(error); }
    ~JpegEncoder()
    {
        jpeg_destroy_compress(&cinfo);
        // output is the buffer libjpeg allocates through jpeg_mem_dest; it stays null if
        // compression never reached it, and freeing null does nothing.
        std::free(output);
    }
    JpegEncoder(JpegEncoder const&) = delete;
    JpegEncoder& operator=(JpegEncoder const&) = delete;

    jpeg_compress_struct cinfo {};
    internal::JpegErrorHandler error {};
    unsigned char* output = nullptr;
    unsigned long output_size = 0;
};

} // namespace

// Runs the whole compression. Returns false when libjpeg reported an error.
static bool compress(JpegEncoder* encoder, ImageView const* image)
{
    auto* cinfo = &encoder->cinfo;
    // A libjpeg error resumes here with a nonzero value and compress returns false, leaving the
    // message in encoder->error.
    if (setjmp(encoder->error.jump))
        return false;
    jpeg_create_compress(cinfo);
    // libjpeg grows the buffer itself and stores its address and size in the encoder, which
    // outlives this function.
    jpeg_mem_dest(cinfo, &encoder->output, &encoder->output_size);
    cinfo->image_width = image->width;
    cinfo->image_height = image->height;
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space and overwrites most settings, so quality, sampling
    // and JFIF fields are set after it.
    jpeg_set_defaults(cinfo);
    // TRUE keeps every quantisation value within baseline's 1 to 255.
    jpeg_set_quality(cinfo, quality, TRUE);
    // Setting every component to 1×1 removes the chroma subsampling the defaults choose.
    for (int i = 0; i < cinfo->num_components; ++i) {
        cinfo->comp_info[i].h_samp_factor = 1;
        cinfo->comp_info[i].v_samp_factor = 1;
    }
    cinfo->write_JFIF_header = TRUE;
    cinfo->JFIF_major_version = 1;
    cinfo->JFIF_minor_version = 2;
    // Unit 0 makes the densities an aspect ratio only, here 1:1.
    cinfo->density_unit = 0;
    cinfo->X_density = 1;
    cinfo->Y_density = 1;

    jpeg_start_compress(cinfo, TRUE);
    auto row_bytes = image->row_bytes();
    while (cinfo->next_scanline < cinfo->image_height) {
        // libjpeg takes rows as writable pointers but only reads them.
        JSAMPROW row =
            const_cast<JSAMPLE*>(image->samples.data() + cinfo->next_scanline * row_bytes);
        // next_scanline advances by the rows libjpeg accepts, which ends the loop after the last
        // row.
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    // Writes the remaining data and the end marker; output_size is final only after this.
    jpeg_finish_compress(cinfo);
    return true;
}

Result<std::vector<std::uint8_t>> encode_jpeg(ImageView image)
{
    // Any other layout stops the program instead of failing, since compress always declares three
    // RGB components.
    VERIFY(image.color_type == ColorType::Rgb && image.bit_depth == BitDepth::Eight);
    VERIFY(image.samples.size() ==
           pixel_data_size(image.width, image.height, image.color_type, image.bit_depth));
    JpegEncoder encoder;
    if (!compress(&encoder, &image)) {
        if (internal::is_out_of_memory(encoder.error))
            return fail(memory_limit_text());
        return fail(internal::encoding_error_text(ImageFormat::Jpeg, encoder.error.message));
    }
    // Copied out because output is libjpeg's allocation and is freed with the encoder.
    return std::vector<std::uint8_t>(encoder.output, encoder.output + encoder.output_size);
}

} // namespace codec
