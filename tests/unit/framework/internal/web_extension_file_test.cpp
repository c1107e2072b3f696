/*
 * Checks install_web_extension, which writes the shared object the program carries into a folder
 * for an identifier and returns that folder or an error text. The folder is open only to its
 * owner. A second install leaves an identical file untouched, while a file whose bytes differ is
 * written anew.
 */
#include "framework/internal/web_extension_file.h"

#include "framework_web_extension_so.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace framework::internal;

namespace {

// Reads a whole file as raw bytes; a file that can't be opened gives an empty string.
std::string bytes_of(std::filesystem::path const& file)
{
    std::ifstream stream(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(stream), {} };
}

std::string carried()
{
    auto bytes = framework_web_extension_so();
    return { reinterpret_cast<char const*>(bytes.data()), bytes.size() };
}

} // namespace

TEST(WebExtensionFile, IsWrittenOnceAndReplacedWhenItsBytesDiffer)
{
    // The process id keeps concurrent test runs from sharing a folder.
    auto identifier = "test.web-extension." + std::to_string(getpid());
    auto folder = install_web_extension(identifier);
    ASSERT_TRUE(folder.has_value()) << folder.error();
    std::filesystem::path const file = *folder + "/framework-web-extension.so";
    EXPECT_EQ(bytes_of(file), carried());
    EXPECT_EQ(std::filesystem::status(*folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    auto written = std::filesystem::last_write_time(file);
    auto again = install_web_extension(identifier);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(*again, *folder);
    EXPECT_EQ(std::filesystem::last_write_time(file), written) << "an identical file was rewritten";

    // A file of the same size but other bytes is not the carried one.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    {
        std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
        stream.seekp(100);
        stream.put('\x7f');
    }
    ASSERT_TRUE(install_web_extension(identifier).has_value());
    EXPECT_EQ(bytes_of(file), carried());

    // Removes the folder's parent directory as well, with everything in it.
    std::filesystem::remove_all(std::filesystem::path(*folder).parent_path());
}
