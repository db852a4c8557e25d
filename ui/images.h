#pragma once

#include <QIcon>

// The application icon (resource 128) at 32 x 32 and 16 x 16.
QIcon ApplicationIcon();
