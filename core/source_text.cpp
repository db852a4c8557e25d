/*
 * Strips comments, trims blanks, splits token lists and finds the first bracketed definition in
 * source text. Apart from the comment-free copy, every result is a view into the caller's text.
 * Each function walks the text with one position and returns nothing rather than guess.
 */
#include "core/source_text.h"

#include <algorithm>

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::string> WithoutComments(std::string_view text, CommentStyle style) {
    std::string out;
    out.reserve(text.size());
    const auto toLineEnd = [&text](std::size_t p) {
        // Points one before the line feed, so the loop's ++p lands on the line feed and the line
        // break is kept. With no line feed it points at the last character, and the loop ends.
        return std::min(text.find('\n', p), text.size()) - 1;
    };
    for (std::size_t p = 0; p < text.size(); ++p) {
        if (style == CommentStyle::C && text.substr(p, 2) == "/*") {
            const auto end = text.find("*/", p + 2);
            if (end == std::string_view::npos)
                return std::nullopt;
            p = end + 1;
            out += ' ';
        } else if (style == CommentStyle::C && text.substr(p, 2) == "//") {
            p = toLineEnd(p);
            out += ' ';
        } else if (style == CommentStyle::Python && text[p] == '#') {
            p = toLineEnd(p);
            out += ' ';
        } else {
            out += text[p];
        }
    }
    return out;
}

std::optional<std::vector<std::string_view>> ListTokens(std::string_view list) {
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
        // A comma where a token should start, as in ",a" or "a,,b", gives an empty run.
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

std::optional<Definition> FirstDefinition(std::string_view text, const DefinitionSyntax &syntax) {
    // find_first_of reads stops as a C string up to '\0'. The first bracket or ';' must be the
    // opening bracket, so an earlier ';' or closing bracket rejects the text.
    const char stops[] = {syntax.open, syntax.close, ';', '\0'};
    const auto open = text.find_first_of(stops);
    if (open == std::string_view::npos || text[open] != syntax.open)
        return std::nullopt;
    const std::string_view prefix = Trimmed(text.substr(0, open));
    if (prefix.empty() || prefix.back() != '=')
        return std::nullopt;
    int depth = 0;
    for (std::size_t p = open; p < text.size(); ++p) {
        // The outer bracket makes depth 1, so a third level fails. In "x = {1, {2}};" depth
        // reaches 2, and the list is "1, {2}".
        if (text[p] == syntax.open && ++depth > 2)
            return std::nullopt;
        if (text[p] == syntax.close && --depth == 0) {
            const std::string_view after = Trimmed(text.substr(p + 1));
            if (!syntax.semicolon)
                return Definition{text.substr(open + 1, p - open - 1), after};
            if (after.empty() || after.front() != ';')
                return std::nullopt;
            return Definition{text.substr(open + 1, p - open - 1), after.substr(1)};
        }
    }
    return std::nullopt;
}
