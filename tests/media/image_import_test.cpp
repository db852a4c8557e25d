#include "media/image_import.h"

#include "tests/core/picture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Fixture(const char *name) { return QStringLiteral(FIXTURE_DIR "/") + name; }

QString Shown(const Picture &picture) { return QString::fromStdString(Drawn(FrameOf(picture))); }

QStringList ShownFrames(const Sequence &sequence) {
    QStringList frames;
    for (std::size_t i = 0; i < sequence.Count(); ++i)
        frames << QString::fromStdString(Drawn(sequence.At(i).frame));
    return frames;
}

QList<int> Durations(const Sequence &sequence) {
    QList<int> durations;
    for (std::size_t i = 0; i < sequence.Count(); ++i)
        durations << sequence.At(i).durationMs;
    return durations;
}

// field_40x7.png: black and 40 % grey on white, by level.
constexpr Picture kFieldBlackAndGrey = {
    "#....|.....|.....|.....|.....|.....|.....|....#",
    ".#...|.##..|##...|+++..|.....|.....|.....|..#..",
    "..#..|#..##|..#..|+++..|.....|.....|..#..|.#...",
    "...#.|.....|.....|.....|.....|....#|.....|#....",
    "..#..|#..##|..#..|+++..|.....|..#..|...#.|.....",
    ".#...|.##..|##...|+++..|...#.|.....|...#.|.....",
    "#....|.....|.....|.....|.....|.....|.#...|.....",
};

// The picture with the dots of the given levels lit.
Picture Lit(const Picture &picture, const std::string &levels,
            std::array<std::string, kRows> &rows) {
    Picture lit;
    for (int row = 0; row < kRows; ++row) {
        rows[row] = picture[row];
        for (char &c : rows[row])
            if (c != '|')
                c = levels.find(c) != std::string::npos ? '#' : '.';
        lit[row] = rows[row];
    }
    return lit;
}

QString ShownLit(const Picture &picture, const std::string &levels) {
    std::array<std::string, kRows> rows;
    return Shown(Lit(picture, levels, rows));
}

// logo.png, fitted from 200 x 70 to 20 x 7 and centred; the rest of the field is transparent.
constexpr Picture kLogo = {
    ".....|.....|####.|##..#|..#..|.++..|.....|.....",
    ".....|.....|#..#.|#.#.#|..#..|.++..|.....|.....",
    ".....|.....|#..#.|##..#|..#..|.....|.....|.....",
    ".....|.....|#..#.|#.#..|##...|.##..|.....|.....",
    ".....|.....|####.|#..#.|.#...|#..#.|.....|.....",
    ".....|.....|.....|.....|.....|####.|.....|.....",
    ".....|.....|.....|.####|#####|#....|.....|.....",
};

// The animated GIF's bar, 5 columns wide, with its left edge at x.
QString Bar(int x) {
    DotMatrixFrame frame;
    for (int row = 0; row < kRows; ++row)
        for (int column = x; column < x + 5; ++column)
            frame.Set(column / kColumns, row, column % kColumns, 1);
    return QString::fromStdString(Drawn(frame));
}

// An opaque black picture of the given size, as the fit places it.
QString PlacedBlack(QRect placed) {
    DotMatrixFrame frame;
    for (int y = placed.top(); y <= placed.bottom(); ++y)
        for (int x = placed.left(); x <= placed.right(); ++x)
            frame.Set(x / kColumns, y, x % kColumns, 1);
    return QString::fromStdString(Drawn(frame));
}

} // namespace

class ImageImportTest : public QObject {
    Q_OBJECT

private slots:
    void importsFixtures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<bool>("invert");
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QList<int>>("durations");
        QTest::addColumn<bool>("loop");

