#include "installer/elevated_session.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace installer {

namespace {

void adopt_display(DesktopUser const& user)
{
    // The user's session bus does not take root's connections, and without an address GLib
    // would start a bus of root's own on the user's display, which would outlive the run.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    ::setenv("NO_AT_BRIDGE", "1", 0);
    if (std::getenv("DISPLAY") != nullptr)
        return;
    auto display = user.variable("DISPLAY");
    if (!display)
        return;
    ::setenv("DISPLAY", display->c_str(), 1);
    auto authority = user.variable("XAUTHORITY");
    if (!authority) {
        if (auto home = user.variable("HOME"))
            authority = platform::join_path(*home, ".Xauthority");
    }
    if (authority)
        ::setenv("XAUTHORITY", authority->c_str(), 1);
}

void move_home(std::string const& home)
{
    // Without XAUTHORITY the display's key is looked for in the home: where it was.
    if (char const* old_home = std::getenv("HOME");
        old_home != nullptr && std::getenv("XAUTHORITY") == nullptr)
        ::setenv("XAUTHORITY", platform::join_path(old_home, ".Xauthority").c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", platform::join_path(home, ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", platform::join_path(home, ".local/share").c_str(), 1);
    ::setenv("XDG_STATE_HOME", platform::join_path(home, ".local/state").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", platform::join_path(home, ".cache").c_str(), 1);
}

} // namespace

ElevatedSession ElevatedSession::enter(DesktopUser const& user)
{
    if (user.is_self())
        return ElevatedSession({});
    adopt_display(user);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    auto home = platform::create_private_temporary_folder("quillmark-elevated-");
    if (!home)
        return ElevatedSession({});
    move_home(*home);
    return ElevatedSession(*home);
}

ElevatedSession::~ElevatedSession()
{
    if (m_private_home.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_private_home, ignored);
}

} // namespace installer
