#include "platform/registry.h"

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
#include <mutex>

namespace platform {

namespace {

// Changes within this process are serialised so that none is lost between reading and
// replacing a file; readers need no lock because files are replaced atomically.
std::mutex s_change_mutex;

constexpr std::array<std::string_view, 5> run_key_path = { "Software", "Microsoft", "Windows",
                                                           "CurrentVersion", "Run" };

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

// The root's content; fails with the read's text when the file cannot be read, and with the
// input/output text when it is damaged.
Result<RegistryNode> load_root(RegistryRoot root)
{
    auto path = registry_file_path(root);
    if (!path)
        return fail(missing_text());
    auto content = TRY(read_file_if_present(*path));
    if (!content)
        return RegistryNode {};
    auto parsed = parse_registry_file(*content, root);
    if (!parsed)
        return fail(os_error_text(EIO));
    return std::move(*parsed);
}

Result<> save_root(RegistryRoot root, RegistryNode const& node)
{
    auto path = registry_file_path(root);
    if (!path)
        return fail(missing_text());
    TRY(create_folder_all(parent_folder(*path)));
    return write_file(*path, format_registry_file(node, root));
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

// Reading treats a root that cannot be loaded like one without the key.
Result<RegistryNode> load_for_reading(RegistryRoot root)
{
    auto node = load_root(root);
    if (!node)
        return fail(missing_text());
    return node;
}

} // namespace

RegistryKey::RegistryKey(RegistryRoot root, std::vector<std::string> path, RegistryAccess access)
    : m_root(root), m_path(std::move(path)), m_access(access)
{
}

bool RegistryKey::is_run_key() const
{
    return m_root == RegistryRoot::CurrentUser && m_path.size() == run_key_path.size() &&
           std::equal(
               m_path.begin(), m_path.end(), run_key_path.begin(),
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
    if (m_access != RegistryAccess::Full)
        return fail(os_error_text(EACCES));
    if (!is_valid_name(name))
        return fail(os_error_text(EINVAL));
    std::scoped_lock lock(s_change_mutex);
    auto root_node = TRY(load_root(m_root));
    auto* key = find_key(root_node, m_path);
    if (key == nullptr)
        return fail(missing_text());
    key->set_value(name, value);
    TRY(save_root(m_root, root_node));
    if (is_run_key()) {
        if (auto command_line = registry_value_text(value))
            return write_autostart_entry(name, *command_line);
        return remove_autostart_entry(name);
    }
    return {};
}

Result<> RegistryKey::delete_value(std::string_view name) const
{
    if (m_access != RegistryAccess::Full)
        return fail(os_error_text(EACCES));
    std::scoped_lock lock(s_change_mutex);
    auto deleted = [&]() -> Result<> {
        auto root_node = TRY(load_root(m_root));
        auto* key = find_key(root_node, m_path);
        if (key == nullptr || !key->remove_value(name))
            return fail(missing_text());
        return save_root(m_root, root_node);
    }();
    // The entry goes whatever the store said: a Run value that cannot be read means no
    // autostart, and the session should agree.
    if (is_run_key()) {
        auto removed = remove_autostart_entry(name);
        if (deleted && !removed)
            return removed;
    }
    return deleted;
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
    auto root_node = TRY(load_root(root));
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
    auto root_node = TRY(load_root(root));
    auto* parent = find_key(root_node, components);
    auto* key = parent == nullptr ? nullptr : parent->find_subkey(name);
    if (key == nullptr)
        return fail(missing_text());
    if (deletion == KeyDeletion::OnlyWhenEmpty && (!key->values.empty() || !key->subkeys.empty()))
        return fail(os_error_text(ENOTEMPTY));
    std::erase_if(parent->subkeys, [&](RegistryNode const& subkey) { return &subkey == key; });
    return save_root(root, root_node);
}

std::optional<std::string> registry_file_path(RegistryRoot root)
{
    char const* variable = std::getenv(root == RegistryRoot::CurrentUser ? "QUILLMARK_HKCU_FILE"
                                                                         : "QUILLMARK_HKLM_FILE");
    if (variable != nullptr && *variable != '\0')
        return std::string(variable);
    if (root == RegistryRoot::LocalMachine)
        return "/var/lib/quillmark/HKEY_LOCAL_MACHINE.reg";
    auto config = known_folder(KnownFolder::Config);
    if (!config)
        return std::nullopt;
    return join_path(join_path(*config, "quillmark"), "HKEY_CURRENT_USER.reg");
}

} // namespace platform
