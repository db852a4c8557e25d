#include "app/display_session.h"
#include "tests/support/display_stream.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/random_frames.h"

#include <QtTest>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace {

using std::chrono::milliseconds;

DotMatrixFrame Lit(int cell, int row, int column) {
    DotMatrixFrame frame;
    frame.Set(cell, row, column, 1);
    return frame;
}

const DotMatrixFrame kA = Lit(0, 0, 0);
const DotMatrixFrame kB = Lit(3, 4, 2);
const DotMatrixFrame kC = Lit(7, 6, 4);

// A clock the test moves by hand.
struct TestClock {
    PlaybackSchedule::Clock::time_point now{};
    void Advance(int ms) { now += milliseconds(ms); }
};

// A session over a document and a port of its own, a pseudo-terminal standing in for the
// display, and what the session said, in order.
struct Bench {
    PseudoTerminal display;
    DotMatrixFrame live;
    SerialPort port;
    Document doc{live};
    DisplaySession session{port, doc};
    QStringList heard;
    std::optional<UploadOutcome> failure;
    // playing, live and open as the session stood when it said the upload failed.
    QString stateAtFailure;
    QObject context;

    Bench() {
        const auto say = [this](const char *what) {
            return [this, what](bool on) {
                heard << QString::fromLatin1(what) +
                             (on ? QStringLiteral(" on") : QStringLiteral(" off"));
            };
        };
        QObject::connect(&session, &DisplaySession::playingChanged, &context, say("playing"));
        QObject::connect(&session, &DisplaySession::liveChanged, &context, say("live"));
        QObject::connect(&session, &DisplaySession::portChanged, &context, say("port"));
        QObject::connect(&session, &DisplaySession::streamFailed, &context,
                         [this](const UploadOutcome &sent) {
                             heard << QStringLiteral("streamFailed");
                             failure = sent;
                             stateAtFailure = QStringLiteral("%1 %2 %3")
                                                  .arg(int(session.IsPlaying()))
                                                  .arg(int(session.IsLive()))
                                                  .arg(int(session.IsOpen()));
                         });
    }
    ~Bench() {
        if (session.IsOpen())
            Disconnect(port);
    }

    // Open Port on the display; the probe's bytes are read.
    bool Open() {
        if (session.Open(display.Device()) != 0)
            return false;
        return display.ReadMaster(2).size() == 2;
    }
    void SetFrames(std::vector<TimedFrame> frames, bool loop) {
        doc.Change([&](Sequence &sequence) {
            sequence = Sequence(std::move(frames));
            sequence.SetLoop(loop);
        });
    }
    // The bytes of the next upload, already under way.
    std::vector<std::uint8_t> Upload() const {
        return display.ReadMaster(kUploadBytes, milliseconds(300));
    }
    // Whether the display hears nothing while the event loop runs a while.
    bool Quiet() const {
        QTest::qWait(5 * DisplaySession::kLiveGapMs);
        return display.ReadMaster(1, milliseconds(20)).empty();
    }
};

using Step = std::function<void(Bench &)>;

} // namespace

Q_DECLARE_METATYPE(Step)

class DisplaySessionTest : public QObject {
    Q_OBJECT

private slots:
    // With a clock of the test's own, Play sends the first frame at once and each later frame on
    // the first CatchUp at or after its start.
    void playSendsEachFrameWhenCatchUpFindsItDue() {
        TestClock clock;
        Bench b;
        b.session.SetClock([&clock] { return clock.now; });
        QVERIFY(b.Open());
        b.SetFrames({{kA, 100}, {kB, 300}, {kC}}, false);
        b.doc.Show(2); // at the last frame without loop, playback starts over
        b.heard.clear();
        b.session.Play();
        QCOMPARE(b.heard, QStringList{"playing on"});
        QCOMPARE(b.doc.Frames().Current(), std::size_t(0));
        QCOMPARE(b.Upload(), ExpectedStream(kA));

        // The time of each CatchUp after the start, and the frame that is current then.
        const struct {
            int at;
            std::size_t current;
            bool sent;
        } catchUps[] = {{0, 0, false},   {99, 0, false}, {100, 1, true},
                        {399, 1, false}, {400, 2, true}, {599, 2, false}};
        int at = 0;
        for (const auto &step : catchUps) {
            clock.Advance(step.at - at);
            at = step.at;
            b.session.CatchUp();
            QCOMPARE(b.doc.Frames().Current(), step.current);
            const DotMatrixFrame &due = b.doc.Frames().CurrentFrame();
            QCOMPARE(b.live, due);
            if (step.sent)
                QCOMPARE(b.Upload(), ExpectedStream(due));
            else
                QVERIFY(b.display.ReadMaster(1, milliseconds(20)).empty());
            QCOMPARE(b.session.LastSent(), std::optional(due.EncodeAll()));
            QVERIFY(b.session.IsPlaying());
        }
        clock.Advance(1);
        b.session.CatchUp();
        QVERIFY(!b.session.IsPlaying());
        QCOMPARE(b.heard, (QStringList{"playing on", "playing off"}));
        QCOMPARE(b.doc.Frames().Current(), std::size_t(2));
        QVERIFY(b.Quiet());
    }

