// orvane-cli send and play through Debian's ser2net, its far end a pseudo-terminal that plays
// the display.
#include "tests/support/child_process.h"

#include "core/font.h"
#include "core/pattern_file.h"
#include "core/sequence_file.h"
#include "core/typed_text.h"
#include "link/display_protocol.h"
#include "tests/support/display_stream.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ser2net_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// The CLI as built, its path given by the build.
const std::string kCli = ORVANE_CLI_PATH;

DotMatrixFrame Lettered(const char *text) {
    DotMatrixFrame frame;
    // TextCharacters splits the text into characters and FontText maps them to the font; the
    // result is drawn into one frame.
    DrawText(frame, FontText(TextCharacters(text)));
    return frame;
}

class NetworkProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without ser2net the whole test is skipped. server is optional so that it is built only
        // after this check, with its far end on the pseudo-terminal.
        if (!Ser2net::Installed())
            GTEST_SKIP() << Ser2net::kMissing;
        server.emplace(pty.Device());
    }

    std::string Write(const std::string &name, const std::string &text) const {
        const std::string path = m_folder / name;
        WriteFile(path, text);
        return path;
    }

    // The display hears the probe, answers it with id, and takes count bytes.
    std::vector<std::uint8_t> PlayDisplay(const std::string &id, std::size_t count) const {
        // Two bytes of probe must arrive within 10 s; otherwise nothing is returned, and the
        // caller's comparison fails.
        if (pty.ReadMaster(2, 10s).size() != 2)
            return {};
        pty.WriteMaster(id);
        return pty.ReadMaster(count, 3s);
    }

    PseudoTerminal pty;
    std::optional<Ser2net> server;
    ScratchFolder m_folder;
};

TEST_F(NetworkProgramsTest, SendAndPlayDeliverTheExactStream) {
    const DotMatrixFrame one = Lettered("ser2net");
    const DotMatrixFrame two = Lettered("RFC 2217");
    const std::string pattern = Write("one.pat", FormatPattern(one));
    const std::string frames =
        Write("frames.txt", FormatSequence(Sequence({{one, 100}, {two, 100}})));
    std::vector<std::uint8_t> both = ExpectedStream(one);
    const std::vector<std::uint8_t> second = ExpectedStream(two);
    // The streams of both frames, one after the other, which the two-frame file should produce on
    // the line.
    both.insert(both.end(), second.begin(), second.end());

    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::vector<std::uint8_t> stream;
    };
    const Case cases[] = {
        {"send, socket://",
         {"send", "--port", server->SocketPort(), pattern},
         {},
         ExpectedStream(one)},
        {"send, rfc2217://",
         {"send", "--port", server->Rfc2217Port(), pattern},
         {},
         ExpectedStream(one)},
        {"play, rfc2217:// as COM4",
         {"play", frames},
         {"ORVANE_COM4=" + server->Rfc2217Port()},
         both},
        {"play, socket://", {"play", "--port", server->SocketPort(), frames}, {}, both},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> got;
        ChildProcess cli(kCli, c.args, c.env);
        // The length is given, so the 0xFF byte is part of the id; the CLI prints it back escaped
        // as \xFF.
        got = PlayDisplay(std::string("UNIT\xFF", 5), c.stream.size());
        EXPECT_EQ(cli.Finish(), 0) << cli.Err();
        EXPECT_EQ(cli.Out(), "Device detected : UNIT\\xFF\n");
        EXPECT_EQ(cli.Err(), "");
        EXPECT_EQ(got, c.stream);
        // ser2net gives the line free a moment after its client left.
        std::this_thread::sleep_for(100ms);
    }
}

// A port that does not open is one line naming the address and the reason.
TEST_F(NetworkProgramsTest, AnAddressThatDoesNotOpenIsOneLine) {
    const std::string pattern = Write("one.pat", FormatPattern(Lettered("x")));
    // FreeTcpPort gives a port that nobody listens on. The RFC 2217 client aimed at the raw TCP
    // port finds no agreement from the server.
    const std::string closed = "socket://127.0.0.1:" + std::to_string(FreeTcpPort());
    const std::string raw = "rfc2217://127.0.0.1:" + std::to_string(server->RawTcpPort());
    struct Case {
        std::string name;
        std::string reason;
    };
    const Case cases[] = {
        {closed, "Reason: Connection refused; Nothing listens on that port."},
        {raw, "Reason: Protocol error; The server did not agree to RFC 2217"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult send = RunProgram(kCli, {"send", "--port", c.name, pattern});
        EXPECT_EQ(send.status, 1);
        // rfind at 0 compared with 0 tests a prefix, since the line may go on after the reason.
        EXPECT_EQ(send.err.rfind("orvane-cli: ERROR , enable to open port " + c.name +
                                     " - Address: " + c.name + "; " + c.reason,
                                 0),
                  0u)
            << send.err;
        EXPECT_EQ(std::count(send.err.begin(), send.err.end(), '\n'), 1) << send.err;
    }
}

// The server going away during play is a device that went away: play ends with one line.
TEST_F(NetworkProgramsTest, StoppingTheServerEndsPlay) {
    const std::string frames = Write(
        "frames.txt", FormatSequence(Sequence({{Lettered("ONE"), 50}, {Lettered("TWO"), 50}})));
    ChildProcess play(kCli, {"play", "--loop", "--port", server->Rfc2217Port(), frames});
    // PlayDisplay counts only the bytes after the probe, so this size means two whole frames
    // arrived before the server is stopped.
    EXPECT_EQ(PlayDisplay("UNIT", 2 * kUploadBytes).size(), 2u * kUploadBytes);
    server->Stop();
    // play must notice that the server is gone and end within 10 s with status 1.
    EXPECT_EQ(play.Finish(10s), 1);
    const std::string err = play.Err();
    EXPECT_EQ(err.rfind("orvane-cli: frame ", 0), 0u) << err;
    EXPECT_NE(err.find(" of the 88 bytes reached " + server->Rfc2217Port() + ": "),
              std::string::npos)
        << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

} // namespace
