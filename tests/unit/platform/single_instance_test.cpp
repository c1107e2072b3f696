/*
 * Tests process-wide single-instance locking: the first acquire_single_instance for an identifier
 * becomes primary and listens on a Unix socket in the runtime folder. Later starts send it their
 * arguments and working directory and do not become primary. Forked child processes make the later
 * starts, while the parent pumps the default main context through iterate_until so that its
 * primary can accept connections and fire the Handover callback. RawPeer writes the framing by
 * hand to feed the server malformed or foreign messages and to see whether it answers with 0x06.
 */
#include "platform/single_instance.h"

#include "tests/support/iterate_until.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>

namespace {

// Bound for waiting on hand-overs and server answers.
constexpr auto wait_limit = std::chrono::seconds(10);

// Runs the default main context until the child process ends; returns its wait status, or -1
// when it did not end within the limit.
int wait_for_child(GPid pid)
{
    // Stays -1 unless the watch fires; exit_code also gives -1 for it, since WIFEXITED is false
    // for -1.
    int status = -1;
    bool ended = false;
    // The callback is a captureless lambda, so the locals it fills are passed through the
    // gpointer.
    struct Watch {
        int* status;
        bool* ended;
    } watch { &status, &ended };
    auto source = g_child_watch_add(
        pid,
        [](GPid, gint wait_status, gpointer data) {
            auto* watch = static_cast<Watch*>(data);
            *watch->status = wait_status;
            *watch->ended = true;
        },
        &watch);
    // On timeout the source is removed so that its callback can't later write into these stack
    // variables after return.
    if (!test::iterate_until([&] { return ended; }, std::chrono::seconds(30)))
        g_source_remove(source);
    return status;
}

constexpr char const* identifier = "org.example.single";

class SingleInstance : public testing::Test {
  protected:
    // Each test gets a fresh temporary runtime folder, so sockets and locks from other tests are
    // never seen.
    SingleInstance() { m_env.set("XDG_RUNTIME_DIR", m_runtime.path().string()); }

    std::filesystem::path socket_path() const
    {
        // The socket is the identifier plus .socket, inside the runtime folder.
        return m_runtime / (std::string(identifier) + ".socket");
    }

    // Acquires for this test process, collecting every hand-over it receives.
    Result<platform::InstanceRole> acquire(std::vector<std::string> arguments = {})
    {
        return platform::acquire_single_instance(
            { identifier, std::move(arguments),
              [this](platform::Handover handover) { m_received.push_back(std::move(handover)); } });
    }

