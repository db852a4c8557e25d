#pragma once

#include "core/frame.h"
#include "core/sequence.h"
#include "media/progress.h"

#include <QImage>
#include <QString>
#include <vector>

// Pictures read from image files (PNG, BMP, JPEG, GIF and whatever else Qt's image readers take)
// and turned into frames: each picture is fitted into the field's 40 x 7 dots, then every dot is
// lit or dark by the brightness of its pixel.

// The most pixels a picture may have, so that a huge or forged file cannot take all memory: a
// larger one is refused from its header, before any pixel is decoded. An animated GIF counts its
// logical screen, as every frame is decoded at that size.
inline constexpr qint64 kMaxImagePixels = 32'000'000;

// The most pixels a file's decode may go over in all (a picture's pixels times its frames, or
// times its scans for a progressive JPEG), so that a small forged file cannot keep the decoder
// busy for minutes: a file that needs more is refused from its structure, before decoding.
inline constexpr qint64 kMaxDecodedPixels = 400'000'000;

// The largest image file that is read, in bytes.
inline constexpr qint64 kMaxImageFileBytes = 256 * 1024 * 1024;

struct ThresholdOptions {
    // Brightness in percent, 0-100 (values outside are clamped): a pixel darker than this lights
    // its dot, as ink on paper does.
    int thresholdPercent = 50;
    // Lights the pixels at least as bright as the threshold instead.
    bool invert = false;
};

// The pictures of one image file, each already fitted into 40 x 7.
struct FittedImage {
    // Why the file gave no picture, one sentence for the user; empty when it gave at least one.
    QString error;
    // One picture for a still image, one per frame for an animation, in order.
    std::vector<QImage> pictures;
    // How long each picture shows, in milliseconds: as the animation states it, and the default
    // duration for a still image.
    std::vector<int> delaysMs;
    // Whether the animation repeats for ever.
    bool loop = false;
    // Frames of the animation past kMaxFrames, which were not read.
    int framesLeftOut = 0;
    // Whether the animation ends in damage after the last picture read: a frame that fails to
    // decode, or a file cut off before its end.
    bool damaged = false;
};

// image scaled to fit inside 40 x 7 with its aspect ratio kept, at least 1 x 1, and centred on a
// transparent 40 x 7 picture (left and up when the margin is odd); an image that is already 40 x 7
// is taken 1:1. Shrinking averages pixels; enlarging repeats them, so small pixel art stays sharp.
// A null image gives a transparent picture. The result is Format_ARGB32.
QImage FitToField(const QImage &image);

// The frame of a 40 x 7 picture: picture x = 5 * cell + column and y = row, as transforms.h lays
// out the field. A pixel that is less than half opaque stays dark whatever the options; another
// one is lit by its grey level (qGray) against the threshold.
DotMatrixFrame ThresholdDots(const QImage &fitted, const ThresholdOptions &options = {});

// Reads every picture in the file at path and fits each. The file is read as LOAD reads
// (ReadPatternText): a FIFO or terminal gives what came within kFirstLineWait. The error names
// what went wrong: the file cannot be opened, is larger than kMaxImageFileBytes or is not an
// image Qt reads, its picture is larger than kMaxImagePixels, its decode would go over
// kMaxDecodedPixels, or its data fail to decode (a damaged file). A frame of an animation that
// fails to decode ends the reading there, with an error when it is the first. progress hears of
// each picture read, and of the bytes a still picture's decoder has taken; when it says stop, the
// reading ends soon with an error and no picture.
FittedImage ReadFittedImage(const QString &path, const Progress &progress = {});

// The frames of fitted pictures, the first current: each thresholded, lasting its delay clamped
// into range, and looping as the file does. An image without pictures gives one dark frame.
Sequence ImportedSequence(const FittedImage &image, const ThresholdOptions &options = {});
