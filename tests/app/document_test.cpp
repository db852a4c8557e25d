/*
 * Checks what a Document over a live frame does and what it says about it: each test builds a Doc,
 * often records its aboutToEdit, changed and undoStateChanged signals with a Heard, runs steps
 * from a data table, then compares frames, the undo and redo state, dirtiness and the last file.
 * The cases cover edits, changes, Show, Refresh after direct writes to the live frame, undo of
 * whole strokes, LOAD and SAVE, and failed file operations that must leave everything as it was.
 */
#include "app/document.h"
#include "core/pattern_file.h"
#include "core/sequence_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

#include <QtTest>
#include <array>
#include <cerrno>
#include <functional>
#include <initializer_list>

namespace {

// A frame with the given dots lit, each as {cell, row, column}.
DotMatrixFrame Lit(std::initializer_list<std::array<int, 3>> dots) {
    // Starts from a default frame, which the tests treat as dark, and lights each listed dot; a
    // dot listed twice simply stays lit.
    DotMatrixFrame frame;
    for (const auto &[cell, row, column] : dots)
        frame.Set(cell, row, column, 1);
    return frame;
}

// Three frames that differ from one another and from a dark frame, so any comparison tells which
// of them is held.
const DotMatrixFrame kA = Lit({{0, 0, 0}, {7, 6, 4}});
const DotMatrixFrame kB = Lit({{3, 3, 2}});
const DotMatrixFrame kC = Lit({{1, 2, 0}, {5, 0, 4}});

// A document over a live frame of its own.
struct Doc {
    // Declared before doc, because members are built in declaration order and doc is built over
    // this frame.
    DotMatrixFrame live;
    Document doc;
    explicit Doc(const DotMatrixFrame &start = {}) : live(start), doc(live) {}
};

// What a document says, in order.
struct Heard {
    QStringList events;
    // The undo state it last told, as it starts.
    bool canUndo = false;
    bool canRedo = false;
    // Every connection is made with this as its context, so all of them are dropped when the Heard
    // is destroyed.
    QObject context;

    explicit Heard(Document &doc) {
        QObject::connect(&doc, &Document::aboutToEdit, &context,
                         [this] { events << QStringLiteral("aboutToEdit"); });
        QObject::connect(&doc, &Document::changed, &context,
                         [this] { events << QStringLiteral("changed"); });
        // Keeps the last pair told, so a test can compare it with CanUndo and CanRedo once its
        // calls are done.
        QObject::connect(&doc, &Document::undoStateChanged, &context, [this](bool undo, bool redo) {
            events << QStringLiteral("undo %1 redo %2").arg(int(undo)).arg(int(redo));
            canUndo = undo;
            canRedo = redo;
        });
    }
};

using Step = std::function<void(Doc &)>;

// Goes through Change, so setting the work is itself one undoable step that announces itself and
// leaves the document dirty.
void SetWork(Document &doc, const Sequence &work) {
    doc.Change([&](Sequence &sequence) { sequence = work; });
}

// A frame given without a duration gets kDefaultDurationMs; setting that duration again is
// therefore a change that changes nothing.
Sequence Frames(std::initializer_list<TimedFrame> frames, bool loop = false) {
    Sequence sequence{std::vector<TimedFrame>(frames)};
    sequence.SetLoop(loop);
    return sequence;
}

} // namespace

// Lets the data tables hold Step values in their columns.
Q_DECLARE_METATYPE(Step)

class DocumentTest : public QObject {
    Q_OBJECT

private slots:
    // A new document holds one frame, equal to the live frame, with no step either way and no
    // file.
    void startsCleanHoldingTheLiveFrame() {
        Doc d(kA);
        QCOMPARE(d.doc.Frames(), Frames({{kA}}));
        QVERIFY(!d.doc.IsDirty());
        QVERIFY(!d.doc.CanUndo() && !d.doc.CanRedo());
        QVERIFY(d.doc.LastFile().isEmpty());
        QVERIFY(d.doc.LastFolder().isEmpty());
    }

