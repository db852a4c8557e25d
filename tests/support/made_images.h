#pragma once

#include "media/gif_export.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <vector>

// Image files the tests make, whole or cut off, so that none of them has to be committed.

// An animated GIF of a bar 5 pixels wide moving one pixel a frame over 40 x 7.
struct MovingBar {
    QByteArray bytes;
    // frameEnds[k - 1]: how many of the file's first bytes hold frames 1 to k whole.
    std::vector<qsizetype> frameEnds;
};

inline MovingBar MakeMovingBar(int frames) {
    MovingBar bar;
    // The file of k frames is the start of the file of more, up to its one-byte trailer.
    for (int count = 1; count <= frames; ++count) {
        GifWriter writer(QSize(40, 7), true);
        for (int i = 0; i < count; ++i) {
            QImage picture(40, 7, QImage::Format_RGB32);
            picture.fill(Qt::white);
            QPainter(&picture).fillRect(i % 36, 0, 5, 7, Qt::black);
            writer.Add(picture, 100);
        }
        bar.bytes = writer.Finish();
        bar.frameEnds.push_back(bar.bytes.size() - 1);
    }
    return bar;
}

// A GIF whose logical screen is `screen`, holding `frames` frames of one black pixel each.
inline QByteArray MakeDotsOnAScreen(QSize screen, int frames) {
    QByteArray gif("GIF89a");
    const auto add16 = [&gif](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char(value >> 8 & 0xFF));
    };
    add16(screen.width());
    add16(screen.height());
    gif.append("\x80\x00\x00", 3);             // a global table of 2 colours
    gif.append("\x00\x00\x00\xFF\xFF\xFF", 6); // black, white
    for (int i = 0; i < frames; ++i) {
        gif.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8); // 100 ms
        gif.append(char(0x2C));
        add16(i % screen.width());
        add16(0);
        add16(1);
        add16(1);
        gif.append(char(0));
        gif.append("\x02\x02\x44\x01\x00", 5); // the one pixel, colour 0, LZW coded
    }
    gif.append(char(0x3B));
    return gif;
}

// A white progressive JPEG of size whose last scan, with its Huffman tables, stands `repeats`
// times: each is one more pass of the decoder over every block.
inline QByteArray MakeJpegOfRepeatedScans(QSize size, int repeats) {
    QImage white(size, QImage::Format_Grayscale8);
    white.fill(255);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(white);
    // Coded data stuffs a zero after each 0xFF, so these markers stand only between segments.
    const qsizetype scan = jpeg.lastIndexOf("\xFF\xDA");
    const qsizetype tables = jpeg.lastIndexOf("\xFF\xC4", scan);
    const qsizetype end = jpeg.lastIndexOf("\xFF\xD9");
    const QByteArray unit = jpeg.mid(tables, end - tables);
    return jpeg.left(end) + unit.repeated(repeats - 1) + jpeg.mid(end);
}
