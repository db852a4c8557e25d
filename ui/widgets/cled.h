#pragma once

#include "core/frame.h"

#include <array>

class QImage;

// One LED of the field: where it sits and which image set it uses. Not a widget; it only draws
// itself onto the surface it is given, at the surface's device pixel ratio, replacing the pixels
// of its square.
class Cled {
public:
    // Stores the size code (0: 10 px, 1: 8 px, 2: 6 px) and the top-left corner, then draws the
    // unlit image that the size shows while Grid is on.
    void Place(int nSize, int x, int y, QImage &dc);
    // Draws the image for the state: 1 lit, -1 unlit with Grid off, anything else unlit.
    void Draw(int nState, QImage &dc) const;

    int m_nSize = 0;
    int m_x = 0;
    int m_y = 0;
};

// LED i shows frame dot i.
extern std::array<Cled, kDots> g_leds;
