#pragma once

#include "codec/png_encode.h"

#include "base/result.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace quillmark {

// One picture of the whole virtual desktop: a complete PNG file (8-bit RGBA, top row first,
// every alpha 255) with the desktop's origin and size in physical pixels, and the number of the
// screen read it came from (see make_capture_backdrop).
struct ScreenImage {
    std::vector<std::uint8_t> png;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t read_number = 0;
};

// How captures are written: in bands that the editor page decodes in parallel.
inline constexpr auto capture_compression = codec::PngCompression::Banded;

// How long a capture waits before it reads the screen, so that the windows hidden for it are
// gone from the desktop.
inline constexpr auto capture_pause = std::chrono::milliseconds(200);

// Waits capture_pause, then reads and encodes the desktop (see read_screen_image). Meanwhile the
// read's memory is made ready (see platform::ScreenReader::prepare). Blocks for the whole time:
// run it as a blocking-pool job.
Result<ScreenImage> capture_screen();

// Reads the virtual desktop now and encodes it as PNG with the fast parallel encoder, in
// capture_compression. The process keeps one screen reader and one encoder, so that the
// shared-memory segment and the encoder's scratch are reused from capture to capture; calls from
// several threads run one after the other. Never on the UI thread. Fails with the screen reader's
// texts ("Нет доступа к экрану", "Недопустимый размер рабочего стола", "Не удалось выделить память
// снимка", "Windows не смогла прочитать экран") or the PNG encoder's own text.
Result<ScreenImage> read_screen_image();

// The editor's backdrop for the capture of that read (see framework::Window::set_backdrop): its
// pixels under the editor page's veil, as the page paints them, in the X server. The read's
// buffer holds them from then on. Fails when a later read has begun or the capture's memory is
// gone, or when the server refuses the picture. A blocking-pool job.
Result<std::uint32_t> make_capture_backdrop(std::uint64_t read_number);

// Gives back the memory of the capture of that read (the screen reader's segment and picture,
// the encoder's scratch), unless a later read has begun. A blocking-pool job.
void release_capture_memory(std::uint64_t read_number);

// The number of the last screen read, 0 before the first. Any thread; never waits.
std::uint64_t screen_reads();

} // namespace quillmark
