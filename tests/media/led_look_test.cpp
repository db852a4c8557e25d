#include "media/led_look.h"

#include <QtTest>
#include <cmath>
#include <functional>

namespace {
// A device-resolution image of logical size at ratio, every pixel an opaque colour no look uses.
QImage Canvas(QSize logical, qreal ratio) {
    QImage image(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(qRgb(0, 0, 255));
    return image;
}

QImage Fixture(const char *name) {
    return QImage(QStringLiteral(FIXTURE_DIR "/%1").arg(QLatin1String(name)))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
} // namespace

class LedLookTest : public QObject {
    Q_OBJECT

private slots:
    // At ratio 2 each look is the picture drawn for it, device pixel for device pixel.
    void ratio2_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<std::function<void(QImage &)>>("draw");
        QTest::newRow("lit LED") << "led_on_x2.xpm" << std::function([](QImage &target) {
            DrawLed(target, QPoint(0, 0), 10, LedShape::Lit);
        });
        QTest::newRow("ring") << "led_off_x2.xpm" << std::function([](QImage &target) {
            DrawLed(target, QPoint(0, 0), 10, LedShape::Ring);
        });
        QTest::newRow("closed lamp, transparent around")
            << "lamp_closed_x2.xpm"
            << std::function([](QImage &target) { DrawLamp(target, QPoint(0, 0), false); });
    }
    void ratio2() {
        QFETCH(QString, fixture);
        QFETCH(std::function<void(QImage &)>, draw);
        const QImage expected = Fixture(qPrintable(fixture));
        QVERIFY(!expected.isNull());
        QImage drawn = Canvas(expected.size() / 2, 2);
        draw(drawn);
        drawn.setDevicePixelRatio(1);
        QCOMPARE(drawn, expected);
    }

    // Squares drawn side by side at their logical places cover every device pixel of the row
    // exactly once, so no seam or doubled line shows at any scale; the lamp's square likewise.
    void squaresTile_data() {
        QTest::addColumn<qreal>("ratio");
        for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0})
            QTest::newRow(qPrintable(QString::number(ratio))) << ratio;
    }
    void squaresTile() {
        QFETCH(qreal, ratio);
        for (const int size : {10, 8, 6, kLampSize}) {
            const QSize logical(5 * size + 3, size + 3);
            QImage all = Canvas(logical, ratio);
            all.fill(Qt::transparent);
            qint64 written = 0;
            for (int k = 0; k < 5; ++k) {
                const QPoint origin(1 + size * k, 1);
                QImage one = Canvas(logical, ratio);
                const auto draw = [&](QImage &target) {
                    if (size == kLampSize)
                        DrawLamp(target, origin, k % 2);
                    else
                        DrawLed(target, origin, size, LedShape::Blank);
                };
                draw(one);
                draw(all);
                for (int y = 0; y < one.height(); ++y)
                    for (int x = 0; x < one.width(); ++x)
                        written += one.pixel(x, y) != qRgb(0, 0, 255);
            }
            // The squares' union is the device rectangle of the row of squares.
            const auto edge = [ratio](int logical) {
                return int(std::ceil(logical * ratio - 0.5));
            };
            const QRect row(QPoint(edge(1), edge(1)),
                            QPoint(edge(1 + 5 * size) - 1, edge(1 + size) - 1));
            QCOMPARE(written, qint64(row.width()) * row.height());
            if (size != kLampSize)
                for (int y = 0; y < all.height(); ++y)
                    for (int x = 0; x < all.width(); ++x)
                        QCOMPARE(all.pixel(x, y) == qRgb(255, 255, 255), row.contains(x, y));
        }
    }

    // Squares that reach past the target's edges draw the part inside (and, under the address
    // sanitizer, nothing outside).
    void squaresPastTheEdgesAreClipped() {
        QImage target = Canvas(QSize(8, 8), 1.5);
        DrawLed(target, QPoint(-5, 3), 10, LedShape::Lit);
        DrawLamp(target, QPoint(4, 4), true);
        QCOMPARE(target.pixel(0, 11), qRgb(255, 0, 0));    // the disc's centre
        QCOMPARE(target.pixel(6, 4), qRgb(255, 255, 255)); // the LED square's last column
        QCOMPARE(target.pixel(11, 11), qRgba(0, 0, 0, 0)); // the lamp's corner
        QCOMPARE(target.pixel(11, 0), qRgb(0, 0, 255));    // neither
    }
};

QTEST_GUILESS_MAIN(LedLookTest)
#include "led_look_test.moc"
