/*
 * Tests the display link against a pseudo-terminal whose master end stands in for the display.
 * Uploads must go out as 88 single-byte writes in the exact stream that ExpectedStream builds from
 * the position rule. The tests also cover what an upload reports when the display vanishes or
 * stalls, how the two-byte probe's reply becomes the detection status, and that reopening or
 * failing an open leaves no stray descriptor. FakeDisplay runs the master side on a thread,
 * DisplayTest::Connect pairs it with ConnectDevice through ORVANE_COM4, and TearDown closes
 * whatever port is still open.
 */
#include "link/display_protocol.h"
#include "link/port_names.h"
#include "tests/support/file_bytes.h"
#include "tests/support/picture.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/write_counter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The stream for a frame whose codes are all zero except the given ones, built from the
// position rule: counting from 1, the code of cell c, column j is byte 22 + 16 j - 2 c.
struct Code {
    // Cells 0 to 7 and columns 0 to 4 keep the index inside the 80 code bytes: cell 7, column 0
    // lands on index 7, the first code byte, and cell 0, column 4 on index 85, the last.
    int cell;
    int column;
    ColumnCode code;
};

// Six header bytes, forty pairs of 0x12 and a code, and two trailing bytes make 88, the write
// count the upload test expects. Each given code overwrites one code byte after the fill, so a
// later entry for the same cell and column wins. Within a column the cells run backwards: cell 0,
// column 0 is index 21, the eighth pair's code, while cell 7 is index 7.
Bytes ExpectedStream(const std::vector<Code> &codes, ColumnCode others = 0x00) {
    Bytes stream{0x10, 0x02, 0x11, 0x00, 0x13, 0x00};
    for (int pair = 0; pair < 40; ++pair) {
        stream.push_back(0x12);
        stream.push_back(others);
    }
    stream.push_back(0x10);
    stream.push_back(0x02);
    for (const Code &c : codes)
        stream[22 + 16 * c.column - 2 * c.cell - 1] = c.code;
    return stream;
}

// The model side of the same list, so each case feeds one table of codes to both the frame and the
// stream it must produce.
DotMatrixFrame FrameWith(const std::vector<Code> &codes) {
    DotMatrixFrame frame;
    for (const Code &c : codes)
        frame.DecodeColumn(c.cell, c.column, c.code);
    return frame;
}

// A display at the master end: it waits for the probe, keeps what it heard, then plays its
// answer, one step after another.
class FakeDisplay {
public:
    struct Step {
        std::chrono::milliseconds delay;
        std::string bytes;
    };

    // m_heard is declared before m_thread, so it exists before the thread writes to it. The lambda
    // holds pty by reference, so the pseudo-terminal must outlive the display, and the destructor
    // joins to keep that true. Reading the probe first means no answer reaches the port before the
    // probe has gone out.
    FakeDisplay(const PseudoTerminal &pty, std::vector<Step> answer)
        : m_thread([this, &pty, answer = std::move(answer)] {
              m_heard = pty.ReadMaster(2, 2000ms);
              for (const Step &step : answer) {
                  std::this_thread::sleep_for(step.delay);
                  pty.WriteMaster(step.bytes);
              }
          }) {}
    ~FakeDisplay() { Join(); }

    // Joins first, so m_heard is read only after the thread has finished with it and the whole
    // answer has been written.
    const Bytes &Heard() {
        Join();
        return m_heard;
    }

private:
    void Join() {
        if (m_thread.joinable())
            m_thread.join();
    }

    Bytes m_heard;
    std::thread m_thread;
};

class DisplayTest : public ::testing::Test {
protected:
    // Only an open port is closed; a failed or never-opened handle is left alone.
    void TearDown() override {
        if (StateOf(port.handle) == PortState::Open)
            ClosePort(port.handle);
    }

    // Open Port on COM4 with a display that answers as given.
    std::uint32_t Connect(std::vector<FakeDisplay::Step> answer) {
        // Started before ConnectDevice so the display is already waiting when the probe goes out;
        // Heard then waits for the whole answer to play.
        FakeDisplay display(pty, std::move(answer));
        const std::uint32_t error = ConnectDevice(port, DeviceForPortName("COM4"));
        heard = display.Heard();
        return error;
    }

