// orvaned's LCDproc listener, run as built against a pseudo-terminal whose far end the test
// plays: LCDproc's clients (Debian's own lcdproc among them, beside Debian's LCDd when it is
// there) reach the display, share it with the service's other messages, and cannot stall it.
#include "core/lcdproc_protocol.h"
#include "core/service_protocol.h"
#include "tests/support/child_process.h"
#include "tests/support/display_far_end.h"
#include "tests/support/file_bytes.h"
#include "tests/support/lcdd_server.h"
#include "tests/support/loopback.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ser2net_server.h"
#include "tests/support/service_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kService = ORVANED_PATH;

// receiveBuffer: the socket's receive buffer in bytes when above zero.
int ConnectTcp(std::uint16_t port, int receiveBuffer = 0) {
    const sockaddr_in address = LoopbackAddress(port);
    for (int tries = 0; tries < 500; ++tries) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return fd;
        ::close(fd);
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

// A client of LCDproc's protocol, line by line.
class LcdLines {
public:
    explicit LcdLines(std::uint16_t port, int receiveBuffer = 0)
        : m_fd(ConnectTcp(port, receiveBuffer)) {}
    ~LcdLines() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Valid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // False when the connection is gone.
    bool Send(const std::string &lines) const {
        return ::send(m_fd, lines.data(), lines.size(), MSG_NOSIGNAL) >= 0;
    }
    // The next line, or "" when none came in time; Ended() tells whether the server closed.
    std::string ReadLine(std::chrono::milliseconds timeout = 5s) {
        const auto deadline = Clock::now() + timeout;
        while (m_in.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char buffer[4096];
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                m_ended = true;
                return {};
            }
            m_in.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t end = m_in.find('\n');
        std::string line = m_in.substr(0, end);
        m_in.erase(0, end + 1);
        return line;
    }
    // Reads lines until one equals line; false when none did in time.
    bool Await(const std::string &line, std::chrono::milliseconds timeout = 5s) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline)
            if (ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - Clock::now())) == line)
                return true;
        return false;
    }
    bool Ended() const { return m_ended; }

private:
    int m_fd;
    std::string m_in;
    bool m_ended = false;
};

// Passes one connection through to a server on upstream, keeping every line each side sent.
class Recorder {
public:
    explicit Recorder(std::uint16_t upstream) : m_upstream(upstream) {
        m_listener = LoopbackSocket(m_port);
        ::listen(m_listener, 1);
        m_thread = std::thread([this] { Run(); });
    }
    ~Recorder() {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    std::uint16_t Port() const { return m_port; }
    std::vector<std::string> FromServer() const { return Lines(m_fromServer); }
    std::vector<std::string> FromClient() const { return Lines(m_fromClient); }

private:
    std::vector<std::string> Lines(const std::string &text) const {
        const std::lock_guard lock(m_mutex);
        std::vector<std::string> lines;
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
             at = end + 1)
            lines.push_back(text.substr(at, end - at));
        return lines;
    }
    void Run() {
        pollfd accept{m_listener, POLLIN, 0};
        while (!m_stop && ::poll(&accept, 1, 100) <= 0) {
        }
        if (m_stop)
            return;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = ConnectTcp(m_upstream);
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        while (!m_stop) {
            if (::poll(ends, 2, 100) <= 0)
                continue;
            bool closed = false;
            for (int i = 0; i < 2; ++i) {
                if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[16384];
                const ssize_t got = ::recv(ends[i].fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    closed = true;
                    break;
                }
                (void)!::send(ends[1 - i].fd, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
                const std::lock_guard lock(m_mutex);
                (i == 0 ? m_fromClient : m_fromServer)
                    .append(buffer, static_cast<std::size_t>(got));
            }
            if (closed)
                break;
        }
        ::close(client);
        ::close(server);
    }

    std::uint16_t m_upstream;
    std::uint16_t m_port = 0;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::string m_fromServer;
    std::string m_fromClient;
    std::thread m_thread;
};

std::vector<std::string> Refusals(const std::vector<std::string> &lines) {
    std::vector<std::string> huh;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(huh),
                 [](const std::string &l) { return l.starts_with("huh?"); });
    return huh;
}

// The screen of one widget as a session builds it, drawn at tick 0.
DotMatrixFrame Drawn(const std::vector<std::string> &lines) {
    LcdprocSession session;
    session.Handle("hello");
    session.Handle("screen_add s");
    for (const std::string &line : lines)
        session.Handle(line);
    return DrawLcdprocScreen(*session.Find("s"), 0);
}

