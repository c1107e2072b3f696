/*
 * Makes a folder read-only while a ReadOnlyFolder lives. Ordinary users get mode bits; root gets a
 * read-only bind mount inside a thread-private mount namespace that enter_private_mounts sets up.
 * The destructor undoes whichever was done.
 */
#include "tests/support/read_only_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test {

// Mount namespaces belong to threads: each that asks gets one of its own, once.
bool enter_private_mounts()
{
    if (::geteuid() != 0)
        return true;
    // The thread_local initialiser runs on the first call in each thread only; a failure is kept
    // too, so later calls in that thread return false without trying again.
    thread_local bool const entered = [] {
        // Mounts made here must not reach the machine's namespace.
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return entered;
}

namespace {

std::string system_text(int code)
{
    return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(std::filesystem::path folder) : m_folder(std::move(folder))
{
    auto const* path = m_folder.c_str();
    if (::geteuid() != 0) {
        struct stat status {};
        // When stat or chmod fails, m_made stays false and the destructor restores nothing; only
        // the permission bits (07777) are kept for restoring.
        m_made = ::stat(path, &status) == 0 && ::chmod(path, 0555) == 0;
        m_mode = status.st_mode & 07777;
        EXPECT_TRUE(m_made) << m_folder << ": " << std::strerror(errno);
        return;
    }
    // Never a mount in the machine's namespace.
    if (!enter_private_mounts()) {
        ADD_FAILURE() << "no mount namespace of its own: " << std::strerror(errno);
        return;
    }
    // A bind mount becomes read-only only through a remount, so the folder is first bound onto
    // itself. m_mounted is kept apart so the destructor removes the bind even when the remount
    // failed.
    m_mounted = ::mount(path, path, nullptr, MS_BIND, nullptr) == 0;
    m_made = m_mounted &&
             ::mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    EXPECT_TRUE(m_made) << m_folder << ": " << std::strerror(errno);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // MNT_DETACH takes the mount away even while something still uses the folder.
    if (m_mounted)
        EXPECT_EQ(::umount2(m_folder.c_str(), MNT_DETACH), 0)
            << m_folder << ": " << std::strerror(errno);
    else if (m_made)
        ::chmod(m_folder.c_str(), m_mode);
}

std::string ReadOnlyFolder::refusal() const
{
    // EROFS matches the read-only mount, EACCES the 0555 mode.
    return system_text(::geteuid() == 0 ? EROFS : EACCES);
}

} // namespace test
