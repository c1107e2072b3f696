#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test {

// Where a TempDir goes.
enum class TempBase {
    // The temporary folder (TMPDIR).
    TemporaryFolder,
    // /tmp, where the X server and the session bus keep their sockets: a folder for sockets
    // (a runtime folder) must stay within a socket name's 108 bytes, however long TMPDIR is.
    Sockets,
    // /tmp, which every user may enter, for a folder a test hands to another user: TMPDIR may be
    // a private folder (mode 0700) of this one.
    OtherUsers,
};

// A fresh directory, removed with everything in it at the end.
class TempDir {
public:
    explicit TempDir(TempBase base = TempBase::TemporaryFolder);
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::filesystem::path const& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

    // Writes bytes to a file below the directory, creating its parent folders.
    void write(std::string_view relative, std::string_view bytes) const;
    // Reads a whole file below the directory; an empty text when it cannot be read.
    std::string read(std::string_view relative) const;

private:
    std::filesystem::path m_path;
};

}
