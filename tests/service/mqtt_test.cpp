// orvaned with --mqtt, run as built against Debian's mosquitto: what is published reaches the
// display at the far end of a pseudo-terminal, the service tells the broker how it stands, and
// nothing published can stop it.
#include "core/service_protocol.h"
#include "tests/support/child_process.h"
#include "tests/support/display_far_end.h"
#include "tests/support/file_bytes.h"
#include "tests/support/loopback.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/notify_socket.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/service_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Runs the built orvaned as a child process against a local mosquitto broker and checks what
// reaches the display at the far end of a pseudo-terminal, what the service publishes under
// orvane/shop/, and what its stderr log says. The MqttTest fixture skips each test when mosquitto
// is missing, owns the broker, the pseudo-terminal and a scratch folder for the socket and files,
// and starts and stops the service through Start and Finish. A test that needs a TLS or login
// broker replaces m_broker before it calls Start, because Start passes the broker's URL to the
// service. Tests that expect the service never to come online spawn it directly instead of through
// Start. The last test needs no broker; it only checks that bad MQTT arguments end the program
// with status 2.
const std::string kService = ORVANED_PATH;
const DotMatrixFrame kBlank;

class MqttTest : public ::testing::Test {
protected:
    // The skip comes before any broker is made, so on a host without mosquitto no test body runs
    // and m_broker stays null.
    void SetUp() override {
        if (!MosquittoBroker::Installed())
            GTEST_SKIP() << MosquittoBroker::kMissing;
        m_broker = std::make_unique<MosquittoBroker>();
    }

    // orvaned on the broker as NAME "shop", and online there.
    void Start(const std::vector<std::string> &extra = {}) {
        // --no-state keeps state from earlier runs out of each test; the socket lives in the
        // scratch folder so ServiceClient can reach it by the same path.
        std::vector<std::string> args = {
            "--port",     m_pty.Device(), "--socket",      m_folder / "orvaned.sock",
            "--no-state", "--mqtt",       m_broker->Url(), "--name",
            "shop"};
        args.insert(args.end(), extra.begin(), extra.end());
        m_service = std::make_unique<ChildProcess>(kService, args);
        // The wait for "online" on the state topic makes each later Publish come after the service
        // has announced itself. An ASSERT in a helper ends only the helper, not the calling test.
        ASSERT_TRUE(m_broker->Await(Topic("state"), "online"));
    }
    // Ends orvaned with SIGTERM; its log.
    std::string Finish() {
        // SIGTERM asks for the clean stop, which the TheStateReadsOffline test expects to leave
        // "offline" on the state topic; Err is the child's stderr, which tests search for log
        // lines.
        m_service->Signal(SIGTERM);
        m_service->Finish();
        return m_service->Err();
    }
    // Topic("state") gives "orvane/shop/state", matching --name shop in Start; after a rename the
    // tests spell the other name's topics out in full.
    static std::string Topic(const std::string &leaf) { return "orvane/shop/" + leaf; }
    // With retain set, the broker keeps the payload for later subscribers; the tests use this to
    // set standing content.
    bool Publish(const std::string &payload, bool retain = false) {
        return m_broker->Publish(Topic("message"), payload, retain);
    }

    // Members are built in declaration order, so m_pty exists before m_display is built from it,
    // and destroyed in reverse, so the service goes before the broker, the terminal and the
    // folder.
    ScratchFolder m_folder;
    PseudoTerminal m_pty;
    DisplayFarEnd m_display{m_pty};
    std::unique_ptr<MosquittoBroker> m_broker;
    std::unique_ptr<ChildProcess> m_service;
};

