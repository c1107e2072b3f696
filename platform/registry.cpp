#include "platform/registry.h"

#include "base/split.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/paths.h"
#include "platform/registry_file.h"
#include "platform/unicode.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace platform {

namespace {

// Changes within this process are serialised so that none is lost between reading and
// replacing a file; readers need no lock because files are replaced atomically.
std::mutex s_change_mutex;
// The damaged files that changes set aside, until take_registry_recoveries; under
// s_change_mutex.
std::vector<RegistryRecovery> s_recoveries;

std::string missing_text()
{
    return os_error_text(ENOENT);
}

bool is_valid_name(std::string_view name)
{
    return is_valid_utf8(name) &&
           name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

Result<std::vector<std::string>> split_key_path(RegistryRoot root, std::string_view path,
                                                RegistryView view)
{
    std::vector<std::string> components;
    while (!path.empty()) {
        auto end = path.find('\\');
        auto component = path.substr(0, end);
        if (component.empty() || !is_valid_name(component))
            return fail(os_error_text(EINVAL));
        components.emplace_back(component);
        if (end == std::string_view::npos)
            break;
        path.remove_prefix(end + 1);
        if (path.empty())
            return fail(os_error_text(EINVAL));
    }
    if (view == RegistryView::Bits32 && root == RegistryRoot::LocalMachine && !components.empty() &&
        registry_names_equal(components[0], "Software") &&
        (components.size() < 2 || !registry_names_equal(components[1], "Wow6432Node")))
        components.insert(components.begin() + 1, "Wow6432Node");
    if (components.size() > registry_max_depth)
        return fail(os_error_text(EINVAL));
    return components;
}

struct RootFile {
    std::string path;
    // Nothing when there is no file: an empty root.
    std::optional<std::string> content;
};

Result<RootFile> read_root_file(RegistryRoot root)
{
    auto path = registry_file_path(root);
    if (!path)
        return fail(missing_text());
    auto content = TRY(read_file_if_present(*path));
    return RootFile { std::move(*path), std::move(content) };
}

// "Файл реестра <path> повреждён (строка N: ...), и исправить его не удалось: <why>".
std::string not_set_aside_text(std::string const& path, std::string const& problem,
                               std::string const& why)
{
    return "Файл реестра " + path + " повреждён (" + problem +
           "), и исправить его не удалось: " + why;
}

// A time stamp for names of files, in UTC: "20260301T101500Z".
std::string utc_time_stamp()
{
    std::time_t now = std::time(nullptr);
    std::tm parts {};
    ::gmtime_r(&now, &parts);
    std::array<char, 32> text {};
    auto length = std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &parts);
    return std::string(text.data(), length);
}

// Keeps the bytes, on disk, in a new file beside the damaged one, open to its owner only:
// "<path>.damaged-<time stamp>", with "-2", "-3", ... after it when that name is taken. The
// name of the copy.
Result<std::string> keep_damaged_copy(std::string const& path, std::string_view bytes)
{
    constexpr int max_attempts = 100;
    auto base = path + ".damaged-" + utc_time_stamp();
    for (int attempt = 1;; ++attempt) {
        auto name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        auto created = write_new_file(name, bytes, 0600, Durability::OnDisk);
        if (created)
            return name;
        // A name that is taken belongs to someone else; any other failure leaves at most a
        // part of this copy.
        if (created.error() == os_error_text(EEXIST) && attempt < max_attempts)
            continue;
        if (created.error() != os_error_text(EEXIST))
            (void)remove_file(name);
        return fail(std::move(created).error());
    }
}

// A damaged file costs the user neither a change nor a byte: its bytes are kept in a copy of
// their own, then the file is written anew with what still reads, and the change goes on from
// there. Only where both can be done (the right to write there) is anything set aside.
Result<RegistryNode> set_damaged_file_aside(RegistryRoot root, RootFile const& file,
                                            RegistryFileReading reading)
{
    auto const& problem = *reading.problem;
    auto copy = keep_damaged_copy(file.path, *file.content);
    if (!copy)
        return fail(not_set_aside_text(file.path, problem, copy.error()));
    if (auto written = write_file(file.path, format_registry_file(reading.root, root)); !written) {
        // The file still holds the damaged bytes, so the copy goes again: the next change tries
        // anew, and no second copy of the same bytes is left behind.
        (void)remove_file(*copy);
        return fail(not_set_aside_text(file.path, problem, written.error()));
    }
    s_recoveries.push_back({ file.path, std::move(*copy), problem });
    return std::move(reading.root);
}

// The root's content for a change (under s_change_mutex); fails with the read's text when the
// file cannot be read. A damaged file is set aside first.
Result<RegistryNode> load_for_change(RegistryRoot root)
{
    auto file = TRY(read_root_file(root));
    if (!file.content)
        return RegistryNode {};
    auto reading = read_registry_file(*file.content, root);
    if (!reading.problem)
        return std::move(reading.root);
    return set_damaged_file_aside(root, file, std::move(reading));
}

bool is_empty(RegistryNode const& key)
{
    return key.values.empty() && key.subkeys.empty();
}

// The root's file as the environment names it, if it does.
std::optional<std::string> file_from_environment(RegistryRoot root)
{
    char const* variable = std::getenv(root == RegistryRoot::CurrentUser ? "QUILLMARK_HKCU_FILE"
                                                                         : "QUILLMARK_HKLM_FILE");
    if (variable == nullptr || *variable == '\0')
        return std::nullopt;
    return std::string(variable);
}

// The folder the store makes for a root's file; nothing when the environment names the file
// (its folder is then whoever's named it) or when the config folder cannot be found.
std::optional<std::string> own_folder(RegistryRoot root)
{
    if (file_from_environment(root))
        return std::nullopt;
    if (root == RegistryRoot::LocalMachine)
        return "/var/lib/quillmark";
    auto config = known_folder(KnownFolder::Config);
    if (!config)
        return std::nullopt;
    return join_path(*config, "quillmark");
}

Result<> save_root(RegistryRoot root, RegistryNode const& node)
{
    auto path = registry_file_path(root);
    if (!path)
        return fail(missing_text());
    // A root left with nothing is kept as no file, as before anything was stored, and the
    // store's own folder goes with the last file in it. A linked file stays linked.
    if (is_empty(node) && !is_symbolic_link(*path)) {
        TRY(remove_file(*path));
        if (auto folder = own_folder(root))
            (void)remove_empty_folder(*folder);
        return {};
    }
    TRY(create_folder_all(parent_folder(*path)));
    return write_file(*path, format_registry_file(node, root));
}

void erase_subkey(RegistryNode& parent, RegistryNode const* key)
{
    std::erase_if(parent.subkeys, [&](RegistryNode const& subkey) { return &subkey == key; });
}

template <typename Node> Node* find_key(Node& root_node, std::vector<std::string> const& path)
{
    Node* node = &root_node;
    for (auto const& component : path) {
        node = node->find_subkey(component);
        if (node == nullptr)
            return nullptr;
    }
    return node;
}

// Reading treats a root that cannot be read, or is damaged, like one without the key.
Result<RegistryNode> load_for_reading(RegistryRoot root)
{
    auto file = read_root_file(root);
    if (!file)
        return fail(missing_text());
    if (!file->content)
        return RegistryNode {};
    auto parsed = parse_registry_file(*file->content, root);
    if (!parsed)
        return fail(missing_text());
    return parsed;
}

} // namespace