    test::TempDir m_runtime{ test::TempBase::Sockets };
    test::ScopedEnv m_env;
    std::vector<platform::Handover> m_received;
};

bool is_primary(platform::InstanceRole const& role)
{
    // The primary role holds the SingleInstance object; any other alternative means the start
    // handed over.
    return std::holds_alternative<std::unique_ptr<platform::SingleInstance>>(role);
}

// Runs body in a child process; its return value is the child's exit code.
pid_t fork_child(std::function<int()> const& body)
{
    // The child leaves through _exit, skipping the atexit handlers and gtest state it copied from
    // the parent; a failed fork returns -1 as it is.
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    return pid;
}

int exit_code(int status)
{
    // Killed or stopped children give -1, which matches none of the expected codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A second start in a child: 0 when it handed over, 1 when it became primary, 2 on failure.
int start_and_hand_over(std::vector<std::string> arguments)
{
    auto role = platform::acquire_single_instance({ identifier, std::move(arguments), {} });
    if (!role)
        return 2;
    return is_primary(*role) ? 1 : 0;
}

// A raw peer that sends bytes, then reports whether the server acknowledged before closing.
struct RawAnswer {
    // Set once recv reports end of stream.
    bool closed = false;
    // Set once a received chunk starts with 0x06, and kept across later polls.
    bool acknowledged = false;
};

class RawPeer {
  public:
    explicit RawPeer(std::filesystem::path const& path)
    {
        // SOCK_CLOEXEC keeps the descriptor out of any program the process execs.
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        // A failed connect is only recorded; callers check connected().
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawPeer() { close(m_fd); }

    bool connected() const { return m_connected; }
    // Returns whether every byte went out.
    bool send_and_finish(std::string_view bytes)
    {
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE that would
        // end the process.
        auto sent = send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Half-closing ends the message, so a frame cut short reaches the server as end of stream
        // rather than as a wait for more bytes.
        shutdown(m_fd, SHUT_WR);
        return sent == static_cast<ssize_t>(bytes.size());
    }
    // Looks without blocking whether the server has answered and closed.
    std::optional<RawAnswer> answer()
    {
        char buffer[8];
        // With nothing pending, MSG_DONTWAIT makes recv fail, which is reported as nullopt so the
        // caller keeps polling.
        auto got = recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (got < 0)
            return std::nullopt;
        m_answer.acknowledged |= got > 0 && buffer[0] == '\x06';
        m_answer.closed = got == 0;
        // Data without a close: read again at once, recursing until the stream ends or nothing is
        // pending.
        if (!m_answer.closed)
            return answer();
        return m_answer;
    }
    // Blocks until the server closes the connection.
    RawAnswer wait_for_close()
    {
        char byte;
        ssize_t got;
        // Byte by byte, so every byte is checked for 0x06; a recv error ends the loop with closed
        // left false.
        while ((got = recv(m_fd, &byte, 1, 0)) > 0)
            m_answer.acknowledged |= byte == '\x06';
        m_answer.closed = got == 0;
        return m_answer;
    }

  private:
    int m_fd = -1;
    bool m_connected = false;
    RawAnswer m_answer;
};

// Four bytes, most significant first: 258 gives 00 00 01 02.
std::string big_endian(std::uint32_t value)
{
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    return out;
}

std::string text_field(std::string_view text)
{
    // Length-prefixed text: text_field("ok") is 00 00 00 02 followed by ok.
    return big_endian(text.size()) + std::string(text);
}

std::string frame(std::string_view payload)
{
    // After the tag and length comes the payload; the valid frame below shows its layout as an
    // argument count, each argument as a text field, and then the working directory as a text
    // field.
    return "SIH1" + big_endian(payload.size()) + std::string(payload);
}

} // namespace

TEST_F(SingleInstance, FirstStartBecomesPrimary)
{
    auto role = acquire();
    ASSERT_TRUE(role.has_value()) << role.error();
    EXPECT_TRUE(is_primary(*role));
    EXPECT_TRUE(std::filesystem::is_socket(socket_path()));
}

TEST_F(SingleInstance, SecondStartHandsOverArgumentsAndWorkingDirectory)
{
    auto role = acquire();
    ASSERT_TRUE(role.has_value()) << role.error();
    std::filesystem::create_directory(m_runtime / "elsewhere");
    // canonical resolves symlinks in the temporary path, so the expected value matches a working
    // directory read back from the kernel.
    auto elsewhere = std::filesystem::canonical(m_runtime / "elsewhere");

    auto child = fork_child([&] {
        // Code 3 keeps a chdir failure apart from the 0, 1 and 2 of start_and_hand_over.
        if (chdir(elsewhere.c_str()) != 0)
            return 3;
        // A spaced argument and an empty one check that the framing keeps boundaries and empty
        // strings.
        return start_and_hand_over({ "--tray", "two words", "" });
    });
    // Waiting through the main context rather than waitpid lets this process's primary serve the
    // child meanwhile.
    EXPECT_EQ(exit_code(wait_for_child(child)), 0);
    ASSERT_TRUE(test::iterate_until([&] { return !m_received.empty(); }, wait_limit))
        << "no hand-over arrived";
    EXPECT_EQ(m_received[0].arguments, (std::vector<std::string> { "--tray", "two words", "" }));
    EXPECT_EQ(m_received[0].working_directory, elsewhere.string());
}

TEST_F(SingleInstance, TenSimultaneousStartsGiveExactlyOnePrimary)
{
    // Children block reading the gate and are released together when the last write end closes and
    // read returns 0.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    constexpr int starts = 10;
    std::vector<pid_t> children;
    for (int i = 0; i < starts; ++i) {
        children.push_back(fork_child([&] {
            // Each child drops its copy of the write end, or end of file would never come.
            close(gate[1]);
            char byte;
            // Every start waits here until all exist, then all race for the lock at once.
            if (read(gate[0], &byte, 1) != 0)
                return 90;
            int received = 0;
            auto role = platform::acquire_single_instance(
                { identifier, { std::to_string(i) }, [&](platform::Handover) { ++received; } });
            if (!role)
                return 91;
            if (!is_primary(*role))
                return 0;
            // The primary stays until the other nine have handed over, so that none of them finds
            // the lock free after it exits.
            test::iterate_until([&] { return received == starts - 1; }, std::chrono::seconds(30));
            // 50 plus the count tells the parent how many hand-overs arrived: 59 for all nine.
            return 50 + received;
        }));
    }
    // Closing both ends here is what releases every child at once.
    close(gate[0]);
    close(gate[1]);

    int primaries = 0, handed_over = 0;
    for (auto pid : children) {
        int status = 0;
        // Plain waitpid suffices, since the parent holds no primary that would need the main
        // context.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        auto code = exit_code(status);
        SCOPED_TRACE(code);
        // Only a primary that got all nine hand-overs counts; a primary with fewer is reported as
        // unexpected.
        if (code == 50 + starts - 1)
            ++primaries;
        else if (code == 0)
            ++handed_over;
        else
            ADD_FAILURE() << "unexpected exit code " << code;
    }
    EXPECT_EQ(primaries, 1);
    EXPECT_EQ(handed_over, starts - 1);
}

TEST_F(SingleInstance, KilledPrimaryLeavesNoStaleLock)
{
    // The child writes to this pipe only after it holds the lock, so the kill comes after
    // acquisition.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    auto child = fork_child([&] {
        auto role = platform::acquire_single_instance({ identifier, {}, {} });
        if (!role || !is_primary(*role))
            return 1;
        char byte = 'r';
        if (write(ready[1], &byte, 1) != 1)
            return 1;
        // pause keeps the primary alive, with no cleanup, until SIGKILL.
        pause();
        return 0;
    });
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the first instance did not become primary";
    close(ready[0]);
    // SIGKILL leaves no chance for cleanup, so the socket file stays behind, as checked below.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(std::filesystem::exists(socket_path())) << "the killed primary left no socket";

