#include "platform/files.h"

#include "base/concat.h"
#include "base/unique_fd.h"
#include "platform/os_error.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/unicode.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {


namespace {

Result<> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(last_os_error_text());
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Writes the bytes to a file opened for writing and closes it.
Result<> write_and_close(UniqueFd file, std::string_view bytes, Durability durability)
{
    TRY(write_all(file.get(), bytes));
    if (durability == Durability::OnDisk && ::fsync(file.get()) != 0)
        return fail(last_os_error_text());
    // Closed here, not by the owner, so that a failing close (delayed write errors) is reported.
    if (::close(file.release()) != 0)
        return fail(last_os_error_text());
    return {};
}

Result<std::string> temporary_name(std::string const& path)
{
    std::array<std::uint8_t, 6> noise;
    TRY(fill_random(noise));
    std::string suffix;
    for (auto byte : noise) {
        constexpr char digits[] = "0123456789abcdef";
        suffix += digits[byte >> 4];
        suffix += digits[byte & 15];
    }
    auto slash = path.rfind('/');
    auto name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    // Only the start of the name: a target name near the system's length limit must not make
    // the temporary one too long.
    constexpr std::size_t kept_name_bytes = 32;
    return with_file_name(path, concat({ ".", name.substr(0, kept_name_bytes), ".tmp-", suffix }));
}

// A symbolic link is written through, as a plain write would, instead of being replaced by a
// file of its own: settings kept as links into a folder of their own stay linked. A link whose
// target cannot be resolved is replaced.
std::string followed_links(std::string const& path)
{
    if (!is_symbolic_link(path))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    std::string target(resolved);
    ::free(resolved);
    return target;
}

} // namespace

bool is_folder(std::string const& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool is_symbolic_link(std::string const& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

Result<std::string> read_file(std::string const& path)
{
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.is_open())
        return fail(last_os_error_text());
    std::string content;
    std::array<char, 65536> buffer;
    while (true) {
        ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(last_os_error_text());
        }
        if (count == 0)
            return content;
        content.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

Result<std::optional<std::string>> read_file_if_present(std::string const& path)
{
    auto content = read_file(path);
    if (!content) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT)
            return std::optional<std::string>();
        return fail(std::move(content).error());
    }
    return std::optional<std::string>(std::move(*content));
}

std::string not_utf8_text()
{
    return "stream did not contain valid UTF-8";
}

Result<std::string> read_text_file(std::string const& path)
{
    auto content = TRY(read_file(path));
    if (!is_valid_utf8(content))
        return fail(not_utf8_text());
    return content;
}

Result<> write_file(std::string const& target, std::string_view bytes)
{
    auto path = followed_links(target);
    auto temporary = TRY(temporary_name(path));
    struct stat existing;
    bool keep_mode = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);

    UniqueFd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.is_open())
        return fail(last_os_error_text());
    auto written = [&]() -> Result<> {
        if (keep_mode && ::fchmod(file.get(), existing.st_mode & 07777) != 0)
            return fail(last_os_error_text());
        TRY(write_and_close(std::move(file), bytes, Durability::OnDisk));
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            return fail(last_os_error_text());
        return {};
    }();
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}

Result<> write_new_file(std::string const& path, std::string_view bytes, unsigned mode,
                        Durability durability)
{
    UniqueFd file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.is_open())
        return fail(last_os_error_text());
    return write_and_close(std::move(file), bytes, durability);
}

Result<> remove_empty_folder(std::string const& path)
{
    if (::rmdir(path.c_str()) != 0)
        return fail(last_os_error_text());
    return {};
}

Result<> create_private_folder(std::string const& path)
{
    if (::mkdir(path.c_str(), 0700) != 0)
        return fail(last_os_error_text());
    return {};
}

std::string temporary_folder()
{
    char const* variable = std::getenv("TMPDIR");
    if (variable != nullptr && is_absolute_path(variable))
        return variable;
    return "/tmp";
}

Result<std::string> create_private_temporary_folder(std::string_view prefix)
{
    auto pattern = join_path(temporary_folder(), std::string(prefix) + "XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr)
        return fail(last_os_error_text());
    return pattern;
}

Result<> remove_file(std::string const& path)
{
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return {};
    // A read-only file system refuses before it looks for the file.
    auto refused = last_os_error_text();
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT)
        return {};
    return fail(std::move(refused));
}

Result<> create_folder_all(std::string const& path)
{
    if (path.empty())
        return {};
    if (::mkdir(path.c_str(), 0777) == 0)
        return {};
    int error = errno;
    if (error != ENOENT) {
        if (is_folder(path))
            return {};
        return fail(os_error_text(error));
    }
    TRY(create_folder_all(parent_folder(path)));
    if (::mkdir(path.c_str(), 0777) == 0 || is_folder(path))
        return {};
    return fail(last_os_error_text());
}

namespace {

Result<std::string> read_own_program_link()
{
    std::string buffer(256, '\0');
    while (true) {
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return fail(last_os_error_text());
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Read later, the link names "<path> (deleted)" once the file has been replaced or removed (an
// upgrade, a rebuild), which cannot be told from a file really named so: only the path read
// before that can happen is the program's.
Result<std::string> const& program_path_at_start()
{
    static Result<std::string> const path = read_own_program_link();
    return path;
}

// Taken while the process starts, before main and before any of its threads.
[[maybe_unused]] Result<std::string> const& s_program_path_taken = program_path_at_start();

} // namespace

Result<std::string> own_program_path()
{
    return program_path_at_start();
}

} // namespace platform