TEST_F(MqttTest, APublishedTextReachesTheDisplayAndTheServiceSaysWhatShows) {
    Start();
    // What shows is said from the start.
    EXPECT_EQ(m_broker->Read(Topic("showing")), R"({"id":null})");
    // A bare string payload is text; it becomes the first message, with id m1 at priority info.
    ASSERT_TRUE(Publish("HELLO"));
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("HELLO")));
    EXPECT_TRUE(
        m_broker->Await(Topic("showing"), R"({"id":"m1","priority":"info","text":"HELLO"})"));
    // A notice of static text shows for its time, and then the display is dark again.
    EXPECT_TRUE(m_display.AwaitFrame(kBlank, 8s));
    EXPECT_TRUE(m_broker->Await(Topic("showing"), R"({"id":null})"));

    // A withdrawal and a clear reach the queue the socket's clients share.
    ASSERT_TRUE(Publish(R"({"text":"KEEP","id":"k","for":60})"));
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("KEEP")));
    ASSERT_TRUE(m_broker->Publish(Topic("withdraw"), "k"));
    EXPECT_TRUE(m_display.AwaitFrame(kBlank));
    // The client connects only now; the first line it reads must be the greeting.
    ServiceClient client(m_folder / "orvaned.sock");
    ASSERT_EQ(client.ReadLine(), ServiceGreeting());
    EXPECT_EQ(client.Request("post id=local text LOCAL"), "ok id=local added");
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("LOCAL")));
    // An empty payload on the clear topic also removes the post made over the socket, which the
    // "ok 0" from list confirms.
    ASSERT_TRUE(m_broker->Publish(Topic("clear"), ""));
    EXPECT_TRUE(m_display.AwaitFrame(kBlank));
    EXPECT_EQ(client.Request("list"), "ok 0");
    // The far end counted no errors over the whole exchange.
    EXPECT_EQ(m_display.Errors(), 0u);
}

// The service must publish Home Assistant discovery configs for a text entity and a notify entity
// under the object id orvane_shop.
TEST_F(MqttTest, HomeAssistantFindsATextAndANotifyEntityOfOneDevice) {
    Start();
    const struct {
        const char *component;
        const char *object;
        bool retain;
    } entities[] = {{"text", "standing", true}, {"notify", "notice", false}};
    std::vector<Json> devices;
    for (const auto &entity : entities) {
        // For example the first entity gives "homeassistant/text/orvane_shop/standing/config".
        const std::string topic = std::string("homeassistant/") + entity.component +
                                  "/orvane_shop/" + entity.object + "/config";
        const std::optional<std::string> payload = m_broker->Read(topic);
        ASSERT_TRUE(payload) << topic;
        const Json config = Json::parse(*payload);
        EXPECT_EQ(config.value("command_topic", ""), Topic("message")) << topic;
        // The fallback is the opposite of the expected value, so a config without a retain key
        // fails instead of passing by default.
        EXPECT_EQ(config.value("retain", !entity.retain), entity.retain) << topic;
        EXPECT_EQ(config.value("availability_topic", ""), Topic("state")) << topic;
        EXPECT_FALSE(config.value("unique_id", "").empty()) << topic;
        devices.push_back(config.at("device"));
    }
    // Both configs carry the same device object, so Home Assistant groups the two entities under
    // one device.
    EXPECT_EQ(devices[0], devices[1]);
    EXPECT_EQ(devices[0].at("identifiers"), Json({"orvane_shop"}));
}

TEST_F(MqttTest, AnAlertInterruptsAndTheStandingMessageComesBack) {
    // Next returns the frames one after another, so each EXPECT_EQ also proves that no other frame
    // came in between.
    Start();
    ASSERT_TRUE(Publish("STAND", true));
    ASSERT_TRUE(m_display.AwaitFrame(TextFrame("STAND")));
    // A half-second alert is short enough for STAND to come back within the next Next call.
    ASSERT_TRUE(Publish(R"({"text":"ALERT","priority":"alert","for":0.5})"));
    EXPECT_EQ(m_display.Next(), TextFrame("ALERT"));
    EXPECT_EQ(m_display.Next(), TextFrame("STAND"));

    // A notice at the default priority interrupts it too; new standing content replaces the old,
    // whatever its id; an empty retained payload takes it away.
    ASSERT_TRUE(Publish(R"({"text":"NEWS","repeat":1})"));
    EXPECT_EQ(m_display.Next(), TextFrame("NEWS"));
    EXPECT_EQ(m_display.Next(), TextFrame("STAND"));
    // A retained payload with its own id replaces STAND; it is not queued beside it.
    ASSERT_TRUE(Publish(R"({"text":"OTHER","id":"sign"})", true));
    EXPECT_EQ(m_display.Next(), TextFrame("OTHER"));
    ASSERT_TRUE(Publish("", true));
    EXPECT_EQ(m_display.Next(), kBlank);
    // No frame within 1.5s: once the empty retained payload blanked the display, STAND was not
    // queued behind OTHER.
    EXPECT_FALSE(m_display.Next(1500ms)) << "the old standing content must not come back";
}

