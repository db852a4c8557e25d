// The session attached to orvaned as built, whose display is the far end of a pseudo-terminal
// that the test plays, beside a client of the service's own that keeps a message queued.
#include "app/display_session.h"
#include "core/service_protocol.h"
#include "tests/support/child_process.h"
#include "tests/support/display_far_end.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/service_client.h"

#include <QtTest>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

DotMatrixFrame Lit(int cell, int row, int column) {
    DotMatrixFrame frame;
    frame.Set(cell, row, column, 1);
    return frame;
}

struct Bench {
    ScratchFolder folder;
    PseudoTerminal pty;
    DisplayFarEnd display{pty};
    std::string socket = folder / "orvaned.sock";
    ChildProcess service{
        ORVANED_PATH,
        {"--port", pty.Device(), "--socket", socket, "--state", folder / "orvaned.state"}};
    // Connected once the service listens, so the session finds the socket.
    ServiceClient client{socket};
    DotMatrixFrame live;
    SerialPort port;
    Document doc{live};
    std::unique_ptr<DisplaySession> session = std::make_unique<DisplaySession>(port, doc);
    std::optional<UploadOutcome> failure;
    QObject context;

    Bench() {
        QObject::connect(session.get(), &DisplaySession::streamFailed, &context,
                         [this](const UploadOutcome &sent) { failure = sent; });
    }
    ~Bench() {
        session.reset();
        service.Signal(SIGTERM);
        service.Finish();
    }
    bool Greeted() { return client.Valid() && client.ReadLine() == ServiceGreeting(); }
    // Draws frame as a user would with Live on, and sends the change as the tick would.
    void Draw(const DotMatrixFrame &frame) {
        doc.Edit([&frame](DotMatrixFrame &f) { f = frame; });
        session->CatchUp();
    }
    QString Queue() { return QString::fromStdString(client.Request("list")); }
};

const DotMatrixFrame kQueued = TextFrame("QUEUED");
const QString kWindowId = QString::fromStdString(ServiceAttachment::WindowId());

using LetGo = std::function<void(Bench &)>;

} // namespace

Q_DECLARE_METATYPE(LetGo)

class AttachedSessionTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowDrawsOverTheQueueAndLeavesItAsItWas_data() {
        QTest::addColumn<LetGo>("letGo");
        QTest::newRow("EXIT") << LetGo([](Bench &b) { b.session->Close(); });
        // Gone before it could close: the attachment lets go on its own.
        QTest::newRow("the session ends") << LetGo([](Bench &b) { b.session.reset(); });
        QTest::newRow("Open Port on another entry") << LetGo([](Bench &b) {
            PseudoTerminal other;
            QCOMPARE(b.session->Open(other.Device()), 0u);
            QVERIFY(!b.session->IsAttached());
        });
    }
    void theWindowDrawsOverTheQueueAndLeavesItAsItWas() {
        QFETCH(LetGo, letGo);
        Bench b;
        QVERIFY(b.Greeted());
        QCOMPARE(b.client.Request("post id=queued text QUEUED"), std::string("ok id=queued added"));
        QVERIFY(b.display.AwaitFrame(kQueued));

        QCOMPARE(b.session->Open(b.socket), 0u);
        QVERIFY(b.session->IsOpen());
        QCOMPARE(b.port.detectionStatus, DisplaySession::kServiceAttached + b.socket);
        b.session->SetLive(true);
        for (const DotMatrixFrame &frame : {Lit(0, 0, 0), Lit(7, 6, 4)}) {
            b.Draw(frame);
            QCOMPARE(b.display.Next(), std::optional(frame));
        }
        const DotMatrixFrame tested = Lit(3, 3, 3);
        b.doc.Edit([&tested](DotMatrixFrame &f) { f = tested; });
        QCOMPARE(b.session->Test(), std::optional(UploadOutcome{}));
        QCOMPARE(b.display.Next(), std::optional(tested));
        QCOMPARE(b.Queue(),
                 "ok 2 " + kWindowId + ",foreground,forever,showing queued,info,forever");

        letGo(b);
        QCOMPARE(b.display.Next(), std::optional(kQueued));
        QCOMPARE(b.Queue(), QStringLiteral("ok 1 queued,info,forever,showing"));
        QVERIFY(!b.failure);
    }

    // An alert posted while the window draws takes over; what the window drew meanwhile shows
    // when it ends.
    void anAlertStillInterrupts() {
        Bench b;
        QVERIFY(b.Greeted());
        QCOMPARE(b.session->Open(b.socket), 0u);
        b.session->SetLive(true);
        const DotMatrixFrame first = Lit(1, 1, 1);
        b.Draw(first);
        QVERIFY(b.display.AwaitFrame(first));

        QCOMPARE(b.client.Request("post id=alarm priority=alert for=0.5 text ALERT"),
                 std::string("ok id=alarm added"));
        QCOMPARE(b.display.Next(), std::optional(TextFrame("ALERT")));
        const DotMatrixFrame second = Lit(6, 5, 4);
        b.Draw(second);
        QCOMPARE(b.display.Next(), std::optional(second));
        QVERIFY(!b.failure);
    }

    // A service that went away shows as a device gone, for TEST and for Live alike.
    void aServiceGoneIsAFailedUpload() {
        Bench b;
        QVERIFY(b.Greeted());
        QCOMPARE(b.session->Open(b.socket), 0u);
        b.session->SetLive(true);
        b.service.Signal(SIGTERM);
        b.service.Finish();
        b.Draw(Lit(2, 2, 2));
        QVERIFY(b.failure);
        QVERIFY(b.failure->deviceGone);
        QCOMPARE(b.failure->untaken, kUploadBytes);
        QVERIFY(!b.session->IsOpen());
        QVERIFY(!b.session->IsLive());
        QCOMPARE(b.session->Test(), std::nullopt);
    }

    // A socket file that nobody accepts on (its service died) fails as a port that is not there.
    void aDeadSocketDoesNotAttach() {
        ScratchFolder folder;
        const std::string path = folder / "dead.sock";
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(fd);

        DotMatrixFrame live;
        SerialPort port;
        Document doc{live};
        DisplaySession session(port, doc);
        QCOMPARE(session.Open(path), std::uint32_t(ECONNREFUSED));
        QVERIFY(!session.IsOpen());
        QCOMPARE(port.detectionStatus, std::string(DisplaySession::kServiceNotFound));
    }
};

QTEST_GUILESS_MAIN(AttachedSessionTest)
#include "attached_session_test.moc"
