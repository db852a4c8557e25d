// orvane-cli posting to orvaned, both as built: what the commands post reaches the display at the
// far end of a pseudo-terminal.
#include "core/font.h"
#include "core/scrolling_text.h"
#include "core/sequence_file.h"
#include "core/service_protocol.h"
#include "tests/support/child_process.h"
#include "tests/support/display_far_end.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/service_client.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

// The two programs as the build made them; kBlank is the default frame, which the display is
// awaited to show once the only queued message is withdrawn.
const std::string kCli = ORVANE_CLI_PATH;
const std::string kService = ORVANED_PATH;
const DotMatrixFrame kBlank;

// Members are built in the order they are declared, so m_pty exists before m_display is built on
// it. The service is started in SetUp only after the folder and the pseudo-terminal exist.
class CliServiceTest : public ::testing::Test {
protected:
    // orvaned on the pseudo-terminal at its default socket under the scratch folder.
    void SetUp() override {
        // Both runtime variables point into the scratch folder, so the service's socket and state
        // land there and not in the user's own folders.
        m_service = std::make_unique<ChildProcess>(
            kService, std::vector<std::string>{"--port", m_pty.Device()}, Runtime());
        // A client that connects shows the socket is listening before any case runs the CLI;
        // otherwise the test stops with what the service wrote to standard error.
        ServiceClient ready(Socket());
        ASSERT_TRUE(ready.Valid()) << m_service->Err();
    }
    void TearDown() override {
        // The service is stopped and waited for, so the next test's service never meets this one
        // on the pseudo-terminal.
        m_service->Signal(SIGTERM);
        m_service->Finish();
    }
    std::vector<std::string> Runtime() const {
        return {"XDG_RUNTIME_DIR=" + Runtime_(), "XDG_STATE_HOME=" + Runtime_()};
    }
    std::string Runtime_() const { return m_folder.Path().string(); }
    // The socket path derived from the runtime folder, the same one the CLI finds when --service
    // is given without a path.
    std::string Socket() const { return DefaultServiceSocket(Runtime_()); }
    ProgramResult Cli(const std::vector<std::string> &args,
                      std::vector<std::string> env = {}) const {
        // Every run of the CLI gets the same runtime folder as the service; the caller's entries,
        // such as ORVANE_SERVICE, come before it.
        env.push_back("XDG_RUNTIME_DIR=" + Runtime_());
        return RunProgram(kCli, args, env);
    }

    ScratchFolder m_folder;
    PseudoTerminal m_pty;
    DisplayFarEnd m_display{m_pty};
    std::unique_ptr<ChildProcess> m_service;
};

