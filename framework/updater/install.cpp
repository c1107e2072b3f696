/*
 * Turns a verified release into a running installer. The package bytes go into a new private
 * temporary folder, are made executable for the owner, and are started with arguments built from
 * the release. The folder name comes back through an out-parameter so install_release can remove
 * the folder when writing or starting fails. After a successful start the folder is left for the
 * package.
 */
#include "framework/updater/install.h"

#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <cerrno>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace framework::updater {

std::vector<std::string> package_arguments(Release const& release)
{
    std::vector<std::string> arguments;
    switch (release.install_mode) {
    case InstallMode::Quiet:
        arguments.emplace_back("/S");
        break;
    case InstallMode::Passive:
        arguments.emplace_back("/P");
        break;
    case InstallMode::BasicUi:
        break;
    }
    // For a Quiet release with start arguments {"--tray"} this gives "/S", "/UPDATE", "/R",
    // "/ARGS", "--tray"; for BasicUi the list starts at "/UPDATE".
    for (auto const* switch_text : { "/UPDATE", "/R", "/ARGS" })
        arguments.emplace_back(switch_text);
    arguments.insert(arguments.end(), release.start_arguments.begin(),
                     release.start_arguments.end());
    return arguments;
}

static void remove_quietly(std::string const& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Makes the private folder and writes the executable package into it; returns the file's path.
static Result<std::string> write_package(std::span<std::uint8_t const> package, std::string& folder)
{
    folder = TRY(platform::create_private_temporary_folder("updater-"));
    auto path = platform::join_path(folder, "package");
    TRY(platform::write_file(path,
                             { reinterpret_cast<char const*>(package.data()), package.size() }));
    std::error_code error;
    // replace sets exactly owner read, write and execute (0700), dropping whatever mode write_file
    // gave the file.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    if (error)
        return fail(platform::os_error_text(error.value()));
    return path;
}

static Result<> start_package(std::string const& path, std::vector<std::string> const& arguments)
{
    // Another thread's fork may still hold the just-written file open for a moment.
    auto busy = platform::os_error_text(ETXTBSY);
    auto started = platform::start_program(path, arguments);
    // The busy case is recognised by comparing the error text with that of ETXTBSY. Up to 50
    // retries 10 ms apart add at most about half a second.
    for (int attempt = 0; !started && started.error() == busy && attempt < 50; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        started = platform::start_program(path, arguments);
    }
    return started;
}

Result<> install_release(Release const& release, std::span<std::uint8_t const> package)
{
    std::string folder;
    auto path = write_package(package, folder);
    if (!path) {
        if (!folder.empty())
            remove_quietly(folder);
        return fail("The update package could not be written: " + path.error());
    }
    auto started = start_package(*path, package_arguments(release));
    if (!started) {
        remove_quietly(folder);
        return fail("The update package could not be started: " + started.error());
    }
    return {};
}

} // namespace framework::updater
