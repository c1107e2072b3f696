#pragma once

#include "base/result.h"
#include "platform/registry_file.h"
#include "platform/registry_value.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A typed registry store kept in files, one per root, in the text format of registry export
// files (see registry_file.h):
//   HKEY_CURRENT_USER   $QUILLMARK_HKCU_FILE, else $XDG_CONFIG_HOME/quillmark/HKEY_CURRENT_USER.reg
//                       (XDG_CONFIG_HOME defaulting to $HOME/.config)
//   HKEY_LOCAL_MACHINE  $QUILLMARK_HKLM_FILE, else /var/lib/quillmark/HKEY_LOCAL_MACHINE.reg
// Every operation reads the file afresh; every change replaces the whole file atomically
// (missing folders are created). A missing file is an empty root, and a change that leaves a
// root with no key and no value removes its file (a symbolic link stays, and its target is
// written), and then the store's own folder for it when that is left empty (not a folder the
// variables above name). A file that cannot be read or is damaged reads as if no key existed.
// A change to a root whose file cannot be read fails.
// A change to a root whose file is damaged first sets the file aside and then goes ahead: the
// file's bytes are kept in a new file beside it, "<file>.damaged-<UTC time>" (e.g.
// HKEY_CURRENT_USER.reg.damaged-20260301T101500Z), readable by its owner only, and the file is
// written anew with every key and value that still reads (see read_registry_file); a file that
// is a symbolic link stays one and its target is written. Where either cannot be done (no right
// to write there), nothing is set aside and the change fails. Each file set aside is recorded
// for take_registry_recoveries.
//
// Key paths use "\" between names ("Software\Quillmark"); an empty path is the root itself.
// Names of keys and values ignore ASCII letter case and keep the spelling they were created
// with.
//
// Values of HKEY_CURRENT_USER user_run_key are mirrored as login autostart entries
// (platform/autostart.h): setting a value that reads as text writes the entry, deleting the
// value (or setting another type) disables it. When the entry cannot be changed (a read-only
// autostart folder), the change fails with that text and the file gets back what it held before
// the change, so that the store still says what the session starts.
//
// Failure texts are the system's ("<message> (os error N)"):
//   a missing key or value, or a root whose file is unreadable or damaged, on reading:
//       "No such file or directory (os error 2)"
//   a change through a key opened for reading: "Permission denied (os error 13)"
//   a change to a root whose file is damaged and cannot be set aside: "Файл реестра <file>
//       повреждён (строка N: <what is wrong>), и исправить его не удалось: <the system's text>"
//   a change to a root whose file cannot be read: that read's text
//   an empty name inside a key path, a name holding a line break, NUL or invalid UTF-8, or
//   keys deeper than 512: "Invalid argument (os error 22)"

// The HKEY_CURRENT_USER key whose values start programs at login.
constexpr std::string_view user_run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

enum class RegistryAccess {
    Read,
    Full,
};

// Which registry view a 64-bit program sees. The 32-bit view puts keys below
// HKEY_LOCAL_MACHINE "Software" under "Software\Wow6432Node"; HKEY_CURRENT_USER "Software" is
// shared by both views, as on 64-bit Windows.
enum class RegistryView {
    Native,
    Bits32,
    Bits64,
};

// An open key. It holds no resources: each call works on the current file content.
class RegistryKey {
  public:
    // The value, or nothing when the key has no value of that name ("" is the default value).
    Result<std::optional<RegistryValue>> query_value(std::string_view name) const;
    // The names of the direct subkeys, ordered ignoring ASCII case.
    Result<std::vector<std::string>> subkey_names() const;
    // Creates or replaces a value. Needs Full access.
    Result<> set_value(std::string_view name, RegistryValue const& value) const;
    // Creates or replaces several values in their order, with one change of the file. Needs
    // Full access. For the Run key, the entry of an earlier value of the call stays written when
    // a later one's cannot be changed.
    Result<> set_values(std::span<std::pair<std::string_view, RegistryValue> const> values) const;
    // Deletes a value; a missing one fails with the missing text. Needs Full access. A Run key's
    // entry is disabled whatever the store said: a value that cannot be read starts nothing
    // either. Its failure comes before the missing text.
    Result<> delete_value(std::string_view name) const;
    // The same, but a missing value is success.
    Result<> delete_value_if_present(std::string_view name) const;

