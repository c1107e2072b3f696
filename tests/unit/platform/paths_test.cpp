/*
 * Tests the path helpers. Some work on the text alone: is_absolute_path, is_separate_folder_path,
 * join_path, path_extension, parent_folder and with_file_name. The others look at the filesystem:
 * resolved_path, is_separate_folder and lies_in_folder. The filesystem tests build folders and
 * links in a TempDir and build expected results on its canonical path. WithoutPowerOverFolders
 * lowers this thread's capabilities so that a folder's mode is obeyed even when the tests run as
 * root.
 */
#include "platform/paths.h"

#include "tests/support/scoped_current_folder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// This thread without root's power to read and search every folder while this lives: as any
// other user, it cannot look into a folder whose mode denies it that. A user other than root
// has no such power to lose.
class WithoutPowerOverFolders {
  public:
    // capget saves this thread's sets in m_kept, since a pid of 0 in the header means the calling
    // thread. Version 3 uses two data structs, and both capabilities fall in the first, which
    // holds numbers 0 to 31. Only the effective set loses them and the permitted set keeps them,
    // which is what lets the destructor raise them again.
    WithoutPowerOverFolders()
    {
        EXPECT_EQ(::syscall(SYS_capget, &m_header, m_kept), 0);
        __user_cap_data_struct reduced[2] = { m_kept[0], m_kept[1] };
        reduced[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
        EXPECT_EQ(::syscall(SYS_capset, &m_header, reduced), 0);
    }
    // The saved sets come back when the object goes out of scope; a destructor has no way to
    // report a failure, so the result is not checked.
    ~WithoutPowerOverFolders() { ::syscall(SYS_capset, &m_header, m_kept); }
    // Copies are refused so that the saved sets are restored only once.
    WithoutPowerOverFolders(WithoutPowerOverFolders const&) = delete;
    WithoutPowerOverFolders& operator=(WithoutPowerOverFolders const&) = delete;

  private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_kept[2] {};
};

} // namespace

TEST(Paths, AbsoluteMeansALeadingSlash)
{
    for (std::string_view path : { "/", "/home/user", "//server" })
        EXPECT_TRUE(platform::is_absolute_path(path)) << path;
    for (std::string_view path : { "", "home", "./x", "~/x", "C:\\Shots", "\\\\server\\share" })
        EXPECT_FALSE(platform::is_absolute_path(path)) << path;
}

