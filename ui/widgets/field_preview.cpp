/*
 * Draws a frame into a label at a whole picture scale taken from the label's device pixel ratio.
 */
#include "ui/widgets/field_preview.h"

#include "media/field_picture.h"

#include <QLabel>
#include <QPixmap>
#include <algorithm>
#include <cmath>

void ShowFieldPreview(QLabel &label, const DotMatrixFrame &frame) {
    const int scale = std::clamp(int(std::lround(kDefaultPictureScale * label.devicePixelRatioF())),
                                 kMinPictureScale, kMaxPictureScale);
    QPixmap preview = QPixmap::fromImage(FieldPicture(frame, true, scale));
    // This ratio gives the pixmap the logical size of the default scale, however many pixels it
    // holds.
    preview.setDevicePixelRatio(double(scale) / kDefaultPictureScale);
    label.setPixmap(preview);
}
