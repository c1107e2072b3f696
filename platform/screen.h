#pragma once

#include "base/result.h"

#include <cstdint>
#include <memory>
#include <span>

namespace platform {

namespace internal {
struct ScreenConnection;
}

// The virtual desktop (the union of all monitors) in physical pixels, relative to the root
// window's top-left corner.
struct DesktopArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// One read of the virtual desktop: width × height pixels of 4 bytes in the order R, G, B, A with
// A = 255, rows from the top, pixels from the left, no gap between rows.
struct ScreenPixels {
    DesktopArea area;
    std::span<std::uint8_t const> rgba;
};

inline constexpr std::int64_t max_desktop_pixels = 150'000'000;

// Accepts a desktop of at least 1 × 1 and at most max_desktop_pixels pixels (a 64-bit product).
// Fails with "Недопустимый размер рабочего стола".
Result<> check_desktop_size(std::int64_t width, std::int64_t height);

// Reads the screen through a display connection of its own (never the toolkit's). The
// connection and the shared-memory segment of the last read are kept for the next read, so a
// repeated capture of the same size reuses its memory; a changed desktop size re-creates it.
// Where the system gives no segment of that size, or the server cannot map it (another IPC
// namespace, another machine), the pixels come through the connection itself.
// Use from one worker or blocking-pool thread at a time, never the UI thread.
class ScreenReader {
  public:
    ScreenReader();
    ~ScreenReader();
    ScreenReader(ScreenReader const&) = delete;
    ScreenReader& operator=(ScreenReader const&) = delete;

    // Makes the next read fast: its memory is made and touched now, on both sides of a shared
    // segment (fresh memory costs more than the read itself), by one read of the screen that
    // is thrown away. Does nothing where the read goes without a shared segment. Fails with
    // read_virtual_screen's texts.
    Result<> prepare();

    // Reads the whole virtual desktop at whatever depth the screen has: true-colour pixels by
    // their masks (8, 15, 16, 24, 30 bits), a colormap's by its entries as they are at the read,
    // each channel scaled to 8 bits. The pixels live in the reader's own buffer and stay valid
    // until the next read or the reader's end. Failures, checked in this order:
    // - no display can be opened: "Нет доступа к экрану";
    // - the desktop is empty or too large (see check_desktop_size): "Недопустимый размер
    //   рабочего стола";
    // - the image memory cannot be allocated: "Не удалось выделить память снимка";
    // - the server does not deliver the pixels, or in a layout that cannot be decoded (other
    //   than 8, 16, 24 or 32 bits a pixel): "Windows не смогла прочитать экран".
    Result<ScreenPixels> read_virtual_screen();

    // The last read's buffer, writable: what send_picture sends. Empty before a read.
    std::span<std::uint8_t> last_read_buffer();

    // Sends the last read's buffer, whose pixels must by now be 32-bit B, G, R, x, to the X
    // server as a pixmap of the desktop's size that windows may show as their background; it
    // lives until release(), the next picture or the reader's end. On a screen of another
    // layout the buffer is turned into the server's pixels for it, and holds those afterwards.
    // Returns its X id. Fails with "Windows не смогла прочитать экран" when the server refuses
    // it, or when the screen shows its pixels through a colormap (B, G, R need not be there).
    Result<std::uint32_t> send_picture();

    // Frees the segment, the image buffer and the picture until the next read.
    void release();

  private:
    std::unique_ptr<internal::ScreenConnection> m_connection;
};

} // namespace platform
