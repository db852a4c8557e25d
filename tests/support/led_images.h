#pragma once

#include <QImage>
#include <QString>

// The LED and lamp pictures of the original resources, pixel for pixel: the oracle the drawn
// LEDs and lamp are held to.
enum LedImageId : int {
    IDB_LED_ON = 129,
    IDB_LED_OFF = 130,
    IDB_LED_ON_8 = 131,
    IDB_LED_OFF_8 = 132,
    IDB_LED_ON_6 = 133,
    IDB_LED_OFF_6 = 134,
    IDB_LAMP_OPEN = 136,
    IDB_LAMP_CLOSED = 137,
    IDB_LED_BLANK = 139,
};

// Where the image with the given IDB_ identifier lies in the resources; "" for any other id.
QString ResourcePath(int id);

// The image with the given IDB_ identifier, as Format_RGB32. Each is loaded on first use and
// kept.
const QImage &ResourceImage(int id);