RegistryKey::RegistryKey(RegistryRoot root, std::vector<std::string> path, RegistryAccess access)
    : m_root(root), m_path(std::move(path)), m_access(access)
{
}

bool RegistryKey::is_run_key() const
{
    auto run_key_path = split_records(user_run_key, '\\');
    return m_root == RegistryRoot::CurrentUser &&
           std::equal(
               m_path.begin(), m_path.end(), run_key_path.begin(), run_key_path.end(),
               [](std::string const& a, std::string_view b) { return registry_names_equal(a, b); });
}

Result<std::optional<RegistryValue>> RegistryKey::query_value(std::string_view name) const
{
    auto root_node = TRY(load_for_reading(m_root));
    auto const* key = find_key(std::as_const(root_node), m_path);
    if (key == nullptr)
        return fail(missing_text());
    if (auto const* value = key->find_value(name))
        return std::optional<RegistryValue>(*value);
    return std::optional<RegistryValue>();
}

Result<std::vector<std::string>> RegistryKey::subkey_names() const
{
    auto root_node = TRY(load_for_reading(m_root));
    auto const* key = find_key(std::as_const(root_node), m_path);
    if (key == nullptr)
        return fail(missing_text());
    std::vector<std::string> names;
    for (auto const& subkey : key->subkeys)
        names.push_back(subkey.name);
    return names;
}