    PseudoTerminal pty;
    // Declared after pty, which it reads, so COM4 resolves to this pair's device for the whole
    // test.
    const ScopedEnvironment com4{"ORVANE_COM4", pty.Device()};
    SerialPort port;
    Bytes heard;
};

TEST_F(DisplayTest, UploadSendsTheFrameAsEightyEightSingleByteWrites) {
    struct Case {
        const char *name;
        DotMatrixFrame frame;
        Bytes stream;
    };
    // Codes equal to framing bytes such as 0x10, 0x12 and 0x02 travel as they are: the expected
    // stream stays 88 bytes with nothing added around them.
    const std::vector<Code> controlLike = {
        {0, 0, 0x10}, {7, 0, 0x12}, {3, 1, 0x16}, {5, 2, 0x0A}, {2, 3, 0x02},
        {6, 3, 0x04}, {1, 4, 0x1A}, {4, 4, 0x0C}, {0, 2, 0x1C}, {7, 4, 0x08},
    };
    const Case cases[] = {
        {"cleared", DotMatrixFrame{}, ExpectedStream({})},
        {"all lit", AllLit(), ExpectedStream({}, 0xFE)},
        {"top-left dot", FrameWith({{0, 0, 0x80}}), ExpectedStream({{0, 0, 0x80}})},
        {"bottom-right dot", FrameWith({{7, 4, 0x02}}), ExpectedStream({{7, 4, 0x02}})},
        {"cell 1 row 2 column 0", FrameWith({{1, 0, 0x20}}), ExpectedStream({{1, 0, 0x20}})},
        {"codes that look like control characters", FrameWith(controlLike),
         ExpectedStream(controlLike)},
    };
    // The position rule against the stream's landmarks, so that the table above cannot drift.
    ASSERT_EQ(ExpectedStream({{0, 0, 0x80}})[21], 0x80);
    // Cell 7, column 4 gives 22 + 64 - 14 = 72, index 71. Cell 1, column 0 gives 20, index 19, and
    // the byte before it must be the 0x12 that opens its pair.
    ASSERT_EQ(ExpectedStream({{7, 4, 0x02}})[71], 0x02);
    ASSERT_EQ(ExpectedStream({{1, 0, 0x20}})[18], 0x12);
    ASSERT_EQ(ExpectedStream({{1, 0, 0x20}})[19], 0x20);

    ASSERT_EQ(OpenPort(port.handle, pty.Device(), kDisplayBaud, false), 0u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counting restarts for each case, so the 88 below is per frame.
        CountWritesTo(port.handle);
        EXPECT_EQ(UploadFrame(port, c.frame), UploadOutcome{});
        EXPECT_EQ(CountedWrites(), 88);
        EXPECT_EQ(LargestCountedWrite(), 1u);
        // Asks for up to 200 bytes, more than the 88 expected, so any extra byte would show in the
        // comparison.
        EXPECT_EQ(pty.ReadMaster(200, 100ms), c.stream);
        const auto bytes = UploadBytes(c.frame); // what orvane-cli stream prints
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), c.stream);
    }
}

TEST_F(DisplayTest, UploadRunsToTheEndWhenTheDisplayVanishes) {
    ASSERT_EQ(OpenPort(port.handle, pty.Device(), kDisplayBaud, false), 0u);
    // The display goes away right after the 20th byte.
    CountWritesTo(port.handle, 20, [this] { pty.CloseMaster(); });
    UploadOutcome outcome;
    const auto took = Elapsed([&] { outcome = UploadFrame(port, AllLit()); });
    // Every write is still made after the failure, and 88 - 20 = 68 bytes are reported untaken,
    // with device gone set and EIO from the first failed write.
    EXPECT_EQ(CountedWrites(), 88);
    EXPECT_EQ(LargestCountedWrite(), 1u);
    EXPECT_LT(took, 9680ms);
    // What went before the display vanished counts, and the first failure gives the reason.
    EXPECT_EQ(outcome, (UploadOutcome{68, true, EIO}));
    // A failed upload does not close the port.
    EXPECT_EQ(StateOf(port.handle), PortState::Open);
}

