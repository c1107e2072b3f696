/*
 * Checks how engine_role sorts an engine file into a package or an uninstaller, with a registry
 * kept in a temporary file and engine files laid out under a temporary folder. The fixture can add
 * an uninstall entry naming a given path. The test asks the role of each file once without that
 * entry and again with it, so the same bytes can be judged both ways.
 */
#include "installer/engine_role.h"

#include "installer/payload.h"
#include "platform/registry.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using installer::EngineRole;

constexpr char const* damaged =
    "Пакет установки повреждён или загружен не полностью. Загрузите его заново.";

// A machine registry of its own, and engine files in a folder of their own.
class EngineRoleTest : public testing::Test {
  protected:
    // Setting this variable before any registry call points the machine registry at a file inside
    // m_dir, so entries written by one test do not reach another.
    EngineRoleTest() { m_env.set("QUILLMARK_HKLM_FILE", (m_dir / "machine.reg").string()); }

    void register_uninstaller(std::string const& path)
    {
        auto key = platform::create_registry_key(
            platform::RegistryRoot::LocalMachine,
            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmark",
            platform::RegistryAccess::Full, platform::RegistryView::Bits64);
        ASSERT_TRUE(key) << key.error();
        ASSERT_TRUE(
            key->set_value("UninstallString", platform::registry_text_value("\"" + path + "\"")));
    }

    std::string role_text(std::string const& relative)
    {
        // A failure is returned as its error text, so cases can expect the damaged-package message
        // and the two role names as plain strings in one comparison.
        auto role = installer::engine_role((m_dir / relative).string());
        if (!role)
            return role.error();
        return *role == EngineRole::Package ? "package" : "uninstaller";
    }

    // m_dir is declared before m_env, so it already exists when the constructor body uses it, and
    // the environment is restored before the folder is removed.
    test::TempDir m_dir;
    test::ScopedEnv m_env;
};

} // namespace

TEST_F(EngineRoleTest, AnUnmarkedEngineUninstallsOnlyAsTheRegisteredUninstaller)
{
    auto const engine = test::file_bytes("/bin/true");
    std::vector<std::uint8_t> const engine_bytes(engine.begin(), engine.end());
    auto const marked = installer::marked_uninstaller(engine_bytes);
    auto package = installer::build_package(engine_bytes, {});
    ASSERT_TRUE(package) << package.error();
    m_dir.write("opt/Quillmark/uninstall", engine);
    // cut.run holds only the package's first engine.size() bytes, that is the bare engine under
    // another name, so it stays damaged even after the real uninstaller is registered.
    m_dir.write("Downloads/cut.run",
                std::string(package->begin(), package->end()).substr(0, engine.size()));
    m_dir.write("Downloads/package.run", std::string(package->begin(), package->end()));
    m_dir.write("elsewhere/uninstall", std::string(marked.begin(), marked.end()));
    // The link lets the same uninstaller be reached as link/Quillmark/uninstall; both spellings
    // count once either one is registered, so the match does not depend on which spelling the
    // entry holds.
    std::filesystem::create_directory_symlink(m_dir / "opt", m_dir / "link");

    // Without an uninstall entry, and with the entry of an installation made before the
    // uninstaller carried its mark.
    struct Case {
        char const* file;
        char const* unregistered;
        char const* registered;
    };
    Case const cases[] = {
        { "opt/Quillmark/uninstall", damaged, "uninstaller" },
        { "link/Quillmark/uninstall", damaged, "uninstaller" },
        { "Downloads/cut.run", damaged, damaged },
        { "Downloads/package.run", "package", "package" },
        { "elsewhere/uninstall", "uninstaller", "uninstaller" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(role_text(c.file), c.unregistered);
    }
    register_uninstaller((m_dir / "opt/Quillmark/uninstall").string());
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string("registered: ") + c.file);
        EXPECT_EQ(role_text(c.file), c.registered);
    }

    // Registered through a link, the file is the same.
    register_uninstaller((m_dir / "link/Quillmark/uninstall").string());
    EXPECT_EQ(role_text("opt/Quillmark/uninstall"), "uninstaller");
}
