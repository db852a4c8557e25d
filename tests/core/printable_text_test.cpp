/*
 * EscapeText must leave nothing that breaks a line or drives a terminal: both modes double the
 * backslash, write CR, LF and tab as \r, \n and \t, and write other controls, DEL and malformed
 * UTF-8 as \xHH per byte. The ASCII mode escapes every non-ASCII byte as well, while the UTF-8
 * mode keeps well-formed printable characters but escapes C1 controls and the line separator byte
 * by byte.
 */
#include "core/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char *name;
    std::string text;
    std::string ascii;
    std::string utf8;
};

TEST(EscapeText, LeavesNothingThatBreaksALineOrDrivesATerminal) {
    const Case cases[] = {
        {"plain", "/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"line ends and tab", "a\r\nb\tc", "a\\r\\nb\\tc", "a\\r\\nb\\tc"},
        {"backslash", "C:\\x", "C:\\\\x", "C:\\\\x"},
        {"escape sequence and DEL", "\x1b[2J\x7f", "\\x1B[2J\\x7F", "\\x1B[2J\\x7F"},
        {"NUL", std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
        {"UTF-8 letters and emoji", "grüße 😀", "gr\\xC3\\xBC\\xC3\\x9Fe \\xF0\\x9F\\x98\\x80",
         "grüße 😀"},
        // U+009B is a one-character CSI on some terminals.
        {"C1 control",
         "\xC2\x9B"
         "31m",
         "\\xC2\\x9B31m", "\\xC2\\x9B31m"},
        {"line separator",
         "a\xE2\x80\xA8"
         "b",
         "a\\xE2\\x80\\xA8b", "a\\xE2\\x80\\xA8b"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
        {"cut sequence", "\xE2\x82", "\\xE2\\x82", "\\xE2\\x82"},
        {"lone continuation", "\x80x", "\\x80x", "\\x80x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapeText(c.text, Printable::Ascii), c.ascii);
        EXPECT_EQ(EscapeText(c.text, Printable::Utf8), c.utf8);
    }
}

} // namespace