TEST_F(MqttTest, ARestartedBrokerIsReconnectedAndRetainedContentShowsAgain) {
    // The broker keeps nothing across Stop and Start, so the retained BEFORE is gone after the
    // restart.
    Start();
    ASSERT_TRUE(Publish("BEFORE", true));
    ASSERT_TRUE(m_display.AwaitFrame(TextFrame("BEFORE")));
    m_broker->Stop();
    m_broker->Start();
    // The broker kept nothing; the service says it is online again and takes what comes.
    ASSERT_TRUE(m_broker->Await(Topic("state"), "online", 15s));
    ASSERT_TRUE(Publish("AFTER", true));
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("AFTER")));

    // A service started afresh shows the retained content at once.
    const std::string log = Finish();
    EXPECT_NE(log.find("mqtt: lost the broker"), std::string::npos) << log;
    Start();
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("AFTER")));
}

TEST_F(MqttTest, TheStateReadsOfflineAfterAStopAndAfterSigkill) {
    Start();
    // After a clean stop the service has left "offline" on the state topic.
    Finish();
    EXPECT_EQ(m_broker->Read(Topic("state")), "offline");
    Start();
    // SIGKILL gives the service no chance to publish, so the "offline" awaited next can only be
    // the last will the broker holds.
    m_service->Signal(SIGKILL);
    m_service->Finish();
    // The broker publishes the last will.
    EXPECT_TRUE(m_broker->Await(Topic("state"), "offline"));
}

// mqtts:// is TLS to a broker whose certificate the CA file's CA signed, and to no other.
TEST_F(MqttTest, AnMqttsBrokerIsReachedUnderItsCaAndRefusedUnderAnother) {
    // No login (nullopt) and a TLS listener; the service gets the broker's own CA through
    // --mqtt-ca.
    m_broker = std::make_unique<MosquittoBroker>(std::nullopt, MosquittoBroker::Transport::Tls);
    Start({"--mqtt-ca", m_broker->CaFile()});
    ASSERT_TRUE(Publish("SECURE"));
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("SECURE")));
    Finish();

    // MakeCa writes a second CA, other.pem, into the scratch folder; it did not sign the broker's
    // certificate.
    MosquittoBroker::MakeCa(m_folder.Path(), "other");
    // Spawned directly, because Start would wait for an "online" that never comes.
    m_service = std::make_unique<ChildProcess>(
        kService,
        std::vector<std::string>{"--port", m_pty.Device(), "--socket", m_folder / "orvaned.sock",
                                 "--no-state", "--mqtt", m_broker->Url(), "--name", "shop",
                                 "--mqtt-ca", m_folder / "other.pem"});
    // After 2s the state topic still reads the "offline" the first run left on its clean stop,
    // since the second run never connects.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(m_broker->Read(Topic("state")), "offline");
    const std::string log = Finish();
    // The log must carry the TLS verification failure and the service's "trying again", naming the
    // broker's URL.
    EXPECT_NE(log.find("can't reach the broker at " + m_broker->Url() +
                       ": A TLS error occurred (error:0A000086:SSL routines::certificate verify "
                       "failed); trying again"),
              std::string::npos)
        << log;
}

