#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace test {

// Waits (bounded) until another process has made the file, then returns its content. Fails the
// test when the file does not appear in time. The content is read as soon as the file exists, so
// the writer must write it beside and rename it into place (`> f.part && mv f.part f`), or a
// loaded machine lets the wait read it empty or cut short.
std::string wait_for_file(std::filesystem::path const& path,
                          std::chrono::seconds limit = std::chrono::seconds(20));

} // namespace test