        QTest::newRow("40 x 7, 1:1") << Fixture("field_40x7.png") << 50 << false
                                     << QStringList{ShownLit(kFieldBlackAndGrey, "#+")}
                                     << QList<int>{kDefaultDurationMs} << false;
        QTest::newRow("threshold below the grey") << Fixture("field_40x7.png") << 30 << false
                                                  << QStringList{ShownLit(kFieldBlackAndGrey, "#")}
                                                  << QList<int>{kDefaultDurationMs} << false;
        QTest::newRow("inverted") << Fixture("field_40x7.png") << 50 << true
                                  << QStringList{ShownLit(kFieldBlackAndGrey, ".")}
                                  << QList<int>{kDefaultDurationMs} << false;
        QTest::newRow("threshold 0 lights nothing")
            << Fixture("field_40x7.png") << 0 << false << QStringList{ShownLit(kLogo, "")}
            << QList<int>{kDefaultDurationMs} << false;
        QTest::newRow("logo fitted and centred")
            << Fixture("logo.png") << 50 << false << QStringList{ShownLit(kLogo, "#+")}
            << QList<int>{kDefaultDurationMs} << false;
        QTest::newRow("transparent ground stays dark inverted")
            << Fixture("logo.png") << 30 << true << QStringList{ShownLit(kLogo, "+")}
            << QList<int>{kDefaultDurationMs} << false;
        // Qt reads the first frame's delay of 0 as 100 ms, as browsers show it; the third's 100 s
        // is clamped.
        QTest::newRow("animated GIF")
            << Fixture("bar_3_frames.gif") << 50 << false << QStringList{Bar(0), Bar(10), Bar(20)}
            << QList<int>{100, 500, kMaxDurationMs} << true;
    }
    void importsFixtures() {
        QFETCH(QString, file);
        QFETCH(int, threshold);
        QFETCH(bool, invert);
        QFETCH(QStringList, frames);
        QFETCH(QList<int>, durations);
        QFETCH(bool, loop);

        const FittedImage fitted = ReadFittedImage(file);
        QCOMPARE(fitted.error, QString());
        QCOMPARE(fitted.framesLeftOut, 0);
        const Sequence sequence = ImportedSequence(fitted, {threshold, invert});
        QCOMPARE(ShownFrames(sequence), frames);
        QCOMPARE(Durations(sequence), durations);
        QCOMPARE(sequence.Loop(), loop);
        QCOMPARE(sequence.Current(), std::size_t(0));
    }

    void readsEveryFormatByItsContent_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("BMP") << QByteArray("BMP") << QStringLiteral("field.bmp");
        QTest::newRow("JPEG") << QByteArray("JPEG") << QStringLiteral("field.jpg");
        QTest::newRow("BMP named .png") << QByteArray("BMP") << QStringLiteral("field.png");
        QTest::newRow("PNG without a suffix") << QByteArray("PNG") << QStringLiteral("field");
    }
    void readsEveryFormatByItsContent() {
        QFETCH(QByteArray, format);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(QImage(Fixture("field_40x7.png")).save(path, format.constData(), 100));
        const FittedImage fitted = ReadFittedImage(path);
        QCOMPARE(fitted.error, QString());
        QCOMPARE(ShownFrames(ImportedSequence(fitted)),
                 QStringList{ShownLit(kFieldBlackAndGrey, "#+")});
    }

    void refusesWhatItCannotRead_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("damaged PNG") << Fixture("corrupt.png") << "cannot be decoded";
        QTest::newRow("20000 x 20000") << Fixture("huge_20000x20000.png") << "20000 x 20000 pixels";
        QTest::newRow("text") << QStringLiteral("text") << "is not an image";
        QTest::newRow("empty file") << QStringLiteral("empty") << "is not an image";
        QTest::newRow("missing") << QStringLiteral("missing.png") << "cannot be opened";
        QTest::newRow("folder") << QStringLiteral("folder") << "cannot be opened";
    }
    void refusesWhatItCannotRead() {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile text(dir.filePath("text"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("0x00,0x7C,0x12,0x11,0x12,0x7C\nnot a picture at all\n");
        text.close();
        QFile(dir.filePath("empty")).open(QIODevice::WriteOnly);
        QVERIFY(QDir(dir.path()).mkdir("folder"));

        const FittedImage fitted = ReadFittedImage(QDir(dir.path()).filePath(file));
        QVERIFY2(fitted.error.contains(reason), qPrintable(fitted.error));
        QVERIFY(fitted.pictures.empty());
        QVERIFY(fitted.delaysMs.empty());
        QCOMPARE(ShownFrames(ImportedSequence(fitted)), QStringList{ShownLit(kLogo, "")});
    }

    // A GIF cut short in its second frame gives the first, and says how many did not decode.
    void damagedAnimationKeepsTheFramesBeforeTheDamage() {
        QFile whole(Fixture("bar_3_frames.gif"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QTemporaryDir dir;
        QFile cut(dir.filePath("cut.gif"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));
        cut.close();

        const FittedImage fitted = ReadFittedImage(cut.fileName());
        QCOMPARE(fitted.error, QString());
        QCOMPARE(ShownFrames(ImportedSequence(fitted)), QStringList{Bar(0)});
        QCOMPARE(fitted.framesUndecoded, 1);
        QCOMPARE(ReadFittedImage(Fixture("bar_3_frames.gif")).framesUndecoded, 0);
    }

    void fitsKeepingTheAspectRatio_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("square") << QSize(100, 100) << QRect(16, 0, 7, 7);
        QTest::newRow("tall") << QSize(10, 70) << QRect(19, 0, 1, 7);
        QTest::newRow("wide") << QSize(400, 7) << QRect(0, 3, 40, 1);
        QTest::newRow("twice the field") << QSize(80, 14) << QRect(0, 0, 40, 7);
        QTest::newRow("narrower, not enlarged") << QSize(20, 7) << QRect(10, 0, 20, 7);
        QTest::newRow("enlarged") << QSize(20, 4) << QRect(2, 0, 35, 7);
        QTest::newRow("one pixel") << QSize(1, 1) << QRect(16, 0, 7, 7);
        QTest::newRow("very wide, at least one row") << QSize(10000, 10) << QRect(0, 3, 40, 1);
        QTest::newRow("no picture") << QSize() << QRect();
    }
    void fitsKeepingTheAspectRatio() {
        QFETCH(QSize, size);
        QFETCH(QRect, placed);
        QImage black(size, QImage::Format_RGB32);
        black.fill(Qt::black);
        const QImage fitted = FitToField(black);
        QCOMPARE(fitted.size(), QSize(40, 7));
        QCOMPARE(QString::fromStdString(Drawn(ThresholdDots(fitted))), PlacedBlack(placed));
    }

    void enlargingRepeatsPixels() {
        // 8 x 1 stripes grow to 40 x 5: each pixel becomes 5 whole columns, no grey between.
        QImage stripes(8, 1, QImage::Format_RGB32);
        for (int x = 0; x < 8; ++x)
            stripes.setPixel(x, 0, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        const QString row = "#####|.....|#####|.....|#####|.....|#####|.....";
        const QString dark = ".....|.....|.....|.....|.....|.....|.....|.....";
        const std::string rows[] = {dark.toStdString(), row.toStdString()};
        const Picture expected = {rows[0], rows[1], rows[1], rows[1], rows[1], rows[1], rows[0]};
        QCOMPARE(QString::fromStdString(Drawn(ThresholdDots(FitToField(stripes)))),
                 Shown(expected));
    }
};

QTEST_GUILESS_MAIN(ImageImportTest)
#include "image_import_test.moc"
