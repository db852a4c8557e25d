#include "core/typed_text.h"

#include "core/font.h"
#include "core/grapheme_break.h"
#include "core/utf8.h"

#include <algorithm>
#include <optional>

namespace {

using B = GraphemeBreak;

// One code point of text; a byte that is not valid UTF-8 counts as one that stands alone.
struct CodePoint {
    std::size_t length;
    char32_t code;
    bool valid;
};

CodePoint Next(std::string_view text) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, code);
    return length ? CodePoint{length, code, true} : CodePoint{1, 0, false};
}

bool AnyOf(B kind, std::initializer_list<B> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// What the rules that look further back than one code point need to know.
struct Context {
    // The text so far ends with a pictograph and extenders, or with those and a zero width joiner.
    bool afterPictograph = false;
    bool joinedPictograph = false;
    // How many regional indicators the text so far ends with.
    int regionals = 0;
};

// Whether a cluster ends between a code point of kind before and one of kind next.
bool Breaks(B before, B next, bool pictographic, const Context &context) {
    if (before == B::CR && next == B::LF)
        return false;
    if (AnyOf(before, {B::Control, B::CR, B::LF}) || AnyOf(next, {B::Control, B::CR, B::LF}))
        return true;
    if (before == B::L && AnyOf(next, {B::L, B::V, B::LV, B::LVT}))
        return false;
    if (AnyOf(before, {B::LV, B::V}) && AnyOf(next, {B::V, B::T}))
        return false;
    if (AnyOf(before, {B::LVT, B::T}) && next == B::T)
        return false;
    if (AnyOf(next, {B::Extend, B::ZWJ, B::SpacingMark}) || before == B::Prepend)
        return false;
    if (pictographic && context.joinedPictograph)
        return false;
    // Flags are pairs: a regional indicator joins the one before it when that one starts a pair.
    if (next == B::RegionalIndicator && context.regionals % 2 == 1)
        return false;
    return true;
}

bool ShowsNothing(std::string_view cluster) {
    for (std::size_t at = 0; at < cluster.size();) {
        const CodePoint point = Next(cluster.substr(at));
        if (!point.valid || !IsDefaultIgnorable(point.code))
            return false;
        at += point.length;
    }
    return true;
}

// The one code point of character that shows, when font draws it, or nothing.
std::optional<char32_t> FontCode(std::string_view character, const Font &font) {
    std::optional<char32_t> code;
    for (std::size_t at = 0; at < character.size();) {
        const CodePoint point = Next(character.substr(at));
        if (!point.valid)
            return std::nullopt;
        if (!IsDefaultIgnorable(point.code)) {
            if (code || !font.Has(point.code))
                return std::nullopt;
            code = point.code;
        }
        at += point.length;
    }
    return code;
}

} // namespace

std::vector<std::string_view> GraphemeClusters(std::string_view text) {
    std::vector<std::string_view> clusters;
    std::size_t start = 0;
    B before = B::Control;
    Context context;
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint point = Next(text.substr(at));
        const B kind = point.valid ? GraphemeBreakOf(point.code) : B::Control;
        const bool pictographic = point.valid && IsExtendedPictographic(point.code);
        if (at > 0 && Breaks(before, kind, pictographic, context)) {
            clusters.push_back(text.substr(start, at - start));
            start = at;
        }
        context.joinedPictograph = kind == B::ZWJ && context.afterPictograph;
        context.afterPictograph = pictographic || (kind == B::Extend && context.afterPictograph);
        context.regionals = kind == B::RegionalIndicator ? context.regionals + 1 : 0;
        before = kind;
        at += point.length;
    }
    if (start < text.size())
        clusters.push_back(text.substr(start));
    return clusters;
}

std::vector<std::string> TextCharacters(std::string_view text) {
    std::vector<std::string> characters;
    for (const std::string_view cluster : GraphemeClusters(text))
        if (!ShowsNothing(cluster))
            characters.emplace_back(cluster);
    return characters;
}

bool FontHas(std::string_view character, const Font &font) {
    return FontCode(character, font).has_value();
}

std::u32string FontText(const std::vector<std::string> &characters, const Font &font) {
    std::u32string codes;
    for (const std::string &character : characters)
        codes += FontCode(character, font).value_or(U'?');
    return codes;
}

std::vector<std::string> MissingCharacters(const std::vector<std::string> &characters,
                                           const Font &font) {
    std::vector<std::string> missing;
    for (const std::string &character : characters)
        if (!FontHas(character, font) &&
            std::find(missing.begin(), missing.end(), character) == missing.end())
            missing.push_back(character);
    return missing;
}
