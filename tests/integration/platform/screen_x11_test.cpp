#include "platform/screen.h"

#include "tests/integration/platform/main_loop.h"
#include "tests/integration/platform/x_server.h"
#include "tests/support/poll_until.h"
#include "tests/support/scoped_env.h"
#include "tests/support/screen_colours.h"

#include "base/scope_guard.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using test::Rgb;

// Every pixel differs from its neighbours in each direction, so a flipped, shifted or
// channel-swapped read shows.
Rgb pattern(int x, int y, int seed)
{
    return { std::uint8_t(x + seed), std::uint8_t(y * 3), std::uint8_t(x * 7 + y * 13 + seed) };
}

struct Size {
    int width, height;
};

// The pattern of a seed as the root window's background, in the colours nearest to it that the
// screen shows exactly (see test::ExactColours), through a connection of the test's own; the
// server has drawn it when the constructor returns. A palette that the colours come from lasts
// as long as the object.
class PaintedRoot {
  public:
    explicit PaintedRoot(int seed) : m_seed(seed), m_display(XOpenDisplay(nullptr))
    {
        if (m_display == nullptr) {
            ADD_FAILURE() << "the test cannot open the display";
            return;
        }
        m_colours.emplace(m_display);
        EXPECT_EQ(m_colours->problem(), "");
        int screen = DefaultScreen(m_display);
        Window root = DefaultRootWindow(m_display);
        m_size = { DisplayWidth(m_display, screen), DisplayHeight(m_display, screen) };
        auto depth = unsigned(DefaultDepth(m_display, screen));
        XImage* image = XCreateImage(m_display, DefaultVisual(m_display, screen), depth, ZPixmap, 0,
                                     nullptr, m_size.width, m_size.height, 32, 0);
        image->data =
            static_cast<char*>(malloc(std::size_t(image->bytes_per_line) * m_size.height));
        for (int y = 0; y < m_size.height; ++y)
            for (int x = 0; x < m_size.width; ++x)
                XPutPixel(image, x, y, shown(x, y, seed).pixel);
        Pixmap pixmap = XCreatePixmap(m_display, root, m_size.width, m_size.height, depth);
        GC gc = XCreateGC(m_display, pixmap, 0, nullptr);
        XPutImage(m_display, pixmap, gc, image, 0, 0, 0, 0, m_size.width, m_size.height);
        XSetWindowBackgroundPixmap(m_display, root, pixmap);
        XClearWindow(m_display, root);
        XFreeGC(m_display, gc);
        XFreePixmap(m_display, pixmap);
        XDestroyImage(image);
        XSync(m_display, False);
    }
    ~PaintedRoot()
    {
        m_colours.reset();
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    PaintedRoot(PaintedRoot const&) = delete;
    PaintedRoot& operator=(PaintedRoot const&) = delete;

    Size size() const { return m_size; }
    bool is_true_colour() const { return m_colours && m_colours->is_true_colour(); }

    // What the pattern of a seed shows at a point, and its pixel value.
    test::ExactColours::Shown shown(int x, int y, int seed) const
    {
        return m_colours ? m_colours->nearest(pattern(x, y, seed)) : test::ExactColours::Shown {};
    }
    // The colour that the root window shows at a point.
    Rgb at(int x, int y) const { return shown(x, y, m_seed).colour; }

  private:
    int m_seed;
    Display* m_display;
    std::optional<test::ExactColours> m_colours;
    Size m_size {};
};

// Compares the read with what the painted root window shows and reports the first few
// differences.
void expect_pattern(platform::ScreenPixels const& pixels, PaintedRoot const& painted)
{
    auto const& area = pixels.area;
    ASSERT_EQ(pixels.rgba.size(), std::size_t(area.width) * area.height * 4);
    int reported = 0;
    for (std::uint32_t row = 0; row < area.height; ++row)
        for (std::uint32_t column = 0; column < area.width; ++column) {
            auto const* got = &pixels.rgba[(std::size_t(row) * area.width + column) * 4];
            Rgb want = painted.at(area.x + int(column), area.y + int(row));
            if (got[0] != want.red || got[1] != want.green || got[2] != want.blue ||
                got[3] != 255) {
                ADD_FAILURE() << "pixel " << column << "," << row << " is " << int(got[0]) << ","
                              << int(got[1]) << "," << int(got[2]) << "," << int(got[3])
                              << ", expected " << int(want.red) << "," << int(want.green) << ","
                              << int(want.blue) << ",255";
                if (++reported == 5)
                    return;
            }
        }
}

// The depth of the session's screen, which the extra servers of the cases take too.
int session_depth()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 24;
    int depth = DefaultDepth(display, DefaultScreen(display));
    XCloseDisplay(display);
    return depth;
}

