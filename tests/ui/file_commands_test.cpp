#include "core/pattern_file.h"
#include "core/pattern_text.h"
#include "core/sequence_file.h"
#include "tests/support/picture.h"
#include "tests/support/scratch_settings.h"
#include "window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>

namespace {
QString WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QString WritePattern(const QString &path, const DotMatrixFrame &frame) {
    return WriteBytes(path, QByteArray::fromStdString(FormatPattern(frame)));
}

// Drags urls onto the window and drops them where they entered; true when the window took them.
bool Drop(QWidget *window, const QList<QUrl> &urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(100, 40);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

QByteArray Contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class FileCommandsTest : public QObject {
    Q_OBJECT

    // Export Code remembers its choice and Paste reads it, here and not in the user's settings.
    const ScratchSettings m_settings;

private slots:
    void cancelChangesNothing() {
        WindowFixture w;
        w.frame = Pattern();
        w.dlg->findChild<QPushButton *>("load")->click();
        w.dlg->findChild<QPushButton *>("save")->click();
        QCOMPARE(w.modals.openAsked, 1);
        QCOMPARE(w.modals.saveAsked, 1);
        QCOMPARE(w.frame, Pattern());
        QVERIFY(w.modals.messages.empty());
    }

    void saveThenLoadThroughTheButtons() {
        QTemporaryDir dir;
        // A name beyond 100 characters, in UTF-8, reaches the file system unchanged.
        const QString path = dir.filePath(QString(120, QChar('p')) + QStringLiteral(" — motif ✓"));
        WindowFixture w;
        w.frame = Pattern();
        w.modals.saveAnswer = path;
        w.dlg->findChild<QPushButton *>("save")->click();
        QVERIFY(w.modals.messages.empty());
        QCOMPARE(Contents(path), QByteArray::fromStdString(FormatPattern(Pattern())));

        w.frame.Clear();
        w.modals.unsavedAnswer = UnsavedChoice::Discard;
        w.modals.openAnswer = path;
        w.dlg->findChild<QPushButton *>("load")->click();
        QVERIFY(w.modals.messages.empty());
        QCOMPARE(w.frame, Pattern());
    }

    // Within a run the dialogs start where the last file was loaded or saved; a failure moves
    // nothing.
    void dialogsStartAtTheLastFile() {
        QTemporaryDir first, second;
        const QString loaded = WritePattern(first.filePath("loaded"), Pattern());
        const QString saved = second.filePath("saved");
        WindowFixture w;
        w.dlg->OnLoad();
        w.dlg->OnSave();
        QCOMPARE(w.modals.openFolder, QString());
        QCOMPARE(w.modals.saveStart, QString());

        w.modals.openAnswer = loaded;
        w.dlg->OnLoad();
        w.modals.saveAnswer.clear();
        w.dlg->OnSave();
        QCOMPARE(w.modals.saveStart, loaded);

        w.modals.saveAnswer = saved;
        w.dlg->OnSave();
        w.modals.openAnswer = QStringLiteral("/nonexistent/pattern");
        w.dlg->OnLoad();
        w.modals.saveAnswer = QStringLiteral("/nonexistent/pattern");
        w.dlg->OnSave();
        QCOMPARE(w.modals.openFolder, second.path() + '/');
        QCOMPARE(w.modals.saveStart, saved);
        w.modals.saveAnswer.clear();
        w.modals.codeAnswer = CodeChoice{};
        w.dlg->OnExportCode();
        QCOMPARE(w.modals.saveStart, second.path() + '/');
        w.dlg->OnLoad();
        QCOMPARE(w.modals.openFolder, second.path() + '/');
    }

    // The columns a short file does not reach keep their dots, so the work is clean only when
    // those were dark, as the file alone would leave them.
    void loadDoesNotClearFirst() {
        QTemporaryDir dir;
        const QString path = WriteBytes(dir.filePath("short"), "0x80,");
        WindowFixture w;
        w.frame = Pattern();
        w.modals.unsavedAnswer = UnsavedChoice::Discard;
        w.modals.openAnswer = path;
        w.dlg->OnLoad();
        DotMatrixFrame expected = Pattern();
        expected.DecodeColumn(0, 0, 0x80);
        QCOMPARE(w.frame, expected);
        QVERIFY(w.dlg->IsDirty());

        WindowFixture clean;
        clean.modals.openAnswer = path;
        clean.dlg->OnLoad();
        QCOMPARE(clean.modals.unsavedAsked, 0);
        QVERIFY(!clean.dlg->IsDirty());
    }

    // Files that hold no sequence, as a user or another program makes them: only the first line
    // counts, with no box, and it replaces every frame.
    void aFileWhoseSecondLineIsNoFrameIsAPatternFile_data() {
        const QByteArray lit = QByteArray::fromStdString(FormatPattern(Pattern()));
        QByteArray entryPerLine;
        for (int k = 0; k < kColumnCodes; ++k)
            entryPerLine += "0x80,\n";
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("an entry a line") << entryPerLine;
        QTest::newRow("0x, LF and more") << QByteArray("0x\n0x80,0x80,\nmore\n");
        QTest::newRow("40 entries, CR LF and more") << lit + "\r\n0x12,\r\nnotes\r\n";
        QTest::newRow("40 entries and an empty line") << lit + "\n\n" + lit + "\n";
        QTest::newRow("40 entries and a note") << lit + "\nfor the shop window\n";
    }
    void aFileWhoseSecondLineIsNoFrameIsAPatternFile() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = WriteBytes(dir.filePath("file"), bytes);
        WindowFixture w;
        w.frame = AllLit();
        w.dlg->OnFrameOperation(FrameOperation::Duplicate);
        w.modals.unsavedAnswer = UnsavedChoice::Discard;
        w.modals.openAnswer = path;
        w.dlg->OnLoad();
        QVERIFY(w.modals.messages.empty());
        QCOMPARE(w.dlg->CurrentSequence().Count(), std::size_t(1));
        DotMatrixFrame expected = AllLit();
        DecodePatternLine(bytes.toStdString(), expected);
        QCOMPARE(w.frame, expected);
    }

    // LOAD asks about unsaved work as a drop does, and the file's content replaces the work:
    // a one-frame file over several frames leaves one frame, and the window is clean only when
    // it holds what the file holds.
    void loadAndDropReplaceTheWorkAfterTheQuestion_data() {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<UnsavedChoice>("answer");
        QTest::newRow("LOAD, Cancel") << false << UnsavedChoice::Cancel;
        QTest::newRow("LOAD, Discard") << false << UnsavedChoice::Discard;
        QTest::newRow("LOAD, Save") << false << UnsavedChoice::Save;
        QTest::newRow("drop, Cancel") << true << UnsavedChoice::Cancel;
        QTest::newRow("drop, Discard") << true << UnsavedChoice::Discard;
    }
    void loadAndDropReplaceTheWorkAfterTheQuestion() {
        QFETCH(bool, drop);
        QFETCH(UnsavedChoice, answer);
        QTemporaryDir dir;
        const QString path = WritePattern(dir.filePath("one"), Pattern());
        WindowFixture w;
        w.frame = AllLit();
        w.dlg->OnFrameOperation(FrameOperation::Duplicate);
        w.dlg->OnLoop(true);
        const Sequence work = w.dlg->CurrentSequence();
        w.modals.unsavedAnswer = answer;
        w.modals.saveAnswer = dir.filePath("saved");
        w.modals.openAnswer = path;
        if (drop)
            QVERIFY(Drop(w.dlg.get(), {QUrl::fromLocalFile(path)}));
        else
            w.dlg->OnLoad();
        QCOMPARE(w.modals.unsavedAsked, 1);
        if (answer == UnsavedChoice::Cancel) {
            QCOMPARE(w.dlg->CurrentSequence(), work);
            QVERIFY(w.dlg->IsDirty());
            return;
        }
        QCOMPARE(w.dlg->CurrentSequence(), Sequence({TimedFrame{Pattern()}}));
        QVERIFY(!w.dlg->IsDirty());
        if (answer == UnsavedChoice::Save)
            QCOMPARE(Contents(dir.filePath("saved")),
                     QByteArray::fromStdString(FormatSequence(work)));
        // So EXIT ends without asking, and nothing is lost that the file does not hold.
        w.dlg->accept();
        QCOMPARE(w.modals.unsavedAsked, 1);
        QCOMPARE(w.dlg->result(), int(QDialog::Accepted));
    }

    // Loop is kept in a file of two frames or more, and so counts as unsaved work there; a file
    // of one frame is the pattern file whatever Loop says.
    void loopIsSavedWithTheSequence() {
        QTemporaryDir dir;
        WindowFixture w;
        w.frame = Pattern();
        w.dlg->OnLoop(true);
        w.modals.saveAnswer = dir.filePath("one");
        w.dlg->OnSave();
        QCOMPARE(Contents(dir.filePath("one")),
                 QByteArray::fromStdString(FormatPattern(Pattern())));
        w.dlg->OnLoop(false);
        QVERIFY(!w.dlg->IsDirty());

        w.dlg->OnFrameOperation(FrameOperation::Duplicate);
        w.dlg->OnLoop(true);
        w.modals.saveAnswer = dir.filePath("two");
        w.dlg->OnSave();
        QVERIFY(Contents(dir.filePath("two")).endsWith("\nloop\n"));
        w.dlg->OnLoop(false);
        QVERIFY(w.dlg->IsDirty());
        w.dlg->OnUndo();
        QVERIFY(!w.dlg->IsDirty());

        WindowFixture fresh;
        fresh.modals.openAnswer = dir.filePath("two");
        fresh.dlg->OnLoad();
        QVERIFY(fresh.dlg->CurrentSequence().Loop());
        QCOMPARE(fresh.dlg->CurrentSequence().Count(), std::size_t(2));
        QVERIFY(!fresh.dlg->IsDirty());
    }

    // A dropped file replaces the work only when the work is clean or the user lets it go.
    void dropLoadsAfterTheQuestion_data() {
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<UnsavedChoice>("answer");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("clean: no question") << false << UnsavedChoice::Cancel << true;
        QTest::newRow("changed, Cancel keeps it") << true << UnsavedChoice::Cancel << false;
        QTest::newRow("changed, Discard") << true << UnsavedChoice::Discard << true;
        QTest::newRow("changed, Save") << true << UnsavedChoice::Save << true;
    }
    void dropLoadsAfterTheQuestion() {
        QFETCH(bool, dirty);
        QFETCH(UnsavedChoice, answer);
        QFETCH(bool, loaded);
        QTemporaryDir dir;
        DotMatrixFrame dropped;
        dropped.Toggle(3, 3, 3);
        const QString path = WritePattern(dir.filePath("dropped"), dropped);
        WindowFixture w;
        if (dirty)
            w.frame = Pattern();
        w.modals.unsavedAnswer = answer;
        w.modals.saveAnswer = dir.filePath("saved");
        const DotMatrixFrame before = w.frame;
        QVERIFY(Drop(w.dlg.get(), {QUrl::fromLocalFile(path)}));
        QCOMPARE(w.modals.unsavedAsked, dirty ? 1 : 0);
        QCOMPARE(w.frame, loaded ? dropped : before);
        QCOMPARE(w.dlg->IsDirty(), !loaded);
        QCOMPARE(QFile::exists(dir.filePath("saved")), answer == UnsavedChoice::Save && dirty);
        QVERIFY(w.modals.messages.empty());
    }

    void dropTakesOneLocalFileOnly_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::newRow("two files")
            << QList<QUrl>{QUrl::fromLocalFile("/tmp/a"), QUrl::fromLocalFile("/tmp/b")};
        QTest::newRow("a web address") << QList<QUrl>{QUrl("https://example.org/pattern")};
        QTest::newRow("no address") << QList<QUrl>{};
    }
    void dropTakesOneLocalFileOnly() {
        QFETCH(QList<QUrl>, urls);
        WindowFixture w;
        w.frame = Pattern();
        QVERIFY(!Drop(w.dlg.get(), urls));
        QCOMPARE(w.frame, Pattern());
        QCOMPARE(w.modals.unsavedAsked, 0);
    }

