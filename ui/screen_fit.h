#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Keeping the windows beside the main window on small and scaled screens.

// The geometry of a top-level window (without its frame) moved and, where it must be, shrunk so
// that the window with its frame lies within available, a screen's available geometry, in
// logical pixels. A window already within it keeps its geometry; one too large takes the whole of
// available, and one partly off it keeps its size and moves the least distance that brings it in.
QRect FittedGeometry(const QRect &geometry, const QMargins &frame, const QRect &available);

// Moves and shrinks window, a top-level, as FittedGeometry says for the screen its centre is on
// (or else its own screen), with the frame the window system gives it (before the first showing,
// its owner's, or a title bar of the style's height). The window's minimum size
// is kept even where the screen is smaller.
void FitOnScreen(QWidget &window);