TEST_F(DisplayTest, UploadCountsTheBytesAStalledDisplayDidNotTake) {
    ASSERT_EQ(OpenPort(port.handle, pty.Device(), kDisplayBaud, false), 0u);
    // The display stops reading after the 80th byte: the last 8 writes time out.
    CountWritesTo(port.handle, 80, [this] { FillUntilBlocked(port.handle); });
    // The 8 timed-out bytes are reported untaken, not as a device gone, with kShortWrite as the
    // error; only a lower bound on the write count is checked.
    EXPECT_EQ(UploadFrame(port, AllLit()), (UploadOutcome{8, false, kShortWrite}));
    EXPECT_GE(CountedWrites(), 88);
}

TEST_F(DisplayTest, ADisplayThatGoesAwayDuringTheProbeFailsOpenPort) {
    std::thread display([this] {
        pty.ReadMaster(2, 2000ms);
        pty.CloseMaster();
    });
    const std::uint32_t error = ConnectDevice(port, DeviceForPortName("COM4"));
    display.join();
    EXPECT_TRUE(DeviceGone(error)) << error;
    // The port's own descriptor is closed on this failure, leaving only the pair's slave on the
    // deleted node.
    EXPECT_EQ(port.handle, kInvalidHandle);
    EXPECT_EQ(port.detectionStatus, kDeviceNotFound);
    // The node goes with the master; only the pair's own slave still names it.
    EXPECT_EQ(DescriptorsOpenOn(pty.Device() + " (deleted)"), 1);
}

// Three reply bytes are enough and two are not, yet "AB\0CD" passes: all five bytes are read, as
// nothing is left unread, but the status shows only the part before the zero. The read takes at
// most 100 bytes and also ends on a 350 ms gap, and in both cases the four bytes after it stay
// pending at the slave.
TEST_F(DisplayTest, ProbeSendsTwoSynsAndReadsTheReply) {
    struct Case {
        const char *name;
        std::vector<FakeDisplay::Step> answer;
        std::string status;
        int leftUnread;
    };
    const std::string hundred(100, 'R');
    const Case cases[] = {
        {"three bytes", {{0ms, "V10"}}, "Device detected : V10", 0},
        {"two bytes are not enough", {{0ms, "OK"}}, "device not found", 0},
        {"the reply ends at its first zero byte",
         {{0ms, std::string("AB\0CD", 5)}},
         "Device detected : AB",
         0},
        {"control bytes cross unaltered",
         {{0ms, "\x03\r\n\x11\x13\x7F"}},
         "Device detected : \x03\r\n\x11\x13\x7F",
         0},
        {"the read stops at 100 bytes",
         {{0ms, hundred + "tail"}},
         "Device detected : " + hundred,
         4},
        {"a gap after a byte ends the read",
         {{0ms, "ID1"}, {350ms, "late"}},
         "Device detected : ID1",
         4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Connect(c.answer), 0u);
        EXPECT_EQ(heard, (Bytes{0x16, 0x16}));
        EXPECT_EQ(port.detectionStatus, c.status);
        EXPECT_EQ(pty.PendingAtMaster(), 0) << "the probe sent more than two bytes";
        // Whatever came after the read ended stays unread.
        EXPECT_EQ(AwaitPendingAtSlave(pty, c.leftUnread), c.leftUnread);
        EXPECT_EQ(StateOf(port.handle), PortState::Open);
    }
}

// Silence is not an error: ConnectDevice returns 0 but replaces the old status with
// kDeviceNotFound, and only after at least 600 ms.
TEST_F(DisplayTest, ASilentDisplayLeavesTheStatusAfterTheWholeReadTime) {
    port.detectionStatus = "Device detected : old";
    std::uint32_t error = 1;
    const auto took = Elapsed([&] { error = Connect({}); });
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(heard, (Bytes{0x16, 0x16}));
    EXPECT_EQ(port.detectionStatus, kDeviceNotFound);
    EXPECT_GE(took, 600ms);
    EXPECT_LT(took, 5000ms);
    EXPECT_EQ(StateOf(port.handle), PortState::Open);
}

