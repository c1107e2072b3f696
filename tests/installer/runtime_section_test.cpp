// The WebKitGTK section on a machine without WebKitGTK: the package's bootstrapper, standing in
// here for the real one, decides whether the install goes on.
#include "tests/installer/sandbox.h"

#include "installer/payload.h"

#include <fstream>
#include <sys/mount.h>

namespace {

using namespace installer_test;

constexpr char const* webkit_library = "/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0";

class WithoutWebKit : public Sandbox {
  protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // In this machine the library does not load: an empty file stands where it was.
        m_library = std::filesystem::canonical(webkit_library);
        ASSERT_EQ(::mount("/dev/null", m_library.c_str(), nullptr, MS_BIND, nullptr), 0)
            << m_library;
    }

    void TearDown() override
    {
        if (!m_library.empty())
            ::umount2(m_library.c_str(), MNT_DETACH);
        Sandbox::TearDown();
    }

    // This build's package with another bootstrapper: a script that notes its arguments.
    static path package_with_bootstrapper(std::string const& script)
    {
        auto payload = installer::read_payload(package_path());
        EXPECT_TRUE(payload) << payload.error();
        std::vector<installer::PackedFile> files;
        for (auto name : { installer::packed::main_program, installer::packed::icon,
                           installer::packed::wizard_picture }) {
            if (auto const* file = payload->file(name))
                files.push_back(*file);
        }
        auto body = "#!/bin/sh\nprintf '%s\\n' \"$@\" > /mnt/bootstrapper-ran\n" + script + "\n";
        files.push_back({ .name = std::string(installer::packed::runtime_bootstrapper),
                          .mode = 0755,
                          .bytes = { body.begin(), body.end() } });
        auto package = installer::build_package(payload->engine(), files);
        EXPECT_TRUE(package) << package.error();
        path file = "/mnt/package.run";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<char const*>(package->data()),
                   static_cast<std::streamsize>(package->size()));
        std::filesystem::permissions(file, std::filesystem::perms(0755));
        return file;
    }

    path m_library;
};

} // namespace

TEST_F(WithoutWebKit, TheBootstrappersExitCodeDecides)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string bootstrapper;
        int exit_code;
        bool asked;
    };
    Case const cases[] = {
        { { "/S", "/NS" }, "exit 0", 0, true },
        { { "/S", "/NS" }, "exit 3", 2, true },
        // Update mode installs no runtime: the install goes on without it.
        { { "/S", "/NS", "/UPDATE" }, "exit 3", 0, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments) + " " + c.bootstrapper);
        std::filesystem::remove_all("/opt/Quillmark");
        std::filesystem::remove("/mnt/bootstrapper-ran");
        auto done = run(package_with_bootstrapper(c.bootstrapper), c.arguments);
        EXPECT_EQ(done.exit_code, c.exit_code) << done.errors;
        EXPECT_EQ(content("/mnt/bootstrapper-ran"), c.asked ? "/silent\n/install\n" : "");
        EXPECT_EQ(std::filesystem::exists("/opt/Quillmark/quillmark"), c.exit_code == 0);
        if (c.exit_code != 0) {
            EXPECT_EQ(done.errors,
                      "Не удалось установить WebKitGTK! Приложение не может работать без него. "
                      "Попробуйте перезапустить установщик.\n");
        }
        // The bootstrapper's private folder is gone either way.
        EXPECT_TRUE(std::filesystem::is_empty("/mnt/tmp"));
    }
}