// An Xvfb screen of that size at the session's depth.
std::string screen_at_session_depth(Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height) + "x" +
           std::to_string(session_depth());
}

// The ids of the shared-memory segments that this process created and that still exist.
std::vector<int> segments_of_this_process()
{
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);
    std::vector<int> ids;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long long key = 0, id = 0, size = 0;
        std::string perms;
        int creator = 0;
        fields >> key >> id >> perms >> size >> creator;
        if (creator == getpid())
            ids.push_back(int(id));
    }
    return ids;
}

void xrandr(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "xrandr");
    ASSERT_TRUE(test::run_while_serving(arguments).succeeded) << "xrandr failed";
}

// Reads and expects the whole root window as painted.
void expect_whole_screen(platform::ScreenReader& reader, PaintedRoot const& painted)
{
    auto pixels = reader.read_virtual_screen();
    ASSERT_TRUE(pixels.has_value()) << pixels.error();
    EXPECT_EQ(pixels->area.x, 0);
    EXPECT_EQ(pixels->area.y, 0);
    EXPECT_EQ(pixels->area.width, std::uint32_t(painted.size().width));
    EXPECT_EQ(pixels->area.height, std::uint32_t(painted.size().height));
    expect_pattern(*pixels, painted);
}

// Each case sees the segments its readers made, not those that GTK's drawing made for the
// windows of earlier cases in the same process, and takes away the monitors it set.
class ScreenReader : public testing::Test {
  protected:
    void SetUp() override { m_earlier_segments = segments_of_this_process(); }
    void TearDown() override
    {
        for (auto const& name : m_monitors)
            xrandr({ "--delmonitor", name });
    }

    std::vector<int> own_segments() const
    {
        auto segments = segments_of_this_process();
        std::erase_if(segments, [&](int id) {
            return std::ranges::find(m_earlier_segments, id) != m_earlier_segments.end();
        });
        return segments;
    }

    // Sets a monitor of the test's server until the case ends.
    void set_monitor(std::string const& name, std::string const& geometry,
                     std::string const& output)
    {
        m_monitors.push_back(name);
        xrandr({ "--setmonitor", name, geometry, output });
    }

  private:
    std::vector<int> m_earlier_segments;
    std::vector<std::string> m_monitors;
};

} // namespace

TEST_F(ScreenReader, ReadsTheWholeDesktopTopDownAsOpaqueRgba)
{
    PaintedRoot painted(0);
    platform::ScreenReader reader;
    expect_whole_screen(reader, painted);
}

TEST_F(ScreenReader, KeepsOneSegmentForReadsOfOneSizeAndFreesItAtTheEnd)
{
    ASSERT_TRUE(own_segments().empty());
    {
        platform::ScreenReader reader;
        std::optional<PaintedRoot> painted(std::in_place, 1);
        auto first = reader.read_virtual_screen();
        ASSERT_TRUE(first.has_value()) << first.error();
        expect_pattern(*first, *painted);
        auto segments = own_segments();
        ASSERT_EQ(segments.size(), 1u);
        auto const* first_pixels = first->rgba.data();

        painted.emplace(2);
        auto second = reader.read_virtual_screen();
        ASSERT_TRUE(second.has_value()) << second.error();
        expect_pattern(*second, *painted);
        EXPECT_EQ(second->rgba.data(), first_pixels);
        EXPECT_EQ(own_segments(), segments);
    }
    EXPECT_TRUE(own_segments().empty());
}

TEST_F(ScreenReader, ReadsTheUnionOfTheMonitorsAndResizesItsSegment)
{
    PaintedRoot painted(3);
    platform::ScreenReader reader;
    auto whole = reader.read_virtual_screen();
    ASSERT_TRUE(whole.has_value()) << whole.error();
    auto segments_before = own_segments();
    ASSERT_EQ(segments_before.size(), 1u);

    // One monitor replaces the screen's own, a second one stands apart; neither covers 0,0.
    set_monitor("first", "800/200x600/150+100+50", "screen");
    set_monitor("second", "300/80x200/50+1000+700", "none");
    auto pixels = reader.read_virtual_screen();
    ASSERT_TRUE(pixels.has_value()) << pixels.error();
    EXPECT_EQ(pixels->area.x, 100);
    EXPECT_EQ(pixels->area.y, 50);
    EXPECT_EQ(pixels->area.width, 1200u);
    EXPECT_EQ(pixels->area.height, 850u);
    expect_pattern(*pixels, painted);
    auto segments_after = own_segments();
    ASSERT_EQ(segments_after.size(), 1u);
    EXPECT_NE(segments_after, segments_before);
}

