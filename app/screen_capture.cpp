#include "app/screen_capture.h"

#include "codec/png_encode.h"
#include "platform/screen.h"

#include <mutex>
#include <thread>

namespace quillmark {

namespace {

// The reader's segment and the encoder's threads and scratch live as long as the process, so
// that a capture pays neither thread start-up nor first-touch page faults of its buffers.
struct ScreenCapturer {
    std::mutex mutex;
    platform::ScreenReader reader;
    codec::PngEncoder encoder { 0, capture_compression };
};

ScreenCapturer& screen_capturer()
{
    static ScreenCapturer capturer;
    return capturer;
}

} // namespace

Result<ScreenImage> capture_screen()
{
    std::this_thread::sleep_for(capture_pause);
    return read_screen_image();
}

Result<ScreenImage> read_screen_image()
{
    auto& capturer = screen_capturer();
    std::scoped_lock lock(capturer.mutex);
    // The pixels are the reader's own buffer, converted in place: there is no second copy.
    auto pixels = TRY(capturer.reader.read_virtual_screen());
    auto const& area = pixels.area;
    ScreenImage image { {}, area.x, area.y, area.width, area.height };
    codec::ImageView view { area.width, area.height, codec::ColorType::Rgba, codec::BitDepth::Eight,
                            pixels.rgba };
    TRY(capturer.encoder.encode(view, image.png));
    return image;
}

} // namespace quillmark
