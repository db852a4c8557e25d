/*
 * Tests the serial-port layer against a pseudo-terminal standing in for the display's line. They
 * check how MakeRawLine rewrites a cooked termios, and that OpenPort applies that raw line,
 * non-blocking and close-on-exec flags and the display timeouts. They also check that ClosePort
 * restores what Open found, and how reads and writes end: by deadline, stop signal or vanished
 * device. Exclusive opening, per-descriptor timeouts and the errors for handles that are not open
 * ports are covered too. The fixture gives each test a fresh terminal and closes any port still
 * open at the end.
 */
#include "link/serial_port.h"

#include "link/process_setup.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Generous enough for a loaded machine; a deadline that is never honoured still trips it.
constexpr auto kLongAfter = 5000ms;

// iota counts 0 through 255, filling all 256 elements, so every byte value appears exactly once,
// in order.
std::vector<std::uint8_t> AllByteValues() {
    std::vector<std::uint8_t> bytes(256);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

class SerialPortTest : public ::testing::Test {
protected:
    // Only an open port is closed, so tests that close the port themselves reset it to
    // kNeverOpened to avoid a second close here.
    void TearDown() override {
        if (StateOf(port) == PortState::Open)
            ClosePort(port);
    }

    // The last argument false asks for eight data bits, as the raw-line checks below expect CS8
    // after it.
    void Open() { ASSERT_EQ(OpenPort(port, pty.Device(), 115200, false), 0u); }

    PseudoTerminal pty;
    PortHandle port = kNeverOpened;
};

// A cooked line with flow control and parity on, as a driver may report it.
termios CookedLine() {
    // Sets every flag the raw line must clear, plus some it must keep (IMAXBEL, ONLCR, HUPCL,
    // VINTR), so a passing result cannot come from a zeroed struct.
    termios line{};
    line.c_iflag = ICRNL | IXON | IXOFF | BRKINT | ISTRIP | INPCK | IMAXBEL;
    line.c_oflag = OPOST | ONLCR;
    line.c_cflag = CS7 | PARENB | PARODD | CRTSCTS | HUPCL;
    line.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    line.c_cc[VINTR] = 0x03;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 5;
    cfsetspeed(&line, B9600);
    return line;
}

// Checks the requested size, two stop bits, CLOCAL and CREAD, no parity or flow control, no input
// translation or output processing, no canonical mode, echo or signals, and 115200 both ways.
void ExpectRawLine(const termios &line, tcflag_t size) {
    EXPECT_EQ(line.c_cflag & CSIZE, size);
    EXPECT_EQ(line.c_cflag & (CSTOPB | CLOCAL | CREAD), CSTOPB | CLOCAL | CREAD);
    EXPECT_EQ(line.c_cflag & (PARENB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(cfgetospeed(&line), B115200);
    EXPECT_EQ(cfgetispeed(&line), B115200);
    // What the raw line does not need keeps the driver's value.
    EXPECT_EQ(line.c_cflag & HUPCL, HUPCL);
    EXPECT_EQ(line.c_cc[VINTR], 0x03);
}

TEST(SerialPort, RawLineSettingsChangeOnlyWhatTheyNeed) {
    // Runs once for each data size, so CSIZE must switch between CS7 and CS8, not just gain a bit.
    for (const bool sevenBit : {false, true}) {
        SCOPED_TRACE(sevenBit ? "seven bits" : "eight bits");
        termios line = CookedLine();
        MakeRawLine(line, 115200, sevenBit);
        ExpectRawLine(line, sevenBit ? CS7 : CS8);
        EXPECT_EQ(line.c_iflag & IMAXBEL, IMAXBEL);
        EXPECT_EQ(line.c_oflag & ONLCR, ONLCR);
    }
    // 12345 has no matching B constant, so the speed set by CookedLine must stay B9600.
    termios unusual = CookedLine();
    MakeRawLine(unusual, 12345, false);
    EXPECT_EQ(cfgetospeed(&unusual), B9600) << "an unknown rate must leave the speed alone";
}

// A pseudo-terminal always keeps 8 data bits, so only the 8-bit line is checked on one.
TEST_F(SerialPortTest, OpenAppliesTheRawLineAndTheDisplayTimeouts) {
    // Cooked settings go on first so that what Open writes can be told apart from the terminal's
    // defaults.
    termios cooked = CookedLine();
    ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &cooked), 0);
    Open();
    EXPECT_EQ(StateOf(port), PortState::Open);
    termios line{};
    // Read through the pair's own slave descriptor, since line settings belong to the terminal and
    // not to the descriptor that set them.
    ASSERT_EQ(tcgetattr(pty.Slave(), &line), 0);
    ExpectRawLine(line, CS8);

    // The port handle is used directly as a descriptor here.
    EXPECT_NE(fcntl(port, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(port, F_GETFD) & FD_CLOEXEC, 0);
    PortTimeouts timeouts;
    EXPECT_EQ(GetPortTimeouts(port, timeouts), 0u);
    EXPECT_EQ(timeouts, kDisplayTimeouts);
}

// A terminal such as the user's own (/dev/tty) must not stay raw after the port is given back.
TEST_F(SerialPortTest, CloseGivesBackTheLineSettingsOpenFound) {
    termios cooked = CookedLine();
    ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &cooked), 0);
    // Captured after the cooked settings are applied, so the comparison shows Close restoring
    // them, not defaults.
    termios found{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &found), 0);
    Open();
    // Written just before closing; the final ReadMaster shows that closing does not throw away
    // output still pending.
    EXPECT_EQ(WriteExact(port, "last", 4), 0u);
    EXPECT_EQ(ClosePort(port), 0u);
    port = kNeverOpened;
    termios now{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &now), 0);
    EXPECT_EQ(now.c_iflag, found.c_iflag);
    EXPECT_EQ(now.c_oflag, found.c_oflag);
    EXPECT_EQ(now.c_cflag, found.c_cflag);
    EXPECT_EQ(now.c_lflag, found.c_lflag);
    EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&found));
    EXPECT_EQ(pty.ReadMaster(4), (std::vector<std::uint8_t>{'l', 'a', 's', 't'}));
}

