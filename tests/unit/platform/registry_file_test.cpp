/*
 * Checks the reader and writer of registry export text. parse_registry_file turns the text into a
 * RegistryNode tree under one root, or fails with a message about the first bad line.
 * read_registry_file keeps whatever still reads and reports the first problem alongside it.
 * format_registry_file writes a tree back as text that parses to an equal tree. Key and value
 * names match without regard to case, repeated sections merge, and parent keys are implied. Values
 * that have no plain text or dword form keep their bytes as hex.
 */
#include "platform/registry_file.h"

#include <gtest/gtest.h>

using platform::RegistryNode;
using platform::RegistryRoot;
using platform::RegistryType;
using platform::RegistryValue;

namespace {

// Parses under the given root and records any error as a test failure. On failure it returns an
// empty node, so callers still get a tree to compare.
RegistryNode parse(std::string_view text, RegistryRoot root = RegistryRoot::CurrentUser)
{
    auto parsed = platform::parse_registry_file(text, root);
    EXPECT_TRUE(parsed) << parsed.error();
    return parsed ? *parsed : RegistryNode {};
}

// Follows path one subkey at a time with find_subkey. A missing name adds a failure and returns a
// static empty node, so the caller never gets a reference to a temporary.
RegistryNode const& key(RegistryNode const& root, std::initializer_list<std::string_view> path)
{
    RegistryNode const* node = &root;
    for (auto name : path) {
        node = node->find_subkey(name);
        if (node == nullptr) {
            ADD_FAILURE() << "no key " << name;
            static RegistryNode const empty;
            return empty;
        }
    }
    return *node;
}

// Copies the found value into an optional so it compares directly with an expected one; a missing
// value gives nullopt.
std::optional<RegistryValue> value(RegistryNode const& node, std::string_view name)
{
    auto const* found = node.find_value(name);
    return found ? std::optional(*found) : std::nullopt;
}

} // namespace

