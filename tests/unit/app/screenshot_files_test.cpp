/*
 * Tests the screenshot file helpers: naming a file from the local time, choosing PNG or JPEG from
 * a path, writing base64 PNG text into a folder, writing a decoded image to a path, and the
 * save_image command reached through the dispatcher. Each image comes from gradient, is turned
 * into the text the writers take by image_text, and is read back with decode_file, so
 * expect_same_pixels can compare what was written with what was sent. Folders come from TempDir,
 * and the time zone and working directory are set through scoped helpers.
 */
#include "app/screenshot_files.h"

#include "app/commands/dispatcher.h"
#include "codec/base64.h"
#include "codec/decode.h"
#include "codec/png_encode.h"
#include "tests/support/scoped_current_folder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/app/program_app.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

using namespace std::chrono;
using quillmark::ImageFileFormat;
using quillmark::SaveTarget;

// Adds each part to the day's midnight, giving a UTC instant with microsecond precision.
sys_time<microseconds> utc(year_month_day day, hours h, minutes m, seconds s, microseconds us = {})
{
    return sys_days(day) + h + m + s + us;
}

std::vector<std::uint8_t> file_bytes(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary through stream iterators. If the file cannot be opened, the
    // range is empty.
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// An image whose every sample differs from its neighbours, so a shift or a swap shows.
codec::Image gradient(std::uint32_t width, std::uint32_t height, codec::ColorType color_type,
                      codec::BitDepth bit_depth = codec::BitDepth::Eight)
{
    auto image = codec::Image::create(width, height, color_type, bit_depth);
    EXPECT_TRUE(image.has_value());
    auto samples = image->samples();
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::uint8_t(i * 7 + i / 5);
    return std::move(*image);
}

std::string image_text(codec::Image const& image)
{
    // Encodes to PNG, then to base64, the form write_screenshot and save_image take.
    auto png = codec::encode_png(image.view());
    EXPECT_TRUE(png.has_value());
    return codec::base64_encode(*png);
}

codec::Image decode_file(std::filesystem::path const& path)
{
    auto bytes = file_bytes(path);
    auto image = codec::decode_image(bytes);
    EXPECT_TRUE(image.has_value()) << path << ": " << image.error();
    return std::move(*image);
}

void expect_same_pixels(codec::Image const& actual, codec::Image const& expected)
{
    EXPECT_EQ(actual.width(), expected.width());
    EXPECT_EQ(actual.height(), expected.height());
    EXPECT_EQ(actual.color_type(), expected.color_type());
    EXPECT_EQ(actual.bit_depth(), expected.bit_depth());
    // Compares the raw sample bytes, so sixteen-bit images are checked byte by byte as well.
    EXPECT_TRUE(std::ranges::equal(actual.samples(), expected.samples()));
}

// A four-digit year, two-digit month and day, six digits of hours, minutes and seconds, and three
// digits of milliseconds.
std::regex const generated_name("Screenshot-\\d{4}-\\d\\d-\\d\\d-\\d{6}-\\d{3}\\.png");

} // namespace