    // Each kind of change is said once, after aboutToEdit when it is an edit, an undo or a redo;
    // a call that changes nothing says nothing but that aboutToEdit.
    void eachChangeIsSaidOnce_data() {
        // Setups: nothing; drawn, which leaves one undo step; undone, which leaves one redo step;
        // twoFrames, which inserts a blank frame and leaves the second one current.
        const Step nothing = [](Doc &) {};
        const Step drawn = [](Doc &d) { d.doc.Edit([](DotMatrixFrame &f) { f = kA; }); };
        const Step undone = [drawn](Doc &d) {
            drawn(d);
            d.doc.Undo();
        };
        const Step twoFrames = [](Doc &d) {
            d.doc.Change([](Sequence &s) { s.Apply(FrameOperation::InsertBlank); });
        };
        const QString about = QStringLiteral("aboutToEdit");
        const QString changed = QStringLiteral("changed");

        QTest::addColumn<Step>("setup");
        QTest::addColumn<Step>("act");
        QTest::addColumn<QStringList>("heard");
        // The first step makes undo possible, so the undo state is told; after a second edit it is
        // unchanged and is not told again.
        QTest::newRow("edit") << nothing
                              << Step([](Doc &d) { d.doc.Edit([](DotMatrixFrame &f) { f = kB; }); })
                              << QStringList{about, changed, "undo 1 redo 0"};
        QTest::newRow("second edit")
            << drawn << Step([](Doc &d) { d.doc.Edit([](DotMatrixFrame &f) { f = kB; }); })
            << QStringList{about, changed};
        // aboutToEdit comes before the callback runs, so it is said even when the edit then leaves
        // the frame as it was.
        QTest::newRow("edit changing nothing")
            << drawn << Step([](Doc &d) { d.doc.Edit([](DotMatrixFrame &) {}); })
            << QStringList{about};
        QTest::newRow("edit writing the dots it holds")
            << drawn << Step([](Doc &d) { d.doc.Edit([](DotMatrixFrame &f) { f = kA; }); })
            << QStringList{about};
        QTest::newRow("change") << nothing << Step([](Doc &d) {
            d.doc.Change([](Sequence &s) { s.SetCurrentDuration(500); });
        }) << QStringList{about, changed, "undo 1 redo 0"};
        // Under drawn the frame already has the default duration, so setting it again changes
        // nothing.
        QTest::newRow("change changing nothing") << drawn << Step([](Doc &d) {
            d.doc.Change([](Sequence &s) { s.SetCurrentDuration(kDefaultDurationMs); });
        }) << QStringList{about};
        QTest::newRow("undo") << drawn << Step([](Doc &d) { QVERIFY(d.doc.Undo()); })
                              << QStringList{about, changed, "undo 0 redo 1"};
        QTest::newRow("undo leaving steps both ways") << Step([drawn](Doc &d) {
            drawn(d);
            d.doc.Edit([](DotMatrixFrame &f) { f = kB; });
        }) << Step([](Doc &d) {
            QVERIFY(d.doc.Undo());
        }) << QStringList{about, changed, "undo 1 redo 1"};
        // Even an undo or redo with no step to take says aboutToEdit.
        QTest::newRow("undo with no step")
            << nothing << Step([](Doc &d) { QVERIFY(!d.doc.Undo()); }) << QStringList{about};
        QTest::newRow("redo") << undone << Step([](Doc &d) { QVERIFY(d.doc.Redo()); })
                              << QStringList{about, changed, "undo 1 redo 0"};
        QTest::newRow("drop the last step")
            << drawn << Step([](Doc &d) { QVERIFY(d.doc.DropLastStep()); })
            << QStringList{about, changed, "undo 0 redo 0"};
        QTest::newRow("drop with no step")
            << nothing << Step([](Doc &d) { QVERIFY(!d.doc.DropLastStep()); })
            << QStringList{about};
        QTest::newRow("redo with no step")
            << drawn << Step([](Doc &d) { QVERIFY(!d.doc.Redo()); }) << QStringList{about};
        // Showing another frame changes what the document shows but is not an edit, so only
        // changed is said.
        QTest::newRow("show another frame")
            << twoFrames << Step([](Doc &d) { d.doc.Show(0); }) << QStringList{changed};
        QTest::newRow("show the current frame")
            << twoFrames << Step([](Doc &d) { d.doc.Show(1); }) << QStringList{};
        // With two frames, Show(7) lands on the last frame, which is already current, so nothing
        // is said.
        QTest::newRow("show past the last, which is current")
            << twoFrames << Step([](Doc &d) { d.doc.Show(7); }) << QStringList{};
        QTest::newRow("refresh after a direct write") << drawn << Step([](Doc &d) {
            d.live.Toggle(2, 2, 2);
            d.doc.Refresh();
        }) << QStringList{changed};
        // Two toggles of one dot leave the frame as it was, and Refresh says nothing, so it goes
        // by content and not by whether writes happened.
        QTest::newRow("refresh after writes that cancel out") << drawn << Step([](Doc &d) {
            d.live.Toggle(2, 2, 2);
            d.live.Toggle(2, 2, 2);
            d.doc.Refresh();
        }) << QStringList{};
        QTest::newRow("refresh with nothing written")
            << drawn << Step([](Doc &d) { d.doc.Refresh(); }) << QStringList{};
        // A direct write that was never refreshed is taken in by the next change, and becomes part
        // of that change's step.
        QTest::newRow("a direct write, then a change") << nothing << Step([](Doc &d) {
            d.live.Toggle(2, 2, 2);
            d.doc.Change([](Sequence &s) { s.SetLoop(true); });
        }) << QStringList{about, changed, "undo 1 redo 0"};
        // The edit changes nothing by itself, yet changed is said for the pending direct write;
        // the undo state stays as drawn left it, so it is not told again.
        QTest::newRow("a direct write, then an edit changing nothing") << drawn << Step([](Doc &d) {
            d.live.Toggle(2, 2, 2);
            d.doc.Edit([](DotMatrixFrame &) {});
        }) << QStringList{about, changed};
    }
    void eachChangeIsSaidOnce() {
        QFETCH(Step, setup);
        QFETCH(Step, act);
        QFETCH(QStringList, heard);
        Doc d;
        Heard told(d.doc);
        setup(d);
        // Cleared after setup, so only what act says is compared.
        told.events.clear();
        act(d);
        QCOMPARE(told.events, heard);
        // Whatever the calls were, the undo state last told is the document's.
        QCOMPARE(told.canUndo, d.doc.CanUndo());
        QCOMPARE(told.canRedo, d.doc.CanRedo());
    }