// A broker that never answers the connection leaves the stop prompt: a listener whose backlog is
// full drops each new SYN, so the service's connection stays pending as it does behind a
// firewall that drops packets.
TEST_F(MqttTest, AStopIsNotHeldByABrokerThatNeverAnswers) {
    // Port 0 lets LoopbackSocket choose a free port and write it back.
    std::uint16_t port = 0;
    const int silent = LoopbackSocket(port);
    // A backlog of 0, filled by the three non-blocking connects below; their results are not
    // checked because a non-blocking connect only starts the attempt.
    ASSERT_EQ(::listen(silent, 0), 0);
    const sockaddr_in address = LoopbackAddress(port);
    std::vector<int> backlog;
    for (int i = 0; i < 3; ++i) {
        backlog.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(backlog.back(), reinterpret_cast<const sockaddr *>(&address), sizeof address);
    }
    m_service = std::make_unique<ChildProcess>(
        kService, std::vector<std::string>{
                      "--port", m_pty.Device(), "--socket", m_folder / "orvaned.sock", "--no-state",
                      "--mqtt", "mqtt://127.0.0.1:" + std::to_string(port), "--name", "shop"});
    // The first blank frame shows that the service is up and driving the display while its
    // connection to the port is pending.
    ASSERT_TRUE(m_display.AwaitFrame(kBlank)) << m_service->Err();
    // The connection under way.
    std::this_thread::sleep_for(1s);
    m_service->Signal(SIGTERM);
    // Finish waits up to 10s; the sockets stay open until then so the listener is full the whole
    // time.
    m_service->Finish(10s);
    for (const int fd : backlog)
        ::close(fd);
    ::close(silent);
    // SIGTERM as the end signal means the service stopped on the SIGTERM it was sent; any other
    // end, as the message says, means the stop waited for the broker.
    EXPECT_EQ(m_service->EndSignal(), SIGTERM) << "the stop waited for the broker";
}

TEST_F(MqttTest, ABrokerThatWantsALoginGetsTheUserAndThePasswordFromItsFileAndNothingShowsIt) {
    const std::string password = "s3cret-Word";
    // The broker accepts only the user orvane with this password.
    m_broker = std::make_unique<MosquittoBroker>(MosquittoBroker::Login{"orvane", password});
    const std::string file = m_folder / "password";
    // The file has a trailing line feed; only the first line is the password.
    WriteFile(file, password + "\n");
    Start({"--mqtt-user", "orvane", "--mqtt-password-file", file});
    ASSERT_TRUE(Publish("LOGGED"));
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("LOGGED")));
    // The password appears nowhere in the log of the whole run.
    EXPECT_EQ(Finish().find(password), std::string::npos);

    // A wrong password is refused, said once, and the service serves its socket all the same.
    WriteFile(file, "wrong\n");
    // Spawned directly, because with the wrong password the service never comes online.
    m_service = std::make_unique<ChildProcess>(
        kService,
        std::vector<std::string>{"--port", m_pty.Device(), "--socket", m_folder / "orvaned.sock",
                                 "--no-state", "--mqtt", m_broker->Url(), "--name", "shop",
                                 "--mqtt-user", "orvane", "--mqtt-password-file", file});
    // 3.5s leaves time for the refusal and for further attempts, so the single "refused" checked
    // below is not just the first try.
    std::this_thread::sleep_for(3500ms);
    ServiceClient client(m_folder / "orvaned.sock");
    ASSERT_EQ(client.ReadLine(), ServiceGreeting());
    // Although the broker refused it, the service answers over its socket.
    EXPECT_TRUE(client.Request("status").starts_with("ok open "));
    const std::string log = Finish();
    const std::size_t refused = log.find("refused the connection: Not authorized");
    EXPECT_NE(refused, std::string::npos) << log;
    // A search from just past the first "refused" finds no second one.
    EXPECT_EQ(log.find("refused", refused + 1), std::string::npos) << log;
}