TEST_F(ScreenReader, LeavesOutWhatAMonitorHasBeyondTheScreen)
{
    PaintedRoot painted(4);
    Size size = painted.size();
    set_monitor("beyond",
                "400/100x400/100+" + std::to_string(size.width - 200) + "+" +
                    std::to_string(size.height - 100),
                "none");
    platform::ScreenReader reader;
    expect_whole_screen(reader, painted);
}

// Reads the whole screen of another server twice with one reader and compares the pixels.
static void expect_reads_on(test::ExtraXServer const& server, Size size, int seed)
{
    test::ScopedEnv env;
    env.set("DISPLAY", server.display());
    PaintedRoot painted(seed);
    ASSERT_EQ(painted.size().width, size.width);
    ASSERT_EQ(painted.size().height, size.height);
    platform::ScreenReader reader;
    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        expect_whole_screen(reader, painted);
    }
}

TEST_F(ScreenReader, ReadsWithoutSharedMemoryWhenTheServerHasNone)
{
    test::ExtraXServer server(
        { "-screen", "0", screen_at_session_depth({ 640, 480 }), "-extension", "MIT-SHM" });
    ASSERT_FALSE(server.display().empty());
    expect_reads_on(server, { 640, 480 }, 5);
    EXPECT_TRUE(own_segments().empty());
}

TEST_F(ScreenReader, ReadsWithoutSharedMemoryWhenTheServerCannotMapTheSegment)
{
    // A server in an IPC namespace of its own offers shared memory but cannot see our segments,
    // as with a server outside the program's container.
    test::ExtraXServer server({ "-screen", "0", screen_at_session_depth({ 320, 200 }) },
                              { "unshare", "--ipc" });
    if (server.display().empty())
        GTEST_SKIP() << "no server in a separate IPC namespace (unshare needs privileges)";
    expect_reads_on(server, { 320, 200 }, 7);
    EXPECT_TRUE(own_segments().empty());
}

// Runs work on a thread of its own in a new IPC namespace, as a program in a container of its
// own runs, while the X server stays in this process's namespace. The reason when no namespace
// can be made (that takes the privilege to administer the system).
static std::optional<std::string> in_new_ipc_namespace(std::function<void()> const& work)
{
    std::optional<std::string> refused;
    std::thread([&] {
        if (unshare(CLONE_NEWIPC) != 0)
            refused = std::string("no IPC namespace of its own: ") + std::strerror(errno);
        else
            work();
    }).join();
    return refused;
}

// Sets a shared-memory limit of the calling thread's IPC namespace ("shmmax", "shm_next_id");
// whether it could.
static bool set_ipc_setting(std::string const& name, std::string const& value)
{
    std::ofstream file("/proc/sys/kernel/" + name);
    file << value << std::flush;
    return bool(file);
}

// A read kept beyond the reader's life.
struct KeptRead {
    platform::DesktopArea area;
    std::vector<std::uint8_t> rgba;

    explicit KeptRead(platform::ScreenPixels const& pixels)
        : area(pixels.area), rgba(pixels.rgba.begin(), pixels.rgba.end())
    {
    }
    platform::ScreenPixels pixels() const { return { area, rgba }; }
};

// Two reads of the whole screen by one reader, prepared first as a capture prepares it, in the
// calling thread's namespace; the first failure instead.
static Result<std::vector<KeptRead>> prepare_and_read_twice()
{
    platform::ScreenReader reader;
    TRY(reader.prepare());
    std::vector<KeptRead> reads;
    for (int read = 0; read < 2; ++read)
        reads.emplace_back(TRY(reader.read_virtual_screen()));
    return reads;
}

// How many pixels of two reads differ; all of them when the areas do.
static std::size_t differing_pixels(KeptRead const& read, KeptRead const& expected)
{
    auto const& a = read.area;
    auto const& b = expected.area;
    if (a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height)
        return std::max(read.rgba.size(), expected.rgba.size()) / 4;
    std::size_t differing = 0;
    for (std::size_t at = 0; at < read.rgba.size(); at += 4)
        differing += !std::equal(&read.rgba[at], &read.rgba[at] + 4, &expected.rgba[at]);
    return differing;
}

