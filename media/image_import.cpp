#include "media/image_import.h"

#include "core/transforms.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr QSize kFieldSize(kPictureWidth, kPictureHeight);

QString ReadError(const QImageReader &reader) {
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
    case QImageReader::DeviceError:
        return QStringLiteral("The file cannot be opened for reading.");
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

FittedImage ReadFittedImage(const QString &path) {
    FittedImage fitted;
    QImageReader reader(path);
    // The content decides, so a file named for the wrong format still reads.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        fitted.error = ReadError(reader);
        return fitted;
    }
    if (const QSize size = reader.size();
        size.isValid() && qint64(size.width()) * size.height() > kMaxImagePixels) {
        fitted.error = QStringLiteral("The image is %1 x %2 pixels; Import image takes at most %3 "
                                      "million pixels.")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(kMaxImagePixels / 1'000'000);
        return fitted;
    }
    for (QImage image; fitted.pictures.size() < kMaxFrames && reader.read(&image);) {
        fitted.pictures.push_back(FitToField(image));
        fitted.delaysMs.push_back(reader.supportsAnimation() ? reader.nextImageDelay()
                                                             : kDefaultDurationMs);
    }
    if (fitted.pictures.empty()) {
        fitted.error = ReadError(reader);
        return fitted;
    }
    if (reader.supportsAnimation()) {
        fitted.loop = reader.loopCount() < 0;
        const int counted = reader.imageCount();
        fitted.framesLeftOut = std::max(counted - int(kMaxFrames), 0);
        fitted.framesUndecoded =
            std::max(std::min(counted, int(kMaxFrames)) - int(fitted.pictures.size()), 0);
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
