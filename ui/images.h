#pragma once

#include <QIcon>
#include <QImage>

// Where the image with the given IDB_ identifier lies in the resources.
QString ResourcePath(int id);

// The image with the given IDB_ identifier. Each is loaded from the resources on first use and
// kept, so drawing never loads an image again.
const QImage &ResourceImage(int id);

// The application icon (resource 128) at 32 x 32 and 16 x 16.
QIcon ApplicationIcon();
