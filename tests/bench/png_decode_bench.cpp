// Prints how long decoding a 3840x2160 photo-like capture to RGBA takes, written Banded, Fast and
// Small by PngEncoder: libpng row by row, PngRgbaDecoder on 1 thread and on every hardware thread,
// and decode_png (the file's own colour type). Falls back to the synthetic desktop when
// ImageMagick cannot make the photo.

#include "codec/decode.h"
#include "codec/png_decode.h"
#include "codec/png_encode.h"
#include "codec/png_fast_decode.h"
#include "tests/bench/support/median_time.h"
#include "tests/bench/support/photo_desktop.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using bench::median_milliseconds;

namespace {

// Times decoding one large capture that PngEncoder wrote in each of its three compression modes.
// MemoryFile holds a pointer to the encoded bytes and a read offset, which read_from_memory
// advances each time libpng pulls data. For each mode, main fills one shared RGBA buffer with
// libpng and compares it with the source pixels. It then refills that buffer with PngRgbaDecoder,
// first on one thread and then on all hardware threads, and compares again. decode_png is checked
// only for success, because its output keeps the file's own colour type.
struct MemoryFile {
    std::vector<std::uint8_t> const* bytes;
    std::size_t offset = 0;
};

void read_from_memory(png_structp png, png_bytep out, std::size_t length)
{
    auto* file = static_cast<MemoryFile*>(png_get_io_ptr(png));
    // Comparing with the bytes left, rather than offset plus length, cannot overflow. png_error
    // does not return: it jumps to the setjmp in decode_with_libpng, which then returns false.
    if (length > file->bytes->size() - file->offset)
        png_error(png, "unexpected end of file");
    std::memcpy(out, file->bytes->data() + file->offset, length);
    file->offset += length;
}

// libpng's classic reader, RGB files getting alpha 255. False when libpng refuses the file.
bool decode_with_libpng(std::vector<std::uint8_t> const& png_file, std::vector<std::uint8_t>& rgba)
{
    MemoryFile file { &png_file };
    auto* png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct(png);
    // Every libpng error raised later in this function lands here, frees both structs and reports
    // failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &file, read_from_memory);
    png_read_info(png, info);
    // Palette and low-bit-depth input become 8-bit samples, and the filler gives RGB rows a fourth
    // byte of 255, so rows match the width * 4 stride below.
    png_set_expand(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    auto width = png_get_image_width(png, info);
    auto height = png_get_image_height(png, info);
    // The size_t cast comes before the multiply, so 3840 * 2160 * 4 = 33,177,600 is computed
    // without 32-bit overflow.
    rgba.resize(std::size_t(width) * height * 4);
    for (png_uint_32 y = 0; y < height; ++y)
        png_read_row(png, rgba.data() + std::size_t(y) * width * 4, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

char const* name_of(codec::PngCompression compression)
{
    switch (compression) {
    case codec::PngCompression::Fast:
        return "Fast";
    case codec::PngCompression::Small:
        return "Small";
    case codec::PngCompression::Banded:
        return "Banded";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

} // namespace

int main()
{
    constexpr std::uint32_t width = 3840, height = 2160;
    constexpr int runs = 9;
    auto photo = bench::make_photo_desktop(width, height);
    auto desktop = photo ? std::move(*photo) : bench::make_desktop(width, height);
    std::printf("%ux%u %s, median of %d runs\n", width, height,
                photo ? "photo-like capture" : "synthetic desktop (no ImageMagick)", runs);
    codec::ImageView view { width, height, codec::ColorType::Rgba, codec::BitDepth::Eight,
                            desktop.rgba };
    // hardware_concurrency may report 0, so at least one thread is used.
    auto hardware = std::max(1u, std::thread::hardware_concurrency());
    for (auto compression : { codec::PngCompression::Banded, codec::PngCompression::Fast,
                              codec::PngCompression::Small }) {
        auto file = codec::encode_png(view, compression);
        if (!file) {
            std::printf("  %s: %s\n", name_of(compression), file.error().c_str());
            continue;
        }
        std::printf("  %s, %zu bytes\n", name_of(compression), file->size());
        std::vector<std::uint8_t> rgba(desktop.rgba.size());
        // The return value is ignored; the pixel comparison on the next line decides whether
        // libpng was right.
        auto libpng_time = median_milliseconds(runs, [&] { decode_with_libpng(*file, rgba); });
        auto same = rgba == desktop.rgba;
        std::printf("    %-32s %8.1f ms%s\n", "libpng", libpng_time,
                    same ? "" : "  (wrong pixels)");
        for (auto threads : { 1u, hardware }) {
            codec::PngRgbaDecoder decoder(threads);
            // Zeroing keeps libpng's output from passing the comparison if PngRgbaDecoder writes
            // nothing.
            std::fill(rgba.begin(), rgba.end(), 0);
            bool decoded = true;
            auto time = median_milliseconds(
                runs, [&] { decoded = decoder.decode(*file, rgba).has_value() && decoded; });
            char label[64];
            std::snprintf(label, sizeof label, "PngRgbaDecoder, %u thread%s", threads,
                          threads == 1 ? "" : "s");
            // Speed-up against libpng: for example 90 ms / 30 ms prints 3.0x.
            std::printf("    %-32s %8.1f ms  %5.1fx%s\n", label, time, libpng_time / time,
                        decoded && rgba == desktop.rgba ? "" : "  (failed)");
        }
        bool decoded = true;
        auto decode_png_time = median_milliseconds(runs, [&] {
            decoded =
                codec::decode_png(*file, codec::default_decoding_budget).has_value() && decoded;
        });
        std::printf("    %-32s %8.1f ms  %5.1fx%s\n", "decode_png", decode_png_time,
                    libpng_time / decode_png_time, decoded ? "" : "  (failed)");
    }
}
