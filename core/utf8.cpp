/*
 * Decodes one UTF-8 code point: the lead byte fixes the length, each continuation byte adds six
 * bits, and the result is checked against the shortest form and the valid range.
 */
#include "core/utf8.h"

std::size_t DecodeUtf8(std::string_view text, char32_t &code) {
    if (text.empty())
        return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t decoded = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        decoded = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        decoded = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        decoded = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        decoded = decoded << 6 | (next & 0x3F);
    }
    // Holds the smallest value each length may encode. E0 80 80 decodes to 0, which is below
    // 0x800, so it is rejected as overlong.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (decoded < kLeast[length] || (decoded >= 0xD800 && decoded <= 0xDFFF) || decoded > 0x10FFFF)
        return 0;
    code = decoded;
    return length;
}
