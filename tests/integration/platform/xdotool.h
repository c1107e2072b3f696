#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

// Runs xdotool with the arguments and waits for it; the events it sent have reached the server
// once it returns.
inline void xdotool(std::vector<std::string> arguments)
{
    std::vector<char*> argv { const_cast<char*>("xdotool") };
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    gint status = 0;
    g_autoptr(GError) error = nullptr;
    ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                             nullptr, nullptr, &status, &error))
        << error->message;
    ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "xdotool failed";
}

} // namespace test