    // A stroke is the press (an edit) and the dots the drag writes straight into the live frame
    // after it; undo takes the whole stroke back, whether or not the drag was announced.
    void aStrokeIsUndoneWithTheEditBeforeIt_data() {
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("announced") << true;
        QTest::newRow("not yet announced") << false;
    }
    void aStrokeIsUndoneWithTheEditBeforeIt() {
        QFETCH(bool, refreshed);
        Doc d;
        // Over the second of two frames, so that undo must also keep the frame current.
        SetWork(d.doc, Frames({{kA}, {kB}}));
        d.doc.Show(1);
        // The press lights column 0 of the row in cell 0 through Edit; the drag then lights the
        // rest of the row by writing straight into the live frame.
        const auto stroke = [&](int row) {
            d.doc.Edit([row](DotMatrixFrame &f) { f.Set(0, row, 0, 1); });
            for (int column = 1; column < kColumns; ++column) {
                d.live.Set(0, row, column, 1);
                if (refreshed)
                    d.doc.Refresh();
            }
        };
        stroke(0);
        const DotMatrixFrame first = d.live;
        stroke(1);
        const DotMatrixFrame second = d.live;

        // The first undo returns to the frame after the first stroke, drag dots included; the
        // second goes back to kB, so each press and its drag come back as one step.
        QVERIFY(d.doc.Undo());
        QCOMPARE(d.live, first);
        QVERIFY(d.doc.Undo());
        QCOMPARE(d.live, kB);
        // Undo keeps the second frame current and leaves the first untouched.
        QCOMPARE(d.doc.Frames().Current(), std::size_t(1));
        QCOMPARE(d.doc.Frames().At(0).frame, kA);
        QVERIFY(d.doc.Redo());
        QVERIFY(d.doc.Redo());
        QCOMPARE(d.live, second);
        QCOMPARE(d.doc.Frames().CurrentFrame(), second);
    }

