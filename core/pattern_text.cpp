#include "core/pattern_text.h"

#include "core/hex_digit.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool StartsHexToken(std::string_view text, std::size_t p) {
    return p + 1 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X');
}

// Each comment becomes one blank, as in C, so that it still separates what stands around it.
std::optional<std::string> WithoutComments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t p = 0; p < text.size(); ++p) {
        if (text.substr(p, 2) == "/*") {
            const auto end = text.find("*/", p + 2);
            if (end == std::string_view::npos)
                return std::nullopt;
            p = end + 1;
            out += ' ';
        } else if (text.substr(p, 2) == "//") {
            p = std::min(text.find('\n', p), text.size()) - 1;
            out += ' ';
        } else {
            out += text[p];
        }
    }
    return out;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The list inside "prefix = { ... };", or the whole text when it has no '{'.
std::optional<std::string_view> ListOf(std::string_view text) {
    const auto open = text.find('{');
    if (open == std::string_view::npos)
        return text;
    const std::string_view prefix = Trimmed(text.substr(0, open));
    for (std::size_t p = 0; p < prefix.size(); ++p)
        if (StartsHexToken(prefix, p))
            return std::nullopt;
    if (!prefix.empty() && prefix.back() != '=')
        return std::nullopt;

    std::string_view rest = Trimmed(text.substr(open + 1));
    if (!rest.empty() && rest.back() == ';')
        rest = Trimmed(rest.substr(0, rest.size() - 1));
    if (rest.empty() || rest.back() != '}')
        return std::nullopt;
    return rest.substr(0, rest.size() - 1);
}

std::optional<ColumnSequence> ParseList(std::string_view list) {
    ColumnSequence codes{};
    int count = 0;
    std::size_t p = 0;
    const auto skipBlanks = [&] {
        while (p < list.size() && IsBlank(list[p]))
            ++p;
    };
    skipBlanks();
    while (p < list.size()) {
        if (!StartsHexToken(list, p) || count == kColumnCodes)
            return std::nullopt;
        p += 2;
        const std::size_t digits = p;
        int value = 0;
        for (; p < list.size() && HexDigitValue(list[p]) >= 0; ++p) {
            value = value * 16 + HexDigitValue(list[p]);
            if (value > 0xFF)
                return std::nullopt;
        }
        if (p == digits || (p < list.size() && !IsBlank(list[p]) && list[p] != ','))
            return std::nullopt;
        codes[count++] = static_cast<ColumnCode>(value);

        skipBlanks();
        if (p < list.size() && list[p] == ',') {
            ++p;
            skipBlanks();
        }
    }
    if (count != kColumnCodes)
        return std::nullopt;
    return codes;
}

} // namespace

std::optional<ColumnSequence> ParsePatternText(std::string_view text) {
    const auto plain = WithoutComments(text);
    if (!plain)
        return std::nullopt;
    const auto list = ListOf(*plain);
    if (!list)
        return std::nullopt;
    return ParseList(*list);
}

std::string FormatCArray(const DotMatrixFrame &frame) {
    std::string text =
        "/* Orvane pattern: 8 cells x 5 columns, row 0 in bit 7 ... row 6 in bit 1 */\n"
        "static const unsigned char orvane_pattern[40] = {\n";
    const ColumnSequence codes = frame.EncodeAll();
    for (int cell = 0; cell < kCells; ++cell) {
        text += "   ";
        for (int column = 0; column < kColumns; ++column) {
            char entry[8];
            std::snprintf(entry, sizeof entry, " 0x%02X,",
                          static_cast<unsigned>(codes[cell * kColumns + column]));
            text += entry;
        }
        text += " /* cell " + std::to_string(cell) + " */\n";
    }
    text += "};\n";
    return text;
}
