#pragma once

#include "tests/integration/platform/main_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

// Runs xdotool with the arguments to its end; the events it sent have reached the server then.
inline void xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "xdotool");
    ASSERT_TRUE(run_while_serving(arguments).succeeded) << "xdotool failed";
}

}
