#pragma once

#include <QByteArrayView>
#include <QSize>
#include <optional>

// What an image file's blocks tell before any pixel is decoded, so that the work a decode takes
// can be known first: Qt's readers say neither how large a GIF's canvas is nor how many times a
// progressive JPEG goes over its pixels.

struct GifStructure {
    // The logical screen: Qt's reader gives every frame at this size, however small the frame.
    QSize screen;
    // The frames whose image data is complete.
    int frames = 0;
    // Whether the blocks run whole up to the trailer; false for a file cut off or damaged.
    bool whole = false;
};

// The structure of bytes as a GIF; nothing when they do not start with a GIF header and logical
// screen descriptor.
std::optional<GifStructure> ReadGifStructure(QByteArrayView bytes);

// The scans (start-of-scan segments) of bytes as a JPEG, each of which the decoder takes over
// the whole picture; 0 when they are not a JPEG.
int JpegScans(QByteArrayView bytes);
