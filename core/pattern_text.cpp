/*
 * Parses clipboard text into 40 column codes and forwards sequence export and paste to the code
 * export in its default layout. ParsePatternText runs in stages: it strips C comments, cuts an
 * optional C initializer down to its list, splits the list into tokens and requires each token to
 * be a hex byte. A failure at any stage gives nothing.
 */
#include "core/pattern_text.h"

#include "core/hex_digit.h"
#include "core/source_text.h"

namespace {

bool StartsHexToken(std::string_view text, std::size_t p) {
    // The bound check keeps p + 1 inside text, so a lone trailing '0' is not taken as a token
    // start.
    return p + 1 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X');
}

// The list inside "prefix = { ... };", or the whole text when it has no '{'.
std::optional<std::string_view> ListOf(std::string_view text) {
    const auto open = text.find('{');
    if (open == std::string_view::npos)
        return text;
    const std::string_view prefix = Trimmed(text.substr(0, open));
    // A 0x before the brace means the prefix is not an initializer's name, so the text is refused
    // rather than cut at the brace.
    for (std::size_t p = 0; p < prefix.size(); ++p)
        if (StartsHexToken(prefix, p))
            return std::nullopt;
    if (!prefix.empty() && prefix.back() != '=')
        return std::nullopt;

    // The ';' after the closing brace is optional, but the list must then end in '}'.
    std::string_view rest = Trimmed(text.substr(open + 1));
    if (!rest.empty() && rest.back() == ';')
        rest = Trimmed(rest.substr(0, rest.size() - 1));
    if (rest.empty() || rest.back() != '}')
        return std::nullopt;
    return rest.substr(0, rest.size() - 1);
}

std::optional<ColumnCode> HexByte(std::string_view token) {
    // A bare "0x" has no digits and is refused.
    if (!StartsHexToken(token, 0) || token.size() == 2)
        return std::nullopt;
    int value = 0;
    for (const char c : token.substr(2)) {
        if (HexDigitValue(c) < 0)
            return std::nullopt;
        value = value * 16 + HexDigitValue(c);
        // Checking after each digit stops long tokens early: 0x100 fails at its third digit with
        // 256, while leading zeros such as 0x00FF still pass.
        if (value > 0xFF)
            return std::nullopt;
    }
    return static_cast<ColumnCode>(value);
}

} // namespace

std::optional<ColumnSequence> ParsePatternText(std::string_view text) {
    const auto plain = WithoutComments(text, CommentStyle::C);
    if (!plain)
        return std::nullopt;
    const auto list = ListOf(*plain);
    if (!list)
        return std::nullopt;
    const auto tokens = ListTokens(*list);
    // The count check refuses both short and long lists before any token is converted.
    if (!tokens || tokens->size() != kColumnCodes)
        return std::nullopt;
    ColumnSequence codes{};
    for (int k = 0; k < kColumnCodes; ++k) {
        const auto code = HexByte((*tokens)[k]);
        if (!code)
            return std::nullopt;
        codes[k] = *code;
    }
    return codes;
}

std::optional<std::string> FormatCSequence(const Sequence &sequence, std::string_view name) {
    return FormatCode(sequence, CodeLayout{}, name);
}

CSequencePaste ParseCSequence(std::string_view text) { return ParseCode(text, CodeLayout{}); }
