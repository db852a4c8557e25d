/*
 * Tests GIF export: SequenceGif draws each frame of a Sequence through a caller's drawing function
 * and encodes the pictures, and GifWriter collects pictures and delays until Finish returns the
 * bytes. ReadGif decodes the result so pictures, delays in milliseconds and loop count can be
 * compared with what went in. Other cases cover delay rounding to hundredths, colour tables up to
 * 256 entries, and refusals that leave Finish empty with a reason in Error.
 */
#include "media/gif_export.h"

#include "tests/support/gif_read_back.h"
#include "tests/support/picture.h"

#include <QTest>

namespace {

// A plain stand-in for the LED look: a lit dot is a red square, a dark one black, on white, with
// scale pixels per dot and a gap of one pixel between cells.
QImage Squares(const DotMatrixFrame &frame, int scale) {
    // Each cell's columns plus one gap column between neighbours, all scaled; the gap columns stay
    // white from the fill.
    QImage picture((kCells * kColumns + kCells - 1) * scale, kRows * scale, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int cell = 0; cell < kCells; ++cell)
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const QRgb colour = frame.Dot(cell, row, column) ? qRgb(255, 0, 0) : qRgb(0, 0, 0);
                // cell * (kColumns + 1) skips one gap column per earlier cell, so cell 2, column 3
                // starts at dot 2 * (kColumns + 1) + 3, times scale.
                const int left = (cell * (kColumns + 1) + column) * scale;
                for (int y = row * scale; y < (row + 1) * scale; ++y)
                    for (int x = left; x < left + scale; ++x)
                        picture.setPixel(x, y, colour);
            }
    return picture;
}

const Picture kArrow = {
    "#....|.....|.....|.....|.....|.....|.....|....#",
    ".#...|.....|.....|.....|.....|.....|.....|...#.",
    "..#..|.....|.....|#####|#####|.....|.....|..#..",
    "...#.|.....|.....|.....|.....|.....|.....|.#...",
    "..#..|.....|.....|#####|#####|.....|.....|..#..",
    ".#...|.....|.....|.....|.....|.....|.....|...#.",
    "#....|.....|.....|.....|.....|.....|.....|....#",
};

} // namespace

class GifExportTest : public QObject {
    Q_OBJECT

private slots:
    void readsBackFrameByFrame_data() {
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("loopCount");
        // Qt reports a GIF that repeats for ever as -1, and one without the loop block as 0.
        QTest::newRow("looping") << true << 3 << -1;
        QTest::newRow("played once") << false << 1 << 0;
    }
    void readsBackFrameByFrame() {
        QFETCH(bool, loop);
        QFETCH(int, scale);
        QFETCH(int, loopCount);
        // An arrow, every dot lit, and a dark frame with a long delay, so delays of three sizes
        // are read back.
        Sequence sequence({{FrameOf(kArrow), 100}, {AllLit(), 250}, {DotMatrixFrame{}, 60000}});
        sequence.SetLoop(loop);
        // Preset to a non-empty value, so the check below proves SequenceGif clears it on success.
        QString error = QStringLiteral("not set");
        const QByteArray gif = SequenceGif(
            sequence, [scale](const DotMatrixFrame &frame) { return Squares(frame, scale); },
            &error);
        QCOMPARE(error, QString());

        const GifReadBack back = ReadGif(gif);
        QCOMPARE(back.pictures.size(), 3);
        QCOMPARE(back.delays, (QList<int>{100, 250, 60000}));
        QCOMPARE(back.loopCount, loopCount);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(back.pictures[i], Squares(sequence.At(std::size_t(i)).frame, scale));
    }

    void roundsDelaysToHundredths_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("read");
        // Delays are kept in hundredths; 10 ms and 0 ms both read back as 20 ms, the shortest the
        // writer lets through.
        QTest::newRow("shortest, kept from the viewers' 100 ms") << 10 << 20;
        // 15 ms is 1.5 hundredths, rounded up to 2, read as 20 ms.
        QTest::newRow("half up") << 15 << 20;
        // 1234 ms rounds to 123 hundredths, read as 1230 ms.
        QTest::newRow("down") << 1234 << 1230;
        // The 16-bit delay field holds at most 65535 hundredths, so 700000 ms is read as 655350.
        QTest::newRow("longest a GIF holds") << 700000 << 655350;
        QTest::newRow("none") << 0 << 20;
    }
    void roundsDelaysToHundredths() {
        QFETCH(int, ms);
        QFETCH(int, read);
        GifWriter writer(QSize(2, 1), false);
        QImage picture(2, 1, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QVERIFY(writer.Add(picture, ms));
        QCOMPARE(ReadGif(writer.Finish()).delays, QList<int>{read});
    }

    void keepsEveryColourOfAPicture() {
        // 256 colours fill the largest table exactly; one colour needs a table of two.
        QImage many(16, 16, QImage::Format_RGB32);
        // Each i gives a different red, so this picture has exactly 256 distinct colours.
        for (int i = 0; i < 256; ++i)
            many.setPixel(i % 16, i / 16, qRgb(i, 255 - i, (i * 7) % 256));
        QImage one(16, 16, QImage::Format_RGB32);
        one.fill(qRgb(12, 34, 56));
        GifWriter writer(many.size(), false);
        QVERIFY(writer.Add(many, 100));
        QVERIFY(writer.Add(one, 100));
        const GifReadBack back = ReadGif(writer.Finish());
        QCOMPARE(writer.Error(), QString());
        QCOMPARE(back.pictures, (QList<QImage>{many, one}));
    }

    void refusesWhatAGifCannotHold() {
        QImage small(4, 4, QImage::Format_RGB32);
        small.fill(Qt::white);
        QImage colourful(17, 16, QImage::Format_RGB32);
        // 17 x 16 = 272 pixels, each a distinct colour, more than one table holds.
        for (int i = 0; i < 17 * 16; ++i)
            colourful.setPixel(i % 17, i / 17, qRgb(i % 256, i / 256, 0));

        GifWriter other(QSize(8, 4), false);
        // A 4 x 4 picture for an 8 x 4 writer is refused as the wrong size.
        QVERIFY(!other.Add(small, 100));
        QVERIFY(other.Error().contains("size"));
        // After its first refusal the writer refuses even a picture of the right size, and Finish
        // returns nothing.
        QVERIFY(!other.Add(QImage(8, 4, QImage::Format_RGB32), 100));
        QVERIFY(other.Finish().isEmpty());

        GifWriter tooMany(colourful.size(), false);
        QVERIFY(!tooMany.Add(colourful, 100));
        QVERIFY(tooMany.Error().contains("256 colours"));
        QVERIFY(tooMany.Finish().isEmpty());

        GifWriter none(QSize(4, 4), true);
        // Finishing with no picture added gives no bytes and says so.
        QVERIFY(none.Finish().isEmpty());
        QVERIFY(none.Error().contains("no picture"));

        // The sequence's second picture fails: no GIF, and the reason.
        int drawn = 0;
        QString error;
        const QByteArray gif = SequenceGif(
            Sequence({{}, {}}), [&](const DotMatrixFrame &) { return drawn++ ? colourful : small; },
            &error);
        QVERIFY(gif.isEmpty());
        QVERIFY(error.contains("size"));
    }
};

QTEST_GUILESS_MAIN(GifExportTest)
#include "gif_export_test.moc"
