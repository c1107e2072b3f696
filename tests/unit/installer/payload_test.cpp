/*
 * Checks the package format. build_package joins an engine program and named files, read_payload
 * and program_kind read a file back, and marked_uninstaller turns an engine into an uninstaller by
 * appending a mark. The tests use /bin/true as the engine and /bin/ls as a file to pack, and write
 * bytes into temporary files. They cover round trips, telling the three program kinds apart, and
 * refusing cut or altered files with the damaged-package message.
 */
#include "installer/payload.h"

#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::uint8_t> bytes_of(std::string const& text)
{
    return { text.begin(), text.end() };
}

std::string text_of(std::span<std::uint8_t const> bytes)
{
    return { bytes.begin(), bytes.end() };
}

// A helper that returns a value cannot use ASSERT_TRUE, so a failed build is recorded with
// EXPECT_TRUE and an empty vector is returned instead of calling value() on an error.
std::vector<std::uint8_t> sample_package()
{
    auto engine = bytes_of(test::file_bytes("/bin/true"));
    // The three files cover an executable, a plain file and a zero-length file, each with a
    // different mode, so modes and empty contents must both survive the round trip.
    std::vector<installer::PackedFile> files = {
        { .name = "quillmark", .mode = 0755, .bytes = bytes_of(test::file_bytes("/bin/ls")) },
        { .name = "wizard.png", .mode = 0644, .bytes = bytes_of("picture") },
        { .name = "empty", .mode = 0600, .bytes = {} },
    };
    auto package = installer::build_package(engine, files);
    EXPECT_TRUE(package) << package.error();
    return package.value_or(std::vector<std::uint8_t>());
}

} // namespace

TEST(Payload, UnpacksWhatWasPackedAndKeepsTheEngineForTheUninstaller)
{
    test::TempDir dir;
    dir.write("package", text_of(sample_package()));
    auto payload = installer::read_payload(dir / "package");
    ASSERT_TRUE(payload) << payload.error();
    EXPECT_EQ(text_of(payload->engine()), test::file_bytes("/bin/true"));
    auto const* program = payload->file("quillmark");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->mode, 0755u);
    EXPECT_EQ(text_of(program->bytes), test::file_bytes("/bin/ls"));
    ASSERT_NE(payload->file("wizard.png"), nullptr);
    EXPECT_EQ(text_of(payload->file("wizard.png")->bytes), "picture");
    ASSERT_NE(payload->file("empty"), nullptr);
    EXPECT_EQ(payload->file("empty")->mode, 0600u);
    EXPECT_EQ(payload->file("missing"), nullptr);

    // The uninstaller an install writes is the engine with its mark.
    auto uninstaller = text_of(payload->uninstaller());
    // The uninstaller starts with the engine's exact bytes; only what follows them differs, and
    // program_kind reads that tail as an uninstaller's mark.
    EXPECT_EQ(uninstaller.substr(0, payload->engine().size()), test::file_bytes("/bin/true"));
    dir.write("uninstall", uninstaller);
    EXPECT_EQ(installer::program_kind(dir / "uninstall"), installer::ProgramKind::Uninstaller);
}

TEST(Payload, TheEngineAloneOrAnUninstallerIsNoPackage)
{
    test::TempDir dir;
    dir.write("uninstall",
              text_of(installer::marked_uninstaller(bytes_of(test::file_bytes("/bin/true")))));
    // Both the bare engine and an engine with its mark are refused by read_payload, since neither
    // carries packed files after the engine.
    for (std::string const& program : { std::string("/bin/true"), (dir / "uninstall").string() }) {
        SCOPED_TRACE(program);
        auto payload = installer::read_payload(program);
        ASSERT_FALSE(payload);
        EXPECT_EQ(payload.error(),
                  "Пакет установки повреждён или загружен не полностью. Загрузите его заново.");
    }
}

