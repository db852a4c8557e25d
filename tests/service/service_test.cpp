// orvaned, run as built: what its clients post reaches the display at the far end of a
// pseudo-terminal, and no client can disturb the others or the frames.
#include "core/bdf_font.h"
#include "core/clock_text.h"
#include "core/font.h"
#include "core/sequence_file.h"
#include "core/service_protocol.h"
#include "tests/support/child_process.h"
#include "tests/support/display_far_end.h"
#include "tests/support/file_bytes.h"
#include "tests/support/notify_socket.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/service_client.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Path of the service program under test, given by the ORVANED_PATH macro; every test starts this
// binary.
const std::string kService = ORVANED_PATH;
// A default frame, which the tests expect on the display when nothing is posted, as after the last
// message is withdrawn.
const DotMatrixFrame kBlank;

// Whether a client gets through to the socket at once, with no wait for it to listen.
bool Connectable(const std::string &path) {
    // The descriptor is closed whatever the outcome; a stream connect on a Unix socket path fails
    // at once when nothing listens there.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy leaves the last byte of sun_path for the terminator already zeroed by the
    // value-initialised address.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Each test gets a fresh scratch folder for the socket and the state, a pseudo-terminal whose far
// end m_display reads the frames from, and the service process. m_pty is declared before
// m_display, which is built from it; members are destroyed in reverse, so m_service goes first.
class ServiceTest : public ::testing::Test {
protected:
    // The port, socket and state always come from the fixture, with extra appended after them; env
    // is taken by value so the configuration variable can be added.
    void Start(const std::vector<std::string> &extra = {}, std::vector<std::string> env = {}) {
        std::vector<std::string> args = {"--port", m_pty.Device(), "--socket",
                                         Socket(), "--state",      State()};
        args.insert(args.end(), extra.begin(), extra.end());
        // A settings file of the user's running the tests is not read.
        env.push_back("XDG_CONFIG_HOME=" + m_folder.Path().string());
        // Replacing m_service destroys any earlier ChildProcess, which lets a test start the
        // service again after it has finished.
        m_service = std::make_unique<ChildProcess>(kService, args, env);
    }
    // A client that has read the greeting.
    std::unique_ptr<ServiceClient> Connect() {
        // EXPECT rather than ASSERT, so a failed connection is reported but the client is still
        // returned; reading the greeting here leaves only replies for later requests.
        auto client = std::make_unique<ServiceClient>(Socket());
        EXPECT_TRUE(client->Valid());
        EXPECT_EQ(client->ReadLine(), ServiceGreeting());
        return client;
    }
    std::string Socket() const { return m_folder / "orvaned.sock"; }
    std::string State() const { return m_folder / "orvaned.state"; }

    ScratchFolder m_folder;
    PseudoTerminal m_pty;
    DisplayFarEnd m_display{m_pty};
    std::unique_ptr<ChildProcess> m_service;
};

TEST_F(ServiceTest, AHigherPriorityInterruptsAndTheLowerResumes) {
    Start();
    const auto client = Connect();
    // A post without priority or time limit lists as info and forever.
    EXPECT_EQ(client->Request("post id=low text LOW"), "ok id=low added");
    ASSERT_TRUE(m_display.AwaitFrame(TextFrame("LOW")));
    EXPECT_TRUE(client->Request("status").starts_with("ok open showing=low "));

    // Named by the service when the post names none.
    EXPECT_EQ(client->Request("post priority=alert for=0.5 text ALERT"), "ok id=m1 added");
    // for=0.5 limits the alert to half a second, after which the display falls back to LOW with no
    // further request.
    EXPECT_EQ(m_display.Next(), TextFrame("ALERT"));
    EXPECT_EQ(m_display.Next(), TextFrame("LOW"));
    // list gives the count, then per message its id, priority, lifetime and a showing mark; the
    // expired alert is gone.
    EXPECT_EQ(client->Request("list"), "ok 1 low,info,forever,showing");
    EXPECT_EQ(m_display.Errors(), 0u);
}

TEST_F(ServiceTest, APostIsReplacedByItsIdWithdrawnOrExpires) {
    Start();
    const auto client = Connect();
    EXPECT_EQ(client->Request("post id=x text ONE"), "ok id=x added");
    ASSERT_TRUE(m_display.AwaitFrame(TextFrame("ONE")));
    // A second post with an existing id replaces the message rather than adding one.
    EXPECT_EQ(client->Request("post id=x repeat=5 text TWO"), "ok id=x replaced");
    EXPECT_EQ(m_display.Next(), TextFrame("TWO"));
    // The first 12 characters, ok 1 x,info, check the count, id and priority but not the lifetime
    // changed by repeat=5.
    EXPECT_EQ(client->Request("list").substr(0, 12), "ok 1 x,info,");
    EXPECT_EQ(client->Request("withdraw x"), "ok");
    // Withdrawing the only message blanks the display.
    EXPECT_EQ(m_display.Next(), kBlank);
    // The id is gone, so a second withdraw is an error.
    EXPECT_TRUE(client->Request("withdraw x").starts_with("error unknown-id "));

    // expires=0.5 removes the message from the queue itself, unlike for, so the list is empty
    // afterwards.
    EXPECT_EQ(client->Request("post id=e expires=0.5 text GONE"), "ok id=e added");
    EXPECT_EQ(m_display.Next(), TextFrame("GONE"));
    EXPECT_EQ(m_display.Next(), kBlank);
    EXPECT_EQ(client->Request("list"), "ok 0");
}

TEST_F(ServiceTest, FramesComeAsLinesOfASequenceFileAndPlayInTurn) {
    Start();
    const auto client = Connect();
    Sequence sequence({{TextFrame("A"), 300}, {TextFrame("B"), 300}});
    const std::string file = FormatSequence(sequence);
    // The frames header names how many lines follow, and the reply comes only after the whole
    // block, so sending and reading are separate rather than one Request.
    ASSERT_TRUE(client->Send("post id=anim frames 2\n" + file));
    EXPECT_EQ(client->ReadLine(), "ok id=anim added");
    ASSERT_TRUE(m_display.AwaitFrame(TextFrame("A")));
    EXPECT_EQ(m_display.Next(), TextFrame("B"));
    // A again after B: the sequence starts over at its end.
    EXPECT_EQ(m_display.Next(), TextFrame("A"));

    // A block with a line that is no frame is refused whole, after its last line.
    ASSERT_TRUE(client->Send("post id=bad frames 2\n" + file.substr(0, file.find('\n') + 1) +
                             "no frame\n"));
    EXPECT_TRUE(client->ReadLine().starts_with("error bad-frames "));
    // The refused block leaves the earlier animation showing.
    EXPECT_TRUE(client->Request("status").starts_with("ok open showing=anim "));
}

TEST_F(ServiceTest, TheClockShowsEachSecondOnce) {
    Start();
    const auto client = Connect();
    // Waiting for the blank first means every frame read after the post belongs to the clock.
    ASSERT_TRUE(m_display.AwaitFrame(kBlank));
    const auto before = WallClock::now();
    EXPECT_EQ(client->Request("post id=clock clock"), "ok id=clock added");
    std::vector<DotMatrixFrame> frames;
    for (int i = 0; i < 3; ++i) {
        const std::optional<DotMatrixFrame> frame = m_display.Next();
        ASSERT_TRUE(frame);
        frames.push_back(*frame);
    }
    const auto after = WallClock::now();
    // The first frame is a second between the two readings; each later one the next second.
    std::optional<WallClock::time_point> first;
    // Tries each whole-second step from one second before the first reading to one after the last,
    // keeping the last step whose rendering matches the first frame. Example: readings at 12.4 s
    // and 14.6 s give candidates 11.4, 12.4, 13.4, 14.4 and 15.4.
    for (auto t = before - 1s; t <= after + 1s; t += 1s)
        if (ClockSequence(kDefaultClockFormat, t).At(0).frame == frames[0])
            first = t;
    ASSERT_TRUE(first) << "the first frame is no time between the post and the last frame";
    // Each later frame must be the rendering one more second on, so no second is shown twice or
    // skipped.
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(frames[i], ClockSequence(kDefaultClockFormat, *first + i * 1s).At(0).frame)
            << "frame " << i;
    EXPECT_EQ(client->Request("withdraw clock"), "ok");
    EXPECT_TRUE(m_display.AwaitFrame(kBlank));
}

TEST_F(ServiceTest, HostileClientsGetErrorsAndNeitherStallTheOthersNorTheFrames) {
    // The service takes at most three clients at a time.
    Start({"--clients", "3"});
    const auto client = Connect();

    // An empty line, an unknown command, a post with no content, non-text bytes, a withdraw with
    // no id, an unknown priority and an empty frames block each must get an error, and the client
    // must still be answered afterwards.
    for (const std::string line : {"", "hello", "post", "\x01\xff\x7f", "withdraw",
                                   "post priority=urgent text x", "post frames 0"})
        EXPECT_TRUE(client->Request(line).starts_with("error ")) << line;
    // An overlong line is refused once, and the client goes on.
    ASSERT_TRUE(client->Send(std::string(3 * kMaxServiceLine, 'x') + "\nstatus\n"));
    EXPECT_TRUE(client->ReadLine().starts_with("error line-too-long "));
    EXPECT_TRUE(client->ReadLine().starts_with("ok open "));

    // Past the number of clients, a connection is told and closed.
    const auto second = Connect();
    auto silent = Connect();
    // Built directly rather than through Connect, since it gets the busy error instead of the
    // greeting.
    ServiceClient refused(Socket());
    EXPECT_TRUE(refused.ReadLine().starts_with("error busy "));
    // The service closes the refused connection itself.
    EXPECT_TRUE(refused.AwaitEnd());

    // A client that asks and never reads is dropped, and only it.
    std::string flood;
    // 40000 requests of 7 bytes make 280000 bytes whose replies silent never reads.
    for (int i = 0; i < 40000; ++i)
        flood += "status\n";
    // The service may drop it before it has sent it all.
    silent->Send(flood);
    // While silent floods, another client is still served and its post reaches the display.
    EXPECT_EQ(second->Request("post id=s text STILL"), "ok id=s added");
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("STILL")));
    EXPECT_TRUE(silent->AwaitEnd(20s));
    // Once silent is dropped and closed, client and second remain, hence clients=2.
    silent.reset();
    const std::string status = client->Request("status");
    EXPECT_NE(status.find(" clients=2 "), std::string::npos) << status;
    // Every frame seen so far is blank or the one post, so the flood produced no stray frames.
    for (const DotMatrixFrame &frame : m_display.Frames())
        EXPECT_TRUE(frame == kBlank || frame == TextFrame("STILL"));
    EXPECT_EQ(m_display.Errors(), 0u);
    // Ending the service first makes its whole error log available to search for the drop.
    m_service->Signal(SIGTERM);
    m_service->Finish();
    EXPECT_NE(m_service->Err().find("dropped: it stopped reading"), std::string::npos)
        << m_service->Err();
}

