#pragma once

#include <filesystem>
#include <string>

namespace test {

// Gives the calling thread a mount namespace of its own for read-only folders, once, when this
// process runs as root (else nothing is needed): a program the thread starts afterwards sees the
// folders that ReadOnlyFolder makes read-only later. Whether it has one (or needs none).
bool enter_private_mounts();

// A folder that this process cannot change while the object lives, root included: for root a
// read-only bind mount of the folder in the calling thread's own mount namespace
// (enter_private_mounts), for other users the folder's mode is 0555. The folder must exist; it is
// writable again afterwards. Owning another user's folder is no help here: root writes there all
// the same.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(ReadOnlyFolder const&) = delete;
    ReadOnlyFolder& operator=(ReadOnlyFolder const&) = delete;

    // Whether the folder is read-only now; the test has failed when it is not.
    bool made() const { return m_made; }

    // The system's text for a change there: "Read-only file system (os error 30)" for root,
    // "Permission denied (os error 13)" for other users.
    std::string refusal() const;

  private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    bool m_made = false;
    // The folder's mode before, for other users than root.
    unsigned m_mode = 0;
};

} // namespace test