TEST(ScreenshotFileName, TellsTheLocalTimeWithTheMillisecondsCut)
{
    struct Case {
        char const* zone;
        sys_time<microseconds> instant;
        char const* name;
    };
    // The milliseconds are cut, not rounded: 45'700 microseconds gives 045, and 999'900 gives 999
    // rather than carrying into the next second. In the last case, 23:30 UTC plus the winter hour
    // crosses into the next day, month and year.
    Case const cases[] = {
        { "UTC0", utc(2025y / March / 7, 9h, 15min, 2s, 45'700us),
          "Screenshot-2025-03-07-091502-045.png" },
        { "UTC0", utc(2025y / March / 7, 9h, 15min, 2s, 999'900us),
          "Screenshot-2025-03-07-091502-999.png" },
        { "UTC0", utc(2000y / January / 1, 0h, 0min, 0s), "Screenshot-2000-01-01-000000-000.png" },
        { "UTC0", utc(2024y / December / 31, 23h, 59min, 59s, 999'999us),
          "Screenshot-2024-12-31-235959-999.png" },
        // Central European time: one hour ahead in winter, two in summer.
        { "CET-1CEST,M3.5.0,M10.5.0/3", utc(2025y / January / 15, 10h, 0min, 0s),
          "Screenshot-2025-01-15-110000-000.png" },
        { "CET-1CEST,M3.5.0,M10.5.0/3", utc(2025y / July / 1, 10h, 0min, 0s, 1'000us),
          "Screenshot-2025-07-01-120000-001.png" },
        { "CET-1CEST,M3.5.0,M10.5.0/3", utc(2025y / December / 31, 23h, 30min, 0s),
          "Screenshot-2026-01-01-003000-000.png" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedEnv env;
        // The zone comes from TZ, so each name follows the local time the process sees under that
        // rule.
        env.set("TZ", c.zone);
        EXPECT_EQ(quillmark::screenshot_file_name(c.instant), c.name);
    }
}

TEST(ImageFileFormat, IsJpegOnlyForTheExtensionsJpgAndJpegInAnyCase)
{
    struct Case {
        char const* path;
        ImageFileFormat format;
    };
    // Only the final extension counts, in any case. Going by the cases, "..jpg" has the extension
    // .jpg, but ".jpg" is a whole hidden name with none. An extension on a parent folder, a longer
    // extension, or non-ASCII bytes beside the letters all give PNG.
    constexpr Case cases[] = {
        { "/home/u/shot.jpg", ImageFileFormat::Jpeg },
        { "/home/u/shot.JPG", ImageFileFormat::Jpeg },
        { "/home/u/shot.Jpeg", ImageFileFormat::Jpeg },
        { "/home/u/shot.jPeG", ImageFileFormat::Jpeg },
        { "/home/u/..jpg", ImageFileFormat::Jpeg },
        { "shot.jpeg", ImageFileFormat::Jpeg },
        { "/home/u/shot.jpe", ImageFileFormat::Png },
        { "/home/u/shot.jfif", ImageFileFormat::Png },
        { "/home/u/shot.gif", ImageFileFormat::Png },
        { "/home/u/shot.bmp", ImageFileFormat::Png },
        { "/home/u/shot", ImageFileFormat::Png },
        { "/home/u/shot.", ImageFileFormat::Png },
        { "/home/u/.jpg", ImageFileFormat::Png },
        { "/home/u/shot.jpg.png", ImageFileFormat::Png },
        { "/home/u/photos.jpg/shot", ImageFileFormat::Png },
        { "/home/u/shot.jpgx", ImageFileFormat::Png },
        { "/home/u/shot.\xEF\xBF\xBDjpg", ImageFileFormat::Png },
        { "/home/u/shot.jp\xEF\xBF\xBD", ImageFileFormat::Png },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(quillmark::image_file_format(c.path), c.format);
    }
}

TEST(WriteScreenshot, WritesThePngIntoTheFolderItCreatesUnderTheTimeOfTheSave)
{
    test::TempDir temp;
    // The nested folder does not exist yet, so the write has to create it.
    auto folder = (temp / "Documents/Quillmark/Screenshots").string();
    auto image = gradient(37, 11, codec::ColorType::Rgba);
    // The two times bracket the save. Because every field in the name has a fixed width, comparing
    // the names as strings orders them in time.
    auto before = system_clock::now();
    auto written = quillmark::write_screenshot(image_text(image), folder, SaveTarget::Folder);
    auto after = system_clock::now();
    ASSERT_TRUE(written.has_value()) << written.error();
    ASSERT_TRUE(written->has_value());
    auto path = std::filesystem::path(**written);
    // The parent must be exactly the given folder string, with nothing normalised away.
    EXPECT_EQ(path.parent_path().string(), folder);
    auto name = path.filename().string();
    EXPECT_TRUE(std::regex_match(name, generated_name)) << name;
    EXPECT_GE(name, quillmark::screenshot_file_name(before));
    EXPECT_LE(name, quillmark::screenshot_file_name(after));
    expect_same_pixels(decode_file(path), image);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(WriteScreenshot, JoinsTheFolderAndTheNameWithOneSlash)
{
    test::TempDir temp;
    // A trailing slash on the folder must not be doubled when the name is appended.
    auto folder = temp.path().string() + "/";
    auto written = quillmark::write_screenshot(image_text(gradient(2, 2, codec::ColorType::Rgb)),
                                               folder, SaveTarget::Folder);
    ASSERT_TRUE(written.has_value()) << written.error();
    ASSERT_TRUE(written->has_value());
    EXPECT_TRUE((*written)->starts_with(folder + "Screenshot-")) << **written;
    // No "//" may appear anywhere in the path, including where the folder ends.
    EXPECT_EQ((*written)->find("//"), std::string::npos) << **written;
}

TEST(WriteScreenshot, WithAnEmptyFolderWritesTheBareNameInTheWorkingDirectory)
{
    test::TempDir temp;
    // The working directory becomes the temporary folder, so a bare relative name lands there.
    test::ScopedCurrentFolder here(temp.path());
    auto written = quillmark::write_screenshot(image_text(gradient(3, 1, codec::ColorType::Gray)),
                                               "", SaveTarget::Folder);
    ASSERT_TRUE(written.has_value()) << written.error();
    ASSERT_TRUE(written->has_value());
    EXPECT_TRUE(std::regex_match(**written, generated_name)) << **written;
    // The answered name is relative, so it is resolved against the temporary folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(temp / **written));
}

TEST(WriteScreenshot, KeepsTheColourTypeAndDepthOfTheImage)
{
    struct Case {
        codec::ColorType color_type;
        codec::BitDepth bit_depth;
    };
    // Covers the other colour types, and sixteen-bit depth, to check the PNG is written as decoded
    // without conversion.
    constexpr Case cases[] = {
        { codec::ColorType::Rgba, codec::BitDepth::Sixteen },
        { codec::ColorType::Rgb, codec::BitDepth::Sixteen },
        { codec::ColorType::GrayAlpha, codec::BitDepth::Eight },
        { codec::ColorType::Gray, codec::BitDepth::Sixteen },
    };
    for (auto const& c : cases) {
        // Folds the colour type and depth into one number so a failing case can be told apart in
        // the trace.
        SCOPED_TRACE(int(c.color_type) * 100 + int(c.bit_depth));
        test::TempDir temp;
        auto image = gradient(5, 4, c.color_type, c.bit_depth);
        auto written = quillmark::write_screenshot(image_text(image), temp.path().string(),
                                                   SaveTarget::Folder);
        ASSERT_TRUE(written.has_value()) << written.error();
        ASSERT_TRUE(written->has_value());
        expect_same_pixels(decode_file(**written), image);
    }
}

TEST(WriteScreenshot, RefusesABadImageTextBeforeTheFolderIsCreated)
{
    // Text that decodes, but into a format other than PNG, which the error names.
    std::string gif = codec::base64_encode(
        std::vector<std::uint8_t> { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0 });
    auto good = image_text(gradient(1, 1, codec::ColorType::Rgba));
    struct Case {
        std::string text;
        std::string error;
    };
    // Base64 decoding fails on the first character outside the alphabet. In the data-URL prefix,
    // that is the colon (58) at offset 4. In the second case, it is the newline (10) just past the
    // good text. Empty text decodes to no bytes, so no format can be found.
    Case const cases[] = {
        { "data:image/png;base64," + good, "Invalid symbol 58, offset 4." },
        { good + "\n", "Invalid symbol 10, offset " + std::to_string(good.size()) + "." },
        { "", "The image format could not be determined" },
        { gif, "The image format Gif is not supported" },
    };
    for (auto const& c : cases) {
        // Both targets must refuse the text before anything touches the file system.
        for (auto target : { SaveTarget::Folder, SaveTarget::Dialog }) {
            SCOPED_TRACE(c.error);
            test::TempDir temp;
            auto folder = temp / "not yet";
            auto written = quillmark::write_screenshot(c.text, folder.string(), target);
            ASSERT_FALSE(written.has_value());
            EXPECT_EQ(written.error(), c.error);
            // The folder must not exist afterwards: the text is checked before the folder is made.
            EXPECT_FALSE(std::filesystem::exists(folder));
        }
    }
}

TEST(WriteScreenshot, FailsWithTheSystemsTextWhenTheFolderCannotBeMade)
{
    test::TempDir temp;
    // A plain file placed where a folder is wanted makes creating it fail, both at that path and
    // below it.
    temp.write("file", "x");
    struct Case {
        std::string folder;
        char const* error;
    };
    Case const cases[] = {
        { (temp / "file").string(), "File exists (os error 17)" },
        { (temp / "file/shots").string(), "Not a directory (os error 20)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.folder);
        auto written = quillmark::write_screenshot(
            image_text(gradient(1, 1, codec::ColorType::Rgba)), c.folder, SaveTarget::Folder);
        ASSERT_FALSE(written.has_value());
        // The error is the system's message with its error number appended.
        EXPECT_EQ(written.error(), c.error);
    }
}

TEST(WriteImageFile, WritesABaselineJfifJpegOfTheColoursWithoutSubsampling)
{
    test::TempDir temp;
    // Transparent pixels keep their colour: nothing is blended against a background.
    auto image = codec::Image::create(16, 8, codec::ColorType::Rgba, codec::BitDepth::Eight);
    ASSERT_TRUE(image.has_value());
    auto samples = image->samples();
    // Every pixel has the same colour. The first half of the pixels is fully transparent and the
    // second half opaque, so any blending would change the first half.
    for (std::size_t i = 0; i < samples.size(); i += 4) {
        samples[i] = 200;
        samples[i + 1] = 40;
        samples[i + 2] = 90;
        samples[i + 3] = i < samples.size() / 2 ? 0 : 255;
    }
    // Each name is one that image_file_format maps to JPEG.
    for (char const* name : { "shot.JPG", "shot.Jpeg", "..jpg" }) {
        SCOPED_TRACE(name);
        // write_image_file consumes its image, so each iteration writes a fresh copy of the
        // samples.
        auto copy = codec::Image::create(16, 8, codec::ColorType::Rgba, codec::BitDepth::Eight);
        ASSERT_TRUE(copy.has_value());
        std::ranges::copy(samples, copy->samples().begin());
        auto path = (temp / name).string();
        auto written =
            quillmark::write_image_file(std::move(*copy), path, quillmark::image_file_format(path));
        ASSERT_TRUE(written.has_value()) << written.error();

        auto bytes = file_bytes(path);
        // Guarantees the 18-byte header slice is in range.
        ASSERT_GT(bytes.size(), 20u);
        // SOI, then the JFIF APP0 segment: version 1.02, no units, a 1:1 aspect ratio.
        std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 18);
        EXPECT_EQ(header, (std::vector<std::uint8_t> { 0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I',
                                                       'F', 0, 1, 2, 0, 0, 1, 0, 1 }));
        // The baseline frame: three components, each sampled 1x1.
        auto sof = std::ranges::search(bytes, std::vector<std::uint8_t> { 0xFF, 0xC0 });
        ASSERT_FALSE(sof.empty());
        auto frame = sof.begin() + 2;
        EXPECT_EQ(frame[7], 3);
        for (int component = 0; component < 3; ++component)
            EXPECT_EQ(frame[9 + 3 * component], 0x11) << component;

        auto decoded = decode_file(path);
        // The alpha channel is dropped, so the JPEG decodes as three-channel RGB.
        EXPECT_EQ(decoded.color_type(), codec::ColorType::Rgb);
        EXPECT_EQ(decoded.width(), 16u);
        EXPECT_EQ(decoded.height(), 8u);
        auto pixels = decoded.samples();
        for (std::size_t i = 0; i < pixels.size(); i += 3) {
            // A tolerance of 4 allows for lossy compression while still catching a blend or a
            // channel swap.
            EXPECT_NEAR(pixels[i], 200, 4);
            EXPECT_NEAR(pixels[i + 1], 40, 4);
            EXPECT_NEAR(pixels[i + 2], 90, 4);
        }
    }
}

TEST(WriteImageFile, ConvertsSixteenBitImagesToEightBitForJpeg)
{
    test::TempDir temp;
    auto path = (temp / "deep.jpg").string();
    // Sixteen-bit RGBA has to come back as eight-bit RGB.
    auto written = quillmark::write_image_file(
        gradient(9, 9, codec::ColorType::Rgba, codec::BitDepth::Sixteen), path,
        ImageFileFormat::Jpeg);
    ASSERT_TRUE(written.has_value()) << written.error();
    auto decoded = decode_file(path);
    EXPECT_EQ(decoded.color_type(), codec::ColorType::Rgb);
    EXPECT_EQ(decoded.bit_depth(), codec::BitDepth::Eight);
}

TEST(WriteImageFile, ReplacesAnExistingFileAndFailsWithTheSystemsText)
{
    test::TempDir temp;
    temp.write("old.png", "old content");
    std::filesystem::create_directory(temp / "folder.png");
    // gradient is deterministic, so this separate image has the same pixels as the one written.
    auto image = gradient(4, 4, codec::ColorType::Rgba);
    auto replaced = quillmark::write_image_file(gradient(4, 4, codec::ColorType::Rgba),
                                                (temp / "old.png").string(), ImageFileFormat::Png);
    ASSERT_TRUE(replaced.has_value()) << replaced.error();
    expect_same_pixels(decode_file(temp / "old.png"), image);

    struct Case {
        std::string path;
        char const* error;
    };
    // A directory at the path fails, and unlike write_screenshot, a missing parent folder is not
    // created.
    Case const cases[] = {
        { (temp / "folder.png").string(), "Is a directory (os error 21)" },
        { (temp / "missing/shot.png").string(), "No such file or directory (os error 2)" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto written = quillmark::write_image_file(gradient(4, 4, codec::ColorType::Rgba), c.path,
                                                   ImageFileFormat::Png);
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error(), c.error);
    }
}

namespace {

// Calls save_image through the dispatcher and waits (bounded) for the task's answer.
std::shared_ptr<test::CallOutcome> save_image(framework::App& app, framework::Json arguments)
{
    // The outcome is shared with the call, so the answer has somewhere to go even if the wait
    // gives up.
    auto outcome = std::make_shared<test::CallOutcome>();
    auto call = test::make_call(app, "save_image", std::move(arguments), outcome, "editor");
    EXPECT_TRUE(quillmark::invoke_handler(call));
    // A timeout is reported, but the outcome is still returned, so the caller's check on answered
    // also fails.
    if (!outcome->wait(20s))
        ADD_FAILURE() << "save_image did not answer";
    return outcome;
}

} // namespace

TEST(SaveImageCommand, AnswersThePathWrittenIntoTheSettingsFolder)
{
    test::TempDir temp;
    auto folder = (temp / "shots").string();
    test::ProgramApp app(quillmark::Settings { .hotkey = "PrintScreen", .folder = folder });
    auto image = gradient(6, 3, codec::ColorType::Rgba);
    // With saveAs false, the image goes into the settings folder without a dialog.
    auto outcome = save_image(app, { { "data", image_text(image) }, { "saveAs", false } });
    ASSERT_TRUE(outcome->answered);
    ASSERT_TRUE(outcome->ok) << outcome->value;
    ASSERT_TRUE(outcome->value.is_string());
    auto path = outcome->value.get<std::string>();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), folder);
    expect_same_pixels(decode_file(path), image);
}

TEST(SaveImageCommand, RejectsWithTheTextOfWhatFailed)
{
    test::TempDir temp;
    test::ProgramApp app(
        quillmark::Settings { .hotkey = "PrintScreen", .folder = (temp / "shots").string() });
    struct Case {
        framework::Json arguments;
        std::string error;
    };
    // Missing and ill-typed arguments are reported with the dispatcher's texts before the image is
    // looked at. Only valid arguments reach the image check, which fails on empty data.
    Case const cases[] = {
        { { { "saveAs", false } }, framework::missing_argument_text("save_image", "data") },
        { { { "data", "" } }, framework::missing_argument_text("save_image", "saveAs") },
        { { { "data", "" }, { "saveAs", "true" } },
          framework::invalid_argument_text("save_image", "saveAs",
                                           "type must be boolean, but is string") },
        { { { "data", "" }, { "saveAs", false } }, "The image format could not be determined" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        auto outcome = save_image(app, c.arguments);
        ASSERT_TRUE(outcome->answered);
        EXPECT_FALSE(outcome->ok);
        EXPECT_EQ(outcome->value, c.error);
    }
    // No case gets as far as creating the settings folder.
    EXPECT_FALSE(std::filesystem::exists(temp / "shots"));
}