TEST(Paths, ASeparateFolderIsAFullPathBelowTheRootOutsideTheSystemPlacesWithoutControlCharacters)
{
    struct Case {
        std::string_view path;
        bool separate;
    };
    // The expected results show the rules. The path must be absolute, and it must still name
    // something below the root once empty and '.' components are dropped. Any '..' component
    // rejects it, even one that would resolve to an ordinary folder. A first real component of
    // exactly proc, dev or sys rejects it, but "/Proc", "/process" and "/opt/proc" pass. Control
    // characters in both byte ranges (C1 ones written as UTF-8), embedded NUL bytes and double
    // quotes reject it. Other bytes pass, even ones that are not valid UTF-8.
    constexpr Case cases[] = {
        { "/opt/Quillmark", true },
        { "/opt/Quillmark/", true },
        { "/opt/My Apps/Quillmark", true },
        { "/x", true },
        { "//srv", true },
        { "/opt//Quillmark", true },
        { "/opt/./Quillmark", true },
        { "/./opt", true },
        { "/opt/.", true },
        { "/.hidden", true },
        { "/...", true },
        { "/opt/..Quillmark", true },
        { "/process", true },
        { "/devel/Quillmark", true },
        { "/system/x", true },
        { "/Proc", true },
        { "/opt/proc", true },
        { "/opt/dev/sys", true },
        { "", false },
        { "/", false },
        { "//", false },
        { "/.", false },
        { "/./", false },
        { "/.//.", false },
        { "//././/", false },
        { "/..", false },
        { "/../opt", false },
        { "/opt/..", false },
        { "/opt/../Quillmark", false },
        { "/opt/Quillmark/../..", false },
        { "opt/Quillmark", false },
        { "./Quillmark", false },
        // Where the kernel shows its processes, devices and settings.
        { "/proc", false },
        { "/proc/self/cwd", false },
        { "/proc/thread-self/cwd", false },
        { "/proc/1/cwd", false },
        { "/proc/self/root/opt/Quillmark", false },
        { "//proc/self/cwd", false },
        { "/./proc/self/cwd", false },
        { "/dev/fd/3", false },
        { "/dev/shm/Quillmark", false },
        { "/dev/", false },
        { "/sys/Quillmark", false },
        { "/sys/fs/cgroup/Quillmark", false },
        { "/opt/\"Q\"", false },
        { "/opt/a\nb", false },
        { "/opt/a\rb", false },
        { std::string_view("/\0opt", 5), false },
        { std::string_view("/opt/Quillmark\0", 15), false },
        { "/opt/a\tb", false },
        { "/opt/\x01", false },
        { "/opt/\x1f", false },
        { "/opt/a\177b", false },
        { "/opt/a\u0085b", false },
        { "/opt/a\u009fb", false },
        { "/opt/\u00a0", true },
        { "/opt/Новая папка", true },
        { "/opt/截图/📷", true },
        { "/opt/\xc2", true },
        { "/opt/\x80\xff", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        // The cases with NUL bytes are built with an explicit length, because a plain literal
        // would end at the first NUL.
        EXPECT_EQ(platform::is_separate_folder_path(c.path), c.separate);
    }
}

TEST(Paths, ResolvesTheLinksOfThePartThatExistsAndFollowsTheRestAsItWillBeMade)
{
    test::TempDir dir;
    // Expected paths are built on the canonical form of the temporary folder, so a link above it
    // cannot make them differ from what resolved_path returns.
    auto const base = std::filesystem::canonical(dir.path()).string();
    std::filesystem::create_directories(dir / "real/inner");
    std::filesystem::create_directory_symlink(base + "/real", dir / "link");
    std::filesystem::create_directory_symlink("/", dir / "root");
    // A relative link target counts from the link's own folder, so "relative/new" becomes
    // real/inner/new.
    std::filesystem::create_directory_symlink("real/inner", dir / "relative");
    // This link points at real/new, which is never made, so the link stays dangling.
    std::filesystem::create_directory_symlink(base + "/real/new", dir / "dangling");
    std::filesystem::create_directory_symlink("loop", dir / "loop");
    struct Case {
        std::string path;
        std::string resolved;
    };
    // Each existing component is followed through its links before the next one is read. A '..'
    // therefore applies to where the link led, so link/inner/.. gives real and not base. Past the
    // first missing component the path goes on as text, and a trailing slash or '.' is dropped. A
    // relative path comes back unchanged.
    Case const cases[] = {
        { base + "/real", base + "/real" },
        { base + "/link", base + "/real" },
        { base + "/link/inner/", base + "/real/inner" },
        { base + "/link/new/deeper", base + "/real/new/deeper" },
        { base + "/relative/new", base + "/real/inner/new" },
        { base + "/link/./new//x/.", base + "/real/new/x" },
        { base + "/link/inner/..", base + "/real" },
        { base + "/link/new/../other", base + "/real/other" },
        { base + "/missing/../link/x", base + "/real/x" },
        // A link to what is not made yet leads to where it will be made.
        { base + "/dangling", base + "/real/new" },
        { base + "/dangling/x", base + "/real/new/x" },
        // A link that cannot be followed is taken as it stands.
        { base + "/loop", base + "/loop" },
        { base + "/loop/x", base + "/loop/x" },
        { base + "/root", "/" },
        { base + "/root/.", "/" },
        { base + "/root/opt/new", "/opt/new" },
        { "/proc/self/root", "/" },
        { "/proc/self/root/new-folder", "/new-folder" },
        { "/", "/" },
        { "/new/..", "/" },
        { "relative/path", "relative/path" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::resolved_path(c.path), c.resolved);
    }
}

TEST(Paths, ASeparateFolderLeadsToAFolderBelowTheRootOutsideTheSystemPlacesAlsoThroughLinks)
{
    test::TempDir dir;
    auto const base = std::filesystem::canonical(dir.path()).string();
    // "/proc/self/cwd" and the like lead here, an ordinary folder, for a program started here.
    std::filesystem::create_directories(dir / "start");
    // With start as the current folder, /proc/self/cwd leads to an ordinary folder, yet the cases
    // still expect it refused. That shows a path is judged by the places it passes through and not
    // only by where it ends.
    test::ScopedCurrentFolder started_here(dir / "start");
    std::filesystem::create_directories(dir / "real");
    // The descriptor gives a /dev/fd/N path leading to base; O_CLOEXEC keeps it from being passed
    // to programs this one starts.
    int const open_folder = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(open_folder, 0);
    auto const open_folder_path = "/dev/fd/" + std::to_string(open_folder);
    std::filesystem::create_directory_symlink("/", dir / "root");
    std::filesystem::create_directory_symlink("/proc/self/root", dir / "root-again");
    std::filesystem::create_directory_symlink("/proc/self/cwd", dir / "to-cwd");
    std::filesystem::create_directory_symlink("/proc", dir / "to-proc");
    std::filesystem::create_directory_symlink(open_folder_path, dir / "to-open-folder");
    // base begins with a slash, so this target holds a double slash, which resolution reads as
    // one.
    std::filesystem::create_directory_symlink("/proc/self/root/" + base + "/real",
                                              dir / "real-by-way-of-proc");
    std::filesystem::create_directory_symlink(base + "/real", dir / "link");
    std::filesystem::create_directory_symlink(base + "/real/new", dir / "dangling");
    std::filesystem::create_directory_symlink("loop", dir / "loop");
    // ping and pong point at each other, a cycle of two links that can never be followed to an
    // end.
    std::filesystem::create_directory_symlink("ping", dir / "pong");
    std::filesystem::create_directory_symlink("pong", dir / "ping");
    struct Case {
        std::string path;
        bool separate;
    };
    // A path is refused if it resolves to the root, or if it passes through /proc, /dev or /sys,
    // directly or by way of a link. A path through a link that cannot be followed is refused too.
    // Missing and dangling places count as separate, as do folders reached by a link into an
    // ordinary folder, and long or non-ASCII names.
    Case const cases[] = {
        { "/proc/self/root", false },
        { "/proc/self/root/", false },
        { "/proc/self/root/.", false },
        { base + "/root", false },
        { base + "/root-again/./", false },
        { "/proc/self/root/opt/Quillmark", false },
        { base + "/root/new", true },
        { base + "/missing", true },
        { "/opt/Quillmark", true },
        { "/", false },
        { "/opt/..", false },
        { std::string("/\0opt", 5), false },
        // The folder of whichever program follows the path, or what it has open.
        { "/proc/self/cwd", false },
        { "/proc/self/cwd/Quillmark", false },
        { "/proc/thread-self/cwd", false },
        { "/proc/" + std::to_string(::getpid()) + "/cwd", false },
        { open_folder_path, false },
        { "/proc/self/fd/" + std::to_string(open_folder), false },
        { "/sys/Quillmark", false },
        { "/dev/shm/Quillmark", false },
        // Links through those places, though they end in ordinary folders.
        { base + "/to-cwd", false },
        { base + "/to-cwd/Quillmark", false },
        { base + "/to-proc/self/cwd", false },
        { base + "/to-open-folder", false },
        { base + "/real-by-way-of-proc", false },
        // Links that cannot be followed might lead anywhere.
        { base + "/loop", false },
        { base + "/loop/Quillmark", false },
        { base + "/ping/Quillmark", false },
        // Ordinary folders and links to them, also to what is not made yet.
        { base + "/start", true },
        { base + "/real", true },
        { base + "/link", true },
        { base + "/link/new/deeper", true },
        { base + "/dangling", true },
        { base + "/Новая папка/截图 📷", true },
        { base + "/" + std::string(200, 'q'), true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::is_separate_folder(c.path), c.separate);
    }
    ::close(open_folder);
}

TEST(Paths, ASeparateFolderIsNoneBelowAFolderThatCannotBeSearched)
{
    test::TempDir dir;
    auto const base = std::filesystem::canonical(dir.path()).string();
    std::filesystem::create_directories(dir / "locked/inner");
    std::filesystem::create_directory_symlink(base + "/locked/inner", dir / "to-locked");
    // With no permissions left, nothing below locked can be looked up. locked itself can still be
    // examined, because its parent can be searched.
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::none);
    {
        // Without these capabilities, root is also stopped by the mode, so the refusals hold
        // whoever runs the test.
        WithoutPowerOverFolders as_any_user;
        // What "inner" is cannot be seen: a link to "/proc/self/cwd" as well as a folder.
        for (auto const& refused : { base + "/locked/inner", base + "/locked/new",
                                     base + "/to-locked", base + "/to-locked/Quillmark" }) {
            SCOPED_TRACE(refused);
            // What lies below locked cannot be seen, so it could be a link to anywhere, and each
            // of these paths, direct or through to-locked, must be refused.
            EXPECT_FALSE(platform::is_separate_folder(refused));
        }
        // A folder's own mode does not matter, only whether the folders above it can be searched.
        EXPECT_TRUE(platform::is_separate_folder(base + "/locked"));
    }
    // Permissions come back only after the capabilities have, so that the tree below locked can
    // again be reached.
    std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
}

