/*
 * Builds an animated GIF in memory with giflib. The constructor opens an encoder whose output
 * callback appends to m_bytes, then writes the screen descriptor and, when looping, the repeat
 * block. Each Add maps one picture's colours onto its own table of at most 256 entries, then
 * writes a graphics control extension and the picture's rows. Finish closes the encoder and hands
 * over the bytes. The first failure is kept in m_error, makes every later Add return false and
 * makes Finish return nothing. SequenceGif feeds the writer one frame at a time and asks progress
 * after each.
 */
#include "media/gif_export.h"

#include <gif_lib.h>

#include <QHash>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// GIF delays are hundredths of a second in 16 bits. Browsers and Qt show a delay below 2 as 100 ms,
// so the shortest frames are written as 2, the nearest delay that viewers keep.
constexpr int kMinDelay = 2;
constexpr int kMaxDelay = 0xFFFF;

// giflib's output callback: UserData is the QByteArray given to EGifOpen, and returning length
// tells giflib that every byte was taken.
int AppendBytes(GifFileType *gif, const GifByteType *data, int length) {
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

} // namespace

GifWriter::GifWriter(QSize size, bool loop) : m_size(size) {
    int error = 0;
    m_gif = EGifOpen(&m_bytes, AppendBytes, &error);
    if (!m_gif) {
        Fail(QString::fromUtf8(GifErrorString(error)));
        return;
    }
    // Delays and the loop block are GIF89 features.
    EGifSetGifVersion(m_gif, true);
    // No global colour table, since every picture brings its own. After a failure, which GifFailed
    // has already recorded, the loop block is not written.
    if (GifFailed(EGifPutScreenDesc(m_gif, size.width(), size.height(), 8, 0, nullptr)) || !loop)
        return;
    // The NETSCAPE2.0 block with a repeat count of 0, for ever, which every browser honours.
    static const GifByteType kApplication[] = "NETSCAPE2.0";
    // One sub-block of three bytes: 1, then the repeat count 0 as a little-endian 16-bit number.
    static const GifByteType kForever[] = {1, 0, 0};
    // The chain stops at the first call that fails; GifFailed has kept its reason, so the result
    // itself is not needed.
    GifFailed(EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE)) ||
        GifFailed(EGifPutExtensionBlock(m_gif, 11, kApplication)) ||
        GifFailed(EGifPutExtensionBlock(m_gif, 3, kForever)) ||
        GifFailed(EGifPutExtensionTrailer(m_gif));
}

GifWriter::~GifWriter() {
    if (m_gif)
        EGifCloseFile(m_gif, nullptr);
}

// Only the first reason is kept, so a later failure that follows from it cannot hide the cause.
// Returning false lets callers write return Fail(...).
bool GifWriter::Fail(const QString &why) {
    if (m_error.isEmpty())
        m_error = why;
    return false;
}

bool GifWriter::GifFailed(int result) {
    if (result == GIF_OK)
        return false;
    Fail(QStringLiteral("The GIF could not be written: %1.")
             .arg(QString::fromUtf8(GifErrorString(m_gif->Error))));
    return true;
}

bool GifWriter::Add(const QImage &picture, int delayMs) {
    if (!m_error.isEmpty())
        return false;
    if (picture.size() != m_size)
        return Fail(QStringLiteral("A picture of the GIF is not the size of the first."));
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);

    // The picture's colours in the order they first appear, and each pixel's index among them.
    QHash<QRgb, GifPixelType> index;
    std::vector<GifColorType> colours;
    std::vector<GifPixelType> pixels(std::size_t(m_size.width()) * m_size.height());
    for (int y = 0; y < m_size.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < m_size.width(); ++x) {
            // Forcing the alpha byte to FF gives each visible colour exactly one key in the hash,
            // whatever the high byte held.
            const QRgb colour = line[x] | 0xFF000000;
            auto it = index.constFind(colour);
            if (it == index.constEnd()) {
                // The 257th distinct colour ends the picture, and with it the GIF, since the error
                // is now set.
                if (colours.size() == 256)
                    return Fail(QStringLiteral("A picture of the GIF has more than 256 colours."));
                it = index.insert(colour, GifPixelType(colours.size()));
                colours.push_back({GifByteType(qRed(colour)), GifByteType(qGreen(colour)),
                                   GifByteType(qBlue(colour))});
            }
            pixels[std::size_t(y) * m_size.width() + x] = *it;
        }
    }
    // A colour table holds a power of two of entries, 2 at least.
    colours.resize(std::size_t(1) << std::max(GifBitSize(int(colours.size())), 1));
    ColorMapObject *map = GifMakeMapObject(int(colours.size()), colours.data());
    if (!map)
        return Fail(QStringLiteral("The GIF could not be written: out of memory."));

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    // Milliseconds are rounded to hundredths. For example, 125 ms gives 12.5, which lround makes
    // 13; 0 or 5 ms rise to kMinDelay; a huge delay stops at 0xFFFF.
    control.DelayTime = std::clamp(int(std::lround(delayMs / 10.0)), kMinDelay, kMaxDelay);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const int length = int(EGifGCBToExtension(&control, extension));
    const bool failed =
        GifFailed(EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, length, extension)) ||
        GifFailed(EGifPutImageDesc(m_gif, 0, 0, m_size.width(), m_size.height(), false, map));
    // The map is freed on both paths so that neither leaks it.
    GifFreeMapObject(map);
    if (failed)
        return false;
    for (int y = 0; y < m_size.height(); ++y)
        if (GifFailed(EGifPutLine(m_gif, pixels.data() + std::size_t(y) * m_size.width(),
                                  m_size.width())))
            return false;
    // A picture counts only once all its rows are written; Finish refuses a GIF that counts none.
    ++m_pictures;
    return true;
}

QByteArray GifWriter::Finish() {
    if (m_pictures == 0)
        Fail(QStringLiteral("The GIF has no picture."));
    if (m_gif) {
        int error = 0;
        if (EGifCloseFile(m_gif, &error) != GIF_OK)
            Fail(QStringLiteral("The GIF could not be written: %1.")
                     .arg(QString::fromUtf8(GifErrorString(error))));
        // Cleared so that the destructor does not close the file again; a second Finish just
        // returns the same result.
        m_gif = nullptr;
    }
    return m_error.isEmpty() ? m_bytes : QByteArray();
}

QByteArray SequenceGif(const Sequence &sequence, const FrameDrawing &picture, QString *error,
                       const Progress &progress) {
    // The first picture gives the canvas its size.
    QImage current = picture(sequence.At(0).frame);
    GifWriter writer(current.size(), sequence.Loop());
    bool stopped = false;
    // The loop ends at the first failed Add, whose reason the writer keeps, or when progress says
    // stop. For example, after frame 3 of 4 progress hears 0.75.
    for (std::size_t i = 0; i < sequence.Count() && !stopped; ++i) {
        if (i > 0)
            current = picture(sequence.At(i).frame);
        if (!writer.Add(current, sequence.At(i).durationMs))
            break;
        stopped = !GoOn(progress, double(i + 1) / sequence.Count());
    }
    QByteArray bytes = writer.Finish();
    if (error)
        *error = stopped ? QStringLiteral("The GIF was stopped.") : writer.Error();
    // A stopped export returns nothing, even though Finish may have produced complete bytes.
    return stopped ? QByteArray() : bytes;
}
