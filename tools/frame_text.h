#pragma once

#include "core/frame.h"

#include <string>
#include <string_view>

// How the dots of a frame are drawn as text.
struct DotGlyphs {
    std::string_view lit = "#";
    std::string_view dark = ".";
    // Between two dots of a cell.
    std::string_view space = "";
    // Between two cells.
    std::string_view gap = " ";
};

// The frame as 7 lines, top row first, each ending in a line feed: the 8 cells left to right, each
// as its 5 columns of lit or dark glyphs with the space between them, and the gap between cells.
// So the text reads as it would on the display.
std::string RenderFrame(const DotMatrixFrame &frame, const DotGlyphs &glyphs = {});
