#pragma once

#include "app/settings.h"
#include "base/result.h"

#include <nlohmann/json.hpp>
#include <string_view>

namespace quillmark {

// The settings record reader. It takes either form:
//   an object with "hotkey" (string), "folder" (string), "autostart" (boolean) and optionally
//   "telemetry" (boolean, false when absent); keys match exactly, other keys are ignored;
//   an array of three or four elements in that order (a missing fourth is false).
// A wrong type anywhere rejects the whole record. Failure texts:
//   "missing field `hotkey`"                                  (also folder, autostart)
//   "duplicate field `telemetry`"                             (a known key twice in a text)
//   "invalid length 2, expected struct Settings with 4 elements"   (fewer than 3 or more than 4)
//   "invalid type: integer `5`, expected a boolean"           (a field of the wrong type)
//   "invalid type: string \"x\", expected struct Settings"    (neither object nor array)

// The noun of the record in the reader's "expected" texts: "struct Settings".
std::string_view settings_expecting_text();

// Reads a whole file text: the value with only blanks, tabs, line feeds and carriage returns
// around it. A byte-order mark, text after the value, an empty text and malformed JSON are
// rejected too.
Result<Settings> read_settings_text(std::string_view text);

// Reads an already parsed value (a page's argument).
Result<Settings> read_settings_value(nlohmann::json const& value);

} // namespace quillmark
