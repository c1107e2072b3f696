/*
 * Has ImageMagick write a fractal picture as raw RGBA into a temporary folder, reads the bytes
 * back and wraps them in a Desktop.
 */
#include "tests/bench/support/photo_desktop.h"

#include "tests/support/file_bytes.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

#include <string>

namespace bench {

std::optional<Desktop> make_photo_desktop(std::uint32_t width, std::uint32_t height)
{
    test::TempDir folder;
    auto file = folder / "photo.rgba";
    auto size = std::to_string(width) + "x" + std::to_string(height);
    if (test::run_command({ "/usr/bin/convert", "-size", size, "-seed", "7", "plasma:fractal",
                            "-blur", "0x1", "-alpha", "off", "-depth", "8",
                            "rgba:" + file.string() }) != 0)
        return std::nullopt;
    auto bytes = test::file_bytes(file);
    // Anything but 4 bytes per pixel counts as failure; e.g. 1920×1080 must give 8294400 bytes,
    // computed in size_t.
    if (bytes.size() != std::size_t(width) * height * 4)
        return std::nullopt;
    return Desktop { width, height, { bytes.begin(), bytes.end() } };
}

} // namespace bench
