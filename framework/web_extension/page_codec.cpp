/*
 * Implements the pages' decodePng and encodePng on JSC values. Each checks its arguments, throws a
 * text and returns undefined on failure, and otherwise works on the typed array's own storage with
 * a codec object kept across calls.
 */
#include "framework/web_extension/page_codec.h"

#include "framework/internal/gobject_ptr.h"

#include "codec/base64.h"
#include "codec/decode.h"
#include "codec/image.h"
#include "codec/png_encode.h"
#include "codec/png_fast_decode.h"

#include <cstdint>
#include <span>
#include <string>

namespace framework::web_extension {

using internal::GObjectPtr;

// Sets the exception in the context and returns undefined, the value each failure path gives the
// script.
static JSCValue* thrown(JSCContext* context, std::string const& text)
{
    jsc_context_throw(context, text.c_str());
    return jsc_value_new_undefined(context);
}

// A view of the array's own storage, valid only while the value lives; no bytes are copied.
static std::span<std::uint8_t> typed_array_bytes(JSCValue* value)
{
    gsize length = 0;
    auto* data = static_cast<std::uint8_t*>(jsc_value_typed_array_get_data(value, &length));
    return { data, length };
}

static bool is_byte_array(JSCValue* value)
{
    if (!jsc_value_is_typed_array(value))
        return false;
    auto type = jsc_value_typed_array_get_type(value);
    return type == JSC_TYPED_ARRAY_UINT8 || type == JSC_TYPED_ARRAY_UINT8_CLAMPED;
}

static void set_number(JSCValue* object, char const* name, double number)
{
    GObjectPtr<JSCValue> value(jsc_value_new_number(jsc_value_get_context(object), number));
    jsc_value_object_set_property(object, name, value.get());
}

JSCValue* decode_png(JSCValue* bytes)
{
    auto* context = jsc_value_get_context(bytes);
    if (!is_byte_array(bytes))
        return thrown(context, "decodePng takes the bytes of a PNG file as a Uint8Array");
    auto file = typed_array_bytes(bytes);
    auto size = codec::read_png_size(file);
    if (!size)
        return thrown(context, size.error());
    // Computed in 64 bits so width × height × 4 cannot overflow: 1920 × 1080 gives 8,294,400
    // bytes, checked against the budget before the array is allocated.
    auto pixel_bytes = std::uint64_t(size->width) * size->height * 4;
    if (pixel_bytes > codec::default_decoding_budget)
        return thrown(context, codec::memory_limit_text());
    GObjectPtr<JSCValue> data(
        jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8_CLAMPED, gsize(pixel_bytes)));
    // Kept for the next image: its threads and buffers.
    static codec::PngRgbaDecoder decoder;
    // The decoder writes the RGBA rows straight into the new array's storage.
    if (auto decoded = decoder.decode(file, typed_array_bytes(data.get())); !decoded)
        return thrown(context, decoded.error());
    auto* image = jsc_value_new_object(context, nullptr, nullptr);
    set_number(image, "width", size->width);
    set_number(image, "height", size->height);
    jsc_value_object_set_property(image, "data", data.get());
    return image;
}

JSCValue* encode_png(JSCValue* rgba, int width, int height)
{
    auto* context = jsc_value_get_context(rgba);
    if (!is_byte_array(rgba) || width <= 0 || height <= 0)
        return thrown(context, "encodePng takes RGBA pixels as a Uint8ClampedArray, their width and height");
    auto pixels = typed_array_bytes(rgba);
    // Also in 64 bits: a 2 × 3 image must come with exactly 24 bytes.
    if (pixels.size() != std::uint64_t(width) * std::uint64_t(height) * 4)
        return thrown(context, "encodePng was given fewer or more pixels than width × height");
    codec::ImageView image { std::uint32_t(width), std::uint32_t(height), codec::ColorType::Rgba,
                             codec::BitDepth::Eight, pixels };
    static codec::PngEncoder encoder(0, codec::PngCompression::Banded);
    std::vector<std::uint8_t> png;
    if (auto encoded = encoder.encode(image, png); !encoded)
        return thrown(context, encoded.error());
    auto text = codec::base64_encode(png);
    // Frees the encoded file before the engine copies the text, lowering peak memory.
    png = {};
    // The text is copied once, into the engine's string.
    GBytes* bytes = g_bytes_new_static(text.data(), text.size());
    auto* value = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    return value;
}

} // namespace framework::web_extension
