/*
 * Checks how free and needed disk space are shown in the wizard, and how much space a chosen
 * folder has. disk_space_text picks kilobytes, megabytes or gigabytes by size and keeps one
 * decimal that is cut off, not rounded. The two line builders put a label in front of that text.
 * available_kilobytes measures the file system of a path, even for a folder not yet made.
 */
#include "installer/wizard/disk_space.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace installer::wizard {

TEST(DiskSpace, ShowsTheLargestUnitWithOneDigitCutOff)
{
    struct Case {
        std::uint64_t kilobytes;
        std::string_view text;
    };
    // 1023 stays in kilobytes and 1024 becomes 1.0 megabytes. 1048575 kilobytes is 1023.999
    // megabytes and shows as 1023.9, not 1024.0. 5000 gigabytes stays in gigabytes.
    constexpr Case cases[] = {
        { 0, "0.0 Кбайт" },
        { 77, "77.0 Кбайт" },
        { 1023, "1023.0 Кбайт" },
        { 1024, "1.0 Мбайт" },
        // 1854 + 13961: 15.44 MB, the digit is cut, not rounded.
        { 15815, "15.4 Мбайт" },
        { 1048575, "1023.9 Мбайт" },
        { 1048576, "1.0 Гбайт" },
        { 13 * 1048576 + 996147, "13.9 Гбайт" },
        { 5000ull * 1048576, "5000.0 Гбайт" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.kilobytes);
        EXPECT_EQ(disk_space_text(c.kilobytes), c.text);
    }
    EXPECT_EQ(required_space_line(15815), "Требуется на диске: 15.4 Мбайт");
    EXPECT_EQ(available_space_line(1024), "Доступно на диске: 1.0 Мбайт");
}

TEST(DiskSpace, MeasuresAFolderToBeMadeWhereItWillBeMade)
{
    test::TempDir folder;
    auto const existing = available_kilobytes(folder.path().string());
    ASSERT_TRUE(existing.has_value());
    // None of the three levels below the temporary folder exists, yet a figure comes back from the
    // file system that would hold them.
    auto const missing = available_kilobytes((folder / "not/yet/Quillmark").string());
    ASSERT_TRUE(missing.has_value());
    // The same file system, measured twice: allow for other writers in between.
    EXPECT_NEAR(double(*missing), double(*existing), 64 * 1024);
    // A relative path gives no figure, and neither does an empty one.
    EXPECT_FALSE(available_kilobytes("opt/Quillmark").has_value());
    EXPECT_FALSE(available_kilobytes("").has_value());
}

} // namespace installer::wizard