    // On the steady clock the session's own timer plays the sequence through, every frame sent
    // in turn, with no CatchUp.
    void playRunsOnItsOwnTimer() {
        std::mt19937 random(5);
        std::vector<TimedFrame> frames;
        std::vector<std::uint8_t> expected;
        for (int i = 0; i < 5; ++i) {
            frames.push_back({RandomFrame(random), i % 2 == 0 ? 20 : 30});
            const std::vector<std::uint8_t> stream = ExpectedStream(frames.back().frame);
            expected.insert(expected.end(), stream.begin(), stream.end());
        }
        Bench b;
        QVERIFY(b.Open());
        b.SetFrames(frames, false);
        b.heard.clear();
        b.session.Play();
        QTRY_VERIFY_WITH_TIMEOUT(!b.session.IsPlaying(), 5000);
        QCOMPARE(b.display.ReadMaster(expected.size(), milliseconds(500)), expected);
        QVERIFY(b.Quiet());
        QCOMPARE(b.heard, (QStringList{"playing on", "playing off"}));
        QCOMPARE(b.doc.Frames().Current(), std::size_t(4));
        QCOMPARE(b.live, frames[4].frame);
    }

    // Whatever says aboutToEdit stops playback, and playback moves the document no further; the
    // frames playback itself shows and a direct write do not stop it.
    void anEditStopsPlayback_data() {
        QTest::addColumn<Step>("act");
        QTest::addColumn<bool>("stops");
        QTest::newRow("edit") << Step([](Bench &b) {
            b.doc.Edit([](DotMatrixFrame &f) { f.Toggle(2, 2, 2); });
        }) << true;
        QTest::newRow("edit changing nothing")
            << Step([](Bench &b) { b.doc.Edit([](DotMatrixFrame &) {}); }) << true;
        QTest::newRow("change") << Step([](Bench &b) {
            b.doc.Change([](Sequence &s) { s.SetCurrentDuration(1000); });
        }) << true;
        QTest::newRow("undo") << Step([](Bench &b) { QVERIFY(b.doc.Undo()); }) << true;
        QTest::newRow("redo with no step")
            << Step([](Bench &b) { QVERIFY(!b.doc.Redo()); }) << true;
        QTest::newRow("show") << Step([](Bench &b) { b.doc.Show(2); }) << false;
        QTest::newRow("a direct write") << Step([](Bench &b) {
            b.live.Toggle(2, 2, 2);
            b.doc.Refresh();
        }) << false;
    }
    void anEditStopsPlayback() {
        QFETCH(Step, act);
        QFETCH(bool, stops);
        TestClock clock;
        Bench b;
        b.session.SetClock([&clock] { return clock.now; });
        b.SetFrames({{kA}, {kB}, {kC}}, true);
        b.session.Play();
        clock.Advance(kDefaultDurationMs + 50);
        b.session.CatchUp();
        QCOMPARE(b.doc.Frames().Current(), std::size_t(1));
        b.heard.clear();
        act(b);
        QCOMPARE(b.session.IsPlaying(), !stops);
        QCOMPARE(b.heard, stops ? QStringList{"playing off"} : QStringList{});
        const Sequence after = b.doc.Frames();
        clock.Advance(2 * kDefaultDurationMs);
        b.session.CatchUp();
        QTest::qWait(50);
        QCOMPARE(b.doc.Frames() == after, stops);
    }

    // Live sends the live frame soon after it changes, on its own timer; the changes of one pass
    // of the event loop make one upload, of the last, and nothing goes out that the display
    // already shows.
    void liveSendsTheLastChangeSoon() {
        Bench b;
        b.live = kA;
        b.session.SetLive(true);
        QCOMPARE(b.heard, QStringList{"live on"});
        QVERIFY(b.Quiet()); // no port yet
        QVERIFY(b.Open());
        QTRY_COMPARE_WITH_TIMEOUT(b.display.PendingAtMaster(), kUploadBytes, 2000);
        QCOMPARE(b.Upload(), ExpectedStream(kA));
        QVERIFY(b.Quiet());

        b.doc.Edit([](DotMatrixFrame &f) { f = kB; });
        b.doc.Change([](Sequence &s) { s.Apply(FrameOperation::InsertBlank); });
        b.live = kC;
        b.doc.Refresh();
        QTRY_COMPARE_WITH_TIMEOUT(b.display.PendingAtMaster(), kUploadBytes, 2000);
        QCOMPARE(b.Upload(), ExpectedStream(kC));
        QVERIFY(b.Quiet());
        QCOMPARE(b.session.LastSent(), std::optional(kC.EncodeAll()));

        // Another frame shown, and shown back, before the timer runs.
        b.doc.Show(0);
        b.doc.Show(1);
        QVERIFY(b.Quiet());

        b.session.SetLive(false);
        b.doc.Edit([](DotMatrixFrame &f) { f = kA; });
        QVERIFY(b.Quiet());
        QCOMPARE(b.heard, (QStringList{"live on", "port on", "live off"}));
    }

