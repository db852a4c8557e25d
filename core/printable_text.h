#pragma once

#include <string>
#include <string_view>

// Which characters may stand as they are in a line of text shown to the user.
enum class Printable {
    // Printable ASCII only: for bytes that come from a device.
    Ascii,
    // Printable ASCII and valid UTF-8 beyond it, except the C1 controls (U+0080-U+009F) and the
    // line and paragraph separators (U+2028, U+2029): for paths and names the user typed.
    Utf8,
};

// text with every other byte, and the backslash, written as an escape: \r, \n, \t, \\ or \xHH.
// The result holds no control character, so it stays one line on any terminal.
std::string EscapeText(std::string_view text, Printable keep);
