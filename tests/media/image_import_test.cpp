/*
 * Tests image import: ReadFittedImage decodes a file by its content into pictures fitted to the 40
 * x 7 dot field, with delays, an error, a damaged flag and a count of frames left out.
 * ImportedSequence then thresholds those pictures into a Sequence of dot frames. Frames are
 * compared as text from Drawn against Picture literals, in which '#' and '+' mark dark and grey
 * pixels, and Lit chooses which marks count as lit. Further cases cover refusals, work bounds
 * checked before decoding, cut animations, FIFOs, progress with stopping, and how FitToField
 * scales and centres.
 */
#include "media/image_import.h"

#include "tests/support/made_images.h"
#include "tests/support/picture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// FIXTURE_DIR comes from the build as a string literal, so it joins the "/" at compile time.
QString Fixture(const char *name) { return QStringLiteral(FIXTURE_DIR "/") + name; }

QByteArray FixtureBytes(const char *name) {
    QFile file(Fixture(name));
    // An unreadable fixture gives empty bytes, which later fail as an image rather than stopping
    // the test here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    QFile file(dir.filePath(name));
    // Returns an empty path when the file cannot be fully written, so the read that follows
    // reports an error.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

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
    // The rewritten rows are stored in the caller's rows array, which ShownLit keeps alive while
    // the returned Picture is drawn.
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

        // At threshold 50 both the black and the grey pixels light.
        QTest::newRow("40 x 7, 1:1") << Fixture("field_40x7.png") << 50 << false
                                     << QStringList{ShownLit(kFieldBlackAndGrey, "#+")}
                                     << QList<int>{kDefaultDurationMs} << false;
        QTest::newRow("threshold below the grey") << Fixture("field_40x7.png") << 30 << false
                                                  << QStringList{ShownLit(kFieldBlackAndGrey, "#")}
                                                  << QList<int>{kDefaultDurationMs} << false;
        QTest::newRow("inverted") << Fixture("field_40x7.png") << 50 << true
                                  << QStringList{ShownLit(kFieldBlackAndGrey, ".")}
                                  << QList<int>{kDefaultDurationMs} << false;
        // kLogo with no level lit is just a blank field, the expected result here.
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
        // None of these fixtures leaves a frame out, and the imported sequence starts at its first
        // frame.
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
        // The suffix is ignored: a BMP named .png and a PNG with no suffix read by what their
        // bytes hold.
        QTest::newRow("BMP named .png") << QByteArray("BMP") << QStringLiteral("field.png");
        QTest::newRow("PNG without a suffix") << QByteArray("PNG") << QStringLiteral("field");
    }
    void readsEveryFormatByItsContent() {
        QFETCH(QByteArray, format);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The same fixture is re-saved in each format at quality 100, so even JPEG keeps the same
        // lit dots.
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
        // These rows name files made in a fresh temporary folder below; missing.png is never
        // created.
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
        // An empty file, created and closed at once.
        QFile(dir.filePath("empty")).open(QIODevice::WriteOnly);
        QVERIFY(QDir(dir.path()).mkdir("folder"));

        const FittedImage fitted = ReadFittedImage(QDir(dir.path()).filePath(file));
        QVERIFY2(fitted.error.contains(reason), qPrintable(fitted.error));
        QVERIFY(fitted.pictures.empty());
        QVERIFY(fitted.delaysMs.empty());
        // Even a refused read imports as one blank frame.
        QCOMPARE(ShownFrames(ImportedSequence(fitted)), QStringList{ShownLit(kLogo, "")});
    }

    // Cut at every byte, an animation gives the frames before the cut and says it is damaged,
    // or is refused when not one frame is whole.
    void cutAnimationKeepsTheFramesBeforeTheCut() {
        // The bar's bytes come with the offset at which each of its 45 frames ends.
        const MovingBar bar = MakeMovingBar(45);
        QTemporaryDir dir;
        const FittedImage whole = ReadFittedImage(WriteFile(dir, "whole.gif", bar.bytes));
        QCOMPARE(whole.pictures.size(), std::size_t(45));
        QVERIFY(!whole.damaged);
        const QStringList frames = ShownFrames(ImportedSequence(whole));

        // Every length from 0 up to one byte short of the whole file is tried.
        for (qsizetype cut = 0; cut < bar.bytes.size(); ++cut) {
            // A file of its own for each cut, as rewriting one is slow on some file systems.
            const FittedImage fitted = ReadFittedImage(
                WriteFile(dir, QStringLiteral("%1.gif").arg(cut), bar.bytes.left(cut)));
            // Frames whose end lies at or before the cut are whole; a cut exactly at the first
            // frame's end gives 1.
            const auto wholeFrames = std::count_if(bar.frameEnds.begin(), bar.frameEnds.end(),
                                                   [cut](qsizetype end) { return end <= cut; });
            const QByteArray where = "cut at byte " + QByteArray::number(cut);
            if (wholeFrames == 0) {
                QVERIFY2(!fitted.error.isEmpty(), where);
                continue;
            }
            QVERIFY2(fitted.error.isEmpty(), where + ": " + fitted.error.toUtf8());
            QVERIFY2(fitted.damaged, where);
            // The frames kept must be the first wholeFrames of the uncut animation, in order.
            QCOMPARE(ShownFrames(ImportedSequence(fitted)), frames.first(wholeFrames));
        }
    }

    // A decode that would go over too many pixels in all is refused before it starts, however
    // small the file or its frames.
    void refusesADecodeOfTooMuchWork_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("GIF screen over the pixel limit")
            << MakeDotsOnAScreen(QSize(20000, 20000), 1) << "20000 x 20000 pixels";
        QTest::newRow("tiny frames on a huge GIF screen")
            << MakeDotsOnAScreen(QSize(5600, 5600), 20)
            << "20 frames of 5600 x 5600 pixels make 627 million pixels";
        QTest::newRow("progressive JPEG with a scan repeated")
            << MakeJpegOfRepeatedScans(QSize(5600, 5600), 20000) << "20005 scans of 5600 x 5600";
    }
    void refusesADecodeOfTooMuchWork() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const FittedImage fitted = ReadFittedImage(WriteFile(dir, "image", bytes));
        // The limit is checked on the header's numbers, so nothing is decoded and no picture is
        // returned.
        QVERIFY2(fitted.error.contains(reason), qPrintable(fitted.error));
        QVERIFY(fitted.pictures.empty());
    }

    // What the same kinds give within the bounds: each frame on its screen, every scan decoded.
    void readsWithinTheBounds() {
        QTemporaryDir dir;
        // Three frames on a screen the size of the field are read whole and not marked damaged.
        const FittedImage dots =
            ReadFittedImage(WriteFile(dir, "dots.gif", MakeDotsOnAScreen(QSize(40, 7), 3)));
        QCOMPARE(dots.error, QString());
        QCOMPARE(dots.pictures.size(), std::size_t(3));
        QVERIFY(!dots.damaged);
        const FittedImage progressive =
            ReadFittedImage(WriteFile(dir, "white.jpg", MakeJpegOfRepeatedScans({80, 14}, 1)));
        QCOMPARE(progressive.error, QString());
        QCOMPARE(ShownFrames(ImportedSequence(progressive)), QStringList{ShownLit(kLogo, "")});
    }

    // A FIFO is read as LOAD reads one: what came within the wait, and never a wait for a
    // writer that does not come.
    void readsAFifoWithinItsWait() {
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.filePath("fifo"));
        // With no writer yet, the read must come back, not block, and find no image.
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QVERIFY(ReadFittedImage(dir.filePath("fifo")).error.contains("not an image"));

        // A writer that gives a picture and then keeps the FIFO open.
        const int writer = ::open(fifo.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0);
        const QByteArray png = FixtureBytes("field_40x7.png");
        // The PNG is small enough to sit in the pipe's buffer before any reader opens it.
        QCOMPARE(::write(writer, png.constData(), png.size()), ssize_t(png.size()));
        const FittedImage fitted = ReadFittedImage(dir.filePath("fifo"));
        ::close(writer);
        QCOMPARE(fitted.error, QString());
        QCOMPARE(ShownFrames(ImportedSequence(fitted)),
                 QStringList{ShownLit(kFieldBlackAndGrey, "#+")});
    }

    // Progress hears of every frame read, and its stop ends the reading with nothing read.
    void tellsProgressAndHeedsItsStop() {
        std::vector<double> told;
        // Returning true lets reading go on; the fractions told must rise, include 1/3 and 2/3 for
        // the three frames, and end at 1.0.
        const FittedImage read = ReadFittedImage(Fixture("bar_3_frames.gif"), [&](double done) {
            told.push_back(done);
            return true;
        });
        QCOMPARE(read.pictures.size(), std::size_t(3));
        QVERIFY(std::is_sorted(told.begin(), told.end()));
        QCOMPARE(told.back(), 1.0);
        for (const double third : {1.0 / 3, 2.0 / 3})
            QVERIFY(std::find(told.begin(), told.end(), third) != told.end());

        for (const char *file : {"bar_3_frames.gif", "logo.png"}) {
            int calls = 0;
            const FittedImage stopped =
                ReadFittedImage(Fixture(file), [&](double) { return ++calls < 2; });
            QVERIFY2(!stopped.error.isEmpty(), file);
            QVERIFY(stopped.pictures.empty());
            QCOMPARE(calls, 2);
        }
    }

    void fitsKeepingTheAspectRatio_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("placed");
        // 100 x 100 scales to 7 x 7 and is centred at x = (40 - 7) / 2 = 16.
        QTest::newRow("square") << QSize(100, 100) << QRect(16, 0, 7, 7);
        // 10 x 70 scales to 1 x 7, placed at x = (40 - 1) / 2 = 19.
        QTest::newRow("tall") << QSize(10, 70) << QRect(19, 0, 1, 7);
        // 400 x 7 scales to 40 x 0.7, kept at one row, centred at y = 3.
        QTest::newRow("wide") << QSize(400, 7) << QRect(0, 3, 40, 1);
        QTest::newRow("twice the field") << QSize(80, 14) << QRect(0, 0, 40, 7);
        // 20 x 7 already fills the height, so it stays 20 wide, centred at x = 10.
        QTest::newRow("narrower, not enlarged") << QSize(20, 7) << QRect(10, 0, 20, 7);
        // 20 x 4 scales by 7 / 4 to 35 x 7, centred at x = 2.
        QTest::newRow("enlarged") << QSize(20, 4) << QRect(2, 0, 35, 7);
        QTest::newRow("one pixel") << QSize(1, 1) << QRect(16, 0, 7, 7);
        QTest::newRow("very wide, at least one row") << QSize(10000, 10) << QRect(0, 3, 40, 1);
        // A null image places nothing, so no dot is lit.
        QTest::newRow("no picture") << QSize() << QRect();
    }
    void fitsKeepingTheAspectRatio() {
        QFETCH(QSize, size);
        QFETCH(QRect, placed);
        QImage black(size, QImage::Format_RGB32);
        black.fill(Qt::black);
        const QImage fitted = FitToField(black);
        // The fitted image is always the field's 40 x 7, whatever the input size.
        QCOMPARE(fitted.size(), QSize(40, 7));
        QCOMPARE(QString::fromStdString(Drawn(ThresholdDots(fitted))), PlacedBlack(placed));
    }

    void enlargingRepeatsPixels() {
        // 8 x 1 stripes grow to 40 x 5: each pixel becomes 5 whole columns, no grey between.
        QImage stripes(8, 1, QImage::Format_RGB32);
        // Black at even x and white at odd x, so each lit 5-dot block alternates with a dark one.
        for (int x = 0; x < 8; ++x)
            stripes.setPixel(x, 0, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        const QString row = "#####|.....|#####|.....|#####|.....|#####|.....";
        const QString dark = ".....|.....|.....|.....|.....|.....|.....|.....";
        const std::string rows[] = {dark.toStdString(), row.toStdString()};
        // 8 x 1 grows five times to 40 x 5, centred with one dark row above and below.
        const Picture expected = {rows[0], rows[1], rows[1], rows[1], rows[1], rows[1], rows[0]};
        QCOMPARE(QString::fromStdString(Drawn(ThresholdDots(FitToField(stripes)))),
                 Shown(expected));
    }
};

QTEST_GUILESS_MAIN(ImageImportTest)
#include "image_import_test.moc"