// The broker's keys in the settings file, rewritten before each SIGHUP; the notification of
// readiness tells when the reload is done.
TEST_F(MqttTest, AReloadConnectsAgainUnderChangedBrokerSettingsAndOnlyThen) {
    // Readiness notifications come on this socket, and each reload is awaited by its READY=1.
    NotifySocket notify(m_folder / "notify");
    ASSERT_TRUE(notify.Valid());
    const std::string config = m_folder / "orvaned.toml";
    // Each call rewrites the whole file: the fixed port, socket and no state, then the keys given.
    const auto settings = [&](const std::string &more) {
        WriteFile(config, "port = \"" + m_pty.Device() + "\"\nsocket = \"" +
                              m_folder / "orvaned.sock" + "\"\nstate = false\n" + more);
    };
    // An ASSERT in the lambda ends only the lambda, so a missed READY=1 shows as a failure but the
    // test goes on.
    const auto reload = [&] {
        m_service->Signal(SIGHUP);
        ASSERT_FALSE(notify.Await("READY=1").empty());
    };
    const std::string broker = "mqtt = \"" + m_broker->Url() + "\"\n";
    settings(broker + "name = \"shop\"\n");
    // Only --config: every setting, the broker's included, comes from the file.
    m_service =
        std::make_unique<ChildProcess>(kService, std::vector<std::string>{"--config", config},
                                       std::vector<std::string>{notify.Environment()});
    ASSERT_FALSE(notify.Await("READY=1").empty()) << m_service->Err();
    ASSERT_TRUE(m_broker->Await(Topic("state"), "online"));
    ASSERT_TRUE(Publish("SHOP", true));
    ASSERT_TRUE(m_display.AwaitFrame(TextFrame("SHOP")));

    // Under another name: the old one says offline and its standing content goes; the new
    // name's topics are the ones taken.
    settings(broker + "name = \"hall\"\nidle = \"text IDLE\"\n");
    reload();
    EXPECT_TRUE(m_broker->Await("orvane/hall/state", "online"));
    EXPECT_TRUE(m_broker->Await(Topic("state"), "offline"));
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("IDLE")));
    ASSERT_TRUE(m_broker->Publish("orvane/hall/message", "HALL"));
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("HALL")));

    // Settings that do not go together refuse the reload whole; a reload that leaves the
    // broker's keys as they were does not connect again.
    settings(broker + "name = \"hall\"\nmqtt-ca = \"/etc/hosts\"\nidle = \"text BAD\"\n");
    reload();
    // The broker's keys are the same as before, so only idle changes and the service does not
    // connect again.
    settings(broker + "name = \"hall\"\nidle = \"text SAME\"\n");
    reload();
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("SAME")));

    // Without mqtt the service leaves the broker and goes on serving its socket.
    settings("idle = \"text OFF\"\n");
    reload();
    EXPECT_TRUE(m_broker->Await("orvane/hall/state", "offline"));
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("OFF")));
    for (const DotMatrixFrame &frame : m_display.Frames())
        EXPECT_NE(frame, TextFrame("BAD"));

    const std::string log = Finish();
    // The log lines name the changed keys after "reloaded": both idle and name for the rename,
    // idle alone when the broker's keys stay, mqtt none when the broker goes.
    EXPECT_NE(log.find("reloaded " + config + ": idle 'text IDLE', name hall\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("mqtt-ca is for an mqtts:// URL\n"), std::string::npos) << log;
    EXPECT_NE(log.find("reloaded " + config + ": idle 'text SAME'\n"), std::string::npos) << log;
    EXPECT_NE(log.find("reloaded " + config + ": idle 'text OFF', mqtt none\n"), std::string::npos)
        << log;
    std::size_t connections = 0;
    // Moving one past each hit counts every "mqtt: connected to " line: one at start and one after
    // the rename make 2.
    for (std::size_t at = 0; (at = log.find("mqtt: connected to ", at)) != std::string::npos; ++at)
        ++connections;
    EXPECT_EQ(connections, 2u) << log;
}

// A password changed in its file is taken at the next reload, and never logged.
TEST_F(MqttTest, AReloadReadsThePasswordFileAgain) {
    // The broker wants the password "right", and the file first holds "wrong".
    m_broker = std::make_unique<MosquittoBroker>(MosquittoBroker::Login{"orvane", "right"});
    const std::string file = m_folder / "password";
    WriteFile(file, "wrong\n");
    NotifySocket notify(m_folder / "notify");
    ASSERT_TRUE(notify.Valid());
    // XDG_CONFIG_HOME points the default settings path into the scratch folder, where no settings
    // file exists.
    m_service = std::make_unique<ChildProcess>(
        kService,
        std::vector<std::string>{"--port", m_pty.Device(), "--socket", m_folder / "orvaned.sock",
                                 "--no-state", "--mqtt", m_broker->Url(), "--name", "shop",
                                 "--mqtt-user", "orvane", "--mqtt-password-file", file},
        std::vector<std::string>{"XDG_CONFIG_HOME=" + m_folder.Path().string(),
                                 notify.Environment()});
    ASSERT_FALSE(notify.Await("READY=1").empty()) << m_service->Err();
    // The file is rewritten before SIGHUP, so the reload reads the new password and the service
    // comes online within 15s.
    WriteFile(file, "right\n");
    m_service->Signal(SIGHUP);
    EXPECT_TRUE(m_broker->Await(Topic("state"), "online", 15s));
    const std::string log = Finish();
    EXPECT_NE(log.find(": a new MQTT password\n"), std::string::npos) << log;
    // "right" is nowhere in the log, though the reload noted that the password changed.
    EXPECT_EQ(log.find("right"), std::string::npos) << log;
}

TEST_F(MqttTest, BadPayloadsAreDroppedWithALineEachAndTheServiceStillServes) {
    Start();
    // 100000 nested brackets; with the 10 MiB payload below it tests that depth and size are
    // dropped, not followed.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string bad[] = {
        "\xff\xfe not UTF-8",
        "[1, 2]",
        R"({"text":"x","mode":"blink"})",
        R"({"text":"x")",
        R"({"text":"x","priority":"urgent"})",
        R"({"text":"x","for":-1})",
        R"({"text":"x","colour":"red"})",
        R"({"frames":["not a frame","nor this"]})",
        R"({"text":"far too long for eight cells","mode":"static"})",
        "{\"text\":" + deep + "}",
        std::string(10 * 1024 * 1024, 'x'),
    };
    for (const std::string &payload : bad)
        ASSERT_TRUE(Publish(payload)) << payload.substr(0, 40);
    // A withdrawal of an id that was never posted is dropped too, which is the +1 in the count
    // below.
    ASSERT_TRUE(m_broker->Publish(Topic("withdraw"), "no id at all"));
    ASSERT_TRUE(Publish("STILL"));
    EXPECT_TRUE(m_display.AwaitFrame(TextFrame("STILL")));
    // No bad payload ever reached the display: every frame is blank or STILL.
    for (const DotMatrixFrame &frame : m_display.Frames())
        EXPECT_TRUE(frame == kBlank || frame == TextFrame("STILL"));
    const std::string log = Finish();
    std::size_t dropped = 0;
    for (std::size_t at = 0; (at = log.find("mqtt: dropped ", at)) != std::string::npos; ++at)
        ++dropped;
    EXPECT_EQ(dropped, std::size(bad) + 1) << log;
    // Under 8000 bytes of log for 12 drops, one of them 10 MiB: no line echoes its payload whole.
    EXPECT_LT(log.size(), 8000u) << "each drop is one short line";
}