class LcdprocTest : public ::testing::Test {
protected:
    void Start(const std::vector<std::string> &extra = {}) {
        std::vector<std::string> args = {"--port",
                                         m_pty.Device(),
                                         "--socket",
                                         m_folder / "orvaned.sock",
                                         "--no-state",
                                         "--lcdproc",
                                         "127.0.0.1:" + std::to_string(m_port)};
        args.insert(args.end(), extra.begin(), extra.end());
        m_service = std::make_unique<ChildProcess>(kService, args);
        for (int tries = 0; tries < 500 && !Listening(m_port); ++tries)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(Listening(m_port)) << m_service->Err();
    }
    // Reads frames for a while, so that the display keeps up.
    void Watch(std::chrono::milliseconds time) {
        const auto deadline = Clock::now() + time;
        while (Clock::now() < deadline)
            m_display.Next(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::max(deadline - Clock::now(), Clock::duration(1ms))));
    }
    bool Shown(const DotMatrixFrame &frame) const {
        const auto &frames = m_display.Frames();
        return std::find(frames.begin(), frames.end(), frame) != frames.end();
    }
    std::string Stop() {
        m_service->Signal(SIGTERM);
        m_service->Finish();
        return m_service->Err();
    }

    ScratchFolder m_folder;
    PseudoTerminal m_pty;
    DisplayFarEnd m_display{m_pty};
    std::uint16_t m_port = FreeTcpPort();
    std::unique_ptr<ChildProcess> m_service;
};

TEST_F(LcdprocTest, AScreenSharesTheDisplayWithTheServiceMessages) {
    Start();
    LcdLines lcd(m_port);
    ASSERT_TRUE(lcd.Valid());
    lcd.Send("hello\nscreen_add s\nwidget_add s w string\nwidget_set s w 1 1 {Hi there}\n");
    EXPECT_EQ(lcd.ReadLine(), kLcdprocConnect);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lcd.ReadLine(), "success");
    EXPECT_EQ(lcd.ReadLine(), "listen s");
    ASSERT_TRUE(m_display.AwaitFrame(TextFrame("Hi there")));

    // An alert posted on the local socket goes first; the screen comes back after it.
    ServiceClient local(m_folder / "orvaned.sock");
    ASSERT_EQ(local.ReadLine(), ServiceGreeting());
    EXPECT_TRUE(local.Request("list").find("lcdproc-") != std::string::npos);
    EXPECT_EQ(local.Request("post id=a priority=alert for=0.5 text ALERT"), "ok id=a added");
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("ALERT")));
    EXPECT_EQ(lcd.ReadLine(), "ignore s");
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("Hi there")));
    EXPECT_EQ(lcd.ReadLine(), "listen s");

    // Hidden, it leaves the display; shown again, it is back; the client gone, so is it.
    lcd.Send("screen_set s -priority hidden\n");
    EXPECT_EQ(lcd.ReadLine(), "success");
    EXPECT_EQ(lcd.ReadLine(), "ignore s");
    EXPECT_TRUE(m_display.AwaitFrame(DotMatrixFrame{}));
    lcd.Send("screen_set s -priority foreground\n");
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("Hi there")));
    lcd.Send("bye\n");
    EXPECT_TRUE(m_display.AwaitFrame(DotMatrixFrame{}));
    EXPECT_EQ(local.Request("list"), "ok 0");
}