TEST_F(ScreenReader, ReadsWithoutSharedMemoryWhenItsNamespaceGivesNoSegmentTheServerSees)
{
    PaintedRoot painted(11);
    std::optional<KeptRead> shared;
    {
        platform::ScreenReader reader;
        auto pixels = reader.read_virtual_screen();
        ASSERT_TRUE(pixels.has_value()) << pixels.error();
        ASSERT_EQ(own_segments().size(), 1u) << "the read to compare with had no shared memory";
        expect_pattern(*pixels, painted);
        shared.emplace(*pixels);
    }
    struct Case {
        std::string_view what;
        std::optional<std::string> shmmax;
    };
    Case const cases[] = {
        { "segments of at most 1 MiB: none for the screen", "1048576" },
        { "a segment, which the server in another namespace cannot map", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<Result<std::vector<KeptRead>>> reads;
        auto refused = in_new_ipc_namespace([&] {
            if (c.shmmax && !set_ipc_setting("shmmax", *c.shmmax))
                return;
            reads = prepare_and_read_twice();
        });
        if (refused)
            GTEST_SKIP() << *refused;
        ASSERT_TRUE(reads.has_value()) << "the namespace's shmmax could not be set";
        ASSERT_TRUE(reads->has_value()) << reads->error();
        for (auto const& read : **reads)
            EXPECT_EQ(differing_pixels(read, *shared), 0u);
    }
    EXPECT_TRUE(own_segments().empty());
}

// A segment of this namespace as large as the screen's, whose id the reader's segment gets in a
// new one: the server, which sees this namespace only, finds this one under it. Removed at the
// end.
class ForeignSegment {
  public:
    explicit ForeignSegment(Size screen)
        : m_bytes(std::size_t(screen.width) * screen.height * 4),
          m_id(shmget(IPC_PRIVATE, m_bytes, IPC_CREAT | 0600))
    {
    }
    ~ForeignSegment()
    {
        if (m_id != -1)
            shmctl(m_id, IPC_RMID, nullptr);
    }
    ForeignSegment(ForeignSegment const&) = delete;
    ForeignSegment& operator=(ForeignSegment const&) = delete;

    // -1 when the system gave none.
    int id() const { return m_id; }

    // The screen went nowhere else: the segment holds the zeros it was made with.
    void expect_untouched() const
    {
        auto* mapped = static_cast<std::uint8_t const*>(shmat(m_id, nullptr, SHM_RDONLY));
        ASSERT_NE(mapped, reinterpret_cast<void*>(-1)) << std::strerror(errno);
        EXPECT_EQ(std::count(mapped, mapped + m_bytes, 0), std::ptrdiff_t(m_bytes))
            << "the screen was written into another's segment";
        shmdt(mapped);
    }

  private:
    std::size_t m_bytes;
    int m_id;
};

TEST_F(ScreenReader, ReadsWithoutSharedMemoryWhenTheServerFindsAnotherSegmentUnderItsId)
{
    PaintedRoot painted(12);
    ForeignSegment other(painted.size());
    ASSERT_NE(other.id(), -1) << std::strerror(errno);

    std::optional<Result<std::vector<KeptRead>>> reads;
    auto refused = in_new_ipc_namespace([&] {
        if (set_ipc_setting("shm_next_id", std::to_string(other.id())))
            reads = prepare_and_read_twice();
    });
    if (refused)
        GTEST_SKIP() << *refused;
    if (!reads)
        GTEST_SKIP() << "the kernel chooses no segment id on request (shm_next_id)";
    ASSERT_TRUE(reads->has_value()) << reads->error();
    for (auto const& read : **reads)
        expect_pattern(read.pixels(), painted);
    other.expect_untouched();
}

// How many processes map the segment of this id in the calling thread's namespace; -1 when
// there is none.
static int attach_count(int id)
{
    shmid_ds status {};
    return shmctl(id, IPC_STAT, &status) == 0 ? int(status.shm_nattch) : -1;
}

static Result<KeptRead> read_kept(platform::ScreenReader& reader)
{
    return KeptRead(TRY(reader.read_virtual_screen()));
}

TEST_F(ScreenReader, AForkThatMapsItsSegmentDoesNotPassForTheServer)
{
    // A server without a monitor list: a read that makes a segment asks the server nothing
    // before it attaches it, and then waits for the server while the test holds it.
    test::ExtraXServer server(
        { "-screen", "0", screen_at_session_depth({ 320, 200 }), "-extension", "RANDR" });
    ASSERT_FALSE(server.display().empty());
    test::ScopedEnv env;
    env.set("DISPLAY", server.display());
    PaintedRoot painted(14);
    Size size = painted.size();
    Display* holder = XOpenDisplay(nullptr);
    ASSERT_NE(holder, nullptr);
    ScopeGuard close_holder([&] { XCloseDisplay(holder); });
    ForeignSegment other(size);
    ASSERT_NE(other.id(), -1) << std::strerror(errno);

    std::optional<std::string> unsupported;
    std::optional<Result<KeptRead>> first, second;
    int count_at_check = -1;
    auto refused = in_new_ipc_namespace([&] {
        platform::ScreenReader reader;
        // The first read opens the connection and finds no room for a segment.
        std::string shmmax;
        std::ifstream("/proc/sys/kernel/shmmax") >> shmmax;
        if (!set_ipc_setting("shmmax", "4096")) {
            unsupported = "the namespace's shmmax could not be set";
            return;
        }
        first = read_kept(reader);
        if (!set_ipc_setting("shmmax", shmmax)) {
            unsupported = "the namespace's shmmax could not be set back";
            return;
        }
        if (!set_ipc_setting("shm_next_id", std::to_string(other.id()))) {
            unsupported = "the kernel chooses no segment id on request (shm_next_id)";
            return;
        }
        XGrabServer(holder);
        XSync(holder, False);
        std::thread reading([&] { second = read_kept(reader); });
        // The reader has mapped its segment and waits for the server's attach: a fork now maps
        // the segment a second time, as one of the engine's helper processes would.
        pid_t child = -1;
        if (test::poll_until([&] { return attach_count(other.id()) >= 1; },
                             std::chrono::seconds(30), std::chrono::milliseconds(1))) {
            child = fork();
            if (child == 0) {
                pause();
                _exit(0);
            }
        }
        count_at_check = attach_count(other.id());
        XUngrabServer(holder);
        XSync(holder, False);
        reading.join();
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    });
    if (refused)
        GTEST_SKIP() << *refused;
    if (unsupported)
        GTEST_SKIP() << *unsupported;
    ASSERT_TRUE(first.has_value() && first->has_value()) << "the first read failed";
    expect_pattern(first->value().pixels(), painted);
    EXPECT_EQ(count_at_check, 2) << "the segment was not mapped twice while the server was held";
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(second->has_value()) << second->error();
    expect_pattern(second->value().pixels(), painted);
    other.expect_untouched();
}

TEST_F(ScreenReader, ReadsTheRootWindowWhenTheServerHasNoMonitorList)
{
    test::ExtraXServer server(
        { "-screen", "0", screen_at_session_depth({ 333, 222 }), "-extension", "RANDR" });
    ASSERT_FALSE(server.display().empty());
    expect_reads_on(server, { 333, 222 }, 6);
}

TEST_F(ScreenReader, WithoutADisplayFailsWithTheScreenAccessText)
{
    for (std::optional<std::string> display :
         { std::optional<std::string>(":65000"), std::optional<std::string>() }) {
        SCOPED_TRACE(display.value_or("(unset)"));
        test::ScopedEnv env;
        env.set("DISPLAY", display);
        platform::ScreenReader reader;
        auto pixels = reader.read_virtual_screen();
        ASSERT_FALSE(pixels.has_value());
        EXPECT_EQ(pixels.error(), "Нет доступа к экрану");
        EXPECT_TRUE(own_segments().empty());
    }
}

// The pixmap's pixel values, read through a connection of the test's own; nothing when the
// server has no such pixmap.
static std::optional<std::vector<unsigned long>> pixmap_pixels(std::uint32_t pixmap, Size size)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::nullopt;
    static bool failed;
    failed = false;
    auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) {
        failed = true;
        return 0;
    });
    XImage* image = XGetImage(display, pixmap, 0, 0, size.width, size.height, AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    std::optional<std::vector<unsigned long>> pixels;
    if (image && !failed) {
        pixels.emplace();
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                pixels->push_back(XGetPixel(image, x, y));
    }
    if (image)
        XDestroyImage(image);
    XCloseDisplay(display);
    return pixels;
}

