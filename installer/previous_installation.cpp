/*
 * Finds an earlier installation among the uninstall entries, weighs its version against the
 * package's, and runs its uninstaller. find_previous_installation prefers an installer-service
 * entry matched by display name and publisher, else the entry keyed by the product's name.
 * remove_previous_installation runs that command and judges it by exit code and by whether the
 * main program file is left.
 */
#include "installer/previous_installation.h"

#include "base/ascii.h"
#include "installer/machine_registry.h"
#include "installer/product.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <array>
#include <charconv>
#include <sys/stat.h>

namespace installer {

namespace {

std::optional<std::array<unsigned long, 3>> version_numbers(std::string_view text)
{
    std::array<unsigned long, 3> numbers {};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        auto end = i + 1 < numbers.size() ? text.find('.') : text.size();
        if (end == std::string_view::npos)
            return std::nullopt;
        auto part = text.substr(0, end);
        auto [rest, error] = std::from_chars(part.data(), part.data() + part.size(), numbers[i]);
        if (part.empty() || error != std::errc() || rest != part.data() + part.size())
            return std::nullopt;
        text.remove_prefix(std::min(text.size(), end + 1));
    }
    return numbers;
}

std::string lower(std::string_view text)
{
    std::string out;
    for (char c : text)
        out += ascii_lower(c);
    return out;
}

// lstat, so a dangling symbolic link still counts as present.
bool exists(std::string const& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// Folds every outcome that is not a normal exit into ExitCode::Aborted, which
// remove_previous_installation reports as Failed.
int exit_code_of(platform::ProgramOutcome const& outcome)
{
    if (auto const* exited = std::get_if<platform::ProgramExited>(&outcome))
        return exited->code;
    return static_cast<int>(ExitCode::Aborted);
}

// Runs the program the first word names with the other words as its arguments, and waits.
int run_words(std::vector<std::string> words)
{
    // An empty command, as an own entry with no uninstall string gives, runs nothing and ends as
    // Aborted.
    if (words.empty() || words.front().empty())
        return static_cast<int>(ExitCode::Aborted);
    auto program = words.front();
    words.erase(words.begin());
    return exit_code_of(platform::run_program_and_wait(program, words));
}

} // namespace

std::optional<int> compare_versions(std::string_view a, std::string_view b)
{
    // Empty versions are settled before parsing: both empty give 0, and compare_versions("2.1.0",
    // "") gives 1.
    if (a.empty() || b.empty())
        return a.empty() == b.empty() ? std::optional<int>(0) : (a.empty() ? -1 : 1);
    auto first = version_numbers(a);
    auto second = version_numbers(b);
    if (!first || !second)
        return std::nullopt;
    // std::array compares element by element, so "2.10.0" is newer than "2.9.0", unlike a text
    // comparison.
    return *first < *second ? -1 : *first == *second ? 0 : 1;
}

std::optional<PreviousInstallation> find_previous_installation()
{
    auto entries = uninstall_entries();
    std::optional<PreviousInstallation> found;
    // Name and publisher are joined before comparing, so a different split of the same letters
    // between the two also matches.
    auto wanted = lower(std::string(product::display_name) + std::string(product::publisher));
    for (auto const& entry : entries) {
        if (lower(entry.display_name + entry.publisher) != wanted)
            continue;
        if (lower(entry.uninstall_string).starts_with("msiexec"))
            found = PreviousInstallation { .is_msi = true,
                                           .msi_uninstall_command = entry.uninstall_string,
                                           .installed_version = entry.display_version,
                                           .comparison = std::nullopt };
        // Only the first matching entry is weighed: when its command is not msiexec, the search
        // falls through to the key-name lookup below.
        break;
    }
    if (!found) {
        auto own = std::ranges::find_if(entries, [](UninstallEntry const& entry) {
            return equal_ignoring_ascii_case(entry.key_name, product::display_name);
        });
        if (own == entries.end() || (!own->has_default_value && own->uninstall_string.empty()))
            return std::nullopt;
        found = PreviousInstallation { .is_msi = false,
                                       .msi_uninstall_command = {},
                                       .installed_version = own->display_version,
                                       .comparison = std::nullopt };
    }
    // An empty installed version against "2.1.0" gives 1, the package counting as newer.
    found->comparison = compare_versions(product::version, found->installed_version);
    return found;
}

PreviousRemoval remove_previous_installation(PreviousInstallation const& previous, RunKind kind,
                                             std::string const& install_folder)
{
    int code = 0;
    // Read before the uninstaller runs; it feeds both the _?= word and the cleanup afterwards.
    auto earlier_folder = registered_install_folder().value_or("");
    if (previous.is_msi) {
        code = run_words(platform::split_command_line(previous.msi_uninstall_command));
    } else {
        std::string command;
        // Every entry is scanned and the last one with the product's key name wins; none leaves
        // the command empty.
        for (auto const& entry : uninstall_entries())
            if (equal_ignoring_ascii_case(entry.key_name, product::display_name))
                command = entry.uninstall_string;
        auto words = platform::split_command_line(command);
        if (kind == RunKind::Passive)
            words.emplace_back("/P");
        words.push_back("_?=" + earlier_folder);
        code = run_words(std::move(words));
    }
    // Success also needs the main program gone from install_folder, the target of this install,
    // not the earlier folder.
    if (code == 0 && !exists(platform::join_path(install_folder, product::main_program_file))) {
        // Cleanup applies only to the own kind with a known folder; failures to remove are
        // ignored.
        if (!previous.is_msi && !earlier_folder.empty()) {
            (void)platform::remove_file(
                platform::join_path(earlier_folder, product::uninstaller_file));
            (void)platform::remove_empty_folder(earlier_folder);
        }
        return PreviousRemoval::Removed;
    }
    // The installer service's own "cancelled" code, 1602, cannot reach a Linux parent, whose exit
    // codes are a byte: a cancelled uninstaller of either kind ends with 1.
    if (code == static_cast<int>(ExitCode::Cancelled))
        return PreviousRemoval::Cancelled;
    return PreviousRemoval::Failed;
}

} // namespace installer