TEST(Paths, AFolderHoldsWhatItsResolvedPathLiesBelow)
{
    test::TempDir dir;
    auto const base = std::filesystem::canonical(dir.path()).string();
    auto const place = base + "/place";
    std::filesystem::create_directories(place + "/inner");
    std::filesystem::create_directory_symlink(place, dir / "to-place");
    std::filesystem::create_directory_symlink(base, dir / "to-base");
    struct Case {
        std::string path;
        bool inside;
    };
    // Both paths are resolved through their links and then compared by whole components. The
    // folder itself counts as inside, "placed" does not lie below "place", and place/.. resolves
    // to base, which lies outside.
    Case const cases[] = {
        { place, true },
        { place + "/", true },
        { place + "/inner", true },
        { place + "/new/folder", true },
        { base + "/to-place", true },
        { base + "/to-place/Quillmark", true },
        { base + "/to-base/place/x", true },
        { base + "/other/../place/x", true },
        { base + "/other/../to-place/x", true },
        { base + "/place/../place", true },
        { base + "/placed", false },
        { base + "/place/..", false },
        { base, false },
        { "/opt/Quillmark", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::lies_in_folder(c.path, place), c.inside);
    }
    // An empty folder holds nothing.
    EXPECT_FALSE(platform::lies_in_folder(place, ""));
}

