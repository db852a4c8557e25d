// The network ports through Debian's ser2net, its far end a pseudo-terminal that plays the display.
#include "core/font.h"
#include "link/display_protocol.h"
#include "link/network_port.h"
#include "link/open_failure.h"
#include "link/serial_port.h"
#include "tests/support/display_stream.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/ser2net_server.h"
#include "tests/support/write_counter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Generous enough for a loaded machine; a bound that is never honoured still trips it.
constexpr auto kMargin = 3000ms;

enum class Accepter { Raw, Rfc2217 };

class NetworkPortTest : public ::testing::TestWithParam<Accepter> {
protected:
    void SetUp() override {
        if (!Ser2net::Installed())
            GTEST_SKIP() << Ser2net::kMissing;
        server.emplace(pty.Device());
    }
    void TearDown() override { Disconnect(port); }

    std::string Name() const {
        return GetParam() == Accepter::Raw ? server->SocketPort() : server->Rfc2217Port();
    }

    PseudoTerminal pty;
    std::optional<Ser2net> server;
    SerialPort port;
};

std::string AccepterName(const ::testing::TestParamInfo<Accepter> &info) {
    return info.param == Accepter::Raw ? "socket" : "rfc2217";
}

// The display at the far end: hears the probe, answers with reply, then takes count bytes.
std::vector<std::uint8_t> PlayDisplay(const PseudoTerminal &pty, const std::string &reply,
                                      std::size_t count, std::vector<std::uint8_t> &probe) {
    probe = pty.ReadMaster(2, 10s);
    pty.WriteMaster(reply);
    return pty.ReadMaster(count, 3s);
}

TEST_P(NetworkPortTest, TheProbeAndTheUploadCrossUnchanged) {
    DotMatrixFrame frame;
    DrawText(frame, U"Net 2217");
    // The reply holds the bytes telnet escapes or may translate.
    const std::string reply = std::string("V1\xFF\r\0\x11\x13Z", 9);
    std::vector<std::uint8_t> probe;
    std::vector<std::uint8_t> upload;
    std::thread display([&] { upload = PlayDisplay(pty, reply, kUploadBytes, probe); });
    const std::uint32_t opened = ConnectDevice(port, Name());
    UploadOutcome sent;
    if (opened == 0) {
        CountWritesTo(port.handle);
        sent = UploadFrame(port, frame);
    }
    display.join();
    ASSERT_EQ(opened, 0u);
    EXPECT_EQ(probe, (std::vector<std::uint8_t>{kSyn, kSyn}));
    EXPECT_EQ(port.detectionStatus, "Device detected : V1\xFF\r");
    EXPECT_EQ(sent, UploadOutcome{});
    // Held back to leave together, but still a call each.
    EXPECT_EQ(CountedWrites(), kUploadBytes);
    EXPECT_EQ(LargestCountedWrite(), 1u);
    EXPECT_EQ(upload, ExpectedStream(frame));
}

TEST_P(NetworkPortTest, EveryByteValueCrossesBothWays) {
    ASSERT_EQ(OpenPort(port.handle, Name(), kDisplayBaud, false), 0u);
    std::vector<std::uint8_t> all(256);
    std::iota(all.begin(), all.end(), 0);
    all.push_back(0xFF);
    all.push_back(0xFF);
    ASSERT_EQ(WriteExact(port.handle, all.data(), static_cast<std::uint32_t>(all.size())), 0u);
    EXPECT_EQ(pty.ReadMaster(all.size()), all);

    pty.WriteMaster(all);
    std::vector<std::uint8_t> got(all.size());
    std::uint32_t received = 0;
    EXPECT_EQ(ReadPort(port.handle, got.data(), static_cast<std::uint32_t>(got.size()), received),
              0u);
    got.resize(received);
    EXPECT_EQ(got, all);
}

// The server closing the connection is a device that went away, for reads and writes alike.
TEST_P(NetworkPortTest, AStoppedServerIsADeviceGone) {
    ASSERT_EQ(OpenPort(port.handle, Name(), kDisplayBaud, false), 0u);
    server->Stop();
    // A write into the closed connection would still be taken by the kernel; it must not be.
    std::uint8_t byte = 0;
    const std::uint32_t written = WriteExact(port.handle, &byte, 1);
    EXPECT_TRUE(DeviceGone(written)) << written;
    std::uint32_t received = 0;
    const std::uint32_t read = ReadPort(port.handle, &byte, 1, received);
    EXPECT_TRUE(DeviceGone(read)) << read;
}

INSTANTIATE_TEST_SUITE_P(Ser2net, NetworkPortTest,
                         ::testing::Values(Accepter::Raw, Accepter::Rfc2217), AccepterName);