    // The leftover socket must be taken over, and the new one must accept a hand-over.
    auto role = acquire();
    ASSERT_TRUE(role.has_value()) << role.error();
    ASSERT_TRUE(is_primary(*role));

    auto second = fork_child([] { return start_and_hand_over({ "again" }); });
    EXPECT_EQ(exit_code(wait_for_child(second)), 0);
    ASSERT_TRUE(test::iterate_until([&] { return !m_received.empty(); }, wait_limit));
    EXPECT_EQ(m_received[0].arguments, std::vector<std::string> { "again" });
}

TEST_F(SingleInstance, DropsMalformedMessagesAndKeepsServing)
{
    auto role = acquire();
    ASSERT_TRUE(role.has_value()) << role.error();

    // In order: nothing at all, a wrong tag, a length far beyond what is sent, a length of 20 with
    // only four bytes after it, a count of 1000 arguments with one empty field, a stray byte after
    // the working directory, and an empty payload.
    std::string const malformed[] = {
        "",
        "XXXX" + big_endian(8) + big_endian(0) + text_field("/"),
        "SIH1" + big_endian(0x7fffffff),
        "SIH1" + big_endian(20) + big_endian(0),
        frame(big_endian(1000) + big_endian(0)),
        frame(big_endian(0) + text_field("/") + "!"),
        frame(""),
    };
    for (auto const& bytes : malformed) {
        SCOPED_TRACE(bytes.size());
        RawPeer peer(socket_path());
        ASSERT_TRUE(peer.connected());
        ASSERT_TRUE(peer.send_and_finish(bytes));
        std::optional<RawAnswer> answer;
        // The server must close each bad connection, and it must do so without sending 0x06.
        ASSERT_TRUE(
            test::iterate_until([&] { return (answer = peer.answer()).has_value(); }, wait_limit))
            << "the server kept a malformed connection open";
        EXPECT_FALSE(answer->acknowledged);
    }
    EXPECT_TRUE(m_received.empty());

    RawPeer peer(socket_path());
    // One argument, ok, and the working directory /w; it must be acknowledged and delivered after
    // all the rejected frames.
    ASSERT_TRUE(peer.send_and_finish(frame(big_endian(1) + text_field("ok") + text_field("/w"))));
    std::optional<RawAnswer> answer;
    ASSERT_TRUE(
        test::iterate_until([&] { return (answer = peer.answer()).has_value(); }, wait_limit));
    EXPECT_TRUE(answer->acknowledged);
    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_EQ(m_received[0].arguments, std::vector<std::string> { "ok" });
    EXPECT_EQ(m_received[0].working_directory, "/w");
}

