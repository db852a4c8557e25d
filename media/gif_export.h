#pragma once

#include "core/frame.h"
#include "core/sequence.h"
#include "media/progress.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

struct GifFileType;

// Animated GIFs through giflib, since Qt writes none.

// Builds an animated GIF in memory one picture at a time, so that a long sequence never holds more
// than the picture being added. Every picture carries its own colour table, and each one covers
// the whole canvas and stays until the next replaces it.
class GifWriter {
public:
    // A canvas of size; when loop is set, the animation repeats for ever, else it plays once.
    GifWriter(QSize size, bool loop);
    ~GifWriter();
    GifWriter(const GifWriter &) = delete;
    GifWriter &operator=(const GifWriter &) = delete;

    // Adds picture, shown for delayMs rounded to the GIF's hundredths of a second, from 20 ms (as
    // viewers show shorter delays as 100 ms) to 655.35 s. Returns false, with Error() set and every
    // later call failing, when the picture is not the canvas size, has more than 256 colours, or
    // giflib fails.
    bool Add(const QImage &picture, int delayMs);
    // Ends the GIF and returns its bytes; empty, with Error() set, after a failure or when no
    // picture was added.
    QByteArray Finish();
    // Why the GIF failed, one sentence; empty while it has not.
    const QString &Error() const { return m_error; }

private:
    bool Fail(const QString &why);
    bool GifFailed(int result);

    QSize m_size;
    QByteArray m_bytes;
    QString m_error;
    GifFileType *m_gif = nullptr;
    int m_pictures = 0;
};

// How a frame looks in the GIF.
using FrameDrawing = std::function<QImage(const DotMatrixFrame &)>;

// The sequence as an animated GIF: every frame in order, drawn by picture (all pictures one size),
// shown for its duration, and repeating for ever when the sequence loops. progress hears of each
// frame added. Empty, with error set when error is given, when the GIF fails or progress says
// stop.
QByteArray SequenceGif(const Sequence &sequence, const FrameDrawing &picture,
                       QString *error = nullptr, const Progress &progress = {});
