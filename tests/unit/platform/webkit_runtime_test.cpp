#include "platform/webkit_runtime.h"

#include <gtest/gtest.h>

// The build machine has WebKitGTK (the framework links it); the missing case is exercised end to
// end with the library hidden in a mount namespace.
TEST(WebkitRuntime, IsLoadableWhereWebkitIsInstalled)
{
    EXPECT_TRUE(platform::is_webkit_runtime_loadable());
}