// A stop signal cuts short the wait of a read or a write, so that a program blocked on a silent
// or stalled display ends at once; the self-pipe stays readable, so later waits end too.
TEST_F(SerialPortTest, AStopSignalEndsEveryWaitAtOnce) {
    Open();
    // In a child, since the signal's self-pipe stays readable for the rest of the process.
    const pid_t child = fork();
    if (child == 0) {
        CatchStopSignals();
        // Totals this long mean that only the signal, not a deadline, can end these waits within
        // kLongAfter.
        SetPortTimeouts(port, {0, 0, 20000, 0, 20000});
        // The main thread is meant to be blocked in ReadPort by the time this thread sends SIGTERM
        // to the process 100 ms later.
        std::thread stop([] {
            std::this_thread::sleep_for(100ms);
            kill(getpid(), SIGTERM);
        });
        std::uint8_t buffer[10];
        std::uint32_t count = 0;
        const bool readCut = ReadPort(port, buffer, sizeof buffer, count) == EINTR;
        stop.join();
        // With the output full, the write has to wait, and that wait must end at once too.
        FillUntilBlocked(port);
        const bool writeCut = WriteExact(port, "x", 1) == EINTR;
        // _exit leaves the child without running the test framework's exit handlers.
        _exit(readCut && writeCut && StopSignal() == SIGTERM ? 0 : 1);
    }
    int status = -1;
    const auto took = Elapsed([&] { waitpid(child, &status, 0); });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(took, kLongAfter);
}

TEST_F(SerialPortTest, EveryByteValueCrossesUnalteredBothWays) {
    Open();
    const std::vector<std::uint8_t> bytes = AllByteValues();
    std::uint32_t written = 0;
    // All 256 values include the XON, XOFF, CR and interrupt characters, which a line that is not
    // raw would act on or change.
    EXPECT_EQ(WritePort(port, bytes.data(), 256, written), 0u);
    EXPECT_EQ(written, 256u);
    // Asks for up to 1000 bytes, so any byte added on the way would show up as a mismatch.
    EXPECT_EQ(pty.ReadMaster(1000, 200ms), bytes);

    pty.WriteMaster(bytes);
    std::vector<std::uint8_t> received(300);
    std::uint32_t count = 0;
    EXPECT_EQ(ReadPort(port, received.data(), 256, count), 0u);
    received.resize(count);
    EXPECT_EQ(received, bytes);
}