TEST_F(ServiceTest, SigtermEndsCleanlyGivingThePortAndTheSocketBack) {
    Start();
    const auto client = Connect();
    EXPECT_EQ(client->Request("post text BYE"), "ok id=m1 added");
    ASSERT_TRUE(m_display.AwaitFrame(TextFrame("BYE")));
    // TIOCGEXCL reads whether the terminal is in exclusive mode; the service is expected to hold
    // its port that way.
    int exclusive = 0;
    ASSERT_EQ(::ioctl(m_pty.Slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_NE(exclusive, 0);

    m_service->Signal(SIGTERM);
    // The service is expected to end by the signal itself, not with an exit status, so Finish
    // gives -1 and EndSignal names SIGTERM.
    EXPECT_EQ(m_service->Finish(), -1);
    EXPECT_EQ(m_service->EndSignal(), SIGTERM);
    EXPECT_NE(m_service->Err().find("orvaned: stopped by SIGTERM\n"), std::string::npos)
        << m_service->Err();
    // The client's connection is closed as the service ends.
    EXPECT_TRUE(client->AwaitEnd());
    // symlink_status checks the socket file itself without following any link, so a leftover
    // socket would be seen.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Socket())));
    // Exclusive mode must be cleared once the service has let the port go.
    ASSERT_EQ(::ioctl(m_pty.Slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

TEST_F(ServiceTest, TheQueueOutlivesARestart) {
    Start();
    {
        const auto client = Connect();
        EXPECT_EQ(client->Request("post id=keep priority=foreground text KEPT"),
                  "ok id=keep added");
        // The scrolling message waits behind the foreground one, so it has not yet shown when the
        // service stops.
        EXPECT_EQ(client->Request("post id=later repeat=3 scroll waiting"), "ok id=later added");
        EXPECT_EQ(client->Request("post id=clock priority=background clock %S"),
                  "ok id=clock added");
        ASSERT_TRUE(m_display.AwaitFrame(TextFrame("KEPT")));
    }
    m_service->Signal(SIGTERM);
    m_service->Finish();
    // So that the clock's saved frame is of a second gone.
    std::this_thread::sleep_for(1100ms);

    Start();
    const auto client = Connect();
    // After the restart the three messages come back with their priorities, lifetimes and the
    // showing mark.
    EXPECT_EQ(client->Request("list"),
              "ok 3 keep,foreground,forever,showing later,info,repeat=3 clock,background,forever");
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("KEPT")));
    EXPECT_EQ(client->Request("withdraw keep"), "ok");
    EXPECT_EQ(client->Request("withdraw later"), "ok");
    // The clock is drawn anew from the time, not shown as it was saved (the scroll left first
    // showed its dark frame).
    std::optional<DotMatrixFrame> clock;
    // Skips blank frames; the loop ends at the first frame that is not blank, or when no frame
    // comes.
    while ((clock = m_display.Next()) && *clock == kBlank) {
    }
    ASSERT_TRUE(clock);
    const auto now = WallClock::now();
    // The current second or the one before, in case a second turned between the frame and the
    // reading.
    EXPECT_TRUE(*clock == TextFrame(ClockText("%S", now)) ||
                *clock == TextFrame(ClockText("%S", now - 1s)));
    m_service->Signal(SIGTERM);
    m_service->Finish();
    // The log names how many messages came back and from which file.
    EXPECT_NE(m_service->Err().find("restored 3 messages from " + State()), std::string::npos)
        << m_service->Err();

    // A file that is not a state is left for the next save, and the service starts empty.
    WriteFile(State(), "orvaned-state 1\nnonsense\n");
    // The service is started against the file just written, which is no valid state.
    Start();
    // A temporary client that is destroyed at the end of the statement.
    EXPECT_EQ(Connect()->Request("list"), "ok 0");
    m_service->Signal(SIGTERM);
    m_service->Finish();
    EXPECT_NE(m_service->Err().find("can't restore the queue from "), std::string::npos)
        << m_service->Err();
}

// The port named by a link, which the test moves from a display that went away to another.
TEST_F(ServiceTest, ADisplayThatWentAwayIsOpenedAgain) {
    // The port is given as this link, so the service can reopen it by name.
    const std::string link = m_folder / "display";
    std::filesystem::create_symlink(m_pty.Device(), link);
    // Built directly instead of through Start, to pass the link as the port and keep no state
    // file.
    m_service = std::make_unique<ChildProcess>(
        kService, std::vector<std::string>{"--port", link, "--socket", Socket(), "--no-state"});
    const auto client = Connect();
    EXPECT_EQ(client->Request("post id=a text BEFORE"), "ok id=a added");
    ASSERT_TRUE(m_display.AwaitFrame(TextFrame("BEFORE")));

    // Closing the master makes the device go away under the service; the link is then moved to a
    // new pseudo-terminal with its own far end.
    m_pty.CloseMaster();
    PseudoTerminal replacement;
    DisplayFarEnd display(replacement);
    std::filesystem::remove(link);
    std::filesystem::create_symlink(replacement.Device(), link);
    // The next upload finds the device gone.
    EXPECT_EQ(client->Request("post id=a text AFTER"), "ok id=a replaced");
    EXPECT_TRUE(display.AwaitFrame(TextFrame("AFTER")));
    EXPECT_TRUE(client->Request("status").starts_with("ok open showing=a "));
    m_service->Signal(SIGTERM);
    m_service->Finish();
    // The log tells both that the device was lost and that the link was opened again.
    EXPECT_NE(m_service->Err().find("lost " + link + ": the device went away"), std::string::npos)
        << m_service->Err();
    EXPECT_NE(m_service->Err().find("opened " + link + " again"), std::string::npos);
}

TEST_F(ServiceTest, TheSocketIsForTheUserAndTheGroupAndOneServiceHoldsIt) {
    Start();
    const auto client = Connect();
    struct stat socket {};
    ASSERT_EQ(::stat(Socket().c_str(), &socket), 0);
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));
    // Read and write for the owner and the group, nothing for others.
    EXPECT_EQ(socket.st_mode & 0777, 0660u);

    PseudoTerminal other;
    // A second service on the same socket, though with its own port, must exit with status 1 and
    // leave the first running.
    const ProgramResult second =
        RunProgram(kService, {"--port", other.Device(), "--socket", Socket(), "--state", State()});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("another service answers there"), std::string::npos) << second.err;
    EXPECT_TRUE(client->Request("status").starts_with("ok open "));
}

