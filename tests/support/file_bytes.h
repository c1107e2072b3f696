#pragma once

#include <filesystem>
#include <string>

namespace test {

// The whole content of a file; an empty text when it cannot be read.
std::string file_bytes(std::filesystem::path const& path);

} // namespace test
