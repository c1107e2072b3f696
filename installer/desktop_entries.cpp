#include "installer/desktop_entries.h"

#include "installer/product.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <gio/gio.h>

#include <algorithm>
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

// A "key=value" line of an entry file, in the group it stands in.
struct KeyLine {
    std::string_view group;
    std::string_view key;
    // Where the value begins in the file, as written.
    std::size_t value_begin = 0;
    ResolvedValue value;
};

// The file's key lines in their order. A line ends at its line feed, and a carriage return
// before that belongs to the line break, as the desktop's own readers take it; blanks may stand
// between a key and its "=".
std::vector<KeyLine> key_lines(std::string_view content)
{
    std::vector<KeyLine> lines;
    std::string_view group;
    std::size_t begin = 0;
    while (begin < content.size()) {
        auto end = content.find('\n', begin);
        if (end == std::string_view::npos)
            end = content.size();
        auto line = content.substr(begin, end - begin);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with('[')) {
            auto close = line.find(']');
            group =
                close == std::string_view::npos ? std::string_view() : line.substr(1, close - 1);
        } else if (auto key_end = line.find_first_of(" ="); key_end != std::string_view::npos) {
            auto equals = line.find_first_not_of(' ', key_end);
            if (equals != std::string_view::npos && line[equals] == '=')
                lines.push_back({ .group = group,
                                  .key = line.substr(0, key_end),
                                  .value_begin = begin + equals + 1,
                                  .value = resolved_value(line.substr(equals + 1)) });
        }
        begin = end + 1;
    }
    return lines;
}

constexpr std::string_view main_group = "Desktop Entry";

// The Exec line of the [Desktop Entry] group.
std::optional<KeyLine> exec_line(std::string_view content)
{
    for (auto& line : key_lines(content))
        if (line.group == main_group && line.key == "Exec")
            return std::move(line);
    return std::nullopt;
}

// A stretch of the file, as written, and what takes its place.
struct Replacement {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
};

// Where a line's value holds old_program, and the new program's text for that stretch: the first
// word of an Exec value (written as an Exec word), or a whole TryExec value but its surrounding
// blanks (written as a string). The program in the main group and in the action groups alike:
// each starts the old program while it is there.
std::optional<Replacement> program_stretch(KeyLine const& line, std::string const& old_program,
                                           std::string const& new_program)
{
    if (line.group != main_group && !line.group.starts_with("Desktop Action "))
        return std::nullopt;
    auto const& text = line.value.text;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string replacement;
    if (line.key == "Exec") {
        auto program = first_exec_word(text);
        if (program.word != old_program)
            return std::nullopt;
        begin = program.begin;
        end = program.end;
        replacement = platform::desktop_exec_value({ new_program });
    } else if (line.key == "TryExec" && line.group == main_group) {
        begin = std::min(text.find_first_not_of(" \t"), text.size());
        end = text.find_last_not_of(" \t") + 1;
        if (begin >= end || std::string_view(text).substr(begin, end - begin) != old_program)
            return std::nullopt;
        replacement = platform::desktop_string_value(new_program);
    } else {
        return std::nullopt;
    }
    return Replacement { .begin = line.value_begin + line.value.written_at[begin],
                         .end = line.value_begin + line.value.written_at[end],
                         .text = std::move(replacement) };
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

// Points the entry at new_program from old_program: the program word of each Exec value that
// starts the old program, in the main group and the action groups, and a TryExec that names it,
// are written anew; the arguments and field codes after a program stay as they were written, and
// so does every other line and byte.
bool point_at(std::string const& path, std::string const& old_program,
              std::string const& new_program, EntryMode mode)
{
    auto content = platform::read_file(path);
    if (!content)
        return false;
    std::string updated;
    std::size_t copied = 0;
    bool changed = false;
    for (auto const& line : key_lines(*content)) {
        auto stretch = program_stretch(line, old_program, new_program);
        if (!stretch)
            continue;
        updated += content->substr(copied, stretch->begin - copied);
        updated += stretch->text;
        copied = stretch->end;
        changed = true;
    }
    if (!changed)
        return false;
    updated += content->substr(copied);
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
            pointed =
                point_at(place, launchers.old_program, launchers.new_program, launchers.mode) ||
                pointed;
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