TEST_F(ServiceTest, SystemdIsToldWhenItIsReadyReloadingAndStopping) {
    // A datagram socket in the scratch folder that stands in for the service manager; its
    // Environment entry points the service at it.
    NotifySocket notify(m_folder / "notify");
    ASSERT_TRUE(notify.Valid());
    Start({}, {notify.Environment()});
    // Await gives the notification containing the text, or an empty string when none arrives.
    const std::string ready = notify.Await("READY=1");
    ASSERT_FALSE(ready.empty()) << "no READY=1";
    // Checked at once after READY=1, without retrying, so a socket that listens only later fails
    // here.
    EXPECT_TRUE(Connectable(Socket())) << "READY=1 came before the socket listened";
    EXPECT_NE(ready.find("STATUS=showing the idle content on " + m_pty.Device()), std::string::npos)
        << ready;

    const auto client = Connect();
    EXPECT_EQ(client->Request("post id=news text NEWS"), "ok id=news added");
    // The status text changes once a message is queued and showing.
    EXPECT_FALSE(notify.Await("STATUS=showing news on " + m_pty.Device() + " (1 queued)").empty());

    m_service->Signal(SIGHUP);
    // The reload notice carries a MONOTONIC_USEC timestamp on its next line.
    EXPECT_TRUE(notify.Await("RELOADING=1").starts_with("RELOADING=1\nMONOTONIC_USEC="));
    // A second READY=1 marks the end of the reload.
    EXPECT_FALSE(notify.Await("READY=1").empty());
    // The reload ended nothing.
    EXPECT_TRUE(client->Request("status").starts_with("ok open showing=news "));

    m_service->Signal(SIGTERM);
    EXPECT_FALSE(notify.Await("STOPPING=1").empty());
    m_service->Finish();
    EXPECT_EQ(m_service->EndSignal(), SIGTERM);
}

