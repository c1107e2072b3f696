#include "app/screen_capture.h"

#include "app/editor_backdrop.h"
#include "codec/png_encode.h"
#include "platform/screen.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace quillmark {

namespace {

// The reader's segment and the encoder's threads and scratch live from the pause before a read
// until the editor of that capture closes, so that a capture pays neither thread start-up nor
// first-touch page faults of its buffers in the time the user waits.
struct ScreenCapturer {
    std::mutex mutex;
    platform::ScreenReader reader;
    codec::PngEncoder encoder { 0, capture_compression };
    // Reads so far (also read without the lock); a read's memory goes only while no later read
    // has begun.
    std::atomic<std::uint64_t> reads = 0;
    bool released = true;
};

ScreenCapturer& screen_capturer()
{
    static ScreenCapturer capturer;
    return capturer;
}

} // namespace

Result<ScreenImage> capture_screen()
{
    auto read_at = std::chrono::steady_clock::now() + capture_pause;
    {
        auto& capturer = screen_capturer();
        std::scoped_lock lock(capturer.mutex);
        // Best effort: what fails here fails again in the read, which reports it.
        (void)capturer.reader.prepare();
    }
    std::this_thread::sleep_until(read_at);
    return read_screen_image();
}

Result<ScreenImage> read_screen_image()
{
    auto& capturer = screen_capturer();
    std::scoped_lock lock(capturer.mutex);
    capturer.released = false;
    auto number = ++capturer.reads;
    // The pixels are the reader's own buffer, converted in place: there is no second copy.
    auto pixels = TRY(capturer.reader.read_virtual_screen());
    auto const& area = pixels.area;
    ScreenImage image { {}, area.x, area.y, area.width, area.height, number };
    codec::ImageView view { area.width, area.height, codec::ColorType::Rgba, codec::BitDepth::Eight,
                            pixels.rgba };
    TRY(capturer.encoder.encode(view, image.png));
    return image;
}

Result<std::uint32_t> make_capture_backdrop(std::uint64_t read_number)
{
    auto& capturer = screen_capturer();
    std::scoped_lock lock(capturer.mutex);
    if (capturer.released || capturer.reads != read_number)
        return fail("The capture's pixels are gone");
    auto pixels = capturer.reader.last_read_buffer();
    if (pixels.empty())
        return fail("The capture's pixels are gone");
    veil_for_server(pixels);
    return capturer.reader.send_picture();
}

void release_capture_memory(std::uint64_t read_number)
{
    auto& capturer = screen_capturer();
    std::scoped_lock lock(capturer.mutex);
    if (capturer.reads != read_number)
        return;
    capturer.released = true;
    capturer.reader.release();
    capturer.encoder.release_memory();
}

std::uint64_t screen_reads()
{
    return screen_capturer().reads.load();
}

} // namespace quillmark
