/*
 * Reads and writes the text form of one registry root. read_registry_file strips a byte-order
 * mark, converting UTF-16LE to UTF-8, and hands the text to Parser. Parser walks it line by line
 * into a RegistryNode tree, keeping the first problem and still taking whatever else reads;
 * parse_registry_file turns that problem into a failure. format_registry_file walks the tree back
 * out, writing each key's section before its subkeys and choosing per value between quoted text,
 * dword: and hex. Subkey lookups depend on subkeys staying sorted by name_less, which
 * ensure_subkey keeps by inserting at the lower_bound position.
 */
#include "platform/registry_file.h"

#include "base/ascii.h"
#include "base/verify.h"
#include "platform/unicode.h"

#include <algorithm>
#include <optional>

namespace platform {

namespace {

constexpr std::string_view header = "Windows Registry Editor Version 5.00";

// Compares bytes after ASCII lowercasing, as unsigned, so "abc" sorts before "ABD" and bytes above
// 0x7F sort after all ASCII. find_subkey and ensure_subkey binary-search in this order.
bool name_less(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(ascii_lower(x)) < static_cast<unsigned char>(ascii_lower(y));
    });
}

// Only the first prefix.size() bytes are compared, so "DWORD:1" matches "dword:".
bool starts_with_folded(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           registry_names_equal(text.substr(0, prefix.size()), prefix);
}

