/*
 * Writes a sequence of strings back to back into a sealed anonymous memory file, and reads them
 * back by their lengths, so that the large strings of a page message can travel beside it.
 * write_bulk_strings gives the sender the file; read_bulk_strings takes the received descriptor
 * and the lengths carried in the message, which must be in the order the strings were written.
 */
#include "framework/internal/bulk_strings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framework::internal {

// The caller's text followed by the system's description of errno, so it must be called before
// anything else can change errno.
static std::string system_text(char const* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

Result<UniqueFd> write_bulk_strings(std::span<std::string_view const> strings)
{
    // MFD_ALLOW_SEALING is what lets F_ADD_SEALS below succeed; MFD_CLOEXEC keeps the file out of
    // processes started later.
    UniqueFd file(memfd_create("framework-bulk", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file.is_open())
        return fail(system_text("The memory file for a page message could not be made"));
    for (auto text : strings) {
        // write may take only part of the text, so the loop resumes where it stopped and retries
        // on EINTR; a zero return counts as failure so that the loop cannot spin.
        while (!text.empty()) {
            auto written = write(file.get(), text.data(), text.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return fail(system_text("The memory file for a page message could not be written"));
            text.remove_prefix(std::size_t(written));
        }
    }
    // Sealed, so that the reader can rely on what it maps staying as it is.
    if (fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return fail(system_text("The memory file for a page message could not be sealed"));
    return file;
}

Result<std::vector<std::string>> read_bulk_strings(int fd, std::span<std::uint64_t const> lengths)
{
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return fail(system_text("The memory file of a page message could not be read"));
    auto available = std::uint64_t(status.st_size);
    std::uint64_t total = 0;
    for (auto length : lengths) {
        // Comparing against available - total instead of summing cannot overflow, because total
        // never exceeds available; with a size of 10 and lengths 4 then 7, the 7 is checked
        // against 6 and fails.
        if (length > available - total)
            return fail("The memory file of a page message is shorter than its strings");
        total += length;
    }
    std::vector<std::string> strings;
    strings.reserve(lengths.size());
    std::uint64_t offset = 0;
    for (auto length : lengths) {
        auto& text = strings.emplace_back(length, '\0');
        std::size_t done = 0;
        while (done < length) {
            // pread reads at an explicit offset, so the descriptor's file position is neither used
            // nor moved; a zero return before the string is complete means the file ended early.
            auto got = pread(fd, text.data() + done, length - done, off_t(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return fail(system_text("The memory file of a page message could not be read"));
            done += std::size_t(got);
        }
        offset += length;
    }
    return strings;
}

} // namespace framework::internal
