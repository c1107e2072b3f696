/*
 * Carries out the copy_image page command: decodes the page's image text, converts it once to
 * 8-bit RGBA, and offers those same pixels to the clipboard in two encodings together.
 */
#include "app/clipboard_copy.h"

#include "app/image_data.h"
#include "framework/page_commands.h"
#include "codec/bitmap.h"
#include "codec/convert.h"
#include "codec/png_encode.h"
#include "platform/clipboard.h"

namespace quillmark {

// Each step stops at the first failure, so nothing reaches the clipboard unless both the PNG and
// the BMP were made.
static Result<> copy_image(std::string_view image_text)
{
    auto decoded = TRY(decode_image_data(image_text));
    // The decoded image goes into the conversion, so only one copy of the pixels is kept.
    auto image = TRY(codec::to_rgba8(std::move(decoded)));
    auto png = codec::encode_png(image.view());
    if (!png)
        return fail("The image or the text that was about the be transferred to/from the "
                    "clipboard could not be converted to the appropriate format.");
    auto bmp = TRY(codec::bmp_file(image.view()));
    return platform::set_clipboard_image(std::move(*png), std::move(bmp));
}

void copy_image_command(framework::Invocation& invocation)
{
    auto data = invocation.string_argument("data");
    if (!data)
        return invocation.reject(data.error());
    framework::answer_null(invocation, copy_image(*data));
}

} // namespace quillmark