// Only spaces and tabs; trim_right also drops a carriage return.
std::string_view trim_left(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

std::string_view trim_right(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::optional<unsigned> hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = ascii_lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return std::nullopt;
}

// Reads up to max_digits hex digits from the front of text.
std::optional<std::uint32_t> take_hex(std::string_view& text, std::size_t max_digits)
{
    std::uint32_t number = 0;
    std::size_t count = 0;
    // Stops at the first non-digit or after max_digits, so "1ff" with a limit of 2 gives 0x1f and
    // leaves "f". Eight digits fit a uint32_t. With no digit at all, text is left untouched.
    while (count < max_digits && count < text.size()) {
        auto digit = hex_digit(text[count]);
        if (!digit)
            break;
        number = number * 16 + *digit;
        ++count;
    }
    if (count == 0)
        return std::nullopt;
    text.remove_prefix(count);
    return number;
}

// Reads a file line by line. A line that does not read is left out with what depends on it (the
// values of a [key] that does not read), and the first such line's reason is kept; everything
// else is read as usual.
class Parser {
  public:
    Parser(std::string_view text, RegistryRoot root) : m_rest(text), m_root(root) {}

    RegistryFileReading read()
    {
        // A missing or foreign header is noted, but the first line is still read as content, so a
        // file without a header keeps its keys.
        auto first = next_line();
        if (!first || trim_right(*first) != header) {
            note(problem("нет заголовка «" + std::string(header) + "»").error());
            // Keys and values may still follow a missing or foreign header.
            if (first)
                read_line(*first);
        }
        while (auto line = next_line())
            read_line(*line);
        return { std::move(m_root_node), std::move(m_problem) };
    }

  private:
    std::optional<std::string_view> next_line()
    {
        // m_line_number counts each line handed out, and problem() uses it, so continued hex lines
        // are counted too.
        if (m_at_end)
            return std::nullopt;
        ++m_line_number;
        auto end = m_rest.find('\n');
        auto line = m_rest.substr(0, end);
        // A final line feed ends the last line; it does not start another.
        if (end == std::string_view::npos)
            m_at_end = true;
        else
            m_rest.remove_prefix(end + 1);
        // A remainder that is empty after a line feed means the file ended with that line feed:
        // "a\nb\n" yields two lines, not three.
        if (m_rest.empty())
            m_at_end = true;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // Kept so that read_line can parse again the line on which continued hex data broke.
        m_last_line = line;
        return line;
    }

    std::unexpected<std::string> problem(std::string what) const
    {
        return fail("строка " + std::to_string(m_line_number) + ": " + what);
    }

    void note(std::string found)
    {
        // Only the first problem is kept; later ones are dropped.
        if (!m_problem)
            m_problem = std::move(found);
    }

    void read_line(std::string_view line)
    {
        while (true) {
            auto line_number = m_line_number;
            auto read = parse_line(line);
            if (read)
                return;
            note(std::move(read).error());
            // For example, "\"A\"=hex:01,\\" followed by a [key] line fails on the '[' as a
            // foreign character. The line number has moved on, so the [key] line is parsed again
            // as a section, while value A is left out.
            if (m_line_number == line_number)
                return;
            // Hex data went on over lines and broke on the last one taken, which may be a key
            // or a value of its own (hex data cut off before it).
            line = m_last_line;
        }
    }

    Result<> parse_line(std::string_view line)
    {
        // Line breaks are ASCII, so a file is UTF-8 exactly when each of its lines is.
        if (!is_valid_utf8(line))
            return problem("текст не в кодировке UTF-8");
        auto text = trim_left(line);
        // Blank lines and lines starting with ';' after leading blanks are skipped.
        if (trim_right(text).empty() || text.starts_with(';'))
            return {};
        if (text.starts_with('[')) {
            // The values after a [key] that does not read belong to no key that is known.
            m_section = nullptr;
            // On failure TRY returns here, leaving m_section null until the next section that
            // reads.
            m_section = TRY(parse_section(trim_right(text)));
            return {};
        }
        if (text.starts_with('@') || text.starts_with('"')) {
            if (m_section == nullptr)
                return problem("параметр стоит перед первым разделом");
            return parse_value(text, *m_section);
        }
        return problem("это не раздел и не параметр");
    }

    Result<RegistryNode*> parse_section(std::string_view text)
    {
        // text is already trimmed, so the ']' must be the last character before any trailing
        // blanks.
        if (!text.ends_with(']'))
            return problem("раздел не закрыт скобкой «]»");
        auto path = text.substr(1, text.size() - 2);
        auto root_name = registry_root_name(m_root);
        // The root name matches ignoring case and must be followed by a backslash or the end.
        // "[HKEY_CURRENT_USERX]" is rejected, and "[HKEY_CURRENT_USER]" names the root node
        // itself.
        if (!starts_with_folded(path, root_name) ||
            (path.size() > root_name.size() && path[root_name.size()] != '\\'))
            return problem("раздел не входит в " + std::string(root_name));
        path.remove_prefix(root_name.size());
        // Every name is checked before any key is made, so a [key] that does not read adds none.
        std::vector<std::string_view> components;
        while (!path.empty()) {
            // Each pass starts at a backslash. "[HKEY_CURRENT_USER\\Software\\Q]" gives "Software"
            // and "Q", and a doubled or trailing backslash gives an empty name.
            path.remove_prefix(1); // the backslash
            auto end = path.find('\\');
            auto component = path.substr(0, end);
            if (component.empty())
                return problem("в пути раздела пустое имя");
            // Checked before pushing, so a 513th name fails.
            if (components.size() == registry_max_depth)
                return problem("раздел вложен слишком глубоко");
            components.push_back(component);
            path = end == std::string_view::npos ? std::string_view() : path.substr(end);
        }
        RegistryNode* node = &m_root_node;
        // Existing keys are reused, so two sections for one key merge their values.
        for (auto component : components)
            node = &node->ensure_subkey(component);
        return node;
    }

    // A quoted text after its opening quote, with \\ and \" unescaped; text is left after the
    // closing quote.
    Result<std::string> parse_quoted(std::string_view& text)
    {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '"') {
                text.remove_prefix(i + 1);
                return out;
            }
            if (c == '\\') {
                if (i + 1 == text.size() || (text[i + 1] != '\\' && text[i + 1] != '"'))
                    return problem("в кавычках после «\\» может стоять только «\\» или «\"»");
                c = text[++i];
            }
            out += c;
        }
        // Quoted text must close on its own line.
        return problem("нет закрывающей кавычки");
    }

    Result<> parse_value(std::string_view text, RegistryNode& section)
    {
        std::string name;
        // '@' stands for the value with the empty name, the one format_value writes as @=.
        if (text.starts_with('@')) {
            text.remove_prefix(1);
        } else {
            text.remove_prefix(1);
            name = TRY(parse_quoted(text));
        }
        text = trim_left(text);
        if (!text.starts_with('='))
            return problem("после имени параметра нет «=»");
        text = trim_left(text.substr(1));
        auto value = TRY(parse_data(text));
        // A name already present in another case keeps its first spelling and takes the new data,
        // so the last duplicate's data wins.
        section.set_value(name, std::move(value));
        return {};
    }

    Result<RegistryValue> parse_data(std::string_view text)
    {
        if (text.starts_with('"')) {
            text.remove_prefix(1);
            auto content = TRY(parse_quoted(text));
            // Only spaces, tabs or a carriage return may follow the closing quote.
            if (!trim_right(text).empty())
                return problem("после закрывающей кавычки лишний текст");
            return registry_text_value(content);
        }
        if (starts_with_folded(text, "dword:")) {
            text.remove_prefix(6);
            // "dword:1" reads as 1. A ninth digit is left in text and rejected by the check below.
            auto number = take_hex(text, 8);
            if (!number || !trim_right(text).empty())
                return problem(
                    "после dword: должно быть от одной до восьми шестнадцатеричных цифр");
            return registry_dword_value(*number);
        }
        RegistryType type;
        if (starts_with_folded(text, "hex:")) {
            type = RegistryType::Binary;
            text.remove_prefix(4);
        } else if (starts_with_folded(text, "hex(")) {
            text.remove_prefix(4);
            auto number = take_hex(text, 8);
            if (!number || !text.starts_with("):"))
                return problem("после hex( должны быть шестнадцатеричный номер типа и «):»");
            // Any number of up to eight hex digits becomes the type, so "hex(2):" gives type 2,
            // with its bytes kept as written.
            type = static_cast<RegistryType>(*number);
            text.remove_prefix(2);
        } else {
            return problem("значение должно быть текстом в кавычках, dword: или hex");
        }
        auto bytes = TRY(parse_hex_bytes(text));
        return RegistryValue { type, std::move(bytes) };
    }

    Result<std::vector<std::uint8_t>> parse_hex_bytes(std::string_view text)
    {
        std::vector<std::uint8_t> bytes;
        bool after_comma = false;
        while (true) {
            text = trim_left(trim_right(text));
            if (text.empty())
                return bytes;
            // A line reduced to a lone backslash continues on the next line, whose leading indent
            // is trimmed: "01,02,\\" then "  03" gives 01 02 03.
            if (text == "\\") {
                auto next = next_line();
                if (!next)
                    return problem("файл обрывается посреди шестнадцатеричных данных");
                text = *next;
                continue;
            }
            // Each byte after the first must follow a comma, so "01 02" fails; a trailing comma
            // before the end is accepted. "hex:" alone gives no bytes.
            if (!bytes.empty() && !after_comma)
                return problem("шестнадцатеричные байты не разделены запятыми");
            // At most two digits per byte, so "012" takes 01 and then fails on the "2" that has no
            // comma before it.
            auto byte = take_hex(text, 2);
            if (!byte)
                return problem("в шестнадцатеричных данных посторонние символы");
            bytes.push_back(static_cast<std::uint8_t>(*byte));
            text = trim_left(text);
            after_comma = text.starts_with(',');
            if (after_comma)
                text.remove_prefix(1);
        }
    }

    std::string_view m_rest;
    RegistryRoot m_root;
    std::size_t m_line_number = 0;
    bool m_at_end = false;
    std::string_view m_last_line;
    RegistryNode m_root_node;
    // Points into m_root_node. It is null before the first section and after a section that
    // failed, so values there are rejected.
    RegistryNode* m_section = nullptr;
    std::optional<std::string> m_problem;
};

