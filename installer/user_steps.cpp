/*
 * Runs the per-user install and uninstall steps, either in this process or, for another desktop
 * user, in the engine started as that user. Each step is a row in a named table with a fixed
 * argument count. perform either calls the row directly or puts user_step_argument and the name in
 * front of the arguments and hands them to DesktopUser::run_engine, whose output becomes the
 * answer. On the other side, run_user_step looks the row up again and prints its answer. Answers
 * are one text: several fields are joined by NUL characters, and flags are written as "1" or "0".
 */
#include "installer/user_steps.h"

#include "base/verify.h"
#include "installer/desktop_entries.h"
#include "installer/product.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <filesystem>
#include <functional>
#include <iostream>

namespace installer {

using platform::RegistryAccess;
using platform::RegistryRoot;

namespace {

// Flags cross the process boundary as text; readers compare with "1", so any other answer reads as
// false.
constexpr std::string_view yes = "1";
constexpr std::string_view no = "0";

// Nothing when the key cannot be opened or the query yields no value; the value is turned into
// text by platform::registry_value_text.
std::optional<std::string> user_text(std::string_view key, std::string_view name)
{
    auto opened = platform::open_registry_key(RegistryRoot::CurrentUser, key, RegistryAccess::Read);
    if (!opened)
        return std::nullopt;
    auto value = opened->query_value(name);
    if (!value || !*value)
        return std::nullopt;
    return platform::registry_value_text(**value);
}

// Creates the key path as needed; a failed create or write is dropped without a report.
void set_user_text(std::string_view key, std::string_view name, std::string_view text)
{
    if (auto opened =
            platform::create_registry_key(RegistryRoot::CurrentUser, key, RegistryAccess::Full))
        (void)opened->set_value(name, platform::registry_text_value(text));
}

// Opens only an existing key, so deleting from a missing key creates nothing.
void delete_user_value(std::string_view key, std::string_view name)
{
    if (auto opened =
            platform::open_registry_key(RegistryRoot::CurrentUser, key, RegistryAccess::Full))
        (void)opened->delete_value(name);
}

// The uninstall's deletion of a value: the keys that held only it go with it.
void delete_user_value_and_empty_keys(std::string_view key, std::string_view name)
{
    // The value goes first, so the key can count as empty when the empty keys are deleted.
    delete_user_value(key, name);
    (void)platform::delete_empty_registry_keys(RegistryRoot::CurrentUser, key);
}

// The Run value with its autostart entry; the autostart folder goes when that entry was the
// last in it, for it was made for the entry.
void delete_run_value()
{
    // Whether the entry existed is checked before the deletion, which takes the entry with it;
    // symlink_status does not follow links, so a dangling link still counts as present.
    auto entry = platform::autostart_entry_path(product::run_value);
    std::error_code ignored;
    bool had_entry = entry && std::filesystem::symlink_status(*entry, ignored).type() !=
                                  std::filesystem::file_type::not_found;
    delete_user_value_and_empty_keys(product::run_key, product::run_value);
    // The folder is only touched when this entry was in it, and is removed only if it is now
    // empty.
    if (had_entry)
        (void)platform::remove_empty_folder(platform::parent_folder(*entry));
}

// "" when the user has no desktop folder: none is made for a launcher.
std::string desktop_launcher_path()
{
    auto desktop = platform::known_folder(platform::KnownFolder::Desktop);
    if (!desktop || !platform::is_folder(*desktop))
        return "";
    return platform::join_path(*desktop, product::desktop_entry_file);
}

// The steps, each run in the desktop user's own environment.

std::string read_hand_over_here()
{
    // Documents falls back to the profile folder.
    auto documents = platform::known_folder(platform::KnownFolder::Documents);
    if (!documents)
        documents = platform::known_folder(platform::KnownFolder::Profile);
    HandOverValues values { .hotkey = "PrintScreen",
                            .screenshots_folder = platform::join_path(
                                platform::join_path(documents.value_or(""), "Quillmark"),
                                "Screenshots"),
                            .autostart = false };
    // An empty stored text counts as unset and keeps the default.
    if (auto hotkey = user_text(product::hand_over_key, "Hotkey"); hotkey && !hotkey->empty())
        values.hotkey = *hotkey;
    if (auto folder = user_text(product::hand_over_key, "Screenshots"); folder && !folder->empty())
        values.screenshots_folder = *folder;
    // As the main program reads it: the Run value with its enabled autostart entry.
    if (auto run = platform::login_start_command(product::run_value); run && !run->empty())
        values.autostart = true;
    // Three NUL-separated fields in the order read_hand_over_values unpacks them. A NUL inside a
    // stored text would yield more than three fields, which the reader takes as failure.
    return values.hotkey + '\0' + values.screenshots_folder + '\0' +
           std::string(values.autostart ? yes : no);
}

// The screenshots folder is created before its path is written, and a failure to create it is
// ignored. The Run command quotes program so a path with spaces stays one argument.
void write_hand_over_here(std::string const& hotkey, std::string const& folder, bool autostart,
                          std::string const& program)
{
    (void)platform::create_folder_all(folder);
    set_user_text(product::hand_over_key, "Hotkey", hotkey);
    set_user_text(product::hand_over_key, "Screenshots", folder);
    if (autostart)
        set_user_text(product::run_key, product::run_value, "\"" + program + "\" --tray");
    else
        delete_user_value(product::run_key, product::run_value);
}

void update_desktop_launcher_here(std::string const& old_program, std::string const& new_program,
                                  bool may_create)
{
    // An empty path means no desktop folder, so no launcher is updated or made.
    auto path = desktop_launcher_path();
    if (path.empty())
        return;
    // A one-element array is the list of places that update_launchers and remove_launchers take.
    std::string const places[] = { path };
    update_launchers({ .places = places,
                       .old_program = old_program,
                       .new_program = new_program,
                       .folder = platform::parent_folder(new_program),
                       .mode = EntryMode::Executable },
                     may_create);
}

// The desktop launcher and the Run value go on every call. Only with delete_data do the language
// value and both application folders go; each folder is removed recursively and its errors are
// ignored.
void remove_user_parts_here(std::string const& program, bool delete_data)
{
    if (auto path = desktop_launcher_path(); !path.empty()) {
        std::string const places[] = { path };
        remove_launchers(places, program);
    }
    delete_run_value();
    if (!delete_data)
        return;
    delete_user_value_and_empty_keys(product::installer_key, product::language_value);
    for (auto folder : { platform::KnownFolder::Config, platform::KnownFolder::LocalAppData }) {
        if (auto base = platform::known_folder(folder)) {
            std::error_code ignored;
            std::filesystem::remove_all(platform::join_path(*base, product::application_id),
                                        ignored);
        }
    }
}

// Splits on NUL and always yields at least one field: n separators give n+1 fields, and an empty
// text gives one empty field. Example: "a\0b\0" gives "a", "b" and an empty third field.
std::vector<std::string> fields(std::string_view text)
{
    std::vector<std::string> found;
    while (true) {
        auto end = text.find('\0');
        found.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return found;
        text.remove_prefix(end + 1);
    }
}

// A step by name: what it does here with its arguments, and the number of arguments it takes.
struct Step {
    std::string_view name;
    // Checked on both sides: perform verifies it, and run_user_step answers a mismatch with exit
    // code 1.
    std::size_t argument_count;
    std::function<std::string(std::span<std::string const>)> run;
};

std::vector<Step> const& steps()
{
    // Built once, on first use. find_step returns the first row with a given name.
    static std::vector<Step> const table = {
        { "read-hand-over", 0, [](auto) { return read_hand_over_here(); } },
        { "write-hand-over", 4,
          [](auto a) {
              // The order is hotkey, folder, autostart flag, program, as write_hand_over_values
              // sends them.
              write_hand_over_here(a[0], a[1], a[2] == yes, a[3]);
              return std::string();
          } },
        { "config-file", 1,
          [](auto a) {
              auto config = platform::known_folder(platform::KnownFolder::Config);
              if (!config)
                  return std::string();
              // a[0] is a path below the configuration folder; a missing folder or an unreadable
              // file gives an empty answer.
              return platform::read_file(platform::join_path(*config, a[0])).value_or("");
          } },
        { "write-language", 0,
          [](auto) {
              set_user_text(product::installer_key, product::language_value, product::language_id);
              return std::string();
          } },
        { "has-language", 0,
          [](auto) {
              auto language = user_text(product::installer_key, product::language_value);
              // An empty stored value counts as absent.
              return std::string(language && !language->empty() ? yes : no);
          } },
        { "desktop-launcher", 3,
          [](auto a) {
              update_desktop_launcher_here(a[0], a[1], a[2] == yes);
              return std::string();
          } },
        { "remove-user-parts", 2,
          [](auto a) {
              remove_user_parts_here(a[0], a[1] == yes);
              return std::string();
          } },
    };
    return table;
}

Step const* find_step(std::string_view name)
{
    for (auto const& step : steps())
        if (step.name == name)
            return &step;
    return nullptr;
}

// Runs a step where it belongs: here, or in the engine started as the user. A step that fails
// to run as the user answers nothing.
std::string perform(DesktopUser const& user, std::string_view name,
                    std::vector<std::string> arguments)
{
    auto const* step = find_step(name);
    // A wrong name or count here fails VERIFY, while run_user_step answers the same mistake with
    // exit code 1.
    VERIFY(step != nullptr && step->argument_count == arguments.size());
    if (user.is_self())
        return step->run(arguments);
    // The engine gets user_step_argument, the step name, then the arguments; run_user_step
    // receives what follows user_step_argument, so its arguments[0] is the name.
    arguments.insert(arguments.begin(), { std::string(user_step_argument), std::string(name) });
    // A run that fails answers an empty text. Each caller then falls back: one empty field is not
    // three, and "" does not match "1".
    return user.run_engine(arguments).value_or("");
}

std::string flag(bool value)
{
    return std::string(value ? yes : no);
}

} // namespace

HandOverValues read_hand_over_values(DesktopUser const& user)
{
    // An empty or failed answer splits into one field, so any count other than three means the
    // step did not run.
    auto read = fields(perform(user, "read-hand-over", {}));
    if (read.size() != 3) {
        // The step could not run as the user: the built-in defaults, with no folder to
        // propose beyond the user's home.
        return { .hotkey = "PrintScreen",
                 .screenshots_folder = platform::join_path(user.variable("HOME").value_or(""),
                                                           "Quillmark/Screenshots"),
                 .autostart = false };
    }
    return { .hotkey = read[0], .screenshots_folder = read[1], .autostart = read[2] == yes };
}

void write_hand_over_values(DesktopUser const& user, HandOverValues const& values,
                            std::string const& program)
{
    perform(user, "write-hand-over",
            { values.hotkey, values.screenshots_folder, flag(values.autostart), program });
}

std::string read_user_config_file(DesktopUser const& user, std::string const& name)
{
    return perform(user, "config-file", { name });
}

void write_installer_language(DesktopUser const& user)
{
    perform(user, "write-language", {});
}

bool has_installer_language(DesktopUser const& user)
{
    // Anything but "1", including the empty answer of a failed run, reads as no language stored.
    return perform(user, "has-language", {}) == yes;
}

void update_desktop_launcher(DesktopUser const& user, std::string const& old_program,
                             std::string const& new_program, bool may_create)
{
    perform(user, "desktop-launcher", { old_program, new_program, flag(may_create) });
}

void remove_user_parts(DesktopUser const& user, std::string const& program, bool delete_data)
{
    perform(user, "remove-user-parts", { program, flag(delete_data) });
}

// arguments[0] is the step name, and the rest must match that step's count exactly.
int run_user_step(std::span<std::string const> arguments)
{
    if (arguments.empty())
        return 1;
    auto const* step = find_step(arguments[0]);
    if (step == nullptr || arguments.size() - 1 != step->argument_count)
        return 1;
    // The answer is flushed before 0 is returned, so all of it is written out before the process
    // exits.
    std::cout << step->run(arguments.subspan(1)) << std::flush;
    return 0;
}

} // namespace installer