// Each case adds its arguments to a fixed base; the run must end with status 2 and a message
// containing the case's text.
TEST(MqttStart, BadMqttArgumentsEndItAtOnce) {
    ScratchFolder folder;
    const std::string socket = folder / "s.sock";
    const struct {
        std::vector<std::string> args;
        const char *says;
    } cases[] = {
        {{"--mqtt", "http://broker"}, "--mqtt needs mqtt://HOST[:PORT]"},
        {{"--mqtt", "mqtt://broker:0"}, "--mqtt needs"},
        {{"--name", "shop"}, "name needs mqtt"},
        {{"--mqtt", "mqtt://broker", "--name", "a/b"}, "--name needs"},
        {{"--mqtt", "mqtt://broker", "--mqtt-ca", "/etc/hosts"}, "mqtt-ca is for an mqtts://"},
        {{"--mqtt", "mqtt://broker", "--mqtt-password-file", "/etc/hosts"},
         "mqtt-password-file needs mqtt-user"},
        {{"--mqtt", "mqtt://broker", "--mqtt-user", "u", "--mqtt-password-file",
          folder / "missing"},
         "can't read a password"},
    };
    for (const auto &c : cases) {
        // /dev/null as the port: the bad arguments end the program before the port is used.
        std::vector<std::string> args = {"--port", "/dev/null", "--socket", socket, "--no-state"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProgramResult result = RunProgram(kService, args);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

} // namespace
