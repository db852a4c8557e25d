#include "media/image_import.h"

#include "core/pattern_file.h"
#include "core/transforms.h"
#include "media/image_structure.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr QSize kFieldSize(kPictureWidth, kPictureHeight);

// The file's bytes as the decoder takes them. Each read tells progress how far the reading has
// come, and once progress says stop the reads fail, so that even one long picture ends soon.
class WatchedBytes : public QBuffer {
public:
    WatchedBytes(QByteArray *bytes, const Progress &progress)
        : QBuffer(bytes), m_progress(progress) {
        open(QIODevice::ReadOnly);
    }

    // With more than one picture to read, the pictures read measure the progress.
    void Expect(int pictures) { m_expected = pictures; }
    // Counts a picture read and tells progress; false once the reading is to stop.
    bool PictureRead() {
        ++m_read;
        return Going();
    }
    bool Stopped() const { return m_stopped; }

protected:
    qint64 readData(char *data, qint64 length) override {
        return Going() ? QBuffer::readData(data, length) : -1;
    }

private:
    bool Going() {
        const double done = m_expected > 1 ? double(m_read) / m_expected
                                           : double(pos()) / std::max(size(), qint64(1));
        m_stopped = m_stopped || !GoOn(m_progress, std::min(done, 1.0));
        return !m_stopped;
    }

    const Progress &m_progress;
    int m_expected = 1;
    int m_read = 0;
    bool m_stopped = false;
};

// Why a decode of a picture of size, frames times over (or scans times, for a progressive
// JPEG), is refused; empty when it is not.
QString WorkError(QSize size, int frames, int scans) {
    if (!size.isValid())
        return {};
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > kMaxImagePixels)
        return QStringLiteral("The image is %1 x %2 pixels; Import image takes at most %3 "
                              "million pixels.")
            .arg(size.width())
            .arg(size.height())
            .arg(kMaxImagePixels / 1'000'000);
    // In floating point, since a forged file can make the product overflow.
    const double work = double(pixels) * frames * scans;
    if (work <= double(kMaxDecodedPixels))
        return {};
    return QStringLiteral("Decoding the image would take too long: its %1 %2 of %3 x %4 pixels "
                          "make %5 million pixels, and Import image decodes at most %6 million.")
        .arg(std::max(frames, scans))
        .arg(scans > 1 ? QStringLiteral("scans") : QStringLiteral("frames"))
        .arg(size.width())
        .arg(size.height())
        .arg(std::llround(work / 1e6))
        .arg(kMaxDecodedPixels / 1'000'000);
}

QString ReadError(const QImageReader &reader) {
    switch (reader.error()) {
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("The file is not an image. Import image reads PNG, BMP, JPEG and "
                              "GIF files.");
    default:
        return QStringLiteral("The image cannot be decoded; the file may be damaged (%1).")
            .arg(reader.errorString());
    }
}

} // namespace

QImage FitToField(const QImage &image) {
    QImage field(kFieldSize, QImage::Format_ARGB32_Premultiplied);
    field.fill(Qt::transparent);
    if (image.isNull())
        return field.convertToFormat(QImage::Format_ARGB32);
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double scale = std::min(double(kFieldSize.width()) / source.width(),
                                  double(kFieldSize.height()) / source.height());
    const QSize size(std::clamp(int(std::lround(source.width() * scale)), 1, kFieldSize.width()),
                     std::clamp(int(std::lround(source.height() * scale)), 1, kFieldSize.height()));
    QPainter painter(&field);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(
        QPoint((kFieldSize.width() - size.width()) / 2, (kFieldSize.height() - size.height()) / 2),
        source.size() == size
            ? source
            : source.scaled(size, Qt::IgnoreAspectRatio,
                            scale < 1 ? Qt::SmoothTransformation : Qt::FastTransformation));
    painter.end();
    return field.convertToFormat(QImage::Format_ARGB32);
}

DotMatrixFrame ThresholdDots(const QImage &fitted, const ThresholdOptions &options) {
    const QImage field = FitToField(fitted);
    const int level = std::clamp(options.thresholdPercent, 0, 100) * 255;
    DotMatrixFrame frame;
    for (int y = 0; y < kPictureHeight; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(field.constScanLine(y));
        for (int x = 0; x < kPictureWidth; ++x) {
            // Both sides in whole numbers, so no rounding decides a dot.
            const bool dark = qGray(line[x]) * 100 < level;
            SetPictureDot(frame, x, y, qAlpha(line[x]) >= 128 && dark != options.invert);
        }
    }
    return frame;
}

FittedImage ReadFittedImage(const QString &path, const Progress &progress) {
    FittedImage fitted;
    std::string text;
    if (ReadPatternText(QFile::encodeName(path).toStdString(),
                        std::numeric_limits<std::size_t>::max(), kMaxImageFileBytes + 1,
                        text) != FileResult::Ok) {
        fitted.error = QStringLiteral("The file cannot be opened for reading.");
        return fitted;
    }
    if (qint64(text.size()) > kMaxImageFileBytes) {
        fitted.error = QStringLiteral("The file is larger than %1 MB, which Import image reads "
                                      "at most.")
                           .arg(kMaxImageFileBytes / (1024 * 1024));
        return fitted;
    }
    QByteArray bytes = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    WatchedBytes device(&bytes, progress);
    // A device has no file name, so the content decides the format: a file named for the wrong
    // format still reads.
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        fitted.error = ReadError(reader);
        return fitted;
    }
    const std::optional<GifStructure> gif = ReadGifStructure(bytes);
    const int expected = gif ? gif->frames : std::max(reader.imageCount(), 1);
    // Qt's reader gives a GIF's frame that the file cuts off as if it were whole; the frames
    // whose data is whole are all that are taken.
    const int taken = std::min(expected, int(kMaxFrames));
    fitted.error =
        WorkError(gif ? gif->screen : reader.size(), taken, std::max(JpegScans(bytes), 1));
    if (!fitted.error.isEmpty())
        return fitted;

    device.Expect(taken);
    for (QImage image;
         int(fitted.pictures.size()) < taken && reader.read(&image) && !device.Stopped();) {
        fitted.pictures.push_back(FitToField(image));
        fitted.delaysMs.push_back(reader.supportsAnimation() ? reader.nextImageDelay()
                                                             : kDefaultDurationMs);
        if (!device.PictureRead())
            break;
    }
    if (device.Stopped()) {
        fitted = {};
        fitted.error = QStringLiteral("The reading of the image was stopped.");
        return fitted;
    }
    if (fitted.pictures.empty()) {
        fitted.error = taken == 0 ? QStringLiteral("The image cannot be decoded; the file is "
                                                   "damaged before its first frame ends.")
                                  : ReadError(reader);
        return fitted;
    }
    if (reader.supportsAnimation()) {
        fitted.loop = reader.loopCount() < 0;
        fitted.framesLeftOut = std::max(expected - int(kMaxFrames), 0);
        // A file cut off part-way holds no sign of the frames it lost, so its end decides.
        fitted.damaged = int(fitted.pictures.size()) < taken ||
                         (gif && !gif->whole && fitted.framesLeftOut == 0);
    }
    return fitted;
}

Sequence ImportedSequence(const FittedImage &image, const ThresholdOptions &options) {
    std::vector<TimedFrame> frames;
    for (std::size_t i = 0; i < image.pictures.size(); ++i)
        frames.push_back({ThresholdDots(image.pictures[i], options), image.delaysMs[i]});
    Sequence sequence(std::move(frames));
    sequence.SetLoop(image.loop);
    return sequence;
}