TEST(Paths, JoinsWithOneSlash)
{
    struct Case {
        std::string_view folder, name, joined;
    };
    // Exactly one slash goes between the folder and the name. There is no slash at all when the
    // folder is empty, and "." is kept as a folder.
    constexpr Case cases[] = {
        { "/home/user", "Quillmark", "/home/user/Quillmark" },
        { "/home/user/", "Quillmark", "/home/user/Quillmark" },
        { "/", "tmp", "/tmp" },
        { "", "Quillmark", "Quillmark" },
        { ".", "Quillmark", "./Quillmark" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + std::string(c.name));
        EXPECT_EQ(platform::join_path(c.folder, c.name), c.joined);
    }
}

TEST(Paths, FindsTheExtensionOfTheLastComponent)
{
    struct Case {
        std::string_view path;
        std::optional<std::string_view> extension;
    };
    // Only the text after the last dot of the last component counts, and a trailing slash is
    // ignored. A name whose only dot is its first character has no extension, but "..jpg" gives
    // jpg. "shot." gives an empty extension, which differs from none, and "." and ".." have none.
    Case const cases[] = {
        { "shot.jpg", "jpg" },       { "/a/shot.JPG", "JPG" },  { "shot.jpg.png", "png" },
        { "..jpg", "jpg" },          { "shot.", "" },           { ".jpg", std::nullopt },
        { "/a/.jpg", std::nullopt }, { "shot", std::nullopt },  { "/a.b/shot", std::nullopt },
        { "..", std::nullopt },      { "/a/..", std::nullopt }, { ".", std::nullopt },
        { "", std::nullopt },        { "/a/shot.png/", "png" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::path_extension(c.path), c.extension);
    }
}

TEST(Paths, SplitsOffTheFolderAndReplacesTheName)
{
    struct Case {
        std::string_view path, parent, sibling;
    };
    // parent_folder drops the last component with its slash, keeping "/" for a top-level name and
    // giving an empty string for a bare name. with_file_name swaps the last component and keeps
    // the folder in the same form.
    constexpr Case cases[] = {
        { "/usr/bin/quillmark", "/usr/bin", "/usr/bin/hotkey.txt" },
        { "/quillmark", "/", "/hotkey.txt" },
        { "quillmark", "", "hotkey.txt" },
        { "bin/quillmark", "bin", "bin/hotkey.txt" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::parent_folder(c.path), c.parent);
        EXPECT_EQ(platform::with_file_name(c.path, "hotkey.txt"), c.sibling);
    }
}
