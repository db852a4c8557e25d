// The window's Scrolling text and Import image commands, answered through the fake modal seam.
#include "core/scrolling_text.h"
#include "core/sequence_file.h"
#include "core/typed_text.h"
#include "media/image_import.h"
#include "window_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// FIXTURE_DIR is pasted in as a string literal at compile time, so the name is joined onto the
// fixture directory.
QString Fixture(const char *name) { return QStringLiteral(FIXTURE_DIR "/") + name; }

// The sequence a window starts from in these tests: three frames of their own durations, the
// second current, loaded from a file so that the window is clean.
Sequence Loaded() {
    // The three durations differ, so a test that keeps or moves a frame also shows whether that
    // frame's duration went with it.
    Sequence sequence({{Lettered("ONE"), 300}, {Lettered("TWO"), 400}, {Lettered("THREE"), 500}});
    // GoTo(1) makes TWO current, so inserting "after the current frame" lands in the middle of the
    // sequence rather than at an end.
    sequence.GoTo(1);
    return sequence;
}

void LoadInto(WindowFixture &w, const QTemporaryDir &dir) {
    // The sequence is saved and then loaded rather than set directly, so the window starts clean
    // and a test can see that a command makes it dirty.
    const QString path = dir.filePath("start");
    QVERIFY(SaveSequence(path.toStdString(), Loaded()) == FileResult::Ok);
    w.dlg->LoadFile(path);
    // Makes the second frame current in the window, so the window's current frame matches the one
    // in Loaded().
    w.dlg->OnGoToFrame(1);
    QVERIFY(w.modals.messages.empty());
    QVERIFY(!w.dlg->IsDirty());
}

// Frames [first, first + count) of sequence.
std::vector<TimedFrame> FramesOf(const Sequence &sequence, std::size_t first, std::size_t count) {
    std::vector<TimedFrame> frames;
    // The bound stops at Count(), so a range that runs past the end gives fewer frames. For
    // example, first 2 and count 5 on three frames gives only the frame at index 2.
    for (std::size_t i = first; i < first + count && i < sequence.Count(); ++i)
        frames.push_back(sequence.At(i));
    return frames;
}

std::vector<TimedFrame> AllFrames(const Sequence &sequence) {
    return FramesOf(sequence, 0, sequence.Count());
}

ScrollingTextAnswer Scroll(const char *text, ScrollDirection direction = ScrollDirection::Left,
                           double speed = 10) {
    // Append is left at its default; scrollingTextReplacesOrAppends sets it for each pass.
    ScrollingTextAnswer answer;
    answer.text = QString::fromUtf8(text);
    answer.scroll = {direction, speed};
    return answer;
}

ScrollingTextAnswer Pages(const char *text, int holdMs) {
    ScrollingTextAnswer answer;
    answer.text = QString::fromUtf8(text);
    answer.pages = true;
    answer.holdMs = holdMs;
    return answer;
}

Sequence Expected(const ScrollingTextAnswer &answer) {
    // Goes through the same steps as the window: characters from the UTF-8 text, then font text,
    // then pages held for holdMs or a scroll at the given direction and speed. The result is
    // dereferenced, so every row must be a message that these functions accept.
    const std::u32string text = FontText(TextCharacters(answer.text.toStdString()));
    return *(answer.pages ? PagedText(text, answer.holdMs) : ScrollingText(text, answer.scroll));
}

// What the window's fixture answers when the import dialog asks.
ImportAnswer Import(int threshold, bool invert, bool insert) {
    // The threshold percent and invert flag form the threshold; insert picks between inserting
    // after the current frame and writing over it.
    return {{threshold, invert}, insert};
}
} // namespace

// Needed so these answer types can be used as QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(ScrollingTextAnswer)
Q_DECLARE_METATYPE(ImportAnswer)

class ContentCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void scrollingTextReplacesOrAppends_data() {
        QTest::addColumn<ScrollingTextAnswer>("answer");
        QTest::addRow("scroll left") << Scroll("Hello, world");
        QTest::addRow("scroll right, faster") << Scroll("Orvane", ScrollDirection::Right, 25);
        QTest::addRow("pages") << Pages("A message of three pages", 700);
        QTest::addRow("empty message") << Scroll("");
    }
    void scrollingTextReplacesOrAppends() {
        QFETCH(ScrollingTextAnswer, answer);
        const Sequence expected = Expected(answer);
        // Each pass uses a fresh directory and window, so replacing and appending both start from
        // the same clean three-frame sequence.
        for (const bool append : {false, true}) {
            QTemporaryDir dir;
            WindowFixture w;
            LoadInto(w, dir);
            // Loop is turned on before the text is added, so the undo steps below can show that
            // the text and the loop setting are recorded separately.
            w.dlg->OnLoop(true);
            answer.append = append;
            w.modals.scrollingAnswer = answer;
            w.dlg->OnScrollingText();

            const Sequence &shown = w.dlg->CurrentSequence();
            // Appending keeps the three loaded frames and adds the new ones from index 3;
            // replacing starts them at index 0. Either way, the first new frame becomes current.
            const std::size_t first = append ? Loaded().Count() : 0;
            QCOMPARE(shown.Count(), first + expected.Count());
            QVERIFY(FramesOf(shown, 0, first) == FramesOf(Loaded(), 0, first));
            QVERIFY(FramesOf(shown, first, expected.Count()) == AllFrames(expected));
            QCOMPARE(shown.Current(), first);
            // The displayed frame is the first generated one. Even the empty message yields one,
            // since expected.At(0) is read.
            QCOMPARE(w.frame, expected.At(0).frame);
            QVERIFY(shown.Loop());
            QVERIFY(w.dlg->IsDirty());
            QVERIFY(w.modals.messages.empty());

            // One undo step takes it all back; Loop, which the file keeps, is a step of its own.
            w.dlg->OnUndo();
            QVERIFY(w.dlg->CurrentSequence().SameFrames(Loaded()));
            QVERIFY(w.dlg->IsDirty());
            w.dlg->OnUndo();
            QVERIFY(!w.dlg->IsDirty());
        }
    }

    void scrollingTextListsMissingCharactersBeforeDrawing() {
        WindowFixture w;
        // é is in the font, but the snowman and the CJK character are not; the snowman is typed
        // twice.
        w.modals.scrollingAnswer = Scroll("Caf\u00e9 \u2603 \u4e2d \u2603");
        bool drawnYet = true;
        // whenShown runs as the box appears. It records whether the sequence has already grown
        // past its single starting frame, which shows that the box comes before any drawing.
        w.modals.whenShown = [&](const FakeModals::Shown &) {
            drawnYet = w.dlg->CurrentSequence().Count() > 1;
        };
        w.dlg->OnScrollingText();
        QCOMPARE(w.modals.messages.size(), std::size_t(1));
        // The snowman is named once even though it is typed twice, and the names keep the order in
        // which the characters were typed.
        QCOMPARE(w.modals.messages[0].text,
                 QString::fromUtf8("The font has no dots for \u2603 \u4e2d."));
        QVERIFY(!drawnYet);
        QVERIFY(AllFrames(w.dlg->CurrentSequence()) ==
                AllFrames(*ScrollingText(U"Caf\u00e9 ? ? ?")));
    }

    void tooLongMessageIsRefusedWithABox_data() {
        QTest::addColumn<bool>("pages");
        QTest::addColumn<int>("limit");
        // Each mode has its own length limit, and the refusal box has to quote that limit.
        QTest::addRow("scroll") << false << int(kMaxScrollLength);
        QTest::addRow("pages") << true << int(kMaxPagedLength);
    }
    void tooLongMessageIsRefusedWithABox() {
        QFETCH(bool, pages);
        QFETCH(int, limit);
        QTemporaryDir dir;
        WindowFixture w;
        LoadInto(w, dir);
        ScrollingTextAnswer answer;
        answer.pages = pages;
        // One character over the limit. For example, a limit of 5 would give AAAAAA here.
        answer.text = QString(limit + 1, QLatin1Char('A'));
        w.modals.scrollingAnswer = answer;
        w.dlg->OnScrollingText();
        QCOMPARE(w.modals.messages.size(), std::size_t(1));
        QCOMPARE(w.modals.messages[0].text, QStringLiteral("The message is too long."));
        QCOMPARE(w.modals.messages[0].icon, MessageIcon::Warning);
        QVERIFY2(w.modals.messages[0].details.contains(QString::number(limit)),
                 qPrintable(w.modals.messages[0].details));
        QCOMPARE(w.dlg->CurrentSequence(), Loaded());
        QVERIFY(!w.dlg->IsDirty());

        // The longest message fits.
        w.modals.scrollingAnswer->text.chop(1);
        w.dlg->OnScrollingText();
        QCOMPARE(w.modals.messages.size(), std::size_t(1));
        QVERIFY(w.dlg->CurrentSequence().Count() > 1);
    }

    void framesThatDoNotFitAreRefusedWithABox() {
        WindowFixture w;
        w.modals.scrollingAnswer = Pages("", 100);
        // A paged message of the maximum length fills the sequence to exactly kMaxFrames, which
        // leaves no room for more.
        w.modals.scrollingAnswer->text = QString(kMaxPagedLength, QLatin1Char('x'));
        w.dlg->OnScrollingText();
        QCOMPARE(w.dlg->CurrentSequence().Count(), kMaxFrames);
        const Sequence full = w.dlg->CurrentSequence();

        w.modals.scrollingAnswer = Scroll("A");
        // Appending even a one-letter scroll would go over kMaxFrames, so it is refused as a whole
        // rather than cut short.
        w.modals.scrollingAnswer->append = true;
        w.dlg->OnScrollingText();
        QCOMPARE(w.modals.messages.size(), std::size_t(1));
        QCOMPARE(w.modals.messages[0].text,
                 QStringLiteral("The new frames do not fit in the sequence."));
        QCOMPARE(w.dlg->CurrentSequence(), full);
        // Nothing was recorded: undo goes back to before the pages.
        w.dlg->OnUndo();
        // The window began with its one starting frame, so a single undo removes the pages.
        QCOMPARE(w.dlg->CurrentSequence().Count(), std::size_t(1));
    }

    void cancelChangesNothing() {
        QTemporaryDir dir;
        WindowFixture w;
        LoadInto(w, dir);
        // With no answer set, the fake modals report the dialog as cancelled, but they still count
        // that it was asked.
        w.dlg->OnScrollingText(); // no answer: cancelled
        QCOMPARE(w.modals.scrollingAsked, 1);
        w.modals.openAnswer = Fixture("logo.png");
        w.dlg->OnImportImage(); // no answer: cancelled
        // The import dialog was shown once, for the one picture in logo.png, and its cancel left
        // everything as it was.
        QCOMPARE(w.modals.importPictures, std::vector<int>{1});
        QCOMPARE(w.dlg->CurrentSequence(), Loaded());
        QVERIFY(!w.dlg->IsDirty());
        QVERIFY(w.modals.messages.empty());
    }

    // The image is read under a progress dialog; its Cancel changes nothing and asks nothing.
    void importIsReadUnderProgressAndCancelStopsIt() {
        QTemporaryDir dir;
        WindowFixture w;
        LoadInto(w, dir);
        w.modals.openAnswer = Fixture("bar_3_frames.gif");
        w.modals.importAnswer = Import(50, false, false);
        // progressBeforeCancel at 1 has the fake's progress dialog cancel the read. After that,
        // the import dialog is never asked, so importPictures stays empty.
        w.modals.progressBeforeCancel = 1;
        w.dlg->OnImportImage();
        QCOMPARE(w.modals.progressLabels, std::vector<QString>{"Reading the image..."});
        QVERIFY(w.modals.importPictures.empty());
        QVERIFY(w.modals.messages.empty());
        QCOMPARE(w.dlg->CurrentSequence(), Loaded());
        QVERIFY(!w.dlg->IsDirty());
    }

    void shortcutsOpenTheDialogs() {
        WindowFixture w;
        w.dlg->show();
        // Key clicks only reach the window's shortcuts once it is shown and active.
        QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
        w.modals.scrollingAnswer = Scroll("Hi");
        QTest::keyClick(w.dlg.get(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(AllFrames(w.dlg->CurrentSequence()) == AllFrames(*ScrollingText(U"Hi")));
        QTest::keyClick(w.dlg.get(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.modals.openAsked, 1);
        QVERIFY(w.modals.openFilter.contains(QStringLiteral("*.png")));
        QVERIFY(w.modals.openFilter.contains(QStringLiteral("*.gif")));
    }

    void importPutsThePictureWhereAsked_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<ImportAnswer>("answer");
        QTest::addRow("still into the current frame")
            << "field_40x7.png" << Import(50, false, false);
        QTest::addRow("still as a new frame") << "logo.png" << Import(50, false, true);
        QTest::addRow("lower threshold") << "field_40x7.png" << Import(20, false, false);
        QTest::addRow("inverted") << "logo.png" << Import(50, true, true);
        QTest::addRow("animation replaces the frames")
            << "bar_3_frames.gif" << Import(50, false, false);
        QTest::addRow("animation inserted after this frame")
            << "bar_3_frames.gif" << Import(70, true, true);
    }
    void importPutsThePictureWhereAsked() {
        QFETCH(QString, file);
        QFETCH(ImportAnswer, answer);
        // The expected result is built independently, from the same reader and converter the
        // window uses, with the row's threshold.
        const FittedImage image = ReadFittedImage(Fixture(qPrintable(file)));
        QVERIFY(image.error.isEmpty());
        const Sequence imported = ImportedSequence(image, answer.threshold);
        // The options reach the result: they give other dots than the defaults do.
        if (answer.threshold.thresholdPercent != 50 || answer.threshold.invert)
            QVERIFY(AllFrames(imported) != AllFrames(ImportedSequence(image)));

        QTemporaryDir dir;
        WindowFixture w;
        LoadInto(w, dir);
        w.modals.openAnswer = Fixture(qPrintable(file));
        w.modals.importAnswer = answer;
        w.dlg->OnImportImage();
        QVERIFY(w.modals.messages.empty());
        // The import dialog is told how many pictures the file holds: more than one for the GIF,
        // one for a still.
        QCOMPARE(w.modals.importPictures, std::vector<int>{int(image.pictures.size())});

        const Sequence &shown = w.dlg->CurrentSequence();
        const Sequence before = Loaded();
        // An animation that is not inserted replaces the whole sequence, with its own delays and
        // loop setting.
        if (image.pictures.size() > 1 && !answer.insert) {
            QCOMPARE(shown, imported);
        } else if (answer.insert) {
            // After the current frame, which was the second.
            QCOMPARE(shown.Count(), before.Count() + imported.Count());
            QVERIFY(FramesOf(shown, 0, 2) == FramesOf(before, 0, 2));
            QVERIFY(FramesOf(shown, 2, imported.Count()) == AllFrames(imported));
            QVERIFY(FramesOf(shown, 2 + imported.Count(), 1) == FramesOf(before, 2, 1));
            QCOMPARE(shown.Current(), std::size_t(2));
        } else {
            // The dots replaced, the duration kept.
            Sequence expected = before;
            // SetCurrentFrame changes only the dots, so TWO keeps its 400 ms.
            expected.SetCurrentFrame(imported.At(0).frame);
            QCOMPARE(shown, expected);
        }
        QVERIFY(w.dlg->IsDirty());
        // Each kind of import is a single undo step, and undoing it brings the window back to
        // clean.
        w.dlg->OnUndo();
        QCOMPARE(w.dlg->CurrentSequence().Count(), before.Count());
        QVERIFY(w.dlg->CurrentSequence().SameFrames(before));
        QVERIFY(!w.dlg->IsDirty());
    }

    void animationKeepsItsDelays() {
        WindowFixture w;
        w.modals.openAnswer = Fixture("bar_3_frames.gif");
        w.modals.importAnswer = Import(50, false, false);
        w.dlg->OnImportImage();
        const Sequence &shown = w.dlg->CurrentSequence();
        QCOMPARE(shown.Count(), std::size_t(3));
        const FittedImage image = ReadFittedImage(Fixture("bar_3_frames.gif"));
        QCOMPARE(image.delaysMs.size(), std::size_t(3));
        // The first two delays differ, which shows that each frame gets its own delay rather than
        // one shared value.
        QVERIFY(image.delaysMs[0] != image.delaysMs[1]);
        for (std::size_t i = 0; i < 3; ++i)
            QCOMPARE(shown.At(i).durationMs, ClampDuration(image.delaysMs[i]));
        QCOMPARE(shown.Loop(), image.loop);
    }

    void unreadableFileGivesABoxAndChangesNothing_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::addRow("damaged") << Fixture("corrupt.png") << "damaged";
        // The pixel count is refused before reading, and the box quotes the image's size.
        QTest::addRow("too many pixels") << Fixture("huge_20000x20000.png") << "20000 x 20000";
        QTest::addRow("not an image") << Fixture("make_fixtures.py") << "not an image";
        QTest::addRow("missing") << Fixture("missing.png") << "cannot be opened";
    }
    void unreadableFileGivesABoxAndChangesNothing() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        WindowFixture w;
        LoadInto(w, dir);
        w.modals.openAnswer = path;
        // An answer is set anyway, so if the window wrongly reached the import dialog, it would
        // insert and the checks below would catch it.
        w.modals.importAnswer = Import(50, false, true);
        w.dlg->OnImportImage();
        QCOMPARE(w.modals.messages.size(), std::size_t(1));
        QVERIFY2(w.modals.messages[0].text.contains(reason), qPrintable(w.modals.messages[0].text));
        QCOMPARE(w.modals.messages[0].icon, MessageIcon::Warning);
        // The details name exactly the path that was asked for, and nothing more.
        QCOMPARE(w.modals.messages[0].details, QStringLiteral("File: %1").arg(path));
        QVERIFY(w.modals.importPictures.empty());
        QCOMPARE(w.dlg->CurrentSequence(), Loaded());
        QVERIFY(!w.dlg->IsDirty());
    }
};

QTEST_MAIN(ContentCommandsTest)
#include "content_commands_test.moc"
