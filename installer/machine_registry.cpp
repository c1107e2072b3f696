/*
 * Reads and writes the installer's keys under HKEY_LOCAL_MACHINE through the platform registry
 * layer, always in the 64-bit view. Every access goes through machine_key, which creates the key
 * when full access is asked for and otherwise only opens it, so reads never create keys. Values
 * are read as text through text_value, and a missing key or value gives nothing or "". Writes and
 * deletions discard their results. The installer key holds the install folder as its default
 * value; the uninstall key holds the entry that write_uninstall_entry fills and that
 * uninstall_entries lists together with every other key under the same root.
 */
#include "installer/machine_registry.h"

#include "installer/product.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace installer {

using platform::RegistryAccess;
using platform::RegistryRoot;
using platform::RegistryView;

namespace {

std::optional<platform::RegistryKey> machine_key(std::string_view path, RegistryAccess access)
{
    // Full access goes through create_registry_key, which makes the key when it is missing; other
    // access only opens an existing key.
    auto key = access == RegistryAccess::Full
                   ? platform::create_registry_key(RegistryRoot::LocalMachine, path, access,
                                                   RegistryView::Bits64)
                   : platform::open_registry_key(RegistryRoot::LocalMachine, path, access,
                                                 RegistryView::Bits64);
    if (!key)
        return std::nullopt;
    return *key;
}

std::optional<std::string> text_value(platform::RegistryKey const& key, std::string_view name)
{
    auto value = key.query_value(name);
    // Nothing both when the query fails and when it succeeds but the value is absent.
    if (!value || !*value)
        return std::nullopt;
    return platform::registry_value_text(**value);
}

std::string quoted(std::string const& text)
{
    // DisplayIcon, InstallLocation and UninstallString are stored in double quotes; the engine
    // splits UninstallString back into words to find the uninstaller.
    return "\"" + text + "\"";
}

// Deletes a key of the package's with everything below, then the keys above it that held only
// it.
void delete_machine_key(std::string_view key)
{
    (void)platform::delete_registry_key(RegistryRoot::LocalMachine, key,
                                        platform::KeyDeletion::WithEverythingBelow,
                                        RegistryView::Bits64);
    (void)platform::delete_empty_registry_keys(RegistryRoot::LocalMachine, key,
                                               RegistryView::Bits64);
}

} // namespace

std::optional<std::string> registered_install_folder()
{
    auto key = machine_key(product::installer_key, RegistryAccess::Read);
    if (!key)
        return std::nullopt;
    // The empty name reads the key's default value.
    auto folder = text_value(*key, "");
    // A value that names no folder of its own (the root, a climb, a link to the root) is no
    // installation's folder, whatever wrote it.
    if (!folder || !platform::is_separate_folder(*folder))
        return std::nullopt;
    return folder;
}

void register_install_folder(std::string const& folder)
{
    if (auto key = machine_key(product::installer_key, RegistryAccess::Full))
        (void)key->set_value("", platform::registry_text_value(folder));
}

std::string registered_main_binary_name()
{
    auto key = machine_key(product::uninstall_key, RegistryAccess::Read);
    if (!key)
        return "";
    return text_value(*key, "MainBinaryName").value_or("");
}

std::string registered_uninstall_command()
{
    auto key = machine_key(product::uninstall_key, RegistryAccess::Read);
    if (!key)
        return "";
    return text_value(*key, "UninstallString").value_or("");
}

void write_uninstall_entry(std::string const& folder, std::uint32_t estimated_size_kb)
{
    auto key = machine_key(product::uninstall_key, RegistryAccess::Full);
    if (!key)
        return;
    auto program = platform::join_path(folder, product::main_program_file);
    auto uninstaller = platform::join_path(folder, product::uninstaller_file);
    // Set in one call, in this order. "MainBinaryName" holds the bare file name, not a path; the
    // next install reads it to find and remove an earlier program.
    std::pair<std::string_view, platform::RegistryValue> const values[] = {
        { "MainBinaryName", platform::registry_text_value(product::main_program_file) },
        { "DisplayName", platform::registry_text_value(product::display_name) },
        { "DisplayIcon", platform::registry_text_value(quoted(program)) },
        { "DisplayVersion", platform::registry_text_value(product::version) },
        { "Publisher", platform::registry_text_value(product::publisher) },
        { "InstallLocation", platform::registry_text_value(quoted(folder)) },
        { "UninstallString", platform::registry_text_value(quoted(uninstaller)) },
        { "NoModify", platform::registry_dword_value(1) },
        { "NoRepair", platform::registry_dword_value(1) },
        { "EstimatedSize", platform::registry_dword_value(estimated_size_kb) },
    };
    (void)key->set_values(values);
}

void delete_uninstall_entry()
{
    delete_machine_key(product::uninstall_key);
}

void delete_installer_key()
{
    delete_machine_key(product::installer_key);
}

std::vector<UninstallEntry> uninstall_entries()
{
    std::vector<UninstallEntry> entries;
    auto root = machine_key(product::uninstall_root_key, RegistryAccess::Read);
    if (!root)
        return entries;
    auto names = root->subkey_names();
    if (!names)
        return entries;
    for (auto const& name : *names) {
        // Each subkey is opened by its full path; one that cannot be opened is skipped without a
        // report.
        auto key = machine_key(std::string(product::uninstall_root_key) + "\\" + name,
                               RegistryAccess::Read);
        if (!key)
            continue;
        UninstallEntry entry;
        entry.key_name = name;
        auto default_value = key->query_value("");
        // True only when the query succeeded and the value exists, whatever its type.
        entry.has_default_value = default_value && default_value->has_value();
        entry.display_name = text_value(*key, "DisplayName").value_or("");
        entry.publisher = text_value(*key, "Publisher").value_or("");
        entry.display_version = text_value(*key, "DisplayVersion").value_or("");
        entry.uninstall_string = text_value(*key, "UninstallString").value_or("");
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace installer
