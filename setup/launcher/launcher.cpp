/*
 * Makes sure the webview runtime loads before the process becomes the setup program proper. If the
 * runtime is missing, it writes the carried bootstrapper to a temporary file, runs it with
 * silent-install arguments and deletes it, judging success only by a zero exit code. Then it
 * replaces the process image with the webview half, so run_setup_launcher returns only when that
 * replacement fails.
 */
#include "setup/launcher/launcher.h"

#include "setup/setup_failure.h"

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/webkit_runtime.h"

#include <unistd.h>

#include <array>
#include <string>
#include <variant>

namespace quillmark_setup {

static bool install_webview_runtime(std::span<std::uint8_t const> bootstrapper)
{
    auto path = platform::join_path(platform::temporary_folder(),
                                    "Quillmark-WebKitGTK-" + std::to_string(::getpid()));
    // A file of an earlier process with the same number; anything else there is not ours and
    // makes the write fail.
    (void)platform::remove_file(path);
    auto written = platform::write_new_file(
        path, { reinterpret_cast<char const*>(bootstrapper.data()), bootstrapper.size() }, 0700);
    // Any outcome other than a normal exit with code 0 counts as failure, and so does a failed
    // write.
    bool installed = false;
    if (written) {
        std::array<std::string, 2> const arguments { "/silent", "/install" };
        auto outcome = platform::run_program_and_wait(path, arguments);
        auto const* exited = std::get_if<platform::ProgramExited>(&outcome);
        installed = exited != nullptr && exited->code == 0;
    }
    (void)platform::remove_file(path);
    return installed;
}

int run_setup_launcher(char* const* argv, CarriedPrograms const& programs)
{
    // Short-circuit: the bootstrapper runs only when the runtime does not already load.
    if (!platform::is_webkit_runtime_loadable() && !install_webview_runtime(programs.bootstrapper)) {
        platform::show_information_message(
            "Quillmark Setup", "Не удалось установить WebKitGTK для интерфейса. Проверьте "
                               "подключение к интернету и запустите установщик ещё раз.");
        return 0;
    }
    auto replaced = platform::replace_with_program_image(programs.webview_half, "quillmark-setup", argv);
    // Reached only when the replacement failed, since a successful one does not return.
    print_setup_failure(replaced.error());
    return setup_failure_exit_code;
}

} // namespace quillmark_setup
