#pragma once

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QList>

// An animated GIF as Qt's own reader gives it back, to check what the writer made.
struct GifReadBack {
    QList<QImage> pictures; // Format_RGB32
    QList<int> delays;      // in milliseconds
    int loopCount = 0;      // -1 for ever, 0 once
};

inline GifReadBack ReadGif(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    GifReadBack back;
    for (QImage image; reader.read(&image);) {
        back.pictures << image.convertToFormat(QImage::Format_RGB32);
        back.delays << reader.nextImageDelay();
    }
    back.loopCount = reader.loopCount();
    return back;
}