// Every setting from the file, which the test rewrites before each SIGHUP; the notification of
// readiness tells when the reload is done.
TEST_F(ServiceTest, AReloadTakesTheChangedSettingsAndABadFileChangesNothing) {
    NotifySocket notify(m_folder / "notify");
    ASSERT_TRUE(notify.Valid());
    const std::string config = m_folder / "orvaned.toml";
    // Writes a complete file each time: port, socket, state switched off, then the extra lines.
    const auto settings = [&](const PseudoTerminal &pty, const std::string &socket,
                              const std::string &more) {
        WriteFile(config, "port = \"" + pty.Device() + "\"\nsocket = \"" + socket +
                              "\"\nstate = false\n" + more);
    };
    settings(m_pty, Socket(), "idle = \"text ONE\"\n");
    // Only --config is given, so every setting comes from the file.
    m_service =
        std::make_unique<ChildProcess>(kService, std::vector<std::string>{"--config", config},
                                       std::vector<std::string>{notify.Environment()});
    // The service's log is shown if it never becomes ready.
    ASSERT_FALSE(notify.Await("READY=1").empty()) << m_service->Err();
    ASSERT_TRUE(m_display.AwaitFrame(TextFrame("ONE")));

    // The idle content and the limits change live; the port and the socket move.
    PseudoTerminal replacement;
    DisplayFarEnd display(replacement);
    const std::string moved = m_folder / "moved.sock";
    // New port, new socket, new idle content and a limit of one client, all in one reload.
    settings(replacement, moved, "idle = \"text TWO\"\nclients = 1\n");
    m_service->Signal(SIGHUP);
    ASSERT_FALSE(notify.Await("READY=1").empty());
    EXPECT_TRUE(display.AwaitFrame(TextFrame("TWO")));
    // The old socket file is removed once the socket moves.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Socket())));
    // Connect is not used because it reaches the fixture's original socket path.
    const auto client = std::make_unique<ServiceClient>(moved);
    EXPECT_EQ(client->ReadLine(), ServiceGreeting());
    ServiceClient refused(moved);
    EXPECT_TRUE(refused.ReadLine().starts_with("error busy ")) << "clients = 1 not taken";
    // Starts at 1 so that an ioctl leaving it untouched would not pass.
    int exclusive = 1;
    ASSERT_EQ(::ioctl(m_pty.Slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "the old port was not given back";

    // A bad key refuses the whole file: its good lines change nothing either.
    settings(replacement, moved, "idle = \"text BAD\"\ncolour = \"red\"\n");
    m_service->Signal(SIGHUP);
    ASSERT_FALSE(notify.Await("READY=1").empty());
    // After the short post expires the idle content is still TWO, not BAD, so the refused file
    // changed nothing.
    EXPECT_EQ(client->Request("post id=x for=0.3 text X"), "ok id=x added");
    EXPECT_TRUE(display.AwaitFrame(TextFrame("X")));
    EXPECT_EQ(display.Next(), TextFrame("TWO"));

    m_service->Signal(SIGTERM);
    m_service->Finish();
    const std::string &log = m_service->Err();
    // The reload log lists each changed setting.
    EXPECT_NE(log.find("reloaded " + config + ": socket " + moved +
                       ", clients 1, idle 'text TWO', port " + replacement.Device() + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(config + ":5: unknown key 'colour'\n"), std::string::npos) << log;
    EXPECT_NE(log.find("reload of " + config + " refused; the settings stay as they were"),
              std::string::npos)
        << log;
}

// An idle clock is the time now whenever it shows: at the start and once the queue is empty.
TEST_F(ServiceTest, AnIdleClockShowsTheTimeWhenNothingIsQueued) {
    // Accepts the current second or the one before, as the frame may be drawn just before a second
    // turns.
    const auto isNow = [](const std::optional<DotMatrixFrame> &frame) {
        const auto now = WallClock::now();
        return frame && (*frame == TextFrame(ClockText("%S", now)) ||
                         *frame == TextFrame(ClockText("%S", now - 1s)));
    };
    Start({"--idle", "clock %S"});
    // Two frames in a row must both be the time now, so the idle clock keeps running.
    EXPECT_TRUE(isNow(m_display.Next()));
    EXPECT_TRUE(isNow(m_display.Next())) << "the idle clock did not move on";
    const auto client = Connect();
    EXPECT_EQ(client->Request("post id=n text NEWS"), "ok id=n added");
    ASSERT_TRUE(m_display.AwaitFrame(TextFrame("NEWS")));
    // The wait lets the time move on while the post shows, so the clock after it must be redrawn
    // rather than the frame from before.
    std::this_thread::sleep_for(1100ms);
    EXPECT_EQ(client->Request("withdraw n"), "ok");
    EXPECT_TRUE(isNow(m_display.Next()));
}

TEST_F(ServiceTest, TextIsDrawnWithTheFontFileTheSettingsName) {
    // A font holding only a glyph for A, written to a BDF file the service is told to read.
    Font boxes;
    CellGlyph box;
    box.rows = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F};
    boxes.Set(U'A', box);
    const std::string font = m_folder / "boxes.bdf";
    WriteFile(font, FormatBdf(boxes));
    Start({"--font", font, "--idle", "text AB"});

    // B is not in the file: it shows as the built-in '?', since the file has none either.
    DotMatrixFrame idle;
    // The expected idle frame draws A? because B is missing from the font.
    DrawText(idle, U"A?", boxes);
    EXPECT_TRUE(m_display.AwaitFrame(idle));
    const auto client = Connect();
    EXPECT_EQ(client->Request("post id=a text BA"), "ok id=a added");
    DotMatrixFrame posted;
    // Drawn with the same font, the missing B falls back the same way as in the service.
    DrawText(posted, U"BA", boxes);
    EXPECT_TRUE(m_display.AwaitFrame(posted));
    EXPECT_EQ(posted.EncodeColumn(1, 0), 0xFE) << "the box's left column";
}

TEST_F(ServiceTest, TheCommandLineOverridesTheSettingsFile) {
    const std::string config = m_folder / "orvaned.toml";
    // The file names a port that can't exist, overridden by the --port that Start always gives,
    // and an idle content overridden by --idle.
    WriteFile(config, "port = \"/dev/null/none\"\nidle = \"text FILE\"\n");
    Start({"--config", config, "--idle", "text LINE"});
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("LINE")));
    // The file's idle content never reaches the display.
    for (const DotMatrixFrame &frame : m_display.Frames())
        EXPECT_NE(frame, TextFrame("FILE"));
}

