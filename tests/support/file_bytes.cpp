/*
 * Reads a whole file in binary mode; an unreadable file yields empty text.
 */
#include "tests/support/file_bytes.h"

#include <fstream>
#include <iterator>

namespace test {

std::string file_bytes(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace test
