#pragma once

#include "base/result.h"

#include <string>
#include <string_view>

namespace framework::internal {

// The engine loads extensions of its web processes only from files in a folder. The program
// carries the framework's extension (framework/web_extension) and writes it into a folder of
// its own under the user's runtime folder (the cache folder where there is none), named after
// the application and the extension's content, so that programs of other versions keep theirs;
// a file found there is used only when its bytes are the carried ones. Returns the folder.
// Fails with the system's text.
Result<std::string> install_web_extension(std::string_view identifier);

} // namespace framework::internal
