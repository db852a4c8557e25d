/*
 * Checks the LED field's drawing helpers with no window. HitTest maps pixel positions to cell, row
 * and column; PaintStroke lights or darkens the dots along a drag across row 0 and along a
 * diagonal. ResourceImage is checked pixel for pixel against images built from bands of rows. Cled
 * and DrawLamp are expected to reproduce those images exactly when drawn at ratio 1. The
 * application icon must offer both 16 and 32 pixel sizes.
 */
#include "media/led_look.h"
#include "tests/support/led_images.h"
#include "ui/images.h"
#include "ui/widgets/cled.h"
#include "ui/widgets/led_field.h"

#include <QtTest>

// Registers std::optional<DotAddress> with Qt's metatype system so a QTest data column can hold
// it; hitTest_data uses it for "no dot".
Q_DECLARE_METATYPE(std::optional<DotAddress>)

namespace {
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGrey = qRgb(240, 240, 240);

// One band of rows of an image: the columns drawn black and the columns filled.
struct Band {
    // Every row listed here gets the same black ranges and the same fill range.
    std::vector<int> rows;
    std::vector<std::pair<int, int>> black; // inclusive column ranges
    // The {1, 0} pair makes the loop in Expected run from 1 to 0, so it draws nothing.
    std::pair<int, int> fill;               // inclusive; {1, 0} for none
};

// Builds a square image of size pixels on the background colour. For each band's rows it paints
// the black column ranges first and the fill range after, so a fill overlapping a black range
// wins.
QImage Expected(int size, QRgb background, QRgb fill, const std::vector<Band> &bands) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(background);
    for (const Band &band : bands)
        for (int row : band.rows) {
            for (auto [from, to] : band.black)
                for (int x = from; x <= to; ++x)
                    image.setPixel(x, row, kBlack);
            for (int x = band.fill.first; x <= band.fill.second; ++x)
                image.setPixel(x, row, fill);
        }
    return image;
}

// Band layouts for the 10, 8 and 6 pixel LED images and the 21 pixel lamp, checked pixel for pixel
// in images().
const std::vector<Band> kLed10 = {{{1, 8}, {{3, 6}}, {1, 0}},
                                  {{2, 7}, {{2, 2}, {7, 7}}, {3, 6}},
                                  {{3, 4, 5, 6}, {{1, 1}, {8, 8}}, {2, 7}}};
const std::vector<Band> kLed8 = {{{1, 6}, {{2, 5}}, {1, 0}},
                                 {{2, 3, 4, 5}, {{1, 1}, {6, 6}}, {2, 5}}};
const std::vector<Band> kLed6 = {{{1, 4}, {{2, 3}}, {1, 0}}, {{2, 3}, {{1, 1}, {4, 4}}, {2, 3}}};
const std::vector<Band> kLamp = {{{3, 16}, {{8, 12}}, {1, 0}},
                                 {{4, 15}, {{6, 7}, {13, 14}}, {8, 12}},
                                 {{5, 14}, {{5, 5}, {15, 15}}, {6, 14}},
                                 {{6, 7, 12, 13}, {{4, 4}, {16, 16}}, {5, 15}},
                                 {{8, 9, 10, 11}, {{3, 3}, {17, 17}}, {4, 16}}};
} // namespace

