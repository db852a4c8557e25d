/*
 * Builds one icon from two resource pictures; Qt picks the nearer size for each use.
 */
#include "ui/images.h"

#include <QString>

QIcon ApplicationIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/orvane_32.xpm"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/orvane_16.xpm"), QSize(16, 16));
    return icon;
}
