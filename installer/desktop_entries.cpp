#include "installer/desktop_entries.h"

#include "installer/product.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <gio/gio.h>

#include <sys/stat.h>
#include <unistd.h>

namespace installer {

namespace {

// A desktop-entry string value with its escapes (\s, \n, \t, \r, \\) resolved, and where each
// resolved character begins in the value as written (one more place: the value's end).
struct ResolvedValue {
    std::string text;
    std::vector<std::size_t> written_at;
};

ResolvedValue resolved_value(std::string_view value)
{
    ResolvedValue out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        out.written_at.push_back(i);
        char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            char next = value[++i];
            out.text += next == 's'   ? ' '
                        : next == 'n' ? '\n'
                        : next == 't' ? '\t'
                        : next == 'r' ? '\r'
                                      : next;
        } else {
            out.text += c;
        }
    }
    out.written_at.push_back(value.size());
    return out;
}

// The first word of an Exec command line, and where it lies in the line: quoted with '"'
// (inside which "\" escapes the next character) or up to the first blank; "%%" is a literal "%".
struct ExecWord {
    std::string word;
    std::size_t begin = 0;
    std::size_t end = 0;
};

ExecWord first_exec_word(std::string_view exec)
{
    ExecWord first;
    std::size_t i = exec.find_first_not_of(" \t");
    if (i == std::string_view::npos) {
        first.begin = first.end = exec.size();
        return first;
    }
    first.begin = i;
    bool quoted = exec[i] == '"';
    if (quoted)
        ++i;
    for (; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted && c == '"') {
            ++i;
            break;
        }
        if (!quoted && (c == ' ' || c == '\t'))
            break;
        if (quoted && c == '\\' && i + 1 < exec.size())
            c = exec[++i];
        else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%')
            ++i;
        first.word += c;
    }
    first.end = i;
    return first;
}

struct ExecLine {
    // Where the value begins in the file, as written.
    std::size_t value_begin = 0;
    ResolvedValue value;
};

// The Exec line of the [Desktop Entry] group.
std::optional<ExecLine> exec_line(std::string_view content)
{
    bool in_main_group = false;
    std::size_t begin = 0;
    while (begin < content.size()) {
        auto end = content.find('\n', begin);
        if (end == std::string_view::npos)
            end = content.size();
        auto line = content.substr(begin, end - begin);
        if (line.starts_with('['))
            in_main_group = line.starts_with("[Desktop Entry]");
        else if (in_main_group && line.starts_with("Exec")) {
            auto rest = line.substr(4);
            auto equals = rest.find_first_not_of(' ');
            if (equals != std::string_view::npos && rest[equals] == '=')
                return ExecLine { begin + 4 + equals + 1, resolved_value(rest.substr(equals + 1)) };
        }
        begin = end + 1;
    }
    return std::nullopt;
}

void mark_trusted(std::string const& path)
{
    // Desktops that ask before starting an unknown launcher read this mark; without a metadata
    // service there is none to set.
    g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
    g_file_set_attribute_string(file, "metadata::trusted", "true", G_FILE_QUERY_INFO_NONE, nullptr,
                                nullptr);
}

Result<> write_entry_file(std::string const& path, std::string const& content, EntryMode mode)
{
    TRY(platform::write_file(path, content));
    if (::chmod(path.c_str(), mode == EntryMode::Executable ? 0755 : 0644) != 0)
        return {};
    if (mode == EntryMode::Executable)
        mark_trusted(path);
    return {};
}

// Points the entry's Exec value at new_program: only its first word, the program, is written
// anew; the arguments and field codes after it stay as they were written, and so does every
// other line.
bool point_at(std::string const& path, std::string const& new_program, EntryMode mode)
{
    auto content = platform::read_file(path);
    if (!content)
        return false;
    auto exec = exec_line(*content);
    if (!exec)
        return false;
    auto program = first_exec_word(exec->value.text);
    auto begin = exec->value_begin + exec->value.written_at[program.begin];
    auto end = exec->value_begin + exec->value.written_at[program.end];
    auto updated = content->substr(0, begin) + platform::desktop_exec_value({ new_program }) +
                   content->substr(end);
    return write_entry_file(path, updated, mode).has_value();
}

} // namespace

std::optional<std::string> desktop_entry_program(std::string const& path)
{
    auto content = platform::read_file(path);
    if (!content)
        return std::nullopt;
    auto exec = exec_line(*content);
    if (!exec)
        return std::nullopt;
    return first_exec_word(exec->value.text).word;
}

Result<> write_desktop_entry(std::string const& path, std::string const& program,
                             std::string const& folder, EntryMode mode)
{
    auto icon = platform::join_path(folder, product::icon_file);
    std::string content = "[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=" +
                          std::string(product::display_name) +
                          "\n"
                          "Exec=" +
                          platform::desktop_exec_value({ program }) +
                          "\n"
                          "Path=" +
                          platform::desktop_string_value(folder) +
                          "\n"
                          "Icon=" +
                          platform::desktop_string_value(icon) +
                          "\n"
                          "Terminal=false\n"
                          "Categories=Graphics;Utility;\n"
                          "StartupWMClass=" +
                          std::string(product::application_id) + "\n";
    TRY(platform::create_folder_all(platform::parent_folder(path)));
    return write_entry_file(path, content, mode);
}

std::vector<std::string> menu_launcher_places()
{
    auto menu_folder = platform::join_path(product::applications_folder, product::menu_folder);
    return { platform::join_path(menu_folder, product::desktop_entry_file),
             platform::join_path(product::applications_folder, product::desktop_entry_file) };
}

void update_launchers(LauncherPlaces const& launchers, bool may_create)
{
    bool pointed = false;
    for (auto const& place : launchers.places) {
        if (desktop_entry_program(place) == launchers.old_program)
            pointed = point_at(place, launchers.new_program, launchers.mode) || pointed;
    }
    if (pointed || !may_create || launchers.places.empty())
        return;
    (void)write_desktop_entry(launchers.places.back(), launchers.new_program, launchers.folder,
                              launchers.mode);
}

void remove_launchers(std::span<std::string const> places, std::string const& program)
{
    for (auto const& place : places) {
        if (desktop_entry_program(place) != program)
            continue;
        (void)platform::remove_file(place);
    }
}

} // namespace installer