    // A dropped file that cannot be read shows LOAD's box.
    void droppingAMissingFileShowsTheBox() {
        WindowFixture w;
        QVERIFY(Drop(w.dlg.get(), {QUrl::fromLocalFile("/nonexistent/pattern")}));
        QCOMPARE(w.modals.messages.size(), size_t(1));
        QCOMPARE(w.modals.messages[0].text, QStringLiteral("ERROR CAN'T OPEN FILE"));
    }

    void failuresShowTheirBox_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("reason");
        QTest::newRow("load missing file")
            << false << QStringLiteral("/nonexistent/pattern") << "ERROR CAN'T OPEN FILE" << ENOENT;
        QTest::newRow("load a folder")
            << false << QStringLiteral("/tmp") << "ERROR CAN'T OPEN FILE" << EISDIR;
        QTest::newRow("save into missing folder")
            << true << QStringLiteral("/nonexistent/pattern") << "ERROR CAN'T OPEN FILE" << ENOENT;
        QTest::newRow("save onto a full device")
            << true << QStringLiteral("/dev/full") << "ERROR CAN'T WRITE FILE" << ENOSPC;
    }
    void failuresShowTheirBox() {
        QFETCH(bool, save);
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(int, reason);
        WindowFixture w;
        w.frame = Pattern();
        w.modals.unsavedAnswer = UnsavedChoice::Discard;
        (save ? w.modals.saveAnswer : w.modals.openAnswer) = path;
        save ? w.dlg->OnSave() : w.dlg->OnLoad();
        QCOMPARE(w.modals.messages.size(), size_t(1));
        QCOMPARE(w.modals.messages[0].text, text);
        QCOMPARE(w.modals.messages[0].icon, MessageIcon::None);
        QCOMPARE(w.modals.messages[0].owner, w.dlg.get());
        // The path and the system's reason, as the Open Port box gives its device and reason.
        QCOMPARE(w.modals.messages[0].details,
                 QStringLiteral("File: %1\nReason: %2").arg(path, strerror(reason)));
        QCOMPARE(w.frame, Pattern());
        // A failed SAVE or LOAD leaves the work unsaved.
        QVERIFY(w.dlg->IsDirty());
    }
};

QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
