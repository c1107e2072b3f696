/*
 * Tests that os_error_text turns an errno value into the system's message followed by "(os error
 * N)", and that last_os_error_text does the same for the current errno.
 */
#include "platform/os_error.h"

#include <cerrno>
#include <gtest/gtest.h>

TEST(OsError, NamesTheSystemMessageAndTheNumber)
{
    struct Case {
        int code;
        char const* text;
    };
    constexpr Case cases[] = {
        { ENOENT, "No such file or directory (os error 2)" },
        { EACCES, "Permission denied (os error 13)" },
        { EEXIST, "File exists (os error 17)" },
        { EIO, "Input/output error (os error 5)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(platform::os_error_text(c.code), c.text);
    }
}

TEST(OsError, ReadsTheCurrentErrorNumber)
{
    // errno is set just before the call, so nothing in between can change it.
    errno = ENOTDIR;
    EXPECT_EQ(platform::last_os_error_text(), "Not a directory (os error 20)");
}