// Only the RFC 2217 port sets the far line, and it holds while the port is open.
TEST(NetworkPort, Rfc2217SetsTheFarLine) {
    if (!Ser2net::Installed())
        GTEST_SKIP() << Ser2net::kMissing;
    PseudoTerminal pty;
    Ser2net server(pty.Device());
    termios line{};
    PortHandle raw = kNeverOpened;
    ASSERT_EQ(OpenPort(raw, server.SocketPort(), kDisplayBaud, false), 0u);
    ASSERT_EQ(WriteExact(raw, "x", 1), 0u);
    ASSERT_EQ(pty.ReadMaster(1).size(), 1u);
    ASSERT_EQ(tcgetattr(pty.Slave(), &line), 0);
    EXPECT_EQ(cfgetospeed(&line), B9600) << "socket:// must leave the far line as it is";
    EXPECT_EQ(line.c_cflag & CSTOPB, 0u);
    ClosePort(raw);

    PortHandle handle = kNeverOpened;
    // ser2net frees the device a moment after the raw accepter's client left; until then it
    // turns the other accepter's clients away.
    std::uint32_t opened = 0;
    for (int tries = 0; tries < 50; ++tries) {
        opened = OpenPort(handle, server.Rfc2217Port(), kDisplayBaud, false);
        if (!DeviceGone(opened))
            break;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(opened, 0u);
    ASSERT_EQ(tcgetattr(pty.Slave(), &line), 0);
    EXPECT_EQ(cfgetospeed(&line), B115200);
    EXPECT_EQ(cfgetispeed(&line), B115200);
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (CSTOPB | PARENB | CRTSCTS), static_cast<tcflag_t>(CSTOPB));
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
    PortTimeouts timeouts;
    EXPECT_EQ(GetPortTimeouts(handle, timeouts), 0u);
    EXPECT_EQ(timeouts, kDisplayTimeouts);
    EXPECT_EQ(ClosePort(handle), 0u);
}

// A listener with a backlog of none whose one place is taken: the next connection is never
// answered, as with a host that drops it.
struct SilentListener {
    std::uint16_t port = 0;
    int listener = LoopbackSocket(port);
    int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

    SilentListener() {
        const sockaddr_in address = LoopbackAddress(port);
        EXPECT_EQ(::listen(listener, 0), 0);
        EXPECT_EQ(::connect(filler, reinterpret_cast<const sockaddr *>(&address), sizeof address),
                  0);
    }
    ~SilentListener() {
        ::close(filler);
        ::close(listener);
    }
};

TEST(NetworkPort, AnAddressThatCannotBeReachedFailsWithinItsBound) {
    SilentListener silent;
    std::optional<PseudoTerminal> pty;
    std::optional<Ser2net> server;
    if (Ser2net::Installed()) {
        pty.emplace();
        server.emplace(pty->Device());
    }
    const std::string local = "127.0.0.1:";
    struct Case {
        const char *what;
        std::string name;
        std::uint32_t error;
        std::chrono::milliseconds bound;
    };
    std::vector<Case> cases = {
        {"refused", "socket://" + local + std::to_string(FreeTcpPort()), ECONNREFUSED, 0ms},
        {"refused, RFC 2217", "rfc2217://" + local + std::to_string(FreeTcpPort()), ECONNREFUSED,
         0ms},
        {"silent", "socket://" + local + std::to_string(silent.port), kNoConnection,
         std::chrono::duration_cast<std::chrono::milliseconds>(kConnectLimit)},
        {"not a name", "socket://127.0.0.1", EINVAL, 0ms},
        // A label longer than DNS allows: the resolver refuses it without asking a name server.
        {"unknown host", "socket://" + std::string(64, 'a') + ".example:2000", kUnknownHost, 0ms},
    };
    if (server)
        // A raw accepter passes the telnet requests on to the display, which does not answer.
        cases.push_back({"RFC 2217 to a raw accepter",
                         "rfc2217://" + local + std::to_string(server->RawTcpPort()),
                         kNoComPortServer,
                         std::chrono::duration_cast<std::chrono::milliseconds>(kAnswerLimit)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PortHandle handle = kNeverOpened;
        std::uint32_t error = 0;
        const auto took = Elapsed([&] { error = OpenPort(handle, c.name, kDisplayBaud, false); });
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(handle, kInvalidHandle);
        EXPECT_LT(took, c.bound + kMargin);
        // The message names the address and a reason of its own, not a serial device's.
        const OpenFailure failure = OpenFailureOf(c.name, error, {});
        EXPECT_EQ(failure.subject, "Address: " + c.name);
        EXPECT_EQ(failure.reason.rfind("Reason: ", 0), 0u) << failure.reason;
        EXPECT_NE(failure.hint, "");
        EXPECT_TRUE(failure.devices.empty());
    }
}

} // namespace