TEST_F(SerialPortTest, ReadDeadlineCountsFromTheStartNotFromTheLastByte) {
    Open();
    // No gap limit, so only the total can end a read that keeps receiving.
    ASSERT_EQ(SetPortTimeouts(port, {0, 0, 300, 0, 0}), 0u);
    std::atomic<bool> stop = false;
    // One byte every 20 ms keeps the read receiving throughout, so a 300 ms total allows about 15
    // bytes.
    std::thread trickle([&] {
        while (!stop) {
            pty.WriteMaster("x");
            std::this_thread::sleep_for(20ms);
        }
    });
    std::uint8_t buffer[1000];
    std::uint32_t count = 0;
    std::uint32_t error = 1;
    const auto took = Elapsed([&] { error = ReadPort(port, buffer, sizeof buffer, count); });
    stop = true;
    trickle.join();
    EXPECT_EQ(error, 0u);
    EXPECT_GT(count, 0u);
    // Fewer than 1000 bytes shows the deadline ended the read, not a full buffer.
    EXPECT_LT(count, sizeof buffer);
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, kLongAfter);
}

TEST_F(SerialPortTest, WritesTimeOutWhenThePeerStopsReading) {
    Open();
    FillUntilBlocked(port);
    const std::vector<std::uint8_t> chunk(10, 0x55);

    struct Case {
        std::uint32_t count;
        std::chrono::milliseconds deadline;
    };
    // Each deadline is a lower bound on the wait: 110 ms for 1 byte and 200 ms for 10, that is 10
    // ms more for each extra byte.
    for (const Case c : {Case{1, 110ms}, Case{10, 200ms}}) {
        SCOPED_TRACE(c.count);
        std::uint32_t written = 99;
        std::uint32_t error = 1;
        const auto took = Elapsed([&] { error = WritePort(port, chunk.data(), c.count, written); });
        // A timed-out write is not an error to WritePort: it returns 0 with nothing written, while
        // WriteExact reports kShortWrite.
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(written, 0u);
        EXPECT_GE(took, c.deadline);
        EXPECT_LT(took, kLongAfter);
        EXPECT_EQ(WriteExact(port, chunk.data(), c.count), kShortWrite);
    }

    // Draining the master frees the terminal's buffer, so a one-byte write then goes through.
    pty.ReadMaster(1 << 20, 100ms);
    EXPECT_EQ(WriteExact(port, chunk.data(), 1), 0u);
}

TEST_F(SerialPortTest, AVanishedDeviceFailsAtOnceInsteadOfWaiting) {
    Open();
    // With a 20000 ms total, a read or write that waited on the closed master would overrun
    // kLongAfter.
    ASSERT_EQ(SetPortTimeouts(port, {0, 0, 20000, 0, 20000}), 0u);
    pty.CloseMaster();
    std::uint8_t buffer[10] = {};
    std::uint32_t count = 99;
    std::uint32_t readError = 0;
    std::uint32_t writeError = 0;
    const auto took = Elapsed([&] {
        readError = ReadPort(port, buffer, sizeof buffer, count);
        writeError = WriteExact(port, buffer, 1);
    });
    EXPECT_EQ(readError, static_cast<std::uint32_t>(EIO));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(writeError, static_cast<std::uint32_t>(EIO));
    EXPECT_LT(took, kLongAfter);
    // Closing still succeeds on a device whose other end is gone.
    EXPECT_EQ(ClosePort(port), 0u);
    port = kNeverOpened;
}

