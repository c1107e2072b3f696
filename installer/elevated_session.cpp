#include "installer/elevated_session.h"

#include "installer/user_steps.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process_folder.h"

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

// The files the folder dialogs read for the user's folders and bookmarks, below the
// configuration folder; read as the user, so that root reads nothing of the user's home that the
// user could not.
constexpr char const* dialog_files[] = { "user-dirs.dirs", "gtk-3.0/bookmarks" };

void copy_dialog_files(DesktopUser const& user, std::string const& config)
{
    for (auto const* name : dialog_files) {
        auto content = read_user_config_file(user, name);
        if (content.empty())
            continue;
        auto path = platform::join_path(config, name);
        if (platform::create_folder_all(platform::parent_folder(path)))
            (void)platform::write_new_file(path, content, 0600);
    }
}

void move_home(DesktopUser const& user, std::string const& place)
{
    // Without XAUTHORITY the display's key is looked for in the home: where it was.
    if (char const* old_home = std::getenv("HOME");
        old_home != nullptr && std::getenv("XAUTHORITY") == nullptr)
        ::setenv("XAUTHORITY", platform::join_path(old_home, ".Xauthority").c_str(), 1);
    auto config = platform::join_path(place, ".config");
    copy_dialog_files(user, config);
    // The folder dialogs' Home, and the base of the user's folders in user-dirs.dirs.
    auto home = user.variable("HOME").value_or("");
    if (!platform::is_absolute_path(home) || !platform::is_folder(home))
        home = place;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", platform::join_path(place, ".local/share").c_str(), 1);
    ::setenv("XDG_STATE_HOME", platform::join_path(place, ".local/state").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", platform::join_path(place, ".cache").c_str(), 1);
}

} // namespace

ElevatedSession ElevatedSession::enter(DesktopUser const& user)
{
    if (user.is_self())
        return ElevatedSession({});
    adopt_display(user);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    auto place = platform::create_process_folder("quillmark-elevated-");
    if (!place)
        return ElevatedSession({});
    move_home(user, *place);
    return ElevatedSession(*place);
}

ElevatedSession::~ElevatedSession()
{
    if (m_private_place.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_private_place, ignored);
}

} // namespace installer