TEST_F(DisplayTest, OpenPortAgainClosesTheFirstDescriptor) {
    // Any earlier baud rate is replaced by kDisplayBaud on connect.
    port.baudRate = 9600;
    ASSERT_EQ(Connect({{0ms, "one"}}), 0u);
    EXPECT_EQ(port.baudRate, kDisplayBaud);
    EXPECT_EQ(DescriptorsOpenOn(pty.Device()), 2); // the pair's own slave and the port
    // Reconnecting the same port closes the first descriptor, so the count stays at 2 rather than
    // 3.
    ASSERT_EQ(Connect({{0ms, "two"}}), 0u);
    EXPECT_EQ(port.detectionStatus, "Device detected : two");
    EXPECT_EQ(DescriptorsOpenOn(pty.Device()), 2);

    // A failing Open Port after a good one leaves no port open.
    EXPECT_EQ(ConnectDevice(port, DeviceForPortName("")), static_cast<std::uint32_t>(ENOENT));
    // The failed open also closes the earlier descriptor, leaving only the slave.
    EXPECT_EQ(port.handle, kInvalidHandle);
    EXPECT_EQ(port.detectionStatus, kDeviceNotFound);
    EXPECT_EQ(DescriptorsOpenOn(pty.Device()), 1);
}

// Each case must end with an invalid handle, the Failed state, the old status replaced, and no new
// descriptor on the named path. The plain file must keep both its content and its write time.
TEST(Display, FailedOpenPortLeavesTheFailedStateAndTouchesNothing) {
    const ScratchFolder folder;
    const std::string plainFile = folder / "pattern.pat";
    WriteFile(plainFile, "0x00,");

    struct Case {
        const char *name;
        const char *listName;
        std::string device; // what ORVANE_COM4 names, or unset when empty
        std::uint32_t error;
    };
    const Case cases[] = {
        {"no such device", "COM4", folder / "ttyUSB-absent", ENOENT},
        {"the empty entry", "", "", ENOENT},
        {"a plain file", "COM4", plainFile, ENOTTY},
        {"a device that is not a terminal", "COM4", "/dev/null", ENOTTY},
        {"a folder", "COM4", folder.Path().string(), EISDIR},
    };
    // Starts with ORVANE_COM4 unset; each case sets it to its device, or unsets it for an empty
    // one, so COM4 resolves to that device.
    const ScopedEnvironment com4("ORVANE_COM4", std::nullopt);
    const auto before = std::filesystem::last_write_time(plainFile);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the attempt, so a descriptor opened and left behind would raise the count.
        const int alreadyOpen = DescriptorsOpenOn(c.device);
        com4.Set(c.device.empty() ? std::nullopt : std::optional(c.device));
        SerialPort port;
        port.detectionStatus = "Device detected : old";
        EXPECT_EQ(ConnectDevice(port, DeviceForPortName(c.listName)), c.error);
        EXPECT_EQ(port.handle, kInvalidHandle);
        EXPECT_EQ(StateOf(port.handle), PortState::Failed);
        EXPECT_EQ(port.detectionStatus, kDeviceNotFound);
        EXPECT_EQ(DescriptorsOpenOn(c.device), alreadyOpen);
        // Writes to the failed port go nowhere and do not crash.
        UploadFrame(port, AllLit());
    }
    EXPECT_EQ(ReadFile(plainFile), "0x00,");
    EXPECT_EQ(std::filesystem::last_write_time(plainFile), before);
}

// Printable ASCII is kept and \r, \n and \t become their escapes. A backslash is doubled, and
// every other byte, including 0x80 and above, becomes \x with two upper-case hex digits.
TEST(Display, PrintableStatusEscapesWhatCannotBeShown) {
    struct Case {
        std::string status;
        std::string shown;
    };
    const Case cases[] = {
        {"Device detected : V1.0", "Device detected : V1.0"},
        {"Device detected : A\r\n\t", "Device detected : A\\r\\n\\t"},
        {std::string("\x07\x1b\x7f\x80\xff", 5), "\\x07\\x1B\\x7F\\x80\\xFF"},
        {"back\\slash", "back\\\\slash"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrintableStatus(c.status), c.shown);
}

} // namespace
