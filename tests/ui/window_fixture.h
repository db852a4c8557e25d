#pragma once

#include "core/font.h"
#include "core/frame.h"
#include "core/typed_text.h"
#include "link/serial_port.h"
#include "tests/support/fake_modals.h"
#include "tests/support/led_images.h"
#include "ui/matrix_dlg.h"
#include "ui/widgets/led_field.h"

#include <QImage>
#include <QWidget>
#include <memory>

// A few dots in different cells, the corners among them.
inline DotMatrixFrame Pattern() {
    DotMatrixFrame frame;
    frame.Toggle(0, 0, 0);
    frame.Toggle(1, 2, 0);
    frame.Toggle(4, 3, 2);
    frame.Toggle(7, 6, 4);
    return frame;
}

// The frame with text drawn in, one character per cell.
inline DotMatrixFrame Lettered(const char *text) {
    DotMatrixFrame frame;
    DrawText(frame, FontText(TextCharacters(text)));
    return frame;
}

// A main window over its own frame, port and modal windows.
struct WindowFixture {
    DotMatrixFrame frame;
    SerialPort port;
    FakeModals modals;
    std::unique_ptr<CMatrixDlg> dlg = std::make_unique<CMatrixDlg>(frame, port, modals);

    QImage Grab() const { return dlg->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The lamp image `id` as the window shows it in grab: its grey square is transparent, so the
// background just outside the square, in the port group, shows around the disc.
inline QImage LampAsShown(int id, const QImage &grab) {
    const QRgb background = grab.pixel(574, 86);
    QImage lamp = ResourceImage(id);
    for (int y = 0; y < lamp.height(); ++y)
        for (int x = 0; x < lamp.width(); ++x)
            if (lamp.pixel(x, y) == qRgb(240, 240, 240))
                lamp.setPixel(x, y, background);
    return lamp;
}

// The square of LED `index` in a grab of the window.
inline QImage LedPixels(const QImage &grab, int index) {
    return grab.copy(QRect(LedOrigin(index), QSize(kLedPitch, kLedPitch)));
}