Result<> RegistryKey::set_value(std::string_view name, RegistryValue const& value) const
{
    std::pair<std::string_view, RegistryValue> const one[] = { { name, value } };
    return set_values(one);
}

Result<>
RegistryKey::set_values(std::span<std::pair<std::string_view, RegistryValue> const> values) const
{
    if (m_access != RegistryAccess::Full)
        return fail(os_error_text(EACCES));
    for (auto const& [name, value] : values)
        if (!is_valid_name(name))
            return fail(os_error_text(EINVAL));
    std::scoped_lock lock(s_change_mutex);
    auto root_node = TRY(load_for_change(m_root));
    // What the file held, should the Run key's entries not follow.
    auto const before = is_run_key() ? std::optional(root_node) : std::nullopt;
    auto* key = find_key(root_node, m_path);
    if (key == nullptr)
        return fail(missing_text());
    for (auto const& [name, value] : values)
        key->set_value(name, value);
    TRY(save_root(m_root, root_node));
    if (!is_run_key())
        return {};
    for (auto const& [name, value] : values) {
        auto command_line = registry_value_text(value);
        auto entry = command_line ? write_autostart_entry(name, *command_line)
                                  : disable_autostart_entry(name);
        if (!entry) {
            // The file was just written, so putting it back fails only if that changed since.
            (void)save_root(m_root, *before);
            return entry;
        }
    }
    return {};
}

Result<bool> RegistryKey::delete_present_value(std::string_view name) const
{
    if (m_access != RegistryAccess::Full)
        return fail(os_error_text(EACCES));
    std::scoped_lock lock(s_change_mutex);
    std::optional<RegistryNode> before;
    auto deleted = [&]() -> Result<bool> {
        auto root_node = TRY(load_for_change(m_root));
        auto* key = find_key(root_node, m_path);
        if (key == nullptr || key->find_value(name) == nullptr)
            return false;
        before = root_node;
        key->remove_value(name);
        TRY(save_root(m_root, root_node));
        return true;
    }();
    if (!is_run_key())
        return deleted;
    // The entry goes whatever the store said: a Run value that cannot be read means no
    // autostart, and the session should agree.
    auto removed = disable_autostart_entry(name);
    if (!deleted || removed)
        return deleted;
    // The entry still starts the program, and so the value comes back.
    if (*deleted)
        (void)save_root(m_root, *before);
    return fail(std::move(removed).error());
}

Result<> RegistryKey::delete_value(std::string_view name) const
{
    if (!TRY(delete_present_value(name)))
        return fail(missing_text());
    return {};
}

Result<> RegistryKey::delete_value_if_present(std::string_view name) const
{
    TRY(delete_present_value(name));
    return {};
}

std::optional<std::string> login_start_command(std::string_view run_value_name)
{
    auto run = open_registry_key(RegistryRoot::CurrentUser, user_run_key, RegistryAccess::Read);
    if (!run)
        return std::nullopt;
    auto value = run->query_value(run_value_name);
    if (!value || !*value)
        return std::nullopt;
    auto command_line = registry_value_text(**value);
    if (!command_line || !autostart_entry_enabled(run_value_name))
        return std::nullopt;
    return command_line;
}

