#pragma once

#include "codec/image.h"
#include "framework/invocation.h"

#include "base/result.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

// "Screenshot-" + the local time of the instant as "%Y-%m-%d-%H%M%S-%3f" + ".png", for example
// "Screenshot-2025-03-07-091502-045.png": the milliseconds cut, not rounded, and the time zone's
// rules in force at that instant (TZ, daylight saving included).
std::string screenshot_file_name(std::chrono::system_clock::time_point instant);

enum class ImageFileFormat { Png, Jpeg };

// The format of a file by its path: JPEG when its extension (see platform::path_extension) is
// "jpg" or "jpeg" in any letter case, PNG for every other path, one without an extension
// included.
ImageFileFormat image_file_format(std::string_view path);

// Writes the image to path as JPEG (converted to 8-bit RGB, alpha dropped, colours kept; quality
// 75) or as PNG in the image's own colour type and sample depth, compressed small (an opaque
// 8-bit RGBA image as 8-bit RGB: the same pixels in three quarters of the samples). The file is
// complete or untouched: it is written beside the target and renamed over it. Fails with the
// codec's text or the system's ("Is a directory (os error 21)", ...).
Result<> write_image_file(codec::Image image, std::string const& path, ImageFileFormat format);

// Where a screenshot goes: straight into the screenshots folder under its generated name, or
// where the user says in the save dialog.
enum class SaveTarget { Folder, Dialog };

// Saves the image text (see decode_image_data) as a screenshot. In this order: decodes it
// (failing with its text before anything else happens), creates the folder with its parents
// (the system's text on failure; also when the dialog follows), names the file after the local
// time now, then takes the folder joined with that name, or the dialog's choice (starting in the
// folder, the name suggested), and writes it in the format its text names (see
// image_file_format, write_image_file). Answers the path written, or nothing when the dialog was
// cancelled. Blocks: a blocking-pool job, never the UI thread.
Result<std::optional<std::string>> write_screenshot(std::string_view image_text,
                                                    std::string const& folder, SaveTarget target);

// Page command: `data` (image text) and `saveAs` (boolean) in, the written path or null out.
// Runs as a task; the folder is the settings' one when the call starts.
void save_image_command(framework::Invocation& invocation);

} // namespace quillmark