    // When the display goes, the next upload of playback or Live fails: playback stops and Live
    // goes off before the failure is said, the port is closed, and nothing more is said.
    void aFailedUploadStopsPlaybackAndLiveFirst_data() {
        QTest::addColumn<bool>("byPlayback"); // else by a Live change
        QTest::newRow("playback") << true;
        QTest::newRow("Live") << false;
    }
    void aFailedUploadStopsPlaybackAndLiveFirst() {
        QFETCH(bool, byPlayback);
        TestClock clock;
        Bench b;
        b.session.SetClock([&clock] { return clock.now; });
        QVERIFY(b.Open());
        b.SetFrames({{kA}, {kB}, {kC}}, true);
        b.session.SetLive(true);
        b.session.Play();
        QCOMPARE(b.Upload(), ExpectedStream(kA));
        QVERIFY(b.Quiet());
        b.display.CloseMaster();
        b.heard.clear();
        if (byPlayback) {
            clock.Advance(kDefaultDurationMs);
            b.session.CatchUp();
        } else {
            b.live.Toggle(2, 2, 2);
            b.doc.Refresh();
        }
        QTRY_VERIFY_WITH_TIMEOUT(b.failure.has_value(), 2000);
        QCOMPARE(b.heard, (QStringList{"playing off", "live off", "port off", "streamFailed"}));
        QCOMPARE(b.stateAtFailure, QStringLiteral("0 0 0"));
        QVERIFY(b.failure->deviceGone);
        QVERIFY(b.failure->untaken > 0);
        QCOMPARE(StateOf(b.port.handle), PortState::Failed);
        QVERIFY(!b.session.LastSent());

        b.heard.clear();
        for (int i = 0; i < 3; ++i) {
            clock.Advance(kDefaultDurationMs);
            b.live.Toggle(2, 2, 2);
            b.doc.Refresh();
            b.session.CatchUp();
            QTest::qWait(20);
        }
        QVERIFY(b.heard.isEmpty());
    }

    // TEST sends the live frame when a port is open and tells nothing otherwise; a device found
    // gone is disconnected, which is said, but TEST is not playback or Live and stops neither.
    void testSendsTheLiveFrame_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("never opened") << "never" << false << QStringList{};
        QTest::newRow("failed to open") << "failed" << false << QStringList{};
        QTest::newRow("open") << "open" << true << QStringList{};
        QTest::newRow("device gone") << "gone" << true << QStringList{"port off"};
    }
    void testSendsTheLiveFrame() {
        QFETCH(QString, port);
        QFETCH(bool, answered);
        QFETCH(QStringList, heard);
        Bench b;
        b.live = kB;
        if (port == "failed")
            QCOMPARE(b.session.Open("/nonexistent/ttyX"), std::uint32_t(ENOENT));
        if (port == "open" || port == "gone")
            QVERIFY(b.Open());
        if (port == "gone")
            b.display.CloseMaster();
        b.session.SetLive(true);
        b.heard.clear();

        const std::optional<UploadOutcome> sent = b.session.Test();
        QCOMPARE(sent.has_value(), answered);
        QCOMPARE(b.heard, heard);
        QVERIFY(!b.failure);
        QVERIFY(b.session.IsLive());
        if (port == "open") {
            QCOMPARE(*sent, UploadOutcome{});
            QCOMPARE(b.Upload(), ExpectedStream(kB));
        }
        if (port == "gone") {
            QVERIFY(sent->deviceGone);
            QVERIFY(!b.session.IsOpen());
        }
    }

    // portChanged tells the port's state on the first CatchUp, then only when it changes: at
    // once by Open, and by the first CatchUp after the port closed behind the session's back,
    // which also forgets what was sent.
    void portChangedSaysEachChangeOnce() {
        for (const bool openBefore : {false, true}) {
            Bench b;
            if (openBefore) {
                QCOMPARE(ConnectDevice(b.port, b.display.Device()), 0u);
                b.display.ReadMaster(2);
            }
            b.session.CatchUp();
            b.session.CatchUp();
            QCOMPARE(b.heard, QStringList{openBefore ? "port on" : "port off"});
        }

        Bench b;
        b.session.CatchUp();
        b.heard.clear();
        QVERIFY(b.Open());
        QCOMPARE(b.heard, QStringList{"port on"});
        b.session.CatchUp();
        QVERIFY(b.Open()); // opened again: still open, nothing to tell
        b.session.SetLive(true);
        QTRY_VERIFY_WITH_TIMEOUT(b.session.LastSent().has_value(), 2000);
        b.Upload();
        b.session.CatchUp();
        QCOMPARE(b.heard, (QStringList{"port on", "live on"}));

        Disconnect(b.port);
        QCOMPARE(b.heard, (QStringList{"port on", "live on"}));
        b.session.CatchUp();
        b.session.CatchUp();
        QCOMPARE(b.heard, (QStringList{"port on", "live on", "port off"}));
        QVERIFY(!b.session.LastSent());
    }
};

QTEST_GUILESS_MAIN(DisplaySessionTest)
#include "display_session_test.moc"
