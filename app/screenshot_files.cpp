#include "app/screenshot_files.h"

#include "app/image_data.h"
#include "app/state.h"
#include "base/ascii.h"
#include "codec/convert.h"
#include "codec/jpeg_encode.h"
#include "codec/png_encode.h"
#include "framework/app.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <cstdio>
#include <ctime>

namespace quillmark {

std::string screenshot_file_name(std::chrono::system_clock::time_point instant)
{
    using namespace std::chrono;
    auto seconds = floor<std::chrono::seconds>(instant);
    auto milliseconds = duration_cast<std::chrono::milliseconds>(instant - seconds).count();
    std::time_t time = system_clock::to_time_t(seconds);
    // localtime_r reads the zone only once per process; tzset follows a changed TZ.
    tzset();
    std::tm local {};
    localtime_r(&time, &local);
    char text[64];
    auto length = std::strftime(text, sizeof text, "Screenshot-%Y-%m-%d-%H%M%S-", &local);
    std::snprintf(text + length, sizeof text - length, "%03d.png", int(milliseconds));
    return text;
}

ImageFileFormat image_file_format(std::string_view path)
{
    auto extension = platform::path_extension(path);
    bool jpeg = extension && (equal_ignoring_ascii_case(*extension, "jpg") ||
                              equal_ignoring_ascii_case(*extension, "jpeg"));
    return jpeg ? ImageFileFormat::Jpeg : ImageFileFormat::Png;
}

static std::string_view as_text(std::vector<std::uint8_t> const& bytes)
{
    return { reinterpret_cast<char const*>(bytes.data()), bytes.size() };
}

Result<> write_image_file(codec::Image image, std::string const& path, ImageFileFormat format)
{
    std::vector<std::uint8_t> file;
    if (format == ImageFileFormat::Jpeg) {
        auto rgb = TRY(codec::to_rgb8(std::move(image)));
        file = TRY(codec::encode_jpeg(rgb.view()));
    } else {
        // Kept files are written small: several times the work of a capture's encoding, on
        // every hardware thread, and an opaque picture as its colours alone.
        file = TRY(codec::encode_png(image.view(), codec::PngCompression::Small));
    }
    return platform::write_file(path, as_text(file));
}

Result<std::optional<std::string>> write_screenshot(std::string_view image_text,
                                                    std::string const& folder, SaveTarget target)
{
    auto image = TRY(decode_image_data(image_text));
    TRY(platform::create_folder_all(folder));
    auto name = screenshot_file_name(std::chrono::system_clock::now());
    if (target == SaveTarget::Folder) {
        auto path = platform::join_path(folder, name);
        TRY(write_image_file(std::move(image), path, image_file_format(path)));
        return std::optional<std::string>(path);
    }
    auto chosen = platform::choose_save_path(folder, name);
    if (!chosen)
        return std::optional<std::string>();
    // The file goes exactly where the system said; the format follows the path's text, so an
    // extension that is not valid UTF-8 is written as PNG.
    TRY(write_image_file(std::move(image), chosen->path.native(), image_file_format(chosen->text)));
    return std::optional<std::string>(chosen->text);
}

void save_image_command(framework::Invocation& invocation)
{
    auto data = invocation.string_argument("data");
    if (!data)
        return invocation.reject(data.error());
    auto save_as = invocation.bool_argument("saveAs");
    if (!save_as)
        return invocation.reject(save_as.error());
    auto& app = invocation.app();
    // Copied when the call starts: a settings change meanwhile does not move this save.
    auto folder = app.state<State>().settings.copy().folder;
    auto target = *save_as ? SaveTarget::Dialog : SaveTarget::Folder;
    auto written = app.runtime().run_blocking<std::optional<std::string>>(
        [&] { return write_screenshot(*data, folder, target); });
    if (!written)
        return invocation.reject(written.error());
    invocation.resolve(*written ? framework::Json(**written) : framework::Json(nullptr));
}

} // namespace quillmark
