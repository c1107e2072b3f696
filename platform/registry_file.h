#pragma once

#include "base/result.h"
#include "platform/registry_value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The registry store keeps each root as a text file in the format of registry export files:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Quillmark]
//   "Hotkey"="PrintScreen"               REG_SZ (UTF-16LE with its NUL); a backslash escapes " and
//   itself
//   @="default value"                    the value with the empty name
//   "Telemetry"=dword:00000001           REG_DWORD of four bytes
//   "Bytes"=hex:01,02,ff                 REG_BINARY
//   "Path"=hex(2):25,00,00,00            any other type (2 REG_EXPAND_SZ, 5 REG_DWORD_BIG_ENDIAN,
//                                        7 REG_MULTI_SZ, b REG_QWORD, ...) with its exact bytes
//
// Hex data may continue on the next line after a trailing "\". Lines starting with ";" are
// comments. The file is UTF-8 (a UTF-8 or UTF-16LE byte-order mark is accepted on reading, as
// regedit writes UTF-16LE). A section names a key and so all its parents; a key named twice
// gets the values of both sections, and a value named twice keeps the last data.

// Names of keys and values compare equal ignoring ASCII letter case, as in the registry.
bool registry_names_equal(std::string_view a, std::string_view b);

// The deepest key the store accepts (the root is depth 0).
constexpr std::size_t registry_max_depth = 512;

struct RegistryNamedValue {
    std::string name;
    RegistryValue value;

    bool operator==(RegistryNamedValue const&) const = default;
};

// One key with its values (in the order they were first set) and its subkeys (sorted by name,
// ignoring ASCII case). The root is a node with an empty name.
struct RegistryNode {
    std::string name;
    std::vector<RegistryNamedValue> values;
    std::vector<RegistryNode> subkeys;

    RegistryNode const* find_subkey(std::string_view subkey_name) const;
    RegistryNode* find_subkey(std::string_view subkey_name);
    // Finds the subkey or inserts it, spelled as given, in its sorted place.
    RegistryNode& ensure_subkey(std::string_view subkey_name);

    RegistryValue const* find_value(std::string_view value_name) const;
    void set_value(std::string_view value_name, RegistryValue value);
    // False when there was no such value.
    bool remove_value(std::string_view value_name);

    bool operator==(RegistryNode const&) const = default;
};

// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
std::string_view registry_root_name(RegistryRoot root);

// What a root's file holds as far as it reads.
struct RegistryFileReading {
    // Every key and value that reads. A line that does not read is left out, and so is what
    // depends on it: the rest of its hex data, or the values of a [key] line that does not read.
    RegistryNode root;
    // Nothing for a sound file; else "строка N: <what is wrong>" for the first line that does not
    // read: a missing header, a section of another root, an unknown line, bad escapes or hex,
    // text that is not UTF-8, keys deeper than registry_max_depth, a file that ends inside hex
    // data.
    std::optional<std::string> problem;
};

// Reads the text of one root's file, keeping whatever reads of a damaged one.
RegistryFileReading read_registry_file(std::string_view text, RegistryRoot root);

// Reads the text of one root's file. Fails with the problem of read_registry_file for a
// damaged file.
Result<RegistryNode> parse_registry_file(std::string_view text, RegistryRoot root);

// The file text for a root: header, then one section per key, parents before children (the
// root's own section only when it has values). Texts that are well-formed NUL-terminated
// UTF-16 without line breaks are written as "text"; everything else as hex with its bytes.
std::string format_registry_file(RegistryNode const& root_node, RegistryRoot root);

} // namespace platform
