#include "media/field_picture.h"

#include "media/gif_export.h"
#include "tests/support/gif_read_back.h"

#include <QSet>
#include <QTest>

namespace {
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
} // namespace

class FieldPictureTest : public QObject {
    Q_OBJECT

private slots:
    void fieldPictureScales_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("drawn");
        QTest::newRow("smallest") << 1 << 1;
        QTest::newRow("odd") << 7 << 7;
        QTest::newRow("the window's") << 10 << 10;
        QTest::newRow("largest") << 20 << 20;
        QTest::newRow("below the range") << 0 << 1;
        QTest::newRow("above the range") << 50 << 20;
    }
    void fieldPictureScales() {
        QFETCH(int, scale);
        QFETCH(int, drawn);
        DotMatrixFrame frame;
        frame.Set(3, 4, 2, 1);
        for (const bool grid : {true, false}) {
            const QImage picture = FieldPicture(frame, grid, scale);
            QCOMPARE(picture.size(), QSize(42 * drawn, 9 * drawn));
            // The centre of LED k's square, in the picture's pixels: the margin is one LED.
            const auto centre = [&](int cell, int row, int column) {
                const int x = (1 + kColumns * cell + column) * drawn + drawn / 2;
                const int y = (1 + row) * drawn + drawn / 2;
                return picture.pixel(x, y);
            };
            QCOMPARE(centre(3, 4, 2), kRed);
            QCOMPARE(centre(0, 0, 0), kWhite);
            QCOMPARE(centre(7, 6, 4), kWhite);
            // A GIF holds 256 colours a picture: the look's own colours, not blends of them.
            QSet<QRgb> colours;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    colours.insert(picture.pixel(x, y));
            QVERIFY(colours.size() <= 3);
        }
        // Grid shows the rings of the dark LEDs at every scale but the smallest.
        QCOMPARE(FieldPicture(frame, true, scale) != FieldPicture(frame, false, scale), drawn > 1);
    }

    void cellsApartStandOneLedApart_data() { fieldPictureScales_data(); }
    void cellsApartStandOneLedApart() {
        QFETCH(int, scale);
        QFETCH(int, drawn);
        // Lit, ringed and blank dots in every cell, each cell unlike its neighbours.
        DotMatrixFrame frame;
        for (int cell = 0; cell < kCells; ++cell)
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column)
                    frame.Set(cell, row, column, (cell + row + column) % 3 == 0);
        const QImage together = FieldPicture(frame, true, scale);
        const QImage apart = FieldPicture(frame, true, scale, true);
        QCOMPARE(apart.size(), QSize(49 * drawn, 9 * drawn));
        QCOMPARE(apart.format(), QImage::Format_RGB32);
        const int cellWidth = kColumns * drawn;
        for (int cell = 0; cell < kCells; ++cell) {
            // Each cell is drawn as it is side by side, one LED further right for each cell
            // before it.
            const QRect from(drawn + cell * cellWidth, 0, cellWidth, apart.height());
            const QString where = QStringLiteral("cell %1").arg(cell);
            QVERIFY2(apart.copy(from.translated(cell * drawn, 0)) == together.copy(from),
                     qPrintable(where));
            if (cell == kCells - 1)
                break;
            const QRect gap(from.right() + 1 + cell * drawn, 0, drawn, apart.height());
            for (int y = gap.top(); y <= gap.bottom(); ++y)
                for (int x = gap.left(); x <= gap.right(); ++x)
                    QVERIFY2(apart.pixel(x, y) == kWhite,
                             qPrintable(where + QStringLiteral(": %1, %2").arg(x).arg(y)));
        }
        // The margin is the same one LED all round.
        for (int y = 0; y < apart.height(); ++y)
            for (const int x : {0, drawn - 1, apart.width() - drawn, apart.width() - 1})
                QCOMPARE(apart.pixel(x, y), kWhite);
    }

    // A lit LED reads as the field's red disc in a GIF at every scale: red at its centre and more
    // red than black in its square, not a checkerboard of a disc and a ring as thick as it.
    void litDotsReadBackAsRedDiscsAtEveryScale() {
        DotMatrixFrame lit;
        for (int cell = 0; cell < kCells; ++cell)
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column)
                    lit.Set(cell, row, column, 1);
        for (int scale = kMinPictureScale; scale <= kMaxPictureScale; ++scale) {
            const GifReadBack back =
                ReadGif(SequenceGif(Sequence({{lit, 200}}), [&](const auto &frame) {
                    return FieldPicture(frame, false, scale);
                }));
            QCOMPARE(back.pictures.size(), 1);
            const QImage &picture = back.pictures.front();
            for (int led = 0; led < kCells * kColumns * kRows; ++led) {
                const QPoint origin((1 + led % (kCells * kColumns)) * scale,
                                    (1 + led / (kCells * kColumns)) * scale);
                int red = 0, black = 0;
                for (int y = 0; y < scale; ++y)
                    for (int x = 0; x < scale; ++x) {
                        const QRgb pixel = picture.pixel(origin + QPoint(x, y));
                        red += pixel == kRed;
                        black += pixel == qRgb(0, 0, 0);
                    }
                const QString where = QStringLiteral("scale %1, LED %2").arg(scale).arg(led);
                QVERIFY2(picture.pixel(origin + QPoint(scale / 2, scale / 2)) == kRed,
                         qPrintable(where));
                QVERIFY2(
                    red > black,
                    qPrintable(where + QStringLiteral(": %1 red, %2 black").arg(red).arg(black)));
            }
        }
    }

    void fieldGifReadsBackInTheLedLook_data() {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<int>("scale");
        QTest::newRow("Grid, the window's size") << true << 10;
        QTest::newRow("no Grid, scaled up") << false << 13;
    }
    void fieldGifReadsBackInTheLedLook() {
        QFETCH(bool, grid);
        QFETCH(int, scale);
        DotMatrixFrame arrow;
        for (int row = 0; row < kRows; ++row)
            arrow.Set(row / 2, row, std::min(row, 6 - row), 1);
        Sequence sequence({{arrow, 300}, {DotMatrixFrame{}, 40}});
        sequence.SetLoop(true);
        const GifReadBack back = ReadGif(SequenceGif(sequence, [&](const DotMatrixFrame &frame) {
            return FieldPicture(frame, grid, scale);
        }));
        QCOMPARE(back.pictures.size(), 2);
        QCOMPARE(back.loopCount, -1);
        for (std::size_t i = 0; i < sequence.Count(); ++i) {
            QCOMPARE(back.delays[int(i)], sequence.At(i).durationMs);
            QCOMPARE(back.pictures[int(i)], FieldPicture(sequence.At(i).frame, grid, scale));
        }
    }
};

QTEST_MAIN(FieldPictureTest)
#include "field_picture_test.moc"
