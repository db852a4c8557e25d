#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pieces of program source that the pastes read: comments, blanks, lists of tokens and
// definitions "prefix = { list };".

// Blanks: space, tab, carriage return, line feed.
bool IsBlank(char c);
std::string_view Trimmed(std::string_view text);

enum class CommentStyle {
    C,      // /* ... */ and // to the end of the line
    Python, // # to the end of the line
};

// The text with each comment made one blank, so that it still separates what stands around it.
// Nothing when a /* comment is not closed.
std::optional<std::string> WithoutComments(std::string_view text, CommentStyle style);

// The tokens of a list: runs of anything but blanks and commas, separated by blanks and at most
// one comma, none before the first and one after the last allowed. Nothing when a comma stands
// where a token should.
std::optional<std::vector<std::string_view>> ListTokens(std::string_view list);

// The brackets and the end of a definition.
struct DefinitionSyntax {
    char open = '{';
    char close = '}';
    // The definition ends in ';' after its closing bracket (C); else nothing follows it (Python).
    bool semicolon = true;
};

struct Definition {
    std::string_view list; // what the outer brackets hold
    std::string_view rest; // what follows the definition
};

// The first definition in text: a prefix without brackets or ';' that ends in '=', then the
// opening bracket, a list with brackets nested at most one deeper, the closing bracket and, as
// the syntax says, ';'.
std::optional<Definition> FirstDefinition(std::string_view text, const DefinitionSyntax &syntax);