    // LOAD puts the file's content in place of the work as one step. The document is clean
    // exactly while it holds what the file gives on its own, and says so already when it says
    // it changed.
    void loadReplacesTheWork_data() {
        const QByteArray a = QByteArray::fromStdString(FormatPattern(kA));
        const QByteArray b = QByteArray::fromStdString(FormatPattern(kB));
        // One short line loaded over kC changes only column 0 of cell 0 and keeps the rest of kC,
        // so the result is not what the file gives on its own, and the document is dirty.
        DotMatrixFrame shortOverC = kC;
        shortOverC.DecodeColumn(0, 0, 0x80);
        Sequence saved = Frames({{kA, 100}, {kB}, {kC, 1500}}, true);

        QTest::addColumn<DotMatrixFrame>("current"); // the work's current frame, after kB
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Sequence>("loaded");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<int>("unreadLine");
        QTest::newRow("a pattern file") << kC << a << Frames({{kA}}) << false << 0;
        QTest::newRow("a short line over a drawn frame")
            << kC << QByteArray("0x80,") << Frames({{shortOverC}}) << true << 0;
        // Over a dark frame the same short line gives exactly what the file gives on its own, so
        // the document is clean.
        QTest::newRow("a short line over a dark frame")
            << DotMatrixFrame{} << QByteArray("0x80,") << Frames({{Lit({{0, 0, 0}})}}) << false
            << 0;
        QTest::newRow("a sequence file")
            << kC << QByteArray::fromStdString(FormatSequence(saved)) << saved << false << 0;
        QTest::newRow("a sequence with a line that is no frame")
            << kC << a + "\n" + b + " 300ms\n0x80,0xZZ\n" + a + "\n"
            << Frames({{kA}, {kB, 300}}) << false << 3;
    }
    void loadReplacesTheWork() {
        QFETCH(DotMatrixFrame, current);
        QFETCH(QByteArray, bytes);
        QFETCH(Sequence, loaded);
        QFETCH(bool, dirty);
        QFETCH(int, unreadLine);
        ScratchFolder folder;
        const QString path = QString::fromStdString(folder / "file");
        WriteFile(path.toStdString(), bytes.toStdString());
        Doc d;
        // The work has two frames, a duration and loop set, so LOAD must replace all of them.
        const Sequence work = Frames({{kB}, {current, 700}}, true);
        SetWork(d.doc, work);
        d.doc.Show(1);
        const Sequence before = d.doc.Frames();
        Heard told(d.doc);
        // Starts as the opposite of the expected value, so the test passes only if the slot below
        // runs.
        bool dirtyWhenSaid = !dirty;
        QString fileWhenSaid;
        // Records dirtiness and the file at the moment changed is said, to show both are already
        // up to date then.
        QObject::connect(&d.doc, &Document::changed, &told.context, [&] {
            dirtyWhenSaid = d.doc.IsDirty();
            fileWhenSaid = d.doc.LastFile();
        });

        SequenceLoad load;
        QVERIFY(d.doc.Load(path, load) == FileResult::Ok);
        QCOMPARE(d.doc.Frames(), loaded);
        QCOMPARE(d.live, loaded.CurrentFrame());
        QCOMPARE(int(load.unreadLine), unreadLine);
        QCOMPARE(d.doc.IsDirty(), dirty);
        QCOMPARE(d.doc.LastFile(), path);
        QCOMPARE(d.doc.LastFolder(), QString::fromStdString(folder.Path().string()) + '/');
        QCOMPARE(told.events, (QStringList{"aboutToEdit", "changed"}));
        QCOMPARE(dirtyWhenSaid, dirty);
        QCOMPARE(fileWhenSaid, path);

        // Undo brings back the work from before, which the file does not hold, so the document is
        // dirty; redo makes it as dirty as the load did.
        QVERIFY(d.doc.Undo());
        QCOMPARE(d.doc.Frames(), before);
        QVERIFY(d.doc.IsDirty());
        QVERIFY(d.doc.Redo());
        QCOMPARE(d.doc.IsDirty(), dirty);
    }

