#pragma once

#include <cstdint>
#include <span>

namespace quillmark_setup {

// The programs that quillmark-setup carries, besides the installer package that the webview
// half carries itself.
struct CarriedPrograms {
    // Installs WebKitGTK; run as "<file> /silent /install", exit code 0 means it now loads.
    std::span<std::uint8_t const> bootstrapper;
    // The setup program proper, which links WebKitGTK and so may only start once it loads.
    std::span<std::uint8_t const> webview_half;
};

// The setup program's first half, which needs nothing of WebKitGTK: when the runtime does not
// load it writes the bootstrapper to "Quillmark-WebKitGTK-{pid}" in the temporary folder, runs
// it and removes it; when that did not succeed it shows "Не удалось установить WebKitGTK для
// интерфейса. Проверьте подключение к интернету и запустите установщик ещё раз." titled
// "Quillmark Setup" and answers exit code 0. Otherwise the process becomes the webview half,
// with the same arguments. Returns the exit code only when it did not; a webview half that
// cannot be started answers 101 with the reason on standard error.
int run_setup_launcher(char* const* argv, CarriedPrograms const& programs);

} // namespace quillmark_setup