Result<RegistryKey> open_registry_key(RegistryRoot root, std::string_view path,
                                      RegistryAccess access, RegistryView view)
{
    auto components = TRY(split_key_path(root, path, view));
    auto root_node = TRY(load_for_reading(root));
    if (find_key(std::as_const(root_node), components) == nullptr)
        return fail(missing_text());
    return RegistryKey(root, std::move(components), access);
}

Result<RegistryKey> create_registry_key(RegistryRoot root, std::string_view path,
                                        RegistryAccess access, RegistryView view)
{
    auto components = TRY(split_key_path(root, path, view));
    std::scoped_lock lock(s_change_mutex);
    auto root_node = TRY(load_for_change(root));
    if (find_key(std::as_const(root_node), components) == nullptr) {
        RegistryNode* node = &root_node;
        for (auto const& component : components)
            node = &node->ensure_subkey(component);
        TRY(save_root(root, root_node));
    }
    return RegistryKey(root, std::move(components), access);
}

Result<> delete_registry_key(RegistryRoot root, std::string_view path, KeyDeletion deletion,
                             RegistryView view)
{
    auto components = TRY(split_key_path(root, path, view));
    if (components.empty())
        return fail(os_error_text(EINVAL));
    auto name = components.back();
    components.pop_back();
    std::scoped_lock lock(s_change_mutex);
    auto root_node = TRY(load_for_change(root));
    auto* parent = find_key(root_node, components);
    auto* key = parent == nullptr ? nullptr : parent->find_subkey(name);
    if (key == nullptr)
        return fail(missing_text());
    if (deletion == KeyDeletion::OnlyWhenEmpty && !is_empty(*key))
        return fail(os_error_text(ENOTEMPTY));
    erase_subkey(*parent, key);
    return save_root(root, root_node);
}

Result<> delete_empty_registry_keys(RegistryRoot root, std::string_view path, RegistryView view)
{
    auto components = TRY(split_key_path(root, path, view));
    std::scoped_lock lock(s_change_mutex);
    auto root_node = TRY(load_for_change(root));
    bool deleted = false;
    while (!components.empty()) {
        auto name = std::move(components.back());
        components.pop_back();
        auto* parent = find_key(root_node, components);
        auto* key = parent == nullptr ? nullptr : parent->find_subkey(name);
        if (key == nullptr)
            continue;
        if (!is_empty(*key))
            break;
        erase_subkey(*parent, key);
        deleted = true;
    }
    if (!deleted)
        return {};
    return save_root(root, root_node);
}

Result<RegistryNode> registry_content(RegistryRoot root)
{
    std::scoped_lock lock(s_change_mutex);
    return load_for_change(root);
}

Result<> restore_registry_content(RegistryRoot root, RegistryNode const& content)
{
    std::scoped_lock lock(s_change_mutex);
    return save_root(root, content);
}

std::optional<std::string> registry_file_path(RegistryRoot root)
{
    if (auto named = file_from_environment(root))
        return named;
    auto folder = own_folder(root);
    if (!folder)
        return std::nullopt;
    return join_path(*folder, std::string(registry_root_name(root)) + ".reg");
}

std::string registry_recovery_text(RegistryRecovery const& recovery)
{
    // The copy is beside the file, so its name alone says where it is, and the text stays short
    // enough for the settings window's status line.
    std::string_view copy_name = recovery.damaged_copy;
    copy_name.remove_prefix(copy_name.rfind('/') + 1);
    return "Файл реестра " + recovery.file + " был повреждён (" + recovery.problem +
           "). Прежнее содержимое сохранено рядом в файле " + std::string(copy_name) +
           ", а в сам файл записано всё, что удалось прочитать.";
}

std::vector<RegistryRecovery> take_registry_recoveries()
{
    std::scoped_lock lock(s_change_mutex);
    return std::exchange(s_recoveries, {});
}

} // namespace platform