TEST_F(CliServiceTest, TheDefaultSocketIsInAFolderOfTheUsersOwn) {
    struct stat folder {};
    // Masking with 0777 drops the file-type bits, so only the permission bits are compared: 0700
    // means only the owner may enter the folder.
    ASSERT_EQ(::stat((m_folder / "orvane").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(CliServiceTest, TheDrawingCommandsPostWhatTheyDraw) {
    const std::string pattern = m_folder / "sent.pat";
    DotMatrixFrame sent = TextFrame("SENT");
    ASSERT_EQ(SavePattern(pattern, sent), FileResult::Ok);
    const std::string animation = m_folder / "anim.txt";
    ASSERT_EQ(SaveSequence(animation, Sequence({{TextFrame("P1"), 3000}, {TextFrame("P2"), 3000}})),
              FileResult::Ok);

    DotMatrixFrame placed;
    // The CLI's --start counts cells from 1 and the drawing counts from 0, so "--start 7" in the
    // case below is cell 6 here.
    DrawText(placed, U"OK", Font::BuiltIn(), {6, TextAlignment::Right});

    // The cases run in order against one service: id t is added once and then replaced twice, and
    // the send that gives no --id is named m1. Between them they reach the socket four ways: bare
    // --service, --service PATH, ORVANE_SERVICE set empty and --service=PATH.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char *out;
        DotMatrixFrame shows;
    } cases[] = {
        {{"--service", "text", "--id", "t", "HI"}, {}, "id=t added\n", TextFrame("HI")},
        // Placed text goes as its dots, since the service draws text from cell 0.
        {{"--service", "text", "--id", "t", "--start", "7", "--align", "right", "OK"},
         {},
         "id=t replaced\n",
         placed},
        {{"--service", Socket(), "text", "--id", "t", "YO"},
         {},
         "id=t replaced\n",
         TextFrame("YO")},
        // ORVANE_SERVICE set empty is the default socket.
        {{"send", pattern}, {"ORVANE_SERVICE="}, "id=m1 added\n", sent},
        {{"--service=" + Socket(), "play", "--id", "a", "--priority", "alert", animation},
         {},
         "id=a added\n",
         TextFrame("P1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[1]);
        const ProgramResult result = Cli(c.args, c.env);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        // Each case waits until its frame is on the display before the next case replaces it.
        EXPECT_TRUE(m_display.AwaitFrame(c.shows));
    }
    // play posts once unless told; the pass of 6 s is under way.
    const std::string list = Cli({"--service", "list"}).out;
    // The count 3 comes first; a, at alert priority, is listed first and is the one showing, above
    // the two info messages.
    EXPECT_TRUE(list.starts_with("3 a,alert,repeat=1,showing ")) << list;
    EXPECT_NE(list.find(" t,info,forever"), std::string::npos) << list;
    EXPECT_NE(list.find(" m1,info,forever"), std::string::npos) << list;

    EXPECT_EQ(Cli({"withdraw", "a"}).status, 0);
    // --pages splits the text into "ONE TWO" and "THREE", each held 300 ms, and ORVANE_SERVICE
    // names the socket instead of --service.
    const ProgramResult pages = Cli({"scroll", "--priority", "alert", "--id", "p", "--repeat", "1",
                                     "--pages", "--hold", "300", "ONE TWO THREE"},
                                    {"ORVANE_SERVICE=" + Socket()});
    EXPECT_EQ(pages.out, "id=p added\n") << pages.err;
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("ONE TWO")));
    EXPECT_EQ(m_display.Next(), TextFrame("THREE"));
    // Its one pass over, the two below it take their turns again.
    const std::optional<DotMatrixFrame> resumed = m_display.Next();
    // Which of the two info messages comes back first depends on where their rotation stood, so
    // either frame is accepted.
    EXPECT_TRUE(resumed == sent || resumed == TextFrame("YO"));
}

TEST_F(CliServiceTest, ClockWithdrawAndStatusTalkToTheService) {
    // The service is fresh, so c is the only message and the one shown.
    EXPECT_EQ(Cli({"clock", "--id", "c", "--for", "60", "%H:%M"}).out, "id=c added\n");
    const ProgramResult status = Cli({"status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_TRUE(status.out.starts_with("open showing=c ")) << status.out;
    EXPECT_NE(Cli({"list"}).out.find("c,info,for="), std::string::npos);

    const ProgramResult withdrawn = Cli({"withdraw", "c"});
    EXPECT_EQ(withdrawn.status, 0) << withdrawn.err;
    EXPECT_EQ(withdrawn.out, "");
    // Withdrawing the only message leaves the display blank.
    EXPECT_TRUE(m_display.AwaitFrame(kBlank));
    // A second withdrawal of the same id is refused by the service; the CLI reports it with status
    // 1.
    const ProgramResult again = Cli({"withdraw", "c"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err,
              "orvane-cli: the service refused: unknown-id (no message is queued as c)\n");
}

TEST_F(CliServiceTest, TickerPostsEachLineOfItsInput) {
    // printf turns the escaped "\\n" into line feeds, and the CLI path goes in as $0, the argument
    // after the command string.
    const auto ticker = [&](const std::string &input, const std::string &options) {
        return RunProgram(
            "/bin/sh", {"-c", "printf '" + input + "' | \"$0\" --service ticker " + options, kCli},
            {"XDG_RUNTIME_DIR=" + Runtime_()});
    };
    ProgramResult result = ticker("first\\n\\nsecond\\n", "");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // The empty line between "first" and "second" posts nothing, so two messages are listed.
    EXPECT_EQ(Cli({"list"}).out, "2 m1,info,repeat=1,showing m2,info,repeat=1\n");

    // --latest keeps a single message with id ticker, which each line replaces. The input ends
    // without a line feed, and "new" still comes out as the last line.
    result = ticker("old\\nnew", "--latest --priority alert --speed 50");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(Cli({"list"}).out.starts_with("3 ticker,alert,forever,showing m"));
    ScrollOptions fast;
    fast.columnsPerSecond = 50;
    EXPECT_TRUE(m_display.AwaitFrame(ScrollingText(U"new", fast)->At(30).frame));

    // A line the service refuses is reported and the others go on.
    result = ticker(std::string(kMaxScrollLength + 1, 'x') + "\\nlast\\n", "--latest");
    // The over-long line makes the status 1, yet "last" is still posted; it replaces ticker at
    // info priority, since no --priority is given this time.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("the service refused a line: too-long"), std::string::npos)
        << result.err;
    EXPECT_NE(Cli({"list"}).out.find(" ticker,info,forever"), std::string::npos);
}

// The file is appended to, truncated and rotated as a log is while the ticker follows it.
TEST_F(CliServiceTest, TickerFollowsAFileThatGrows) {
    const std::string log = m_folder / "news.log";
    // "before" is in the file before the ticker starts, so it must never be posted.
    WriteFile(log, "before\n");
    ChildProcess ticker(kCli,
                        {"--service", "ticker", "--latest", "--speed", "100", "--follow", log},
                        {"XDG_RUNTIME_DIR=" + Runtime_()});
    ScrollOptions fast;
    fast.columnsPerSecond = 100;
    const auto shows = [&](const std::u32string &text) {
        return m_display.AwaitFrame(ScrollingText(text, fast)->At(30).frame);
    };
    // The ticker has opened the file once it posts what is appended.
    bool posted = false;
    // The ticker may open the file only after some appends, so "one" is appended until the message
    // is listed, at most 100 times 100 ms apart.
    for (int i = 0; i < 100 && !posted; ++i) {
        std::ofstream(log, std::ios::app) << "one\n";
        posted = Cli({"list"}).out.starts_with("1 ticker,");
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(posted) << ticker.Err();
    EXPECT_TRUE(shows(U"one"));

    // First a rotation by renaming with a new file at the path, then a rewrite of that new file in
    // place.
    std::filesystem::rename(log, log + ".1");
    WriteFile(log, "two\n");
    EXPECT_TRUE(shows(U"two"));
    WriteFile(log, "three\n");
    EXPECT_TRUE(shows(U"three"));

    ticker.Signal(SIGTERM);
    // Finish gives -1 and EndSignal gives SIGTERM when the ticker ended by that signal.
    EXPECT_EQ(ticker.Finish(), -1);
    EXPECT_EQ(ticker.EndSignal(), SIGTERM);
    EXPECT_EQ(ticker.Err(), "");
    const DotMatrixFrame before = ScrollingText(U"before", fast)->At(30).frame;
    for (const DotMatrixFrame &frame : m_display.Frames())
        EXPECT_NE(frame, before) << "a line from before the start was posted";
    // The ticker's last message stays queued after the ticker ends.
    EXPECT_EQ(Cli({"list"}).out.substr(0, 10), "1 ticker,i");

    const ProgramResult absent = Cli({"--service", "ticker", "--follow", m_folder / "none.log"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_NE(absent.err.find("can't follow "), std::string::npos) << absent.err;
}

TEST_F(CliServiceTest, ErrorsAreOneLineAndPostNothing) {
    // A folder of its own, so the path inside it names no socket at all.
    ScratchFolder empty;
    const std::string absent = empty / "none.sock";
    const struct {
        std::vector<std::string> args;
        int status;
        const char *says;
    } cases[] = {
        {{"--service", absent, "text", "HI"}, 1, "can't reach the service at "},
        {{"--service", "text", "NINE CHARS"}, 2, "STRING has 10 characters"},
        {{"--service", "text", "a\nb"}, 2, "a post is one line"},
        {{"text", "--id", "x", "HI"}, 2, "give --service or set ORVANE_SERVICE"},
        {{"--service", "text", "--id", "a b", "HI"}, 2, "--id needs"},
        {{"--service", "text", "--priority", "urgent", "HI"}, 2, "--priority needs"},
        {{"--service", "text", "--repeat", "2", "--for", "3", "HI"}, 2, "two lives"},
        {{"--service", "send", "--port", "COM1", "x.pat"}, 2, "the service holds it"},
        {{"--service", "text", "--id", "x", "-o", "x.pat", "HI"}, 2, "-o writes a file"},
        {{"withdraw", "a/b"}, 2, "an ID is"},
        {{"status", "now"}, 2, "status takes no operand"},
    };
    for (const auto &c : cases) {
        const ProgramResult result = Cli(c.args);
        EXPECT_EQ(result.status, c.status) << c.args[1] << ": " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    // After every error case the service still lists no message.
    EXPECT_EQ(Cli({"list"}).out, "0\n");
    // -o still writes the file, service or not.
    const std::string file = m_folder / "hi.pat";
    // With -o the file is written and nothing is posted.
    EXPECT_EQ(Cli({"--service", "text", "-o", file, "HI"}).status, 0);
    EXPECT_EQ(ReadFile(file), FormatPattern(TextFrame("HI")));
    EXPECT_EQ(Cli({"list"}).out, "0\n");
}

} // namespace