class LedFieldTest : public QObject {
    Q_OBJECT

private slots:
    // The rows fit a field whose dots start at x and y 25, 10 pixels each, 40 columns and 7 rows.
    // For example, 219,89 gives (219−25)/10 = 19, cell 3 column 4, and (89−25)/10 = 6, row 6.
    // Values from 16 to 24 still give dot 0, as if the division rounds toward zero; 15 is a whole
    // step before the field.
    void hitTest_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<std::optional<DotAddress>>("dot");
        auto at = [](int cell, int row, int column) {
            return std::optional<DotAddress>(DotAddress{cell, row, column});
        };
        const std::optional<DotAddress> none;
        QTest::newRow("first LED") << 25 << 25 << at(0, 0, 0);
        QTest::newRow("last LED") << 424 << 94 << at(7, 6, 4);
        QTest::newRow("right of field") << 425 << 50 << none;
        QTest::newRow("below field") << 100 << 95 << none;
        QTest::newRow("last column of cell 0") << 74 << 30 << at(0, 0, 4);
        QTest::newRow("first column of cell 1") << 75 << 30 << at(1, 0, 0);
        QTest::newRow("dot 45") << 80 << 45 << at(1, 2, 0);
        QTest::newRow("truncation left and above") << 16 << 24 << at(0, 0, 0);
        QTest::newRow("x 15") << 15 << 30 << none;
        QTest::newRow("x 5") << 5 << 50 << none;
        QTest::newRow("y 15") << 30 << 15 << none;
        QTest::newRow("y 10") << 100 << 10 << none;
        QTest::newRow("negative x") << -30 << 50 << none;
        QTest::newRow("cell 3 row 6 column 4") << 219 << 89 << at(3, 6, 4);
    }
    void hitTest() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(std::optional<DotAddress>, dot);
        QCOMPARE(HitTest(x, y), dot);
    }

    // Strokes along row 0; a row is written as 40 characters, x from 0 to 39, '#' lit.
    void strokes_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("after");
        const QString dark(40, '.');
        // x 20 lies before the first dot's 25 but still counts as column 0, so the stroke covers
        // all 40.
        QTest::newRow("one fast move across the field draws the whole row")
            << dark << QPoint(20, 31) << QPoint(424, 31) << 1 << QString(40, '#');
        QTest::newRow("erase to the left; the start dot is the press's")
            << QStringLiteral("########") + QString(32, '.') << QPoint(95, 31) << QPoint(25, 31)
            << 0 << QStringLiteral(".......#") + QString(32, '.');
        // 390 falls on column 36; the end past the field is expected to stop at column 39, giving
        // four lit dots.
        QTest::newRow("beyond the field paints up to its edge")
            << dark << QPoint(390, 31) << QPoint(600, 31) << 1
            << QString(36, '.') + QStringLiteral("####");
        QTest::newRow("outside the field paints nothing")
            << dark << QPoint(5, 5) << QPoint(600, 5) << 1 << dark;
    }
    void strokes() {
        QFETCH(QString, before);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(int, value);
        QFETCH(QString, after);
        // Column x maps to cell x / 5 and to column x % 5 inside that cell.
        DotMatrixFrame frame;
        for (int x = 0; x < 40; ++x)
            frame.Set(x / 5, 0, x % 5, before[x] == '#');
        PaintStroke(frame, from, to, value);
        QString row;
        for (int x = 0; x < 40; ++x)
            row += frame.Dot(x / 5, 0, x % 5) ? '#' : '.';
        QCOMPARE(row, after);
    }

    // From dot 0 at 25,25 to the last column and row at 94,94. The first lit column of each row
    // must be no more than one past the row above's, so the stroke has no break between rows.
    void diagonalStrokeLeavesNoGaps() {
        DotMatrixFrame frame;
        PaintStroke(frame, QPoint(25, 25), QPoint(94, 94), 1);
        // Every row is reached, and the lit dots of consecutive rows touch.
        int previous = -1;
        for (int row = 0; row < kRows; ++row) {
            int first = -1;
            for (int x = 0; x < 40 && first < 0; ++x)
                if (frame.Dot(x / 5, row, x % 5))
                    first = x;
            QVERIFY2(first >= 0, qPrintable(QString::number(row)));
            if (previous >= 0)
                QVERIFY(first - previous <= 1);
            previous = first;
        }
    }

    // Each resource id is compared with an image built from the band tables, at its size and in
    // its colours.
    void images_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QImage>("expected");
        QTest::newRow("129 lit") << int(IDB_LED_ON) << Expected(10, kWhite, kRed, kLed10);
        QTest::newRow("130 ring") << int(IDB_LED_OFF) << Expected(10, kWhite, kWhite, kLed10);
        QTest::newRow("139 blank") << int(IDB_LED_BLANK) << Expected(10, kWhite, kWhite, {});
        QTest::newRow("131 lit 8") << int(IDB_LED_ON_8) << Expected(8, kWhite, kRed, kLed8);
        QTest::newRow("132 blank 8") << int(IDB_LED_OFF_8) << Expected(8, kWhite, kWhite, {});
        QTest::newRow("133 lit 6") << int(IDB_LED_ON_6) << Expected(6, kWhite, kRed, kLed6);
        QTest::newRow("134 blank 6") << int(IDB_LED_OFF_6) << Expected(6, kWhite, kWhite, {});
        QTest::newRow("136 open lamp")
            << int(IDB_LAMP_OPEN) << Expected(21, kGrey, qRgb(0, 255, 0), kLamp);
        QTest::newRow("137 closed lamp")
            << int(IDB_LAMP_CLOSED) << Expected(21, kGrey, qRgb(237, 28, 36), kLamp);
    }
    void images() {
        QFETCH(int, id);
        QFETCH(QImage, expected);
        // QCOMPARE on QImage checks size, format and every pixel, so Expected builds RGB32 to
        // match what ResourceImage gives.
        QCOMPARE(ResourceImage(id), expected);
    }

    // At ratio 1 every LED is its image pixel for pixel, and the lamp is its image with the grey
    // square made transparent.
    void looksAtRatio1_data() {
        QTest::addColumn<int>("nSize");
        QTest::addColumn<int>("nState");
        QTest::addColumn<int>("id");
        QTest::newRow("lit") << 0 << 1 << int(IDB_LED_ON);
        QTest::newRow("unlit") << 0 << 0 << int(IDB_LED_OFF);
        QTest::newRow("unlit, Grid off") << 0 << -1 << int(IDB_LED_BLANK);
        QTest::newRow("any other state is unlit") << 0 << 7 << int(IDB_LED_OFF);
        QTest::newRow("lit 8") << 1 << 1 << int(IDB_LED_ON_8);
        QTest::newRow("unlit 8") << 1 << 0 << int(IDB_LED_OFF_8);
        QTest::newRow("unlit 8, Grid off") << 1 << -1 << int(IDB_LED_OFF_8);
        QTest::newRow("lit 6") << 2 << 1 << int(IDB_LED_ON_6);
        QTest::newRow("unlit 6") << 2 << 0 << int(IDB_LED_OFF_6);
        QTest::newRow("open lamp") << -1 << 1 << int(IDB_LAMP_OPEN);
        QTest::newRow("closed lamp") << -1 << 0 << int(IDB_LAMP_CLOSED);
    }
    void looksAtRatio1() {
        QFETCH(int, nSize);
        QFETCH(int, nState);
        QFETCH(int, id);
        const QImage &image = ResourceImage(id);
        // Two pixels of blue margin on each side catch anything drawn outside the image's square.
        QImage drawn(image.size() + QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::blue);
        if (nSize < 0) {
            DrawLamp(drawn, QPoint(2, 2), nState == 1);
        } else {
            Cled led;
            led.Place(nSize, 2, 2, drawn);
            led.Draw(nState, drawn);
        }
        // Only for the lamp, every grey pixel in the expected image becomes fully transparent. The
        // LED images are compared as they are.
        QImage expected = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if (nSize < 0 && expected.pixel(x, y) == kGrey)
                    expected.setPixel(x, y, qRgba(0, 0, 0, 0));
        QCOMPARE(drawn.copy(QRect(QPoint(2, 2), image.size())), expected);
        // An opaque premultiplied blue reads back equal to qRgb(0, 0, 255), so these corners prove
        // the margin was left alone.
        QCOMPARE(drawn.pixel(1, 1), qRgb(0, 0, 255)); // nothing outside the square
        QCOMPARE(drawn.pixel(image.width() + 2, image.height() + 2), qRgb(0, 0, 255));
    }

    void applicationIconHasBothSizes() {
        const QIcon icon = ApplicationIcon();
        // Each requested size must come back exactly, and 16×16 must be a real entry rather than a
        // scaled 32×32.
        QCOMPARE(icon.pixmap(32, 32).size(), QSize(32, 32));
        QCOMPARE(icon.pixmap(16, 16).size(), QSize(16, 16));
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    }
};

QTEST_MAIN(LedFieldTest)
#include "led_field_test.moc"