// Each case runs the service once and expects it to end at once: status 2 for a bad argument or
// settings file, 1 for a port that can't be opened, with the given text in its error output and no
// socket file left.
TEST(ServiceStart, BadArgumentsAndPortsEndItAtOnce) {
    ScratchFolder folder;
    const std::string socket = folder / "s.sock";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"--socket", socket}, 2, "no port: give --port NAME"},
        {{"--port", "/dev/pts/999999", "--socket", socket, "--no-state"}, 1, "/dev/pts/999999"},
        {{"--port", "/dev/null", "--state", "x", "--no-state"}, 2, "contradict"},
        {{"--port", "/dev/null", "--clients", "0"}, 2, "--clients needs"},
        {{"--port", "/dev/null", "--what"}, 2, "unknown argument '--what'"},
        {{"--port", "/dev/null", "--idle", "frames 3"}, 2, "--idle is no idle content"},
        {{"--port", "/dev/null", "--minimum-turn"}, 2, "--minimum-turn needs a value"},
        {{"--config", folder / "none.toml"}, 2, "can't read " + folder / "none.toml"},
        {{"--port", "/dev/null", "--socket", socket, "--font", folder / "none.bdf"},
         2,
         folder / "none.bdf"},
        {{"--config", folder / "bad.toml"}, 2, folder / "bad.toml:2: capacity needs"},
    };
    WriteFile(folder / "bad.toml", "port = '/dev/null'\ncapacity = 0\n");
    for (const auto &c : cases) {
        const ProgramResult result =
            RunProgram(kService, c.args, {"XDG_CONFIG_HOME=" + folder.Path().string()});
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(socket));
    }
}

} // namespace
