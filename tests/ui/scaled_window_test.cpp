// The window on a screen scaled 2x: the surface has the screen's device pixels, the LEDs and the
// lamp are drawn at that resolution where they stood at ratio 1, and clicks still hit the dots
// under them in logical pixels.
#include "media/field_picture.h"
#include "media/led_look.h"
#include "ui/dialogs/import_image_dlg.h"
#include "window_fixture.h"

#include <QLabel>
#include <QtTest>

namespace {
constexpr int kRatio = 2;

// The device pixels of a logical square of the surface.
QImage DeviceSquare(const QImage &surface, QPoint origin, int size) {
    QImage square = surface.copy(QRect(origin * kRatio, QSize(size, size) * kRatio));
    square.setDevicePixelRatio(1);
    return square;
}

// What DrawLed or DrawLamp gives for one square on its own, at the same ratio.
QImage Alone(int size, const std::function<void(QImage &)> &draw) {
    QImage image(QSize(size, size) * kRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kRatio);
    image.fill(Qt::transparent);
    draw(image);
    image.setDevicePixelRatio(1);
    return image;
}
} // namespace

class ScaledWindowTest : public QObject {
    Q_OBJECT

private slots:
    void drawsAtTheScreensRatio() {
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.dlg.get()));
        QCOMPARE(w.dlg->devicePixelRatioF(), qreal(kRatio));
        QCOMPARE(w.dlg->size(), QSize(633, 154));

        QTest::mouseClick(w.dlg.get(), Qt::LeftButton, {}, QPoint(80, 45));
        QTest::mouseClick(w.dlg.get(), Qt::LeftButton, {}, QPoint(424, 94));
        QTest::mouseClick(w.dlg.get(), Qt::LeftButton, {}, QPoint(425, 50));
        DotMatrixFrame expected;
        expected.Toggle(1, 2, 0);
        expected.Toggle(7, 6, 4);
        QCOMPARE(w.frame, expected);

        w.dlg->OnTimer();
        const QImage &surface = w.dlg->Surface();
        QCOMPARE(surface.size(), QSize(633, 154) * kRatio);
        const QImage lit = Alone(kLedPitch, [](QImage &image) {
            DrawLed(image, QPoint(0, 0), kLedPitch, LedShape::Lit);
        });
        const QImage ring = Alone(kLedPitch, [](QImage &image) {
            DrawLed(image, QPoint(0, 0), kLedPitch, LedShape::Ring);
        });
        for (int index = 0; index < kDots; ++index)
            QCOMPARE(DeviceSquare(surface, LedOrigin(index), kLedPitch),
                     w.frame.DotAt(index) ? lit : ring);
        QCOMPARE(DeviceSquare(surface, QPoint(575, 87), kLampSize),
                 Alone(kLampSize, [](QImage &image) { DrawLamp(image, QPoint(0, 0), false); }));

        // The window shows the surface device pixel for device pixel.
        const QImage grab = w.dlg->grab().toImage();
        QCOMPARE(grab.size(), surface.size());
        QImage shown =
            grab.copy(QRect(LedOrigin(45) * kRatio, QSize(kLedPitch, kLedPitch) * kRatio));
        shown.setDevicePixelRatio(1);
        QCOMPARE(shown.convertToFormat(QImage::Format_RGB32),
                 lit.convertToFormat(QImage::Format_RGB32));
    }

    // The import preview has a device pixel for each of the screen's, at twice the window's scale.
    void importPreviewIsSharp() {
        QImage picture(QSize(40, 7), QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int x = 0; x < 40; x += 3)
            picture.setPixel(x, x % 7, qRgb(0, 0, 0));
        FittedImage image;
        image.pictures = {FitToField(picture)};
        ImportImageDlg dialog(image, nullptr);
        const QPixmap preview = dialog.findChild<QLabel *>("preview")->pixmap();
        QCOMPARE(preview.devicePixelRatio(), qreal(kRatio));
        QImage pixels = preview.toImage().convertToFormat(QImage::Format_RGB32);
        pixels.setDevicePixelRatio(1);
        QCOMPARE(pixels, FieldPicture(ThresholdDots(image.pictures.front()), true,
                                      kDefaultPictureScale * kRatio));
    }
};

int main(int argc, char **argv) {
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kRatio));
    QApplication app(argc, argv);
    ScaledWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "scaled_window_test.moc"
