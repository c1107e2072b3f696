/*
 * Carries out an install in two sections and then the steps that follow them. The runtime section
 * runs the packed bootstrapper from a private temporary folder when the runtime is missing. The
 * program section closes the running program, writes each packed file beside its place and renames
 * it over, records the folder and the uninstall entry, and updates the launchers and the hand-over
 * values. Each section returns either nothing, meaning go on, or the outcome that stops the whole
 * install, and install() returns at the first stop. Progress moves through fixed fractions from
 * 0.1 to 1.0 as the program section passes its steps, and a file that cannot be written becomes a
 * question to the sink unless the run is silent.
 */
#include "installer/install_sequence.h"

#include "installer/desktop_entries.h"
#include "installer/machine_registry.h"
#include "installer/product.h"
#include "installer/running_program.h"
#include "installer/user_steps.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {

namespace {

// Handed to the bootstrapper as its two arguments, in this order.
constexpr std::string_view bootstrapper_arguments[] = { "/silent", "/install" };

// Any partial kilobyte counts as a whole one: (1500 + 1023) / 1024 = 2, while 0 bytes gives 0.
std::uint64_t kilobytes_rounded_up(std::uint64_t bytes)
{
    return (bytes + 1023) / 1024;
}

std::string_view as_text(std::span<std::uint8_t const> bytes)
{
    return { reinterpret_cast<char const*>(bytes.data()), bytes.size() };
}

// Writes bytes beside path and renames them over it, so that the old file stays whole until the
// new one is.
Result<> replace_file(std::string const& path, std::string_view bytes, unsigned mode)
{
    // When path has no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is taken
    // as the name.
    auto name = path.substr(path.rfind('/') + 1);
    // A hidden name carrying the process id, such as ".prog.new-4321", in the same folder, so the
    // rename stays on one file system and two runs at once do not share a temporary file.
    auto beside = platform::with_file_name(path, "." + name + ".new-" + std::to_string(::getpid()));
    (void)platform::remove_file(beside);
    // A leftover from an earlier run is removed first so that write_new_file can create the file
    // afresh.
    auto written = platform::write_new_file(beside, bytes, mode);
    // chmod sets exactly these bits, whatever write_new_file left; each step runs only if every
    // step before it succeeded.
    if (written && ::chmod(beside.c_str(), mode) != 0)
        written = fail(platform::last_os_error_text());
    // rename replaces path in one step, so readers see either the old file or the whole new one.
    if (written && ::rename(beside.c_str(), path.c_str()) != 0)
        written = fail(platform::last_os_error_text());
    // On any failure the half-made file is removed and the first error is returned.
    if (!written)
        (void)platform::remove_file(beside);
    return written;
}

// Writes one installed file, asking what to do when it cannot be written. Nothing when it was
// written or skipped; the abort otherwise. A silent run cannot ask, and does not go on as if
// the file were there: it aborts, with the question's text on standard error.
std::optional<SequenceOutcome> install_file(std::string const& path, std::string_view bytes,
                                            unsigned mode, RunKind kind, ProgressSink& sink)
{
    // Loops only for Retry; a success or any other answer leaves the function.
    while (true) {
        auto written = replace_file(path, bytes, mode);
        if (written)
            return std::nullopt;
        auto question = file_error_question(path);
        if (kind == RunKind::Silent) {
            std::fprintf(stderr, "%s\n%s\n", question.c_str(), written.error().c_str());
            return abort_sequence(written.error(), sink);
        }
        // Runs that are not silent put the question to the sink and act on its answer.
        switch (sink.ask_file_error(question)) {
        case FileErrorAnswer::Abort:
            return abort_sequence(written.error(), sink);
        case FileErrorAnswer::Retry:
            continue;
        // Ignore leaves whatever was at path in place and records the skip in the details.
        case FileErrorAnswer::Ignore:
            sink.add_detail("Пропуск: " + path);
            return std::nullopt;
        }
    }
}

// The words of the "/ARGS" text, split as a Windows program splits its command line.
std::vector<std::string> start_arguments(std::string const& text)
{
    // The first word of a command line is split by different rules, since it is a program name, so
    // a placeholder takes that place and is then dropped: the text --open "my file" gives the two
    // words --open and my file.
    auto words = platform::split_command_line("program " + text);
    words.erase(words.begin());
    return words;
}

std::optional<SequenceOutcome> runtime_section(InstallRun const& run, ProgressSink& sink)
{
    // Nothing is done in update mode or when the runtime is there; because of the short-circuit,
    // the check is asked only outside update mode.
    if (run.modes.update || run.runtime.runtime_is_present())
        return std::nullopt;
    auto const* bootstrapper = run.payload.file(packed::runtime_bootstrapper);
    // Written into a fresh private folder: a fixed name in the shared temporary folder could be
    // a link another user prepared for root to write through.
    auto folder = platform::create_private_temporary_folder("quillmark-installer-").value_or("");
    // Stays "-1" when the bootstrapper is not packed, when the folder or the file cannot be made,
    // or when the program did not exit normally, so each of these ends in the abort below.
    std::string code = "-1";
    if (bootstrapper != nullptr && !folder.empty()) {
        auto path = platform::join_path(folder, packed::runtime_bootstrapper);
        if (platform::write_new_file(path, as_text(bootstrapper->bytes), 0700)) {
            sink.set_status("Установка WebKitGTK...");
            std::vector<std::string> arguments(std::begin(bootstrapper_arguments),
                                               std::end(bootstrapper_arguments));
            auto outcome = platform::run_program_and_wait(path, arguments);
            if (auto const* exited = std::get_if<platform::ProgramExited>(&outcome))
                code = std::to_string(exited->code);
        }
    }
    // The folder is removed whatever happened, with errors ignored.
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Only exit code 0 counts as installed.
    if (code == "0") {
        sink.add_detail("WebKitGTK успешно установлен");
        return std::nullopt;
    }
    sink.add_detail("Ошибка: Не удалось установить WebKitGTK, код выхода: " + code);
    return abort_sequence(
        "Не удалось установить WebKitGTK! Приложение не может работать без него. Попробуйте "
        "перезапустить установщик.",
        sink);
}

// The program the uninstall entry named before this install, or "" when it named none.
std::string previous_program_path(std::string const& folder, std::string const& previous_name)
{
    return previous_name.empty() ? std::string() : platform::join_path(folder, previous_name);
}

bool may_create_launchers(InstallRun const& run)
{
    // An earlier installation through the installer service always allows new launchers; otherwise
    // update or no-shortcuts mode forbids them.
    return run.earlier_msi || !(run.modes.update || run.modes.no_shortcuts);
}

// A "MainBinaryName" that names a file in the install folder, and nothing else.
bool is_plain_file_name(std::string const& name)
{
    // Keeps the removal in program_section inside the install folder: names such as "..", "a/b" or
    // "" are refused.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::uint32_t estimated_size_kb(InstallRun const& run, std::string const& uninstaller)
{
    // An uninstaller that cannot be looked at counts as 0 bytes. Each size is rounded down on its
    // own, so two files of 1500 bytes give 1 + 1 = 2, unlike required_space_kb.
    struct stat status;
    std::uint64_t uninstaller_bytes =
        ::stat(uninstaller.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    auto const* program = run.payload.file(packed::main_program);
    std::uint64_t program_bytes = program ? program->bytes.size() : 0;
    return static_cast<std::uint32_t>(program_bytes / 1024 + uninstaller_bytes / 1024);
}

std::optional<SequenceOutcome> program_section(InstallRun const& run, InstallChoices const& choices,
                                               ProgressSink& sink)
{
    auto const kind = run.modes.kind;
    auto const& folder = choices.install_folder;
    auto program = platform::join_path(folder, product::main_program_file);
    sink.set_progress(0.1);
    (void)platform::create_folder_all(folder);
    sink.add_detail("Папка установки: " + folder);

    // The updater's program ends by itself after starting the package: it gets the time to.
    ClosingTimes times;
    if (run.modes.update)
        times.before_terminate = std::chrono::seconds(5);
    // A returned text means the program could not be closed; it becomes the abort text.
    if (auto not_closed = close_running_program(program, kind, sink, times))
        return abort_sequence(*not_closed, sink);
    sink.set_progress(0.2);

    struct Installed {
        std::string_view name;
        std::span<std::uint8_t const> bytes;
        unsigned mode;
    };
    std::vector<Installed> files;
    // The program and the icon are installed only when they are packed; the uninstaller is always
    // written, from the marked engine the payload carries.
    if (auto const* packed_program = run.payload.file(packed::main_program))
        files.push_back({ product::main_program_file, packed_program->bytes, 0755 });
    if (auto const* icon = run.payload.file(packed::icon))
        files.push_back({ product::icon_file, icon->bytes, 0644 });
    files.push_back({ product::uninstaller_file, run.payload.uninstaller(), 0755 });
    for (auto const& file : files) {
        auto path = platform::join_path(folder, file.name);
        sink.set_status("Извлечение: " + std::string(file.name));
        sink.add_detail("Извлечение: " + std::string(file.name));
        // A stop from any file ends the section at once, leaving the files already written in
        // place.
        if (auto stopped = install_file(path, as_text(file.bytes), file.mode, kind, sink))
            return stopped;
    }
    sink.set_progress(0.6);

    register_install_folder(folder);
    // Read before write_uninstall_entry, which overwrites "MainBinaryName" with this install's
    // program name; read afterwards, the earlier program's name would be lost.
    auto previous_name = registered_main_binary_name();
    // An earlier program under another name is removed, so the folder keeps only this one.
    if (is_plain_file_name(previous_name) && previous_name != product::main_program_file)
        (void)platform::remove_file(platform::join_path(folder, previous_name));
    auto uninstaller = platform::join_path(folder, product::uninstaller_file);
    // Runs after the files are written, so the uninstaller's size can be read from disk.
    write_uninstall_entry(folder, estimated_size_kb(run, uninstaller));
    sink.set_progress(0.7);

    // A launcher that points at the program of the earlier install is pointed at this one.
    auto places = menu_launcher_places();
    update_launchers({ .places = places,
                       .old_program = previous_program_path(folder, previous_name),
                       .new_program = program,
                       .folder = folder },
                     may_create_launchers(run));
    // An interactive install leaves the desktop launcher to the finish page.
    if (kind != RunKind::Interactive)
        add_desktop_launcher(run, folder, previous_name);
    sink.set_progress(0.8);

    if (!run.modes.update)
        write_hand_over_values(run.user, choices.hand_over, program);
    sink.set_progress(1.0);
    return std::nullopt;
}

} // namespace

std::string file_error_question(std::string const& path)
{
    return "Невозможно открыть файл для записи: \n\t\"" + path +
           "\"\n\"Прервать\": остановить установку;\n\"Повтор\": повторить попытку;\n\"Пропуск\": "
           "пропустить это действие.";
}

void add_desktop_launcher(InstallRun const& run, std::string const& folder,
                          std::string const& previous_name)
{
    update_desktop_launcher(run.user, previous_program_path(folder, previous_name),
                            platform::join_path(folder, product::main_program_file),
                            may_create_launchers(run));
}

std::uint64_t required_space_kb(Payload const& payload)
{
    std::uint64_t total = 0;
    // Only these two files are counted, each rounded up on its own; the icon and the uninstaller
    // are not.
    for (auto name : { packed::runtime_bootstrapper, packed::main_program })
        if (auto const* file = payload.file(name))
            total += kilobytes_rounded_up(file->bytes.size());
    return total;
}

SequenceOutcome install(InstallRun const& run, InstallChoices const& choices, ProgressSink& sink)
{
    if (auto stopped = runtime_section(run, sink))
        return *stopped;
    if (auto stopped = program_section(run, choices, sink))
        return *stopped;

    auto const kind = run.modes.kind;
    // A failed start is only noted in the details; the install still counts as completed.
    if (kind != RunKind::Interactive && run.modes.start_afterwards) {
        auto program = platform::join_path(choices.install_folder, product::main_program_file);
        auto arguments = start_arguments(run.modes.start_arguments);
        if (auto started = run.user.start(program, arguments, choices.install_folder); !started)
            sink.add_detail(started.error());
    }
    if (kind != RunKind::Silent)
        write_installer_language(run.user);
    // An empty outcome is ExitCode::Completed with no abort text.
    return {};
}

} // namespace installer
