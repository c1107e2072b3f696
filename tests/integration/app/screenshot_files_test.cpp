// Screenshots saved through the real save dialog, answered with the keyboard.
#include "app/screenshot_files.h"

#include "codec/base64.h"
#include "codec/png_encode.h"
#include "tests/integration/platform/file_dialog.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

using SaveAnswer = Result<std::optional<std::string>>;

class SaveAs : public testing::Test {
  protected:
    // Each test sets up its own environment before GTK starts, because the dialog needs a display.
    void SetUp() override
    {
        // Kept in memory, the file chooser's view settings start no service on the session bus.
        m_env.set("GSETTINGS_BACKEND", "memory");
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    }

    // A 3 × 2 RGBA image as image text.
    static std::string image_text()
    {
        // 3 × 2 pixels × 4 channels = 24 samples; `40 * i` wraps in `uint8_t`, so for example i =
        // 7 gives 280 − 256 = 24.
        std::vector<std::uint8_t> samples(3 * 2 * 4);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::uint8_t(40 * i);
        auto png =
            codec::encode_png({ 3, 2, codec::ColorType::Rgba, codec::BitDepth::Eight, samples });
        EXPECT_TRUE(png.has_value());
        return codec::base64_encode(*png);
    }

    // Reads at most `count` bytes; the resize to `gcount` makes a shorter file give a shorter
    // string, which then fails the comparison.
    static std::string first_bytes(std::filesystem::path const& path, std::size_t count)
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(count, '\0');
        in.read(bytes.data(), std::streamsize(count));
        bytes.resize(std::size_t(in.gcount()));
        return bytes;
    }

    // Each test gets its own temporary folder, so directory checks see only what the save wrote.
    test::TempDir m_folder;

  private:
    test::ScopedEnv m_env;
};

std::string const png_signature = "\x89PNG\r\n\x1A\n";
// The explicit length 11 is needed because the literal has a zero byte after `\xE0`; without it
// the string would stop there after four bytes. The 11 covers the ten written bytes plus the
// literal's closing zero.
std::string const jfif_start("\xFF\xD8\xFF\xE0\x00\x10JFIF", 11);

} // namespace

TEST_F(SaveAs, ACancelledDialogAnswersNothingAndLeavesTheMadeFolderEmpty)
{
    // A nested path under the fresh temporary folder, so the directory check shows the folder is
    // made before the dialog answers.
    auto folder = m_folder / "Documents/Quillmark/Screenshots";
    test::DialogCall<SaveAnswer> call([&] {
        return quillmark::write_screenshot(image_text(), folder.string(),
                                           quillmark::SaveTarget::Dialog);
    });
    test::answer_dialog({ "key", "Escape" });
    // Three layers: whether the dialog call returned, whether the save succeeded, and the optional
    // path, which stays empty on cancel.
    auto answer = call.answer();
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value()) << answer->error();
    EXPECT_EQ(**answer, std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(SaveAs, TheSuggestedNameIsTheTimestampedOneInTheFolder)
{
    auto folder = m_folder.path().string();
    test::DialogCall<SaveAnswer> call([&] {
        return quillmark::write_screenshot(image_text(), folder, quillmark::SaveTarget::Dialog);
    });
    // Return accepts the suggested name unchanged; the regex expects groups of four, two, two, six
    // and three digits.
    test::answer_dialog({ "key", "Return" });
    auto answer = call.answer();
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value()) << answer->error();
    ASSERT_TRUE(answer->value().has_value());
    std::filesystem::path path = *answer->value();
    EXPECT_EQ(path.parent_path(), m_folder.path());
    auto name = path.filename().string();
    EXPECT_TRUE(
        std::regex_match(name, std::regex("Screenshot-\\d{4}-\\d\\d-\\d\\d-\\d{6}-\\d{3}\\.png")))
        << name;
    EXPECT_EQ(first_bytes(path, 8), png_signature);
}

TEST_F(SaveAs, TheTypedNameIsWrittenExactlyInTheFormatItsExtensionNames)
{
    struct Case {
        char const* name;
        // A reference is enough because both signature strings are globals that outlive `cases`.
        std::string const& start;
    };
    // Only the last extension counts and case is ignored: `.jpg` and `.jpeg` give JPEG, while
    // `.jpe`, `.bmp`, no extension and `.jpg.png` give PNG.
    Case const cases[] = {
        { "shot.JPG", jfif_start },        { "shot.Jpeg", jfif_start },   { "..jpg", jfif_start },
        { "shot.jpe", png_signature },     { "shot.bmp", png_signature }, { "shot", png_signature },
        { "shot.jpg.png", png_signature },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps the single-file count true.
        test::TempDir folder;
        test::DialogCall<SaveAnswer> call([&] {
            return quillmark::write_screenshot(image_text(), folder.path().string(),
                                               quillmark::SaveTarget::Dialog);
        });
        // `ctrl+a` selects the suggested name so that typing replaces it.
        test::answer_dialog({ "key", "ctrl+a", "type", c.name });
        test::answer_dialog({ "key", "Return" });
        auto answer = call.answer();
        ASSERT_TRUE(answer.has_value());
        ASSERT_TRUE(answer->has_value()) << answer->error();
        ASSERT_TRUE(answer->value().has_value());
        // The saved path is exactly the typed name, with no extension added, and the count below
        // shows that no second file appeared.
        EXPECT_EQ(*answer->value(), (folder / c.name).string());
        EXPECT_EQ(first_bytes(folder / c.name, c.start.size()), c.start);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}