TEST_F(ScreenReader, PreparesTheNextReadWithoutChangingWhatItReads)
{
    ASSERT_TRUE(own_segments().empty());
    platform::ScreenReader reader;
    ASSERT_TRUE(reader.prepare().has_value());
    EXPECT_EQ(own_segments().size(), 1u);
    // What the screen shows at the read counts, not what it showed when prepared.
    PaintedRoot painted(8);
    expect_whole_screen(reader, painted);
    EXPECT_EQ(own_segments().size(), 1u);
}

TEST_F(ScreenReader, ForgetsTheLastReadWhenPreparedForAnotherSize)
{
    PaintedRoot painted(13);
    platform::ScreenReader reader;
    ASSERT_TRUE(reader.read_virtual_screen().has_value());
    ASSERT_FALSE(reader.last_read_buffer().empty());
    // A smaller desktop: preparing for it frees the segment that the last read lies in.
    set_monitor("smaller", "640/160x480/120+0+0", "screen");
    ASSERT_TRUE(reader.prepare().has_value());
    EXPECT_TRUE(reader.last_read_buffer().empty()) << "the buffer points into a freed segment";

    auto pixels = reader.read_virtual_screen();
    ASSERT_TRUE(pixels.has_value()) << pixels.error();
    EXPECT_EQ(pixels->area.width, 640u);
    expect_pattern(*pixels, painted);
    EXPECT_EQ(reader.last_read_buffer().size(), std::size_t(640) * 480 * 4);
}

