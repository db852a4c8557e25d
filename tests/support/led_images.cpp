/*
 * Maps each LED and lamp identifier to its Qt resource path and loads each image once, converted
 * to Format_RGB32, into a cache that lives for the whole program.
 */
#include "tests/support/led_images.h"

#include <map>

namespace {
struct ImageFile {
    int id;
    const char *path;
};

constexpr ImageFile kImageFiles[] = {
    {IDB_LED_ON, ":/led_on.xpm"},       {IDB_LED_OFF, ":/led_off.xpm"},
    {IDB_LED_ON_8, ":/led_on_8.xpm"},   {IDB_LED_OFF_8, ":/led_off_8.xpm"},
    {IDB_LED_ON_6, ":/led_on_6.xpm"},   {IDB_LED_OFF_6, ":/led_off_6.xpm"},
    {IDB_LAMP_OPEN, ":/lamp_open.xpm"}, {IDB_LAMP_CLOSED, ":/lamp_closed.xpm"},
    {IDB_LED_BLANK, ":/led_blank.xpm"},
};
} // namespace

QString ResourcePath(int id) {
    for (const ImageFile &file : kImageFiles)
        if (file.id == id)
            return QString::fromLatin1(file.path);
    return {};
}

const QImage &ResourceImage(int id) {
    // Returned references stay valid because std::map never moves its elements; an unknown id
    // gives an empty path, and the null image it yields is cached too.
    static std::map<int, QImage> loaded;
    auto it = loaded.find(id);
    if (it == loaded.end())
        it = loaded.emplace(id, QImage(ResourcePath(id)).convertToFormat(QImage::Format_RGB32))
                 .first;
    return it->second;
}