std::string quoted(std::string_view text)
{
    // The inverse of parse_quoted: only backslash and quote get a backslash.
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// The text a REG_SZ's data holds when the data is exactly what registry_text_value makes of a
// text that fits on one line.
std::optional<std::string> plain_text(RegistryValue const& value)
{
    // Needs an even size of at least two bytes ending in a NUL unit. "A" arrives as 41 00 00 00,
    // which is units 'A' and NUL.
    if (value.type != RegistryType::String || value.data.size() < 2 || value.data.size() % 2 != 0)
        return std::nullopt;
    auto units = utf16le_units(value.data);
    if (units.back() != u'\0')
        return std::nullopt;
    units.pop_back();
    for (std::size_t i = 0; i < units.size(); ++i) {
        char16_t unit = units[i];
        // Line breaks would split the quoted line, and inner NULs or unpaired surrogates would not
        // come back as the same units. Such data falls back to hex.
        if (unit == u'\0' || unit == u'\n' || unit == u'\r' || (unit >= 0xDC00 && unit <= 0xDFFF))
            return std::nullopt;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                return std::nullopt;
            ++i;
        }
    }
    return utf16_to_utf8_lossy(units);
}

std::string hex_number(std::uint32_t number, std::size_t width)
{
    constexpr char digits[] = "0123456789abcdef";
    std::string out;
    do {
        // Builds digits from the lowest nibble, then pads to width. Width 1 gives "b" for 0x0b,
        // and width 2 gives "0f" for 0x0f.
        out.insert(out.begin(), digits[number & 15]);
        number >>= 4;
    } while (number != 0);
    while (out.size() < width)
        out.insert(out.begin(), '0');
    return out;
}

void format_value(std::string& out, RegistryNamedValue const& named)
{
    std::string line = named.name.empty() ? "@=" : quoted(named.name) + "=";
    auto const& value = named.value;
    if (auto text = plain_text(value)) {
        out += line + quoted(*text) + "\n";
        return;
    }
    // dword: is written only for a Dword of exactly four bytes. A Dword of another size goes out
    // as hex with its type number.
    if (auto number = registry_value_number(value); number && value.type == RegistryType::Dword) {
        out += line + "dword:" + hex_number(*number, 8) + "\n";
        return;
    }
    if (value.type == RegistryType::Binary)
        line += "hex:";
    else
        line += "hex(" + hex_number(std::to_underlying(value.type), 1) + "):";
    // Wrapped as regedit does, so that no line grows past 80 columns.
    std::size_t column = line.size();
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        // Each byte takes three columns with its comma. The wrap comes before a byte that would
        // pass column 79, and a new line starts at column 2 after its two-space indent.
        if (i > 0 && column + 3 > 79) {
            // The trailing backslash is what parse_hex_bytes reads as a continuation.
            line += "\\\n  ";
            out += line;
            line.clear();
            column = 2;
        }
        line += hex_number(value.data[i], 2);
        column += 2;
        if (i + 1 < value.data.size()) {
            line += ',';
            ++column;
        }
    }
    out += line + "\n";
}

