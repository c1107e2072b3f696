#pragma once

#include "app/settings.h"
#include "base/result.h"

namespace quillmark {

// What persisting a record does with start at login.
enum class LoginStart {
    // The Run value and the login autostart entry stay as they are, whatever the desktop's own
    // tools have made of the entry: the record's flag is the one the page was given.
    Keep,
    // Both are put in step with the record's flag, which the user changed.
    Update,
};

// Writes the record to its stores, in this order, stopping at the first failure (the steps
// before it stay done, but for a failure of step 8):
//   0. only for LoginStart::Update: HKEY_CURRENT_USER's keys and values are taken as they are
//      (registry_content; a damaged file is set aside here);
//   1. create or open HKEY_CURRENT_USER settings_key with full access;
//   2.-4. set "Hotkey" and "Screenshots" (REG_SZ) and "Telemetry" (REG_DWORD 1 or 0);
//   5. create settings_dir() with its parents;
//   6. write settings_to_json() to "settings.json" there (replaced whole); for LoginStart::Update
//      the file's content is read first, and a file that cannot be read fails with that text;
//   7. only for LoginStart::Update: create or open HKEY_CURRENT_USER run_key with full access;
//   8. only for LoginStart::Update: autostart on: set run_value_name to run_command_line(<this
//      program's path as it started>) (REG_SZ), which also writes an enabled login autostart
//      entry; off: delete that value if there is one, which also disables any entry that would
//      start it. When the entry cannot follow (an autostart folder that cannot be written), the
//      Run value stays as it was, HKEY_CURRENT_USER gets back its keys and values of step 0 and
//      "settings.json" its content of step 6 (or goes, when there was none): the failed save
//      leaves every store as it was, but for the settings folder when step 5 made it.
// Start at login comes last, so that a save that fails before it leaves the session starting
// the program as the page still shows it.
// Failure texts are the system's, "<message> (os error N)".
Result<> persist_settings(Settings const& settings, LoginStart login_start);

} // namespace quillmark
