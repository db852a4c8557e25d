#include "core/pattern_text.h"

#include "core/hex_digit.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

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

// The tokens of a list: runs of anything but blanks and commas, separated by blanks and at most
// one comma, none before the first and one after the last allowed. Nothing when a comma stands
// where a token should.
std::optional<std::vector<std::string_view>> Tokens(std::string_view list) {
    std::vector<std::string_view> tokens;
    std::size_t p = 0;
    const auto skipBlanks = [&] {
        while (p < list.size() && IsBlank(list[p]))
            ++p;
    };
    skipBlanks();
    while (p < list.size()) {
        const std::size_t start = p;
        while (p < list.size() && !IsBlank(list[p]) && list[p] != ',')
            ++p;
        if (p == start)
            return std::nullopt;
        tokens.push_back(list.substr(start, p - start));
        skipBlanks();
        if (p < list.size() && list[p] == ',') {
            ++p;
            skipBlanks();
        }
    }
    return tokens;
}

std::optional<ColumnCode> HexByte(std::string_view token) {
    if (!StartsHexToken(token, 0) || token.size() == 2)
        return std::nullopt;
    int value = 0;
    for (const char c : token.substr(2)) {
        if (HexDigitValue(c) < 0)
            return std::nullopt;
        value = value * 16 + HexDigitValue(c);
        if (value > 0xFF)
            return std::nullopt;
    }
    return static_cast<ColumnCode>(value);
}

std::optional<ColumnSequence> ParseList(std::string_view list) {
    const auto tokens = Tokens(list);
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

// A duration in decimal digits; above kMaxDurationMs it is kMaxDurationMs + 1, however long.
std::optional<int> Milliseconds(std::string_view token) {
    int value = 0;
    for (const char c : token) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = std::min(value * 10 + (c - '0'), kMaxDurationMs + 1);
    }
    return value;
}

struct Initializer {
    std::string_view list; // what the outer braces hold
    std::string_view rest; // what follows the ';'
};

// The first definition in text, "prefix = { list };": a prefix without braces or ';' that ends in
// '=', and braces nested at most two deep.
std::optional<Initializer> FirstInitializer(std::string_view text) {
    const auto open = text.find_first_of("{};");
    if (open == std::string_view::npos || text[open] != '{')
        return std::nullopt;
    const std::string_view prefix = Trimmed(text.substr(0, open));
    if (prefix.empty() || prefix.back() != '=')
        return std::nullopt;
    int depth = 0;
    for (std::size_t p = open; p < text.size(); ++p) {
        if (text[p] == '{' && ++depth > 2)
            return std::nullopt;
        if (text[p] == '}' && --depth == 0) {
            const std::string_view after = Trimmed(text.substr(p + 1));
            if (after.empty() || after.front() != ';')
                return std::nullopt;
            return Initializer{text.substr(open + 1, p - open - 1), after.substr(1)};
        }
    }
    return std::nullopt;
}

struct FrameList {
    std::vector<TimedFrame> frames; // the first kMaxFrames
    std::size_t count = 0;          // all of them
};

// The frames of "{ list }, { list }, ...": each list 40 codes as ParseList takes them. Frames past
// kMaxFrames are checked and counted, not kept.
std::optional<FrameList> FrameLists(std::string_view text) {
    FrameList list;
    for (text = Trimmed(text); !text.empty();) {
        const auto close = text.find('}');
        if (text.front() != '{' || close == std::string_view::npos)
            return std::nullopt;
        const auto codes = ParseList(text.substr(1, close - 1));
        if (!codes)
            return std::nullopt;
        if (++list.count <= kMaxFrames)
            list.frames.emplace_back().frame.DecodeAll(*codes);
        text = Trimmed(text.substr(close + 1));
        if (!text.empty() && text.front() == ',')
            text = Trimmed(text.substr(1));
    }
    if (list.count == 0)
        return std::nullopt;
    return list;
}

// The codes of one frame as C lines inside its braced group, one per cell with a comment naming it.
std::string CellLines(const DotMatrixFrame &frame) {
    std::string text;
    const ColumnSequence codes = frame.EncodeAll();
    for (int cell = 0; cell < kCells; ++cell) {
        text += "       ";
        for (int column = 0; column < kColumns; ++column) {
            char entry[8];
            std::snprintf(entry, sizeof entry, " 0x%02X,",
                          static_cast<unsigned>(codes[cell * kColumns + column]));
            text += entry;
        }
        text += " /* cell " + std::to_string(cell) + " */\n";
    }
    return text;
}

