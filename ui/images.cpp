#include "ui/images.h"

#include "ui/resource.h"

#include <QString>
#include <map>

QString ResourcePath(int id) {
    switch (id) {
    case IDB_LED_ON:
        return QStringLiteral(":/led_on.xpm");
    case IDB_LED_OFF:
        return QStringLiteral(":/led_off.xpm");
    case IDB_LED_ON_8:
        return QStringLiteral(":/led_on_8.xpm");
    case IDB_LED_OFF_8:
        return QStringLiteral(":/led_off_8.xpm");
    case IDB_LED_ON_6:
        return QStringLiteral(":/led_on_6.xpm");
    case IDB_LED_OFF_6:
        return QStringLiteral(":/led_off_6.xpm");
    case IDB_LAMP_OPEN:
        return QStringLiteral(":/lamp_open.xpm");
    case IDB_LAMP_CLOSED:
        return QStringLiteral(":/lamp_closed.xpm");
    case IDB_LED_BLANK:
        return QStringLiteral(":/led_blank.xpm");
    default:
        return {};
    }
}

const QImage &ResourceImage(int id) {
    static std::map<int, QImage> loaded;
    auto it = loaded.find(id);
    if (it == loaded.end())
        it = loaded.emplace(id, QImage(ResourcePath(id)).convertToFormat(QImage::Format_RGB32))
                 .first;
    return it->second;
}

QIcon ApplicationIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/orvane_32.xpm"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/orvane_16.xpm"), QSize(16, 16));
    return icon;
}
