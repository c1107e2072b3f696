// Prints the installer package's figures: its payload's size against xz's LZMA stream of the same
// content with the same settings, the time to check and unpack the payload against "xz -d" of
// the same stream, and the time of a silent install (as root, into a private mount namespace
// with fresh /opt, /usr/local/share and /mnt, no program running).

#include "installer/payload.h"
#include "tests/bench/support/median_time.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_command.h"
#include "tests/support/shell_word.h"
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <span>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr char const* xz_settings = "--lzma1=preset=6,dict=8MiB,lc=3,lp=0,pb=2";

std::span<std::uint8_t const> bytes_of(std::string const& text)
{
    return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
}

void write_file(std::filesystem::path const& file, std::string_view bytes)
{
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int shell(std::string const& command)
{
    return test::run_command({ "/bin/sh", "-c", command });
}

// A mount namespace of this process's own, for installs that must not reach the machine.
bool enter_private_mounts()
{
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
           ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Installs silently into fresh file systems each time, in the private mount namespace; the
// median time.
double silent_install_time(std::string const& package, std::vector<std::string> const& options,
                           int runs)
{
    setenv("HOME", "/mnt/home", 1);
    setenv("XDG_CONFIG_HOME", "/mnt/home/.config", 1);
    setenv("XDG_DATA_HOME", "/mnt/home/.local/share", 1);
    setenv("QUILLMARK_HKLM_FILE", "/mnt/HKEY_LOCAL_MACHINE.reg", 1);
    unsetenv("QUILLMARK_HKCU_FILE");
    bool failed = false;
    auto time = bench::median_milliseconds(runs, [&] {
        for (auto const* folder : { "/opt", "/usr/local/share", "/mnt" })
            failed |= ::mount("tmpfs", folder, "tmpfs", 0, "mode=0755") != 0;
        std::vector<std::string> command = { package };
        command.insert(command.end(), options.begin(), options.end());
        failed |= test::run_command(command) != 0;
        for (auto const* folder : { "/opt", "/usr/local/share", "/mnt" })
            ::umount2(folder, MNT_DETACH);
    });
    if (failed)
        std::printf("  (an install failed)\n");
    return time;
}

std::string joined(std::vector<std::string> const& words)
{
    std::string text;
    for (auto const& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

} // namespace

int main()
{
    std::string const package_path = QUILLMARK_PACKAGE_FILE;
    auto package = test::file_bytes(package_path);
    auto layout = installer::package_layout(bytes_of(package));
    if (!layout) {
        std::fprintf(stderr, "%s is no package\n", package_path.c_str());
        return 1;
    }
    test::TempDir dir;
    auto stream = dir / "payload.lzma";
    write_file(stream,
               std::string_view(package).substr(layout->stream_offset, layout->stream_size));
    auto content = dir / "content";
    auto reference = dir / "reference.lzma";
    auto const stream_word = test::shell_word(stream.string());
    auto const content_word = test::shell_word(content.string());
    if (shell("xz --format=lzma -d -c " + stream_word + " > " + content_word) != 0 ||
        shell("xz --format=lzma " + std::string(xz_settings) + " -c " + content_word + " > " +
              test::shell_word(reference.string())) != 0) {
        std::fprintf(stderr, "xz failed\n");
        return 1;
    }
    auto reference_size = std::filesystem::file_size(reference);
    std::printf("package %zu bytes: engine %zu, payload stream %zu, unpacked content %zu\n",
                package.size(), layout->engine_size, layout->stream_size, layout->content_size);
    std::printf("  xz --format=lzma %s of the same content: %ju bytes; payload %+.2f %%\n",
                xz_settings, static_cast<std::uintmax_t>(reference_size),
                100.0 * (double(layout->stream_size) - double(reference_size)) /
                    double(reference_size));

    constexpr int runs = 9;
    auto unpack_time = bench::median_milliseconds(runs, [&] {
        if (!installer::read_payload(package_path))
            std::fprintf(stderr, "the payload did not read\n");
    });
    auto xz_time = bench::median_milliseconds(
        runs, [&] { shell("xz --format=lzma -d -c " + stream_word + " > /dev/null"); });
    auto megabytes = double(layout->content_size) / 1e6;
    std::printf("check and unpack, median of %d runs:\n", runs);
    std::printf("  read_payload (read, CRC-64s, decode, index)  %7.1f ms  %6.1f MB/s\n",
                unpack_time, megabytes / unpack_time * 1000);
    std::printf("  xz -d of the stream to /dev/null (a process)  %7.1f ms  %6.1f MB/s\n", xz_time,
                megabytes / xz_time * 1000);

    if (!enter_private_mounts()) {
        std::printf("silent install: not measured (needs root and a private mount namespace)\n");
        return 0;
    }
    constexpr int install_runs = 5;
    std::printf("silent install, no program running, median of %d runs:\n", install_runs);
    // "/S" waits for the runtime check (WebKitGTK loaded in a process of its own); update mode
    // skips it.
    for (auto const& options :
         { std::vector<std::string> { "/S" }, std::vector<std::string> { "/S", "/UPDATE" } }) {
        auto time = silent_install_time(package_path, options, install_runs);
        std::printf("  %-12s %7.1f ms\n", joined(options).c_str(), time);
    }
}