constexpr const char *kBitLayout = "8 cells x 5 columns, row 0 in bit 7 ... row 6 in bit 1";

// The keywords of C17 and C23, which no identifier may spell.
// clang-format off
constexpr std::string_view kKeywords[] = {
    "alignas", "alignof", "auto", "bool", "break", "case", "char", "const", "constexpr", "continue",
    "default", "do", "double", "else", "enum", "extern", "false", "float", "for", "goto", "if",
    "inline", "int", "long", "nullptr", "register", "restrict", "return", "short", "signed",
    "sizeof", "static", "static_assert", "struct", "switch", "thread_local", "true", "typedef",
    "typeof", "typeof_unqual", "union", "unsigned", "void", "volatile", "while", "_Alignas",
    "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128", "_Decimal32",
    "_Decimal64", "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local",
};
// clang-format on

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

bool IsCIdentifier(std::string_view name) {
    const auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    if (name.empty() || !letter(name.front()))
        return false;
    for (const char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9'))
            return false;
    return std::find(std::begin(kKeywords), std::end(kKeywords), name) == std::end(kKeywords);
}

std::optional<std::string> FormatCSequence(const Sequence &sequence, std::string_view name) {
    if (!IsCIdentifier(name))
        return std::nullopt;
    const std::string count = std::to_string(sequence.Count());
    std::string text = "/* Orvane sequence: " + count + " frames of " + kBitLayout + " */\n" +
                       "static const unsigned char " + std::string(name) + "[" + count +
                       "][40] = {\n";
    for (std::size_t i = 0; i < sequence.Count(); ++i) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on " " + std::string.
        text += "    { /* frame ";
        text += std::to_string(i + 1);
        text += " */\n";
        text += CellLines(sequence.At(i).frame);
        text += i + 1 < sequence.Count() ? "    },\n" : "    }\n";
    }
    text += "};\n/* How long each frame shows, in milliseconds */\n"
            "static const unsigned short " +
            std::string(name) + "_durations[" + count + "] = {\n";
    for (std::size_t i = 0; i < sequence.Count(); ++i) {
        text += i % 10 == 0 ? "   " : "";
        text += ' ';
        text += std::to_string(sequence.At(i).durationMs);
        text += ',';
        text += i % 10 == 9 || i + 1 == sequence.Count() ? "\n" : "";
    }
    text += "};\n";
    return text;
}

CSequencePaste ParseCSequence(std::string_view text) {
    const auto plain = WithoutComments(text);
    if (!plain)
        return {};
    const auto framesDefinition = FirstInitializer(*plain);
    if (!framesDefinition)
        return {};
    auto list = FrameLists(framesDefinition->list);
    if (!list)
        return {};
    std::string refusal;
    if (const std::string_view rest = Trimmed(framesDefinition->rest); !rest.empty()) {
        const auto durationsDefinition = FirstInitializer(rest);
        if (!durationsDefinition || !Trimmed(durationsDefinition->rest).empty())
            return {};
        const auto tokens = Tokens(durationsDefinition->list);
        if (!tokens || tokens->size() != list->count)
            return {};
        for (std::size_t i = 0; i < tokens->size(); ++i) {
            const auto ms = Milliseconds((*tokens)[i]);
            if (!ms)
                return {};
            if ((*ms < kMinDurationMs || *ms > kMaxDurationMs) && refusal.empty())
                refusal = "Frame " + std::to_string(i + 1) + " lasts " + std::string((*tokens)[i]) +
                          " ms; a frame lasts from " + std::to_string(kMinDurationMs) + " to " +
                          std::to_string(kMaxDurationMs) + " ms.";
            if (i < list->frames.size())
                list->frames[i].durationMs = *ms;
        }
    }
    if (list->count > kMaxFrames)
        refusal = "It holds " + std::to_string(list->count) + " frames; a sequence holds at most " +
                  std::to_string(kMaxFrames) + ".";
    if (!refusal.empty())
        return {std::nullopt, std::move(refusal)};
    return {Sequence(std::move(list->frames)), {}};
}