  private:
    friend Result<RegistryKey> open_registry_key(RegistryRoot, std::string_view, RegistryAccess,
                                                 RegistryView);
    friend Result<RegistryKey> create_registry_key(RegistryRoot, std::string_view, RegistryAccess,
                                                   RegistryView);
    RegistryKey(RegistryRoot root, std::vector<std::string> path, RegistryAccess access);

    bool is_run_key() const;
    // Deletes the value if there is one; whether there was.
    Result<bool> delete_present_value(std::string_view name) const;

    RegistryRoot m_root;
    std::vector<std::string> m_path;
    RegistryAccess m_access;
};

// Opens an existing key.
Result<RegistryKey> open_registry_key(RegistryRoot root, std::string_view path,
                                      RegistryAccess access,
                                      RegistryView view = RegistryView::Native);

// Opens a key, first creating it and its missing parents.
Result<RegistryKey> create_registry_key(RegistryRoot root, std::string_view path,
                                        RegistryAccess access,
                                        RegistryView view = RegistryView::Native);

// What the desktop starts at login for a value of HKEY_CURRENT_USER user_run_key: the value's
// text when it reads as text and its autostart entry is enabled (autostart_entry_enabled);
// nothing when either is not so. The value is what the programs read and write, the entry what
// the session starts: only both together start the program at login. The text is not compared
// with the entry.
std::optional<std::string> login_start_command(std::string_view run_value_name);

enum class KeyDeletion {
    // The key with all its values and subkeys.
    WithEverythingBelow,
    // Only a key without values and subkeys; any other fails with
    // "Directory not empty (os error 39)".
    OnlyWhenEmpty,
};

// Deletes a key other than the root. A missing key fails with the missing text. Autostart
// entries are not touched: delete the Run key's values one by one for that.
Result<> delete_registry_key(RegistryRoot root, std::string_view path, KeyDeletion deletion,
                             RegistryView view = RegistryView::Native);

// Deletes the key when it holds no value and no subkey, then each of its parents in turn while
// it is left so, the nearest first; the root stays. A missing key is passed over for its
// parent. So keys that were made only to hold what was deleted go with it. Nothing empty
// changes nothing.
Result<> delete_empty_registry_keys(RegistryRoot root, std::string_view path,
                                    RegistryView view = RegistryView::Native);

// Every key and value of a root as a change finds them (a damaged file is set aside first), to
// be put back with restore_registry_content when a run of changes cannot be completed. Fails as
// a change does when the file cannot be read.
Result<RegistryNode> registry_content(RegistryRoot root);

// Makes the root hold exactly content, with one change of its file (no file when content is
// empty). Autostart entries are not touched.
Result<> restore_registry_content(RegistryRoot root, RegistryNode const& content);

// A damaged file that a change set aside.
struct RegistryRecovery {
    // The root's file, now written anew with what could be read.
    std::string file;
    // The new file that holds the damaged file's bytes.
    std::string damaged_copy;
    // Why the file did not read: "строка N: <what is wrong>".
    std::string problem;

    bool operator==(RegistryRecovery const&) const = default;
};

// What the user is told of a file set aside: "Файл реестра <file> был повреждён (<problem>).
// Прежнее содержимое сохранено рядом в файле <the copy's file name>, а в сам файл записано всё,
// что удалось прочитать."
std::string registry_recovery_text(RegistryRecovery const& recovery);

// The damaged files that changes of this process set aside since the last call, oldest first.
// A program that changes the store calls it after its changes and tells the user.
std::vector<RegistryRecovery> take_registry_recoveries();

// The file that holds a root, or nothing when its location cannot be found (no
// QUILLMARK_HKCU_FILE, XDG_CONFIG_HOME or HOME for the current user).
std::optional<std::string> registry_file_path(RegistryRoot root);

} // namespace platform