TEST_F(SingleInstance, RefusesPeersOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    auto role = acquire();
    ASSERT_TRUE(role.has_value()) << role.error();
    // Let the other user reach the socket at all, so that only the credential check stands.
    chmod(m_runtime.path().c_str(), 0755);
    chmod(socket_path().c_str(), 0666);

    auto child = fork_child([&] {
        // setgid comes before setuid, since once root is dropped the group can no longer be
        // changed.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return 3;
        RawPeer peer(socket_path());
        if (!peer.connected())
            return 4;
        // The server may close before the frame is out; what matters is that no answer comes.
        peer.send_and_finish(frame(big_endian(0) + text_field("/")));
        // Code 5 if the server acknowledged the other user's frame, 0 if it closed without doing
        // so.
        return peer.wait_for_close().acknowledged ? 5 : 0;
    });
    EXPECT_EQ(exit_code(wait_for_child(child)), 0);
    // A hand-over of our own after it proves the server went on and got nothing else.
    auto second = fork_child([] { return start_and_hand_over({ "ours" }); });
    EXPECT_EQ(exit_code(wait_for_child(second)), 0);
    ASSERT_TRUE(test::iterate_until([&] { return !m_received.empty(); }, wait_limit));
    // Exactly one delivery shows that the refused peer's frame never reached the callback.
    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_EQ(m_received[0].arguments, std::vector<std::string> { "ours" });
}

TEST_F(SingleInstance, RefusesInvalidIdentifiers)
{
    // Refused because they are empty, contain a path separator, start with a dot, contain a space,
    // or run to 65 characters.
    std::string const cases[] = { "",        "../escape",  "a/b",
                                  ".hidden", "with space", std::string(65, 'a') };
    for (auto const& bad : cases) {
        SCOPED_TRACE(bad);
        auto role = platform::acquire_single_instance({ bad, {}, {} });
        ASSERT_FALSE(role.has_value());
        EXPECT_EQ(role.error(), "Invalid single-instance identifier: " + bad);
    }
}

// Where the lock and socket go when there is no runtime folder.
static std::string private_tmp_folder(std::string const& identifier)
{
    // The fallback folder joins the identifier with the real uid, so each user gets a folder of
    // their own.
    return "/tmp/" + identifier + "-" + std::to_string(getuid());
}

TEST(SingleInstanceFolder, RefusesATmpFolderThatIsNotPrivate)
{
    test::ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    // The pid keeps the identifier, and so the folder in /tmp, distinct for each test run.
    std::string id = "org.example.unsafe-" + std::to_string(getpid());
    auto folder = private_tmp_folder(id);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // chmod follows mkdir because the umask may have narrowed the mode that mkdir asked for.
    chmod(folder.c_str(), 0755);
    auto role = platform::acquire_single_instance({ id, {}, {} });
    // Removed before the assertions, so a failing assertion leaves no folder behind.
    rmdir(folder.c_str());
    ASSERT_FALSE(role.has_value());
    EXPECT_EQ(role.error(), "Unsafe single-instance folder: " + folder);
}

TEST(SingleInstanceFolder, MakesAPrivateTmpFolderWithoutRuntimeDir)
{
    test::ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    std::string id = "org.example.private-" + std::to_string(getpid());
    auto folder = private_tmp_folder(id);
    {
        // The block ends the role before the folder is removed.
        auto role = platform::acquire_single_instance({ id, {}, {} });
        ASSERT_TRUE(role.has_value()) << role.error();
        struct stat status {};
        ASSERT_EQ(stat(folder.c_str(), &status), 0);
        // A folder it made itself must be open to its owner alone.
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
    std::filesystem::remove_all(folder);
}
