/*
 * Puts the extension bytes carried in the program into a folder under the user's runtime folder
 * and returns that folder. install_web_extension names the folder after the application and a hash
 * of the bytes. It keeps a file already there only when holds() finds exactly those bytes.
 * Otherwise write_file replaces the file through a temporary file that is renamed over it.
 */
#include "framework/internal/web_extension_file.h"

#include "framework_web_extension_so.h"

#include "base/unique_fd.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace framework::internal {

static constexpr char extension_file_name[] = "framework-web-extension.so";

static std::string system_text(std::string const& what)
{
    return what + ": " + std::strerror(errno);
}

static std::string_view carried_extension()
{
    auto bytes = framework_web_extension_so();
    return { reinterpret_cast<char const*>(bytes.data()), bytes.size() };
}

// Whether the file holds exactly these bytes.
static bool holds(std::string const& path, std::string_view bytes)
{
    // With O_NOFOLLOW a symbolic link at the path fails to open, so it counts as not holding the
    // bytes.
    UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat status {};
    if (!file.is_open() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        std::uint64_t(status.st_size) != bytes.size())
        return false;
    std::string found(bytes.size(), '\0');
    std::size_t done = 0;
    // If the file ends early, read returns 0 and the file counts as different; a read interrupted
    // by a signal is retried.
    while (done < found.size()) {
        auto got = read(file.get(), found.data() + done, found.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += std::size_t(got);
    }
    return found == bytes;
}

static Result<> write_file(std::string const& folder, std::string const& path, std::string_view bytes)
{
    // mkostemp fills in the XXXXXX. Keeping the temporary file in the same folder keeps the rename
    // on one file system.
    auto temporary = folder + "/.extension-XXXXXX";
    UniqueFd file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.is_open())
        return fail(system_text("The page extension could not be written to " + folder));
    while (!bytes.empty()) {
        auto written = write(file.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // The text is taken before unlink, which may change errno.
            auto text = system_text("The page extension could not be written to " + folder);
            unlink(temporary.c_str());
            return fail(text);
        }
        bytes.remove_prefix(std::size_t(written));
    }
    // Whole or not at all: a program starting meanwhile finds the old file or the new one.
    if (fchmod(file.get(), 0500) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        auto text = system_text("The page extension could not be written to " + folder);
        unlink(temporary.c_str());
        return fail(text);
    }
    return {};
}

Result<std::string> install_web_extension(std::string_view identifier)
{
    auto bytes = carried_extension();
    char content[17];
    // The bytes' hash is written in hex, padded to at least 16 digits; 0x1f gives
    // 000000000000001f. Different bytes usually give a different folder.
    std::snprintf(content, sizeof content, "%016zx", std::hash<std::string_view> {}(bytes));
    auto folder = std::string(g_get_user_runtime_dir()) + "/" +
                  std::string(identifier.empty() ? "framework" : identifier) + "/web-extension-" +
                  content;
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        return fail(system_text("The folder " + folder + " could not be made"));
    auto path = folder + "/" + extension_file_name;
    // A missing, non-regular, wrongly sized or differing file is written anew.
    if (!holds(path, bytes))
        TRY(write_file(folder, path, bytes));
    return folder;
}

} // namespace framework::internal