TEST(RegistryFile, ReadsEveryKindOfValue)
{
    // Uses CRLF line ends, escaped quotes and backslashes inside text, @ for the default value, a
    // backslash continuation inside hex data, and the hex(n) forms for several types.
    auto root = parse("Windows Registry Editor Version 5.00\r\n"
                      "\r\n"
                      "[HKEY_CURRENT_USER\\Software\\Quillmark]\r\n"
                      "\"Hotkey\"=\"Control+Shift+KeyS\"\r\n"
                      "\"Screenshots\"=\"C:\\\\Shots \\\"new\\\"\"\r\n"
                      "\"Telemetry\"=dword:00000001\r\n"
                      "@=\"default\"\r\n"
                      "\"Expand\"=hex(2):25,00,48,00,\\\r\n"
                      "  25,00,00,00\r\n"
                      "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
                      "\"Quad\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                      "\"Big\"=hex(5):00,00,00,05\r\n"
                      "\"Bytes\"=hex:de,ad,BE,EF\r\n"
                      "\"Empty\"=hex:\r\n"
                      "\"Short\"=dword:5\r\n");
    auto const& quillmark = key(root, { "Software", "Quillmark" });
    EXPECT_EQ(value(quillmark, "Hotkey"), platform::registry_text_value("Control+Shift+KeyS"));
    // The doubled backslash and the escaped quotes in the file read back as a single backslash and
    // plain quotes.
    EXPECT_EQ(value(quillmark, "Screenshots"), platform::registry_text_value("C:\\Shots \"new\""));
    EXPECT_EQ(value(quillmark, "Telemetry"), platform::registry_dword_value(1));
    // @ in the file names the value whose name is empty.
    EXPECT_EQ(value(quillmark, ""), platform::registry_text_value("default"));
    // The bytes of hex(2) are kept exactly as written, across the continued line, with the type
    // ExpandString.
    EXPECT_EQ(value(quillmark, "Expand"),
              (RegistryValue { RegistryType::ExpandString, { 0x25, 0, 0x48, 0, 0x25, 0, 0, 0 } }));
    EXPECT_EQ(value(quillmark, "Multi"),
              (RegistryValue { RegistryType::MultiString, { 'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0 } }));
    EXPECT_EQ(value(quillmark, "Quad"),
              (RegistryValue { RegistryType::Qword, { 1, 0, 0, 0, 0, 0, 0, 0 } }));
    // hex(5) becomes DwordBigEndian, with its bytes kept in file order.
    EXPECT_EQ(value(quillmark, "Big"),
              (RegistryValue { RegistryType::DwordBigEndian, { 0, 0, 0, 5 } }));
    EXPECT_EQ(value(quillmark, "Bytes"),
              (RegistryValue { RegistryType::Binary, { 0xDE, 0xAD, 0xBE, 0xEF } }));
    // hex: with nothing after it gives a Binary value with no bytes.
    EXPECT_EQ(value(quillmark, "Empty"), (RegistryValue { RegistryType::Binary, {} }));
    // dword:5 has fewer than eight digits and still reads as 5.
    EXPECT_EQ(value(quillmark, "Short"), platform::registry_dword_value(5));
    // Value names match without regard to case.
    EXPECT_EQ(value(quillmark, "hotkey"), value(quillmark, "Hotkey"));
}

TEST(RegistryFile, ImpliesParentKeysAndMergesRepeatedSections)
{
    // The first section implies Software and Software\B. The second uses lower case for both the
    // root and the key names. The third names B\Deep again in a different case.
    auto root = parse("Windows Registry Editor Version 5.00\n"
                      "; a comment\n"
                      "[HKEY_CURRENT_USER\\Software\\B\\Deep]\n"
                      "\"x\"=\"1\"\n"
                      "[hkey_current_user\\software\\a]\n"
                      "[HKEY_CURRENT_USER\\Software\\b\\deep]\n"
                      "\"X\"=\"2\"\n"
                      "\"y\"=\"3\"\n");
    auto const& software = key(root, { "Software" });
    // Two subkeys, not three: software matches Software, and b\deep matches B\Deep. a comes first
    // even though B was made first and 'B' sorts before 'a' by byte value.
    ASSERT_EQ(software.subkeys.size(), 2u);
    EXPECT_EQ(software.subkeys[0].name, "a");
    // The first spelling of a name is kept: B, not b.
    EXPECT_EQ(software.subkeys[1].name, "B");
    auto const& deep = key(root, { "Software", "B", "Deep" });
    // X replaced x in place. The name keeps its first spelling and its position, and the value is
    // the later 2.
    ASSERT_EQ(deep.values.size(), 2u);
    EXPECT_EQ(deep.values[0].name, "x");
    EXPECT_EQ(deep.values[0].value, platform::registry_text_value("2"));
}

TEST(RegistryFile, AcceptsByteOrderMarks)
{
    // FF FE, then each ASCII character followed by a zero byte: UTF-16 little-endian text with its
    // byte order mark.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string_view("Windows Registry Editor Version "
                                   "5.00\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"a\"=\"b\"\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    // The second text starts with the UTF-8 byte order mark. Both texts must read like plain text.
    for (std::string const& text :
         { utf16, std::string("\xEF\xBB\xBFWindows Registry Editor Version "
                              "5.00\n[HKEY_CURRENT_USER\\K]\n\"a\"=\"b\"\n") }) {
        auto root = parse(text);
        EXPECT_EQ(value(key(root, { "K" }), "a"), platform::registry_text_value("b"));
    }
}

TEST(RegistryFile, RejectsDamagedFiles)
{
    constexpr std::string_view header = "Windows Registry Editor Version 5.00\n";
    struct Case {
        std::string text;
        std::string error;
    };
    // The cases cover a missing or older header, and a value before any section. They include
    // sections outside the current-user root, among them a root name with extra letters and the
    // [-...] form. Also covered are an empty key name, an unclosed bracket, a stray line, a bad
    // escape, an unclosed quote and text after the quote. So are a missing =, an unknown value
    // form, a dword with zero or nine digits, and a bad hex type. The rest are unseparated,
    // doubled-comma or cut-off hex, and bytes that are not UTF-8.
    Case const cases[] = {
        { "", "строка 1: нет заголовка «Windows Registry Editor Version 5.00»" },
        { "REGEDIT4\n", "строка 1: нет заголовка «Windows Registry Editor Version 5.00»" },
        { std::string(header) + "\"a\"=\"b\"\n", "строка 2: параметр стоит перед первым разделом" },
        { std::string(header) + "[HKEY_LOCAL_MACHINE\\Software]\n",
          "строка 2: раздел не входит в HKEY_CURRENT_USER" },
        { std::string(header) + "[HKEY_CURRENT_USERX]\n",
          "строка 2: раздел не входит в HKEY_CURRENT_USER" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a\\\\b]\n",
          "строка 2: в пути раздела пустое имя" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a\n",
          "строка 2: раздел не закрыт скобкой «]»" },
        { std::string(header) + "[-HKEY_CURRENT_USER\\a]\n",
          "строка 2: раздел не входит в HKEY_CURRENT_USER" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\nvalue\n",
          "строка 3: это не раздел и не параметр" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\n\"a\"=\"C:\\x\"\n",
          "строка 3: в кавычках после «\\» может стоять только «\\» или «\"»" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\n\"a\"=\"open\n",
          "строка 3: нет закрывающей кавычки" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\n\"a\"=\"x\"y\n",
          "строка 3: после закрывающей кавычки лишний текст" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\n\"a\"\"x\"\n",
          "строка 3: после имени параметра нет «=»" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\n\"a\"=-\n",
          "строка 3: значение должно быть текстом в кавычках, dword: или hex" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\n\"a\"=dword:123456789\n",
          "строка 3: после dword: должно быть от одной до восьми шестнадцатеричных цифр" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\n\"a\"=dword:\n",
          "строка 3: после dword: должно быть от одной до восьми шестнадцатеричных цифр" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\n\"a\"=hex(x):00\n",
          "строка 3: после hex( должны быть шестнадцатеричный номер типа и «):»" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\n\"a\"=hex:0g\n",
          "строка 3: шестнадцатеричные байты не разделены запятыми" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\n\"a\"=hex:01 02\n",
          "строка 3: шестнадцатеричные байты не разделены запятыми" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\n\"a\"=hex:01,,02\n",
          "строка 3: в шестнадцатеричных данных посторонние символы" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\n\"a\"=hex:01,\\\n",
          "строка 3: файл обрывается посреди шестнадцатеричных данных" },
        { std::string(header) + "[HKEY_CURRENT_USER\\a]\n\"a\"=\"\xFF\"\n",
          "строка 3: текст не в кодировке UTF-8" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = platform::parse_registry_file(c.text, RegistryRoot::CurrentUser);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), c.error);
    }
}

TEST(RegistryFile, KeepsWhatStillReadsOfADamagedFile)
{
    constexpr std::string_view header = "Windows Registry Editor Version 5.00\n";
    struct Case {
        char const* what;
        std::string text;
        std::string problem;
        // What the reading holds, as the file written for it.
        std::string kept;
    };
    // Each case gives the first problem and the tree that is left, which is checked through the
    // text written for it. A wrong or missing header is reported, but the keys after it still
    // read. A bad line drops only itself, so b after garbage is kept. Values under a section that
    // cannot be read go nowhere until the next good section. In the bad hex case only the first of
    // two bad lines is reported, and both values are dropped. A continuation before a section line
    // reports that line, yet L still opens and holds c.
    Case const cases[] = {
        { "a foreign header", "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n",
          "строка 1: нет заголовка «Windows Registry Editor Version 5.00»",
          "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n" },
        { "no header, keys from the first line", "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n",
          "строка 1: нет заголовка «Windows Registry Editor Version 5.00»",
          "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n" },
        { "an empty file", "", "строка 1: нет заголовка «Windows Registry Editor Version 5.00»",
          "" },
        { "a bad line in the middle",
          std::string(header) + "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\ngarbage\n\"b\"=dword:2\n"
                                "[HKEY_CURRENT_USER\\L]\n\"c\"=\"3\"\n",
          "строка 4: это не раздел и не параметр",
          "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n\"b\"=dword:00000002\n\n"
          "[HKEY_CURRENT_USER\\L]\n\"c\"=\"3\"\n" },
        // Its values belong to no key that is known: they must not land in the key before.
        { "a key of another root",
          std::string(header) + "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n"
                                "[HKEY_LOCAL_MACHINE\\M]\n\"lost\"=\"x\"\n"
                                "[HKEY_CURRENT_USER\\L]\n\"c\"=\"3\"\n",
          "строка 4: раздел не входит в HKEY_CURRENT_USER",
          "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n\n[HKEY_CURRENT_USER\\L]\n\"c\"=\"3\"\n" },
        { "a key path with an empty name makes no key",
          std::string(header) + "[HKEY_CURRENT_USER\\A\\\\B]\n\"lost\"=\"x\"\n"
                                "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n",
          "строка 2: в пути раздела пустое имя", "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n" },
        { "bad hex data",
          std::string(header) + "[HKEY_CURRENT_USER\\K]\n\"h\"=hex:01,zz\n"
                                "\"w\"=hex:01,\\\n  0q,03\n\"a\"=\"1\"\n",
          "строка 3: в шестнадцатеричных данных посторонние символы",
          "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n" },
        { "hex data cut off before a key",
          std::string(header) + "[HKEY_CURRENT_USER\\K]\n\"h\"=hex:01,\\\n"
                                "[HKEY_CURRENT_USER\\L]\n\"c\"=\"3\"\n",
          "строка 4: в шестнадцатеричных данных посторонние символы",
          "[HKEY_CURRENT_USER\\K]\n\n[HKEY_CURRENT_USER\\L]\n\"c\"=\"3\"\n" },
        { "truncated inside hex data",
          std::string(header) + "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n\"h\"=hex:01,02,\\\n",
          "строка 4: файл обрывается посреди шестнадцатеричных данных",
          "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n" },
        { "truncated inside a text",
          std::string(header) + "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n\"b\"=\"unfini",
          "строка 4: нет закрывающей кавычки", "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n" },
        { "truncated inside a character",
          std::string(header) + "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n\"b\"=\"\xD0\xA1\xD0",
          "строка 4: текст не в кодировке UTF-8", "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n" },
        { "truncated inside a key line",
          std::string(header) + "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n[HKEY_CURRENT_USER\\Soft",
          "строка 4: раздел не закрыт скобкой «]»", "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto reading = platform::read_registry_file(c.text, RegistryRoot::CurrentUser);
        EXPECT_EQ(reading.problem, c.problem);
        auto written = platform::format_registry_file(reading.root, RegistryRoot::CurrentUser);
        // The written text is the header, then, only when something was kept, a blank line and the
        // kept sections. An empty tree writes the header alone.
        EXPECT_EQ(written, std::string(header) + (c.kept.empty() ? "" : "\n" + c.kept));
        // What is written for it is a sound file.
        EXPECT_EQ(parse(written), reading.root);
    }
}

TEST(RegistryFile, ReadsASoundFileWithoutAProblem)
{
    auto reading = platform::read_registry_file(
        "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n",
        RegistryRoot::CurrentUser);
    // A sound file gives no problem at all: nullopt, not an empty message.
    EXPECT_EQ(reading.problem, std::nullopt);
    EXPECT_EQ(value(key(reading.root, { "K" }), "a"), platform::registry_text_value("1"));
}

TEST(RegistryFile, RejectsKeysNestedTooDeeply)
{
    // The root name does not count toward depth. registry_max_depth levels of k under it are
    // accepted, and one more is refused. The LocalMachine root shows the limit holds for that root
    // too.
    std::string path = "HKEY_LOCAL_MACHINE";
    for (std::size_t i = 0; i < platform::registry_max_depth; ++i)
        path += "\\k";
    std::string text = "Windows Registry Editor Version 5.00\n[" + path + "]\n";
    EXPECT_TRUE(platform::parse_registry_file(text, RegistryRoot::LocalMachine));
    text = "Windows Registry Editor Version 5.00\n[" + path + "\\k]\n";
    auto parsed = platform::parse_registry_file(text, RegistryRoot::LocalMachine);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), "строка 2: раздел вложен слишком глубоко");
}

TEST(RegistryFile, WritesReadableTextThatReadsBackTheSame)
{
    RegistryNode root;
    auto& quillmark = root.ensure_subkey("Software").ensure_subkey("Quillmark");
    quillmark.set_value("Hotkey", platform::registry_text_value("PrintScreen"));
    quillmark.set_value("Screenshots", platform::registry_text_value("/home/u/Shots \"x\" \\y"));
    quillmark.set_value("Telemetry", platform::registry_dword_value(0x1a));
    quillmark.set_value("", platform::registry_text_value("default"));
    quillmark.set_value("Bytes", { RegistryType::Binary, { 0, 1, 0xff } });
    quillmark.set_value("Big", { RegistryType::DwordBigEndian, { 0, 0, 0, 1 } });
    root.ensure_subkey("Empty");
    // Keys come out sorted, Empty before Software, though Software was made first. Software gets a
    // section of its own although it holds no values, and each section follows a blank line.
    // Values keep the order in which they were set. Quotes and backslashes are escaped, a dword
    // becomes eight lower-case hex digits, and DwordBigEndian becomes hex(5).
    EXPECT_EQ(platform::format_registry_file(root, RegistryRoot::CurrentUser),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_CURRENT_USER\\Empty]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Quillmark]\n"
              "\"Hotkey\"=\"PrintScreen\"\n"
              "\"Screenshots\"=\"/home/u/Shots \\\"x\\\" \\\\y\"\n"
              "\"Telemetry\"=dword:0000001a\n"
              "@=\"default\"\n"
              "\"Bytes\"=hex:00,01,ff\n"
              "\"Big\"=hex(5):00,00,00,01\n");
    // The round trip through text gives an equal tree.
    EXPECT_EQ(parse(platform::format_registry_file(root, RegistryRoot::CurrentUser)), root);
}