    // The document is clean exactly while SAVE would write what the file holds, however it got
    // there.
    void saveMakesTheDocumentClean_data() {
        QTest::addColumn<Step>("after");
        QTest::addColumn<bool>("dirty");
        QTest::newRow("nothing") << Step([](Doc &) {}) << false;
        QTest::newRow("another frame shown") << Step([](Doc &d) { d.doc.Show(0); }) << false;
        QTest::newRow("a dot drawn and drawn back") << Step([](Doc &d) {
            d.doc.Edit([](DotMatrixFrame &f) { f.Toggle(4, 4, 4); });
            d.doc.Edit([](DotMatrixFrame &f) { f.Toggle(4, 4, 4); });
        }) << false;
        // A direct write, never refreshed, still makes the document dirty, so dirtiness follows
        // the content.
        QTest::newRow("a direct write") << Step([](Doc &d) { d.live.Toggle(4, 4, 4); }) << true;
        QTest::newRow("loop") << Step([](Doc &d) {
            d.doc.Change([](Sequence &s) { s.SetLoop(true); });
        }) << true;
        QTest::newRow("a duration")
            << Step([](Doc &d) { d.doc.Change([](Sequence &s) { s.SetCurrentDuration(300); }); })
            << true;
        // Undo takes back the SetWork step, so the document no longer holds what was saved.
        QTest::newRow("undo past the save") << Step([](Doc &d) { d.doc.Undo(); }) << true;
        // MarkClean takes the present content, direct write included, as the saved state.
        QTest::newRow("a change taken as saved") << Step([](Doc &d) {
            d.live.Toggle(4, 4, 4);
            d.doc.MarkClean();
        }) << false;
    }
    void saveMakesTheDocumentClean() {
        QFETCH(Step, after);
        QFETCH(bool, dirty);
        ScratchFolder folder;
        // Save writes sequence text whatever the file's name, as the comparison below shows.
        const QString path = QString::fromStdString(folder / "two.pat");
        Doc d;
        SetWork(d.doc, Frames({{kA}, {kB}}));
        d.doc.Show(1);
        // The Change made by SetWork left the document dirty.
        QVERIFY(d.doc.IsDirty());
        Heard told(d.doc);
        QVERIFY(d.doc.Save(path) == FileResult::Ok);
        QCOMPARE(ReadFile(path.toStdString()), FormatSequence(d.doc.Frames()));
        QVERIFY(!d.doc.IsDirty());
        QCOMPARE(d.doc.LastFile(), path);
        // Saving changes no content and says nothing.
        QVERIFY(told.events.isEmpty());
        after(d);
        QCOMPARE(d.doc.IsDirty(), dirty);
    }

    // A LOAD or SAVE that fails leaves the document, its saved state and its file as they were.
    void aFailedLoadOrSaveChangesNothing_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("path"); // "FOLDER" stands for a scratch folder
        QTest::addColumn<FileResult>("result");
        QTest::addColumn<int>("error");
        QTest::newRow("load a missing file")
            << false << "/nonexistent/pattern" << FileResult::OpenFailed << ENOENT;
        QTest::newRow("load a folder") << false << "FOLDER" << FileResult::OpenFailed << EISDIR;
        QTest::newRow("save into a missing folder")
            << true << "/nonexistent/pattern" << FileResult::OpenFailed << ENOENT;
        QTest::newRow("save onto a folder") << true << "FOLDER" << FileResult::OpenFailed << EISDIR;
        // /dev/full opens, but every write to it fails with ENOSPC, so this is the case that fails
        // while writing rather than while opening.
        QTest::newRow("save onto a full device")
            << true << "/dev/full" << FileResult::WriteFailed << ENOSPC;
    }
    void aFailedLoadOrSaveChangesNothing() {
        QFETCH(bool, save);
        QFETCH(QString, path);
        QFETCH(FileResult, result);
        QFETCH(int, error);
        ScratchFolder folder;
        // Puts the scratch folder's own path in place of the FOLDER placeholder.
        path.replace(QStringLiteral("FOLDER"), QString::fromStdString(folder.Path().string()));
        const QString first = QString::fromStdString(folder / "first");
        // A saved and then edited document, so a failure that lost the saved state or the file
        // name would show.
        Doc d(kA);
        QVERIFY(d.doc.Save(first) == FileResult::Ok);
        d.doc.Edit([](DotMatrixFrame &f) { f = kB; });
        const Sequence work = d.doc.Frames();
        Heard told(d.doc);

        SequenceLoad load;
        const FileOutcome outcome = save ? d.doc.Save(path) : d.doc.Load(path, load);
        QCOMPARE(outcome.result, result);
        QCOMPARE(outcome.error, error);
        QCOMPARE(d.doc.Frames(), work);
        QVERIFY(d.doc.IsDirty());
        QCOMPARE(d.doc.LastFile(), first);
        QVERIFY(told.events.isEmpty());
        // The file saved earlier still holds kA, so the failed save did not write into it.
        QCOMPARE(ReadFile(first.toStdString()), FormatPattern(kA));
    }
};

QTEST_GUILESS_MAIN(DocumentTest)
#include "document_test.moc"
