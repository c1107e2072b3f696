/*
 * The length of the page's image text is checked first, so an oversized text is refused before any
 * base64 or image decoding allocates memory.
 */
#include "app/image_data.h"

#include "codec/base64.h"
#include "codec/decode.h"

namespace quillmark {

static std::string image_too_large_text()
{
    return "Снимок слишком большой";
}

Result<codec::Image> decode_image_data(std::string_view text)
{
    if (text.size() > max_image_text_length)
        return fail(image_too_large_text());
    auto file = TRY(codec::base64_decode(text));
    return codec::decode_image(file, codec::default_decoding_budget);
}

} // namespace quillmark
