#include "core/pattern_file.h"
#include "window_fixture.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>

namespace {
QByteArray Contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class FileCommandsTest : public QObject {
    Q_OBJECT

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
        w.modals.openAnswer = path;
        w.dlg->findChild<QPushButton *>("load")->click();
        QVERIFY(w.modals.messages.empty());
        QCOMPARE(w.frame, Pattern());
    }

    void loadDoesNotClearFirst() {
        QTemporaryDir dir;
        const QString path = dir.filePath("short");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("0x80,");
        file.close();
        WindowFixture w;
        w.frame = Pattern();
        w.modals.openAnswer = path;
        w.dlg->OnLoad();
        DotMatrixFrame expected = Pattern();
        expected.DecodeColumn(0, 0, 0x80);
        QCOMPARE(w.frame, expected);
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