TEST_F(LcdprocTest, AClientThatFloodsOrStopsReadingIsDroppedAndOthersGoOn) {
    Start();
    // A small receive buffer, so that what it leaves unread piles up at the service soon.
    LcdLines flood(m_port, 4096);
    LcdLines overlong(m_port);
    ASSERT_TRUE(flood.Valid() && overlong.Valid());
    flood.Send("hello\nscreen_add f\nwidget_add f w string\nwidget_set f w 1 1 FLOOD\n");
    // Replies it never reads: far more than the output it may leave unread.
    const std::string noops = [] {
        std::string lines;
        for (int i = 0; i < 20000; ++i)
            lines += "noop\n";
        return lines;
    }();
    // Sent until the service hangs up, which its replies of 14 bytes to lines of 5 soon make it.
    bool hungUp = false;
    std::thread sender([&] {
        const auto deadline = Clock::now() + 20s;
        while (!hungUp && Clock::now() < deadline)
            hungUp = !flood.Send(noops);
    });
    overlong.Send("hello\n" + std::string(10000, 'x') + "\n");

    LcdLines fine(m_port);
    ASSERT_TRUE(fine.Valid());
    fine.Send("hello\nscreen_add s\nscreen_set s -priority alert\nwidget_add s w string\n"
              "widget_set s w 1 1 {still ok}\n");
    EXPECT_EQ(fine.ReadLine(), kLcdprocConnect);
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("still ok")));
    sender.join();
    EXPECT_TRUE(hungUp);
    EXPECT_EQ(overlong.ReadLine(), kLcdprocConnect);
    EXPECT_EQ(overlong.ReadLine(), "");
    EXPECT_TRUE(overlong.Ended()) << "the client of the overlong line was not dropped";

    // Each client's screens and widgets are bounded too.
    std::string screens;
    for (int i = 0; i < 40; ++i)
        screens += "screen_add x" + std::to_string(i) + "\n";
    fine.Send(screens);
    EXPECT_TRUE(fine.Await("huh? Error adding screen"));

    const std::string log = Stop();
    EXPECT_NE(log.find("dropped: it stopped reading its replies"), std::string::npos) << log;
    EXPECT_NE(log.find("dropped: a line of more than"), std::string::npos) << log;
}

// The settings file's lcdproc moves on a reload: the old listener's clients and screens go, the
// new one serves, and without the key none does.
TEST_F(LcdprocTest, AReloadMovesTheListenerAndDropsItsScreens) {
    const std::string config = m_folder / "orvaned.toml";
    const auto settings = [&](const std::string &lcdproc) {
        WriteFile(config, "port = \"" + m_pty.Device() + "\"\nsocket = \"" +
                              std::string(m_folder / "orvaned.sock") + "\"\nstate = false\n" +
                              lcdproc);
    };
    const auto await = [](std::uint16_t port, bool listening) {
        for (int tries = 0; tries < 500 && Listening(port) != listening; ++tries)
            std::this_thread::sleep_for(10ms);
        return Listening(port) == listening;
    };
    settings("lcdproc = " + std::to_string(m_port) + "\n");
    m_service =
        std::make_unique<ChildProcess>(kService, std::vector<std::string>{"--config", config});
    ASSERT_TRUE(await(m_port, true)) << m_service->Err();
    LcdLines old(m_port);
    old.Send("hello\nscreen_add s\nwidget_add s w string\nwidget_set s w 1 1 OLD\n");
    ASSERT_TRUE(m_display.AwaitFrame(TextFrame("OLD")));

    const std::uint16_t moved = FreeTcpPort();
    settings("lcdproc = \"127.0.0.1:" + std::to_string(moved) + "\"\n");
    m_service->Signal(SIGHUP);
    ASSERT_TRUE(await(moved, true)) << m_service->Err();
    EXPECT_TRUE(await(m_port, false));
    EXPECT_TRUE(m_display.AwaitFrame(DotMatrixFrame{}));
    for (int tries = 0; tries < 50 && !old.Ended(); ++tries)
        old.ReadLine(100ms);
    EXPECT_TRUE(old.Ended()) << "the old listener's client stayed";
    LcdLines fresh(moved);
    fresh.Send("hello\nscreen_add s\nwidget_add s w string\nwidget_set s w 1 1 NEW\n");
    EXPECT_EQ(fresh.ReadLine(), kLcdprocConnect);
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("NEW")));

    settings("");
    m_service->Signal(SIGHUP);
    EXPECT_TRUE(await(moved, false));
    EXPECT_TRUE(m_display.AwaitFrame(DotMatrixFrame{}));
    const std::string log = Stop();
    EXPECT_NE(log.find(": lcdproc 127.0.0.1:" + std::to_string(moved) + "\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find(": lcdproc none\n"), std::string::npos) << log;
}

TEST_F(LcdprocTest, OnlyLoopbackUnlessAskedFor) {
    const ProgramResult refused =
        RunProgram(kService, {"--port", m_pty.Device(), "--socket", m_folder / "s", "--no-state",
                              "--lcdproc", "0.0.0.0:" + std::to_string(m_port)});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("set lcdproc-any-address to mean it"), std::string::npos)
        << refused.err;
    for (const char *bad : {"13666x", "host:1", "127.0.0.1:0", "127.0.0.1:70000", "[::1]"}) {
        const ProgramResult result =
            RunProgram(kService, {"--port", m_pty.Device(), "--no-state", "--lcdproc", bad});
        EXPECT_EQ(result.status, 2) << bad;
    }
}