void format_node(std::string& out, RegistryNode const& node, std::string const& path, bool is_root)
{
    // Every non-root key gets a section even without values, so empty keys survive writing and
    // reading back. The root's section appears only when the root has values.
    if (!is_root || !node.values.empty()) {
        out += "\n[" + path + "]\n";
        for (auto const& value : node.values)
            format_value(out, value);
    }
    // Subkeys are written depth-first in their sorted order, with each path built from names as
    // spelled.
    for (auto const& subkey : node.subkeys)
        format_node(out, subkey, path + "\\" + subkey.name, false);
}

} // namespace

bool registry_names_equal(std::string_view a, std::string_view b)
{
    return equal_ignoring_ascii_case(a, b);
}

RegistryNode const* RegistryNode::find_subkey(std::string_view subkey_name) const
{
    // lower_bound finds the first name not less than subkey_name under name_less. The equality
    // check then rejects a neighbour that merely sorts there.
    auto found = std::ranges::lower_bound(subkeys, subkey_name, name_less, &RegistryNode::name);
    if (found == subkeys.end() || !registry_names_equal(found->name, subkey_name))
        return nullptr;
    return &*found;
}

RegistryNode* RegistryNode::find_subkey(std::string_view subkey_name)
{
    return const_cast<RegistryNode*>(std::as_const(*this).find_subkey(subkey_name));
}

RegistryNode& RegistryNode::ensure_subkey(std::string_view subkey_name)
{
    auto found = std::ranges::lower_bound(subkeys, subkey_name, name_less, &RegistryNode::name);
    if (found != subkeys.end() && registry_names_equal(found->name, subkey_name))
        return *found;
    // Inserting at the lower_bound position keeps subkeys sorted. An existing "Software" is
    // returned for "software", keeping its spelling.
    return *subkeys.insert(found, RegistryNode { std::string(subkey_name), {}, {} });
}

RegistryValue const* RegistryNode::find_value(std::string_view value_name) const
{
    // A linear search returning the first match ignoring case; values keep the order they were
    // first set in.
    for (auto const& named : values) {
        if (registry_names_equal(named.name, value_name))
            return &named.value;
    }
    return nullptr;
}

void RegistryNode::set_value(std::string_view value_name, RegistryValue value)
{
    for (auto& named : values) {
        if (registry_names_equal(named.name, value_name)) {
            named.value = std::move(value);
            return;
        }
    }
    values.push_back({ std::string(value_name), std::move(value) });
}

bool RegistryNode::remove_value(std::string_view value_name)
{
    // Every value matching ignoring case is erased, and the result says whether any was.
    return std::erase_if(values, [&](auto const& named) {
               return registry_names_equal(named.name, value_name);
           }) > 0;
}

std::string_view registry_root_name(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::CurrentUser:
        return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    }
    // Reached only for a value outside the two enumerators.
    VERIFY_NOT_REACHED();
}

RegistryFileReading read_registry_file(std::string_view text, RegistryRoot root)
{
    std::string converted;
    // After a UTF-16LE byte-order mark the rest is decoded as UTF-16LE, dropping an odd final
    // byte, into converted, which must outlive the Parser's views.
    if (text.starts_with("\xFF\xFE")) {
        std::vector<std::uint8_t> bytes(text.begin() + 2, text.end());
        converted = utf16_to_utf8_lossy(utf16le_units(bytes));
        text = converted;
    } else if (text.starts_with("\xEF\xBB\xBF")) {
        // A UTF-8 byte-order mark is skipped; text without a mark is read as UTF-8 as is.
        text.remove_prefix(3);
    }
    return Parser(text, root).read();
}

Result<RegistryNode> parse_registry_file(std::string_view text, RegistryRoot root)
{
    auto reading = read_registry_file(text, root);
    // Any problem fails the whole reading, even though read_registry_file still found some keys.
    if (reading.problem)
        return fail(std::move(*reading.problem));
    return std::move(reading.root);
}

std::string format_registry_file(RegistryNode const& root_node, RegistryRoot root)
{
    std::string out(header);
    out += "\n";
    format_node(out, root_node, std::string(registry_root_name(root)), true);
    return out;
}

} // namespace platform
