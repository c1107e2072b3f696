/*
 * Builds the proposed choices in layers: fixed values first, then whatever the registry store
 * holds under the main program's hand-over key, its autostart entry, and an earlier installation's
 * uninstall record. Every lookup goes through value_of or text_of, which turn any open or query
 * failure into nullopt, so a missing key or value simply keeps the earlier proposal. The uninstall
 * location is read from both registry views and stripped of quotes.
 */
#include "setup/defaults.h"

#include "platform/known_folders.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/unicode.h"

#include <optional>

namespace quillmark_setup {

static constexpr std::string_view default_install_folder = "/opt/Quillmark";

static std::optional<platform::RegistryValue> value_of(platform::RegistryRoot root,
                                                       std::string_view key, std::string_view name,
                                                       platform::RegistryView view)
{
    // Returns nullopt both when the key cannot be opened and when the value is absent; callers
    // treat the two the same.
    auto opened = platform::open_registry_key(root, key, platform::RegistryAccess::Read, view);
    if (!opened)
        return std::nullopt;
    auto value = opened->query_value(name);
    if (!value)
        return std::nullopt;
    return *value;
}

static std::optional<std::string> text_of(platform::RegistryRoot root, std::string_view key,
                                          std::string_view name,
                                          platform::RegistryView view = platform::RegistryView::Native)
{
    // Adds text conversion to value_of; the native view is the default, as the hand-over values
    // are read.
    auto value = value_of(root, key, name, view);
    if (!value)
        return std::nullopt;
    return platform::registry_value_text(*value);
}

static std::string default_screenshots_folder()
{
    // Documents is preferred and the profile folder is the fallback; if neither resolves, the base
    // is empty and only the two fixed path parts remain.
    auto base = platform::known_folder(platform::KnownFolder::Documents);
    if (!base)
        base = platform::known_folder(platform::KnownFolder::Profile);
    return platform::join_path(
        platform::join_path(platform::to_utf8_lossy(base.value_or("")), "Quillmark"),
        "Screenshots");
}

static std::string without_surrounding_quotes(std::string_view text)
{
    // Strips every leading and trailing quote, not just one pair: text "/opt/Q" with its quotes
    // gives first = 1, last = 6, so substr(1, 6) = /opt/Q. Empty or all-quote text gives an empty
    // string.
    auto first = text.find_first_not_of('"');
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of('"');
    return std::string(text.substr(first, last - first + 1));
}

Choices setup_defaults()
{
    using platform::RegistryRoot;
    // These are the fixed proposals; each later lookup that succeeds replaces one of them.
    Choices choices { std::string(default_install_folder), "PrintScreen",
                      default_screenshots_folder(), false, true };

    constexpr std::string_view handover_key = "Software\\Quillmark";
    if (auto hotkey = text_of(RegistryRoot::CurrentUser, handover_key, "Hotkey"))
        choices.hotkey = *hotkey;
    if (auto folder = text_of(RegistryRoot::CurrentUser, handover_key, "Screenshots"))
        choices.folder = *folder;
    if (auto telemetry = value_of(RegistryRoot::CurrentUser, handover_key, "Telemetry",
                                  platform::RegistryView::Native)) {
        // A Telemetry value that does not read as a number is ignored; any nonzero number turns
        // statistics on.
        if (auto number = platform::registry_value_number(*telemetry))
            choices.telemetry = *number != 0;
    }

    // As the main program reads it: the Run value with its enabled autostart entry.
    choices.autostart = platform::login_start_command("Quillmark").has_value();

    // The 64-bit view comes last and so wins when both hold the value.
    for (auto view : { platform::RegistryView::Bits32, platform::RegistryView::Bits64 }) {
        auto location = text_of(RegistryRoot::LocalMachine,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmark",
                                "InstallLocation", view);
        // An empty InstallLocation is skipped, so it cannot wipe a location found in the other
        // view or the fixed default.
        if (location && !location->empty())
            choices.install = without_surrounding_quotes(*location);
    }
    return choices;
}

} // namespace quillmark_setup
