#pragma once

#include "app/settings.h"
#include "base/result.h"

namespace quillmark {

// Writes the record to its three stores, in this order, stopping at the first failure (the
// steps before it stay done):
//   1. create or open HKEY_CURRENT_USER run_key with full access;
//   2. autostart on: set run_value_name to run_command_line(<this program's path as it
//      started>) (REG_SZ), which also writes an enabled login autostart entry; off: delete that
//      value, ignoring failure, which also disables any entry that would start it;
//   3. create or open HKEY_CURRENT_USER settings_key with full access;
//   4.-6. set "Hotkey" and "Screenshots" (REG_SZ) and "Telemetry" (REG_DWORD 1 or 0);
//   7. create settings_dir() with its parents;
//   8. write settings_to_json() to "settings.json" there (replaced whole).
// Failure texts are the system's, "<message> (os error N)".
Result<> persist_settings(Settings const& settings);

} // namespace quillmark