TEST(Payload, TellsAPackageAnUninstallerAndABareEngineApartByWhatFollowsTheProgram)
{
    auto const engine = bytes_of(test::file_bytes("/bin/true"));
    auto const package = sample_package();
    auto const uninstaller = installer::marked_uninstaller(engine);
    // cut takes its vector by value, so each case truncates its own copy while package and
    // uninstaller stay whole.
    auto const cut = [](std::vector<std::uint8_t> bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    auto altered_engine = uninstaller;
    // Flipping one bit at offset 5000 changes a byte inside the engine part, which assumes
    // /bin/true is longer than 5000 bytes; the mark then no longer matches the bytes before it,
    // and the file reads as a package.
    altered_engine[5000] ^= 1;
    auto another_engine = installer::marked_uninstaller(bytes_of(test::file_bytes("/bin/ls")));
    // The appended 24 bytes describe the /bin/ls engine rather than /bin/true, so they do not
    // match what precedes them.
    auto foreign_mark = engine;
    // Its size and checksum are the other engine's.
    foreign_mark.insert(foreign_mark.end(), another_engine.end() - 24, another_engine.end());
    using installer::ProgramKind;
    struct Case {
        char const* what;
        std::vector<std::uint8_t> bytes;
        ProgramKind kind;
    };
    // The cases show the rule: exactly the engine's bytes are a bare engine, the engine followed
    // by its own matching mark is an uninstaller, and the engine followed by anything else, even
    // one byte or a broken mark, counts as a package, though read_payload accepts only the whole
    // sample package.
    Case const cases[] = {
        { "a package", package, ProgramKind::Package },
        { "a package cut at the engine's end", cut(package, engine.size()),
          ProgramKind::BareEngine },
        { "a package cut one byte past the engine", cut(package, engine.size() + 1),
          ProgramKind::Package },
        { "a package cut a mark's length past the engine", cut(package, uninstaller.size()),
          ProgramKind::Package },
        { "the uninstaller", uninstaller, ProgramKind::Uninstaller },
        { "the uninstaller cut inside its mark", cut(uninstaller, uninstaller.size() - 1),
          ProgramKind::Package },
        { "the uninstaller cut just after the engine", cut(uninstaller, engine.size() + 1),
          ProgramKind::Package },
        { "the uninstaller with an engine byte altered", altered_engine, ProgramKind::Package },
        { "the engine with another engine's mark", foreign_mark, ProgramKind::Package },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        dir.write("program", text_of(c.bytes));
        EXPECT_EQ(installer::program_kind(dir / "program"), c.kind);
        // Only a whole package reads as one.
        EXPECT_EQ(installer::read_payload(dir / "program").has_value(), c.bytes == package);
    }
}

TEST(Payload, RefusesToKnowAProgramCutShortOfItsEngine)
{
    test::TempDir dir;
    auto engine = test::file_bytes("/bin/true");
    // One byte short of the engine gives program_kind no kind to report, so it returns the
    // damaged-package message instead.
    dir.write("program", engine.substr(0, engine.size() - 1));
    auto kind = installer::program_kind(dir / "program");
    ASSERT_FALSE(kind);
    EXPECT_EQ(kind.error(),
              "Пакет установки повреждён или загружен не полностью. Загрузите его заново.");
}

TEST(Payload, RefusesAPackageCutShortOrAltered)
{
    auto const package = sample_package();
    auto const engine_size = test::file_bytes("/bin/true").size();
    // package_layout gives stream_offset, where the packed stream starts, so the cut and altered
    // cases below land inside the stream rather than in the engine.
    auto const layout = installer::package_layout(package);
    ASSERT_TRUE(layout);
    struct Case {
        char const* what;
        std::function<void(std::vector<std::uint8_t>&)> change;
    };
    // Every change, to the engine, the stream, the length or a byte near the end, must produce the
    // same message.
    Case const cases[] = {
        { "cut by one byte", [](auto& bytes) { bytes.pop_back(); } },
        { "cut inside the stream",
          [&](auto& bytes) { bytes.resize(layout->stream_offset + 100); } },
        { "cut just after the engine", [&](auto& bytes) { bytes.resize(engine_size + 1); } },
        { "a byte added", [](auto& bytes) { bytes.push_back(0); } },
        { "a stream byte altered", [&](auto& bytes) { bytes[layout->stream_offset + 200] ^= 1; } },
        { "an engine byte altered", [](auto& bytes) { bytes[5000] ^= 1; } },
        { "a trailer size altered", [](auto& bytes) { bytes[bytes.size() - 40] ^= 1; } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto changed = package;
        c.change(changed);
        test::TempDir dir;
        dir.write("package", text_of(changed));
        auto payload = installer::read_payload(dir / "package");
        ASSERT_FALSE(payload);
        EXPECT_EQ(payload.error(),
                  "Пакет установки повреждён или загружен не полностью. Загрузите его заново.");
    }
}
