#pragma once

#include <QImage>
#include <QPoint>

// The look of the field's LEDs and of the port lamp, drawn at any device pixel ratio.
//
// Each is a disc inside a ring on a square. A device pixel takes the colour of the zone its centre
// falls in, measured in logical pixels from the square's centre, so the looks stay sharp at any
// ratio, and at ratio 1 they are the field's images (129-134, 136, 137, 139) pixel for pixel.
// Below ratio 0.5 a lit LED is drawn as its disc alone, reaching to the middle of its ring, since a
// ring one device pixel wide would outweigh the disc.
// Squares drawn side by side tile the device pixels with no gap and no overlap, whatever the
// ratio.
//
// The target must be a 32-bit image (Format_RGB32 or Format_ARGB32_Premultiplied); its
// devicePixelRatio() gives the ratio, and origins are in its logical pixels. Device pixels outside
// the target are skipped.

// What an LED square shows.
enum class LedShape {
    Lit,   // a red disc in a black ring
    Ring,  // the black ring alone
    Blank, // all white
};

// Draws an LED square of squareSize (10, 8 or 6) logical pixels with its top-left at origin.
void DrawLed(QImage &target, QPoint origin, int squareSize, LedShape shape);

// The lamp's square, in logical pixels.
inline constexpr int kLampSize = 21;

// Draws the lamp with its top-left at origin: a green disc while the port is open, else red, in a
// black ring. The rest of its square is made transparent, so it sits on any background.
void DrawLamp(QImage &target, QPoint origin, bool open);
