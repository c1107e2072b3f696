/*
 * Carries out one install as a straight chain of fallible steps, each behind TRY, so the first
 * failure returns. It checks the screenshots folder with a probe file, writes the embedded package
 * into a fresh private temporary folder, and runs it elevated with silent-install arguments. It
 * then confirms that the program file exists, writes the choices and the autostart entry to the
 * user's registry store, and records the program path. Only that last step touches State, so a
 * failed run leaves it as it was.
 */
#include "setup/install_worker.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace quillmark_setup {

using platform::RegistryRoot;

static Result<> check_screenshots_folder(std::string const& folder)
{
    // A folder that can be created may still not be writable, hence the probe; the pid in its name
    // keeps two setups apart, and a failed removal of the probe is ignored.
    if (auto created = platform::create_folder_all(folder); !created)
        return fail("Нет доступа к папке скриншотов: " + created.error());
    auto probe = platform::join_path(folder, ".quillmark-test-" + std::to_string(::getpid()));
    if (auto written = platform::write_file(probe, {}); !written)
        return fail("Папка недоступна для записи: " + written.error());
    (void)platform::remove_file(probe);
    return {};
}

static std::string temporary_folder_path()
{
    // The pid plus the millisecond clock gives each run a path that no earlier run used, for
    // create_private_folder.
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return platform::join_path(platform::temporary_folder(),
                               "Quillmark-setup-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(milliseconds));
}

static std::string without_trailing_slashes(std::string_view folder)
{
    // "/opt/Q//" becomes "/opt/Q" for the /D= argument; a path made only of slashes becomes empty.
    auto last = folder.find_last_not_of('/');
    return std::string(folder.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

// Writes the package into a private folder, runs it and removes both again.
static Result<> run_package(std::string const& install_folder, Installer const& installer)
{
    // Private and new: the package runs as root, so nobody else may have prepared the folder or
    // be able to swap the file.
    auto folder = temporary_folder_path();
    TRY(platform::create_private_folder(folder));
    auto copy = platform::join_path(folder, "install");
    auto const& bytes = installer.package;
    auto written = platform::write_new_file(
        copy, { reinterpret_cast<char const*>(bytes.data()), bytes.size() }, 0700);
    // Starts as the write's result, so a failed write is returned as it is and the package never
    // runs.
    Result<> ran = written;
    if (written) {
        std::vector<std::string> const arguments { "/S", "/NS",
                                                   "/D=" + without_trailing_slashes(install_folder) };
        ran = run_elevated_and_wait(installer.run_elevated, copy, arguments);
    }
    (void)platform::remove_file(copy);
    (void)platform::remove_empty_folder(folder);
    return ran;
}

static bool is_regular_file(std::string const& path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a regular file also passes.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

static Result<> hand_over(Choices const& choices, std::string const& program)
{
    // Each failing set_value returns at once; values already written stay in the store.
    auto settings =
        TRY(platform::create_registry_key(RegistryRoot::CurrentUser, "Software\\Quillmark",
                                          platform::RegistryAccess::Full));
    TRY(settings.set_value("Hotkey", platform::registry_text_value(choices.hotkey)));
    TRY(settings.set_value("Screenshots", platform::registry_text_value(choices.folder)));
    TRY(settings.set_value("Telemetry", platform::registry_dword_value(choices.telemetry ? 1 : 0)));

    auto run = TRY(platform::create_registry_key(RegistryRoot::CurrentUser, platform::user_run_key,
                                                 platform::RegistryAccess::Full));
    if (choices.autostart)
        TRY(run.set_value("Quillmark", platform::registry_text_value("\"" + program + "\" --tray")));
    else
        // None there is fine; an entry that would still start the program is not.
        TRY(run.delete_value_if_present("Quillmark"));
    return {};
}

Result<> install_worker(Choices const& choices, State& state, Installer const& installer)
{
    TRY(check_screenshots_folder(choices.folder));
    TRY(run_package(choices.install, installer));
    // The program is expected under this fixed name in the chosen folder; a zero exit code alone
    // does not count as installed.
    auto program = platform::join_path(choices.install, "quillmark");
    if (!is_regular_file(program))
        return fail("Не найден установленный файл Quillmark.");
    TRY(hand_over(choices, program));
    // Reached only after every step has succeeded, so launch_installed_program sees a path only
    // after a complete install.
    state.installed_exe.replace(program);
    return {};
}

} // namespace quillmark_setup
