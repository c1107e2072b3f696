#pragma once

#include "base/result.h"

#include <string>
#include <string_view>

namespace quillmark::services {

// A new version-4 UUID from the system random source, as 36 lower-case characters in the
// hyphenated 8-4-4-4-12 form. Fails with the random source's error text.
Result<std::string> new_uuid_v4();

// Whether text is a UUID in a form a standard parser reads: 32 hex digits; the hyphenated form;
// the hyphenated form in braces or after "urn:uuid:"; digits in either case.
bool is_uuid_text(std::string_view text);

} // namespace quillmark::services
