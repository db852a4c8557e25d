/*
 * Escapes a byte string for a one-line display, walking it one byte or one UTF-8 character at a
 * time. Printable ASCII is copied, and so are, under Utf8, the characters that ShownUtf8Length
 * accepts. Every other byte becomes its own escape, so an invalid UTF-8 sequence is escaped byte
 * by byte.
 */
#include "core/printable_text.h"

#include "core/utf8.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at the start of text that encodes a character allowed
// in a line, or 0.
std::size_t ShownUtf8Length(std::string_view text) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, code);
    // Codes up to 0x9F cover the C0 controls, DEL and the C1 controls; printable ASCII is copied
    // before this is asked.
    if (code <= 0x9F || code == 0x2028 || code == 0x2029)
        return 0;
    return length;
}

} // namespace

std::string EscapeText(std::string_view text, Printable keep) {
    std::string shown;
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text[0]);
        std::size_t taken = 1;
        if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte == '\\') {
            shown += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += text[0];
        } else if (const std::size_t length = keep == Printable::Utf8 ? ShownUtf8Length(text) : 0) {
            shown += text.substr(0, length);
            taken = length;
        } else {
            // The four characters of "\xHH" plus the NUL need five bytes.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        }
        text.remove_prefix(taken);
    }
    return shown;
}