TEST_F(ScreenReader, SendsItsBufferAsAPictureAndReleasesEverything)
{
    ASSERT_TRUE(own_segments().empty());
    PaintedRoot painted(9);
    Size size = painted.size();
    platform::ScreenReader reader;
    EXPECT_TRUE(reader.last_read_buffer().empty());
    ASSERT_TRUE(reader.read_virtual_screen().has_value());
    auto buffer = reader.last_read_buffer();
    ASSERT_EQ(buffer.size(), std::size_t(size.width) * size.height * 4);
    // The caller writes the server's order B, G, R, x: here the pattern of another seed, in
    // colours that the screen shows exactly.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            auto c = painted.shown(x, y, 10).colour;
            auto* pixel = &buffer[(std::size_t(y) * size.width + x) * 4];
            pixel[0] = c.blue;
            pixel[1] = c.green;
            pixel[2] = c.red;
        }
    auto picture = reader.send_picture();
    if (painted.is_true_colour()) {
        ASSERT_TRUE(picture.has_value()) << picture.error();
        auto pixels = pixmap_pixels(*picture, size);
        ASSERT_TRUE(pixels.has_value()) << "the picture is not on the server";
        int wrong = 0;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                wrong +=
                    (*pixels)[std::size_t(y) * size.width + x] != painted.shown(x, y, 10).pixel;
        EXPECT_EQ(wrong, 0) << "pixels of the picture differ";
    } else {
        // A colormap need not hold the colours: there is no picture.
        ASSERT_FALSE(picture.has_value());
        EXPECT_EQ(picture.error(), "Windows не смогла прочитать экран");
    }

    reader.release();
    EXPECT_TRUE(own_segments().empty());
    EXPECT_TRUE(reader.last_read_buffer().empty());
    if (picture) {
        EXPECT_FALSE(pixmap_pixels(*picture, size).has_value())
            << "the picture outlived the release";
    }
    // The next read starts over.
    expect_whole_screen(reader, painted);
}

TEST_F(ScreenReader, ReadsEveryVisualClassThatTheServerOffersForTheRoot)
{
    struct Case {
        char const* name;
        int visual_class;
    };
    constexpr Case cases[] = {
        { "static grey", StaticGray },    { "grey scale", GrayScale },
        { "static colour", StaticColor }, { "pseudo colour", PseudoColor },
        { "true colour", TrueColor },     { "direct colour", DirectColor },
    };
    int offered = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        test::ExtraXServer server({ "-screen", "0", screen_at_session_depth({ 320, 200 }), "-cc",
                                    std::to_string(c.visual_class) });
        ASSERT_FALSE(server.display().empty());
        Display* display = XOpenDisplay(server.display().c_str());
        ASSERT_NE(display, nullptr);
        // A server makes its root of another class when the depth has none of this one.
        int root_class = DefaultVisual(display, DefaultScreen(display))->c_class;
        XCloseDisplay(display);
        if (root_class != c.visual_class)
            continue;
        ++offered;
        expect_reads_on(server, { 320, 200 }, 15 + c.visual_class);
    }
    EXPECT_GE(offered, 2) << "the server offered fewer classes than every depth has";
}