// Debian's lcdproc client with its CPU, memory and time screens, against orvaned and, at the same
// time, against Debian's LCDd when it is there, for a minute: the three screens take turns of
// 4 s, so each shows several times and the time screen is told to listen, and the client redraws
// its screens every second throughout.
TEST_F(LcdprocTest, DebiansClientHoldsItsSessionAsWithLcdd) {
    if (!LcdprocClient::Installed())
        GTEST_SKIP() << LcdprocClient::kMissing;
    Start();
    const std::string config = m_folder / "lcdproc.conf";
    LcdprocClient::WriteQuietConfig(config);
    const auto client = [&](std::uint16_t port) {
        return std::make_unique<ChildProcess>(
            LcdprocClient::kProgram,
            std::vector<std::string>{"-f", "-c", config, "-s", "127.0.0.1", "-p",
                                     std::to_string(port), "C", "M", "T"});
    };
    Recorder toService(m_port);
    std::unique_ptr<Lcdd> lcdd;
    std::unique_ptr<Recorder> toLcdd;
    std::unique_ptr<ChildProcess> lcddClient;
    if (Lcdd::Installed()) {
        lcdd = std::make_unique<Lcdd>();
        toLcdd = std::make_unique<Recorder>(lcdd->Port());
        lcddClient = client(toLcdd->Port());
    }
    const auto ours = client(toService.Port());
    const std::time_t started = std::time(nullptr);
    Watch(50s);
    const std::size_t early = toService.FromClient().size();
    Watch(10s);

    const std::vector<std::string> replies = toService.FromServer();
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies.front(), kLcdprocConnect);
    if (lcdd) {
        const std::vector<std::string> theirs = Refusals(toLcdd->FromServer());
        for (const std::string &huh : Refusals(replies))
            EXPECT_NE(std::find(theirs.begin(), theirs.end(), huh), theirs.end())
                << "LCDd did not say " << huh;
    } else {
        // What LCDd 0.5.9 sent this client over a minute, read off it: not one refusal.
        EXPECT_EQ(Refusals(replies), std::vector<std::string>{});
    }
    for (const char *screen : {"listen C", "listen M", "listen T"})
        EXPECT_NE(std::find(replies.begin(), replies.end(), screen), replies.end()) << screen;

    // The time screen, told to listen, gets the time now; on one line it shows its title
    // ("TIME: " and the host) and not the time, which the client puts on its second line, as
    // LCDd shows it at 8 x 1 too.
    // The minutes the test ran through, with the colon and with the blank the client blinks to.
    std::set<std::string> minutes;
    for (std::time_t t = started; t <= std::time(nullptr); ++t) {
        char stamp[16];
        std::strftime(stamp, sizeof stamp, "%H:%M", std::localtime(&t));
        minutes.insert(stamp);
        stamp[2] = ' ';
        minutes.insert(stamp);
    }
    const std::vector<std::string> sent = toService.FromClient();
    EXPECT_NE(std::find_if(sent.begin(), sent.end(),
                           [&](const std::string &l) {
                               return l.starts_with("widget_set T one 1 2 {") &&
                                      std::any_of(minutes.begin(), minutes.end(),
                                                  [&](const std::string &m) {
                                                      return l.find(m) != std::string::npos;
                                                  });
                           }),
              sent.end());
    EXPECT_TRUE(Shown(Drawn({"widget_add s t title", "widget_set s t {TIME: x}"})));
    // The CPU screen's first line: "CPU" and its load.
    EXPECT_TRUE(std::any_of(m_display.Frames().begin(), m_display.Frames().end(),
                            [](const DotMatrixFrame &f) {
                                DotMatrixFrame cpu = f;
                                for (int cell = 2; cell < kCells; ++cell)
                                    for (int r = 0; r < kRows; ++r)
                                        for (int c = 0; c < kColumns; ++c)
                                            cpu.Set(cell, r, c, 0);
                                return cpu == TextFrame("CP");
                            }));

    // Still talking at the end; once it goes, its screens go with it.
    EXPECT_GT(sent.size(), early);
    ours->Signal(SIGTERM);
    ours->Finish();
    EXPECT_TRUE(m_display.AwaitFrame(DotMatrixFrame{}));
    if (lcddClient) {
        lcddClient->Signal(SIGTERM);
        lcddClient->Finish();
    }
    const std::string log = Stop();
    EXPECT_EQ(log.find("dropped"), std::string::npos) << log;
    EXPECT_EQ(m_display.Errors(), 0u);
}

} // namespace