TEST(RegistryFile, KeepsTheBytesOfValuesThatAreNotPlainText)
{
    // 0xDC00 is a low surrogate with no high surrogate before it, so the string has no UTF-8 form.
    std::u16string lone = u"a";
    lone += static_cast<char16_t>(0xDC00);
    lone += u'\0';
    struct Case {
        char const* what;
        RegistryValue value;
        std::string_view line;
    };
    // None of these String values can be written as quoted text: no terminator, no bytes, an odd
    // byte count, two terminators, a line feed, or a lone surrogate. Each goes out as hex(1) with
    // its bytes unchanged. So do a two-byte dword, with its own type number, and an unknown type,
    // whose number is written in hex without padding.
    Case const cases[] = {
        { "no terminator", { RegistryType::String, { 'a', 0 } }, "\"v\"=hex(1):61,00" },
        { "empty data", { RegistryType::String, {} }, "\"v\"=hex(1):" },
        { "odd length", { RegistryType::String, { 'a', 0, 0 } }, "\"v\"=hex(1):61,00,00" },
        { "two terminators",
          { RegistryType::String, { 'a', 0, 0, 0, 0, 0 } },
          "\"v\"=hex(1):61,00,00,00,00,00" },
        { "line feed", platform::registry_text_value("a\nb"),
          "\"v\"=hex(1):61,00,0a,00,62,00,00,00" },
        { "lone surrogate",
          { RegistryType::String, platform::utf16le_bytes(lone) },
          "\"v\"=hex(1):61,00,00,dc,00,00" },
        { "short dword", { RegistryType::Dword, { 1, 2 } }, "\"v\"=hex(4):01,02" },
        { "unknown type", { static_cast<RegistryType>(0x1234), { 7 } }, "\"v\"=hex(1234):07" },
        { "REG_NONE", { RegistryType::None, {} }, "\"v\"=hex(0):" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        RegistryNode root;
        root.ensure_subkey("K").set_value("v", c.value);
        auto text = platform::format_registry_file(root, RegistryRoot::CurrentUser);
        // The expected line must appear whole and end at a line break.
        EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << text;
        // Parsing the hex form gives back the same type and bytes.
        EXPECT_EQ(parse(text), root);
    }
}

TEST(RegistryFile, WrapsLongHexDataAndReadsItBack)
{
    RegistryNode root;
    // 100 bytes take about 300 characters as hex, more than one line holds. The writer breaks
    // after a comma with a backslash, indents the next line by two spaces, and keeps every line
    // within 80 characters.
    RegistryValue long_value { RegistryType::Binary, std::vector<std::uint8_t>(100, 0xab) };
    root.ensure_subkey("K").set_value("Long", long_value);
    auto text = platform::format_registry_file(root, RegistryRoot::LocalMachine);
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        EXPECT_LE(end - start, 80u);
        start = end + 1;
    }
    EXPECT_NE(text.find(",\\\n  ab,"), std::string::npos) << text;
    // The continued lines read back as one value with all 100 bytes.
    EXPECT_EQ(parse(text, RegistryRoot::LocalMachine), root);
}
