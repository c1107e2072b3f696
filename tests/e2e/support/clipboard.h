#pragma once

#include <optional>
#include <string>
#include <vector>

// The CLIPBOARD selection as another program reads it (xclip).
namespace e2e {

// The targets its owner offers ("TARGETS"); empty when nobody owns it.
std::vector<std::string> clipboard_targets();
// The bytes of one target ("image/png", "image/bmp"), or none when it is not offered.
std::optional<std::string> clipboard_contents(std::string const& target);

} // namespace e2e