TEST_F(SerialPortTest, OpenIsExclusiveUntilClosed) {
    Open();
    PortHandle second = kNeverOpened;
    // A refused open sets the handle to kInvalidHandle, which is distinct from kNeverOpened.
    EXPECT_EQ(OpenPort(second, pty.Device(), 115200, false), static_cast<std::uint32_t>(EBUSY));
    EXPECT_EQ(second, kInvalidHandle);
    // A count of two shows the refused open left no descriptor behind.
    EXPECT_EQ(DescriptorsOpenOn(pty.Device()), 2); // the pair's own slave and the port

    // The holder is unharmed by the refused open.
    EXPECT_EQ(WriteExact(port, "k", 1), 0u);
    EXPECT_EQ(pty.ReadMaster(1), std::vector<std::uint8_t>{'k'});

    EXPECT_EQ(ClosePort(port), 0u);
    port = kNeverOpened;
    int exclusive = -1;
    // TIOCGEXCL reads the terminal's exclusive flag; if it were still set, the reopen below would
    // be refused.
    ASSERT_EQ(ioctl(pty.Slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "the terminal's exclusive flag outlived the port";
    EXPECT_EQ(OpenPort(second, pty.Device(), 115200, false), 0u);
    EXPECT_EQ(ClosePort(second), 0u);
}

TEST_F(SerialPortTest, ATerminalHeldExclusivelyByAnotherProgramIsBusy) {
    // Another program's exclusive hold must make OpenPort fail with EBUSY and leave the holder's
    // flag and descriptor count as they were.
    ASSERT_EQ(ioctl(pty.Slave(), TIOCEXCL), 0);
    EXPECT_EQ(OpenPort(port, pty.Device(), 115200, false), static_cast<std::uint32_t>(EBUSY));
    EXPECT_EQ(port, kInvalidHandle);
    int exclusive = 0;
    ASSERT_EQ(ioctl(pty.Slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1) << "the refused open cleared the holder's flag";
    EXPECT_EQ(DescriptorsOpenOn(pty.Device()), 1);
}

TEST_F(SerialPortTest, TimeoutsAreKeptPerDescriptor) {
    Open();
    PseudoTerminal other;
    PortHandle otherPort = kNeverOpened;
    ASSERT_EQ(OpenPort(otherPort, other.Device(), 115200, false), 0u);
    // Changing one port's timeouts must leave the other port at kDisplayTimeouts.
    const PortTimeouts changed{1, 2, 3, 4, 5};
    EXPECT_EQ(SetPortTimeouts(port, changed), 0u);
    PortTimeouts read;
    EXPECT_EQ(GetPortTimeouts(port, read), 0u);
    EXPECT_EQ(read, changed);
    EXPECT_EQ(GetPortTimeouts(otherPort, read), 0u);
    EXPECT_EQ(read, kDisplayTimeouts);
    EXPECT_EQ(ClosePort(otherPort), 0u);
}

TEST(SerialPort, HandlesThatAreNotOpenPortsFailWithoutSideEffects) {
    // /dev/null is a valid descriptor but not a terminal, so the timeout calls must fail with
    // ENOTTY.
    const int notTerminal = open("/dev/null", O_RDWR);
    ASSERT_GE(notTerminal, 0);
    // Duplicated and closed at once, so the number was valid a moment ago and is now closed.
    const int closed = dup(STDERR_FILENO);
    ASSERT_GE(closed, 0);
    close(closed);

    struct Case {
        const char *name;
        PortHandle handle;
        std::uint32_t error;
    };
    // Each kind of handle must get EBADF from every call, with counts set to zero and output
    // structs left as they were.
    for (const Case c : {Case{"never opened", kNeverOpened, EBADF},
                         Case{"failed", kInvalidHandle, EBADF}, Case{"closed", closed, EBADF}}) {
        SCOPED_TRACE(c.name);
        std::uint8_t byte = 0;
        std::uint32_t count = 99;
        EXPECT_EQ(ReadPort(c.handle, &byte, 1, count), c.error);
        EXPECT_EQ(count, 0u);
        count = 99;
        EXPECT_EQ(WritePort(c.handle, &byte, 1, count), c.error);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(WriteExact(c.handle, &byte, 1), c.error);
        EXPECT_EQ(ClosePort(c.handle), c.error);
        termios settings{};
        // A marker value that shows whether GetPortState wrote to the struct.
        settings.c_cflag = 0x1234;
        EXPECT_EQ(GetPortState(c.handle, settings), c.error);
        EXPECT_EQ(settings.c_cflag, 0x1234u);
        EXPECT_EQ(SetPortState(c.handle, settings), c.error);
        PortTimeouts timeouts{9, 9, 9, 9, 9};
        EXPECT_EQ(GetPortTimeouts(c.handle, timeouts), c.error);
        EXPECT_EQ(timeouts, (PortTimeouts{9, 9, 9, 9, 9}));
        EXPECT_EQ(SetPortTimeouts(c.handle, timeouts), c.error);
    }

    PortTimeouts timeouts;
    EXPECT_EQ(SetPortTimeouts(notTerminal, kDisplayTimeouts), static_cast<std::uint32_t>(ENOTTY));
    EXPECT_EQ(GetPortTimeouts(notTerminal, timeouts), static_cast<std::uint32_t>(ENOTTY));
    close(notTerminal);
}

} // namespace
