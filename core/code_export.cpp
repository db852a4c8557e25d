/*
 * Turns a Sequence of frames into code or data under a CodeLayout, and reads such pasted text back
 * into a Sequence. FormatCode checks the name and word size, then writes C, Arduino or Python
 * source (SourceText), JSON (JsonText) or raw little-endian bytes (BinaryBytes). In all of them
 * FrameWords turns each frame into words. ParseCode goes the other way: text starting with '{'
 * goes to the JSON reader, and anything else is tried as C source and then as Python source. Both
 * paths feed a Reading, which builds frames with WordsFrame, caps them at kMaxFrames, fills in
 * durations and returns a CodePaste holding either the sequence or a refusal message.
 */
#include "core/code_export.h"

#include "core/hex_digit.h"
#include "core/source_text.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The keywords of C17 and C23, which no identifier may spell.
// clang-format off
constexpr std::string_view kCKeywords[] = {
    "alignas", "alignof", "auto", "bool", "break", "case", "char", "const", "constexpr", "continue",
    "default", "do", "double", "else", "enum", "extern", "false", "float", "for", "goto", "if",
    "inline", "int", "long", "nullptr", "register", "restrict", "return", "short", "signed",
    "sizeof", "static", "static_assert", "struct", "switch", "thread_local", "true", "typedef",
    "typeof", "typeof_unqual", "union", "unsigned", "void", "volatile", "while", "_Alignas",
    "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128", "_Decimal32",
    "_Decimal64", "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local",
};
// Python names must also avoid these, on top of the C keywords that IsCIdentifier already rules
// out.
constexpr std::string_view kPythonKeywords[] = {
    "False", "None", "True", "and", "as", "assert", "async", "await", "break", "class", "continue",
    "def", "del", "elif", "else", "except", "finally", "for", "from", "global", "if", "import",
    "in", "is", "lambda", "nonlocal", "not", "or", "pass", "raise", "return", "try", "while",
    "with", "yield",
};
// clang-format on

template <std::size_t N> bool Among(std::string_view name, const std::string_view (&list)[N]) {
    // A linear search; the lists are short and are only consulted for a single name.
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// ---- Writing ----

std::string Word(std::uint64_t word, const CodeLayout &layout) {
    // Hex and binary are zero-padded to the full word: an 8-bit word 5 is "0x05" and "0b00000101".
    switch (layout.base) {
    case CodeBase::Hexadecimal: {
        std::string text = "0x";
        for (int shift = layout.wordBits - 4; shift >= 0; shift -= 4)
            text += "0123456789ABCDEF"[word >> shift & 0xF];
        return text;
    }
    case CodeBase::Binary: {
        std::string text = "0b";
        for (int bit = layout.wordBits - 1; bit >= 0; --bit)
            text += char('0' + (word >> bit & 1));
        return text;
    }
    case CodeBase::Decimal:
        break;
    }
    // In C a decimal literal above the signed range has no signed type, so 64-bit words carry a
    // 'u' to make the literal unsigned.
    const bool cLike =
        layout.language == CodeLanguage::C || layout.language == CodeLanguage::Arduino;
    return std::to_string(word) + (cLike && layout.wordBits == 64 ? "u" : "");
}

// How each language writes what the forms share.
struct Style {
    std::string open, close;   // a comment's ends
    std::string arrayEnd;      // after the frames' and the durations' closing bracket
    char listOpen, listClose;  // around a list
    std::string framesHead;    // the frames' definition up to its opening bracket
    std::string durationsHead; // the durations' definition up to its opening bracket
};

// "[n]", appended rather than prefixed: GCC 12 sees a false overlap in "[" + std::string.
std::string Bound(std::size_t n) {
    std::string bound = "[";
    bound += std::to_string(n);
    bound += ']';
    return bound;
}

// The frames are declared as count by words-per-frame; for Python, the array end and the comment
// close are empty, and the lists use brackets.
Style StyleOf(const CodeLayout &layout, const std::string &name, std::size_t count) {
    const std::string bounds = Bound(count) + Bound(WordsPerFrame(layout));
    const std::string countBound = Bound(count);
    switch (layout.language) {
    case CodeLanguage::Arduino:
        return {"/* ",
                " */",
                ";",
                '{',
                '}',
                "const uint" + std::to_string(layout.wordBits) + "_t " + name + bounds +
                    " PROGMEM = ",
                "const uint16_t " + name + "_durations" + countBound + " PROGMEM = "};
    case CodeLanguage::Python:
        return {"# ", "", "", '[', ']', name + " = ", name + "_durations = "};
    default: {
        // These are the narrowest standard unsigned types that C guarantees to hold 8, 16, 32 and
        // 64 bits in turn.
        const char *type = layout.wordBits == 8    ? "unsigned char"
                           : layout.wordBits == 16 ? "unsigned short"
                           : layout.wordBits == 32 ? "unsigned long"
                                                   : "unsigned long long";
        return {"/* ",
                " */",
                ";",
                '{',
                '}',
                std::string("static const ") + type + " " + name + bounds + " = ",
                "static const unsigned short " + name + "_durations" + countBound + " = "};
    }
    }
}

// A comment at the end of a line: C's after a blank, Python's after two, as PEP 8 has it.
std::string Trailing(const Style &style, const std::string &text) {
    return (style.close.empty() ? "  " : " ") + style.open + text + style.close;
}

// The lines of one frame inside its group: a cell's or a row's words on each.
std::string FrameLines(const DotMatrixFrame &frame, const CodeLayout &layout, const Style &style) {
    // One line holds one group: a cell's kColumns column words, or one row's words (WordsPerFrame
    // / kRows of them).
    const std::vector<std::uint64_t> words = FrameWords(frame, layout);
    const bool columns = layout.orientation == CodeOrientation::Columns;
    const int perLine = columns ? kColumns : WordsPerFrame(layout) / kRows;
    std::string text;
    for (int line = 0; line * perLine < int(words.size()); ++line) {
        text += "       ";
        for (int i = 0; i < perLine; ++i) {
            text += ' ';
            text += Word(words[line * perLine + i], layout);
            text += ',';
        }
        // The line's group, as the layout scans them.
        const int last = columns ? kCells - 1 : kRows - 1;
        const bool reversed = columns ? layout.fromRight : layout.fromBottom;
        text += Trailing(style, std::string(columns ? "cell " : "row ") +
                                    std::to_string(reversed ? last - line : line)) +
                "\n";
    }
    return text;
}

// Ten per line, each line indented by four spaces: 23 durations make lines of 10, 10 and 3.
std::string Durations(const Sequence &sequence) {
    std::string text;
    for (std::size_t i = 0; i < sequence.Count(); ++i) {
        text += i % 10 == 0 ? "   " : "";
        text += ' ';
        text += std::to_string(sequence.At(i).durationMs);
        text += ',';
        text += i % 10 == 9 || i + 1 == sequence.Count() ? "\n" : "";
    }
    return text;
}

// Names the avr/pgmspace call that reads one word of the flash array; 64-bit words have no such
// call, so the hint copies into a variable the reader declares as word.
std::string ArduinoReading(const CodeLayout &layout, const std::string &name) {
    const std::string word = name + "[frame][i]";
    switch (layout.wordBits) {
    case 8:
        return "pgm_read_byte(&" + word + ")";
    case 16:
        return "pgm_read_word(&" + word + ")";
    case 32:
        return "pgm_read_dword(&" + word + ")";
    default:
        return "memcpy_P(&word, &" + word + ", sizeof word)";
    }
}

// The output holds, in this order: a comment naming the layout, for Arduino the include and the
// reading hint, the frames array with one group per frame, then the durations array.
std::string SourceText(const Sequence &sequence, const CodeLayout &layout,
                       const std::string &name) {
    const Style style = StyleOf(layout, name, sequence.Count());
    const std::string count = std::to_string(sequence.Count());
    std::string text =
        style.open + "Orvane sequence: " + count + " frames of " + LayoutDescription(layout);
    text += style.close + "\n";
    if (layout.language == CodeLanguage::Arduino)
        text += "#include <avr/pgmspace.h>\n/* Each word is in flash: read it with " +
                ArduinoReading(layout, name) + " */\n";
    text += style.framesHead + style.listOpen + "\n";
    for (std::size_t i = 0; i < sequence.Count(); ++i) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on " " + std::string.
        text += "    ";
        text += style.listOpen;
        text += Trailing(style, "frame " + std::to_string(i + 1));
        text += "\n";
        text += FrameLines(sequence.At(i).frame, layout, style);
        text += "    ";
        text += style.listClose;
        // Only the last group lacks a comma, so the list's closing bracket follows it directly.
        text += i + 1 < sequence.Count() ? ",\n" : "\n";
    }
    text += style.listClose + style.arrayEnd + "\n";
    text += style.open + "How long each frame shows, in milliseconds" + style.close + "\n";
    text += style.durationsHead + style.listOpen + "\n" + Durations(sequence) + style.listClose +
            style.arrayEnd + "\n";
    return text;
}

std::string JsonText(const Sequence &sequence, const CodeLayout &layout, const std::string &name) {
    // JSON numbers have no hex or binary form, so those words are written as strings, which
    // JsonPaste reads back as tokens.
    const bool quoted = layout.base != CodeBase::Decimal;
    std::string text = "{\n    \"name\": \"" + name + "\",\n";
    text += std::string("    \"layout\": {\"orientation\": \"") +
            OrientationName(layout.orientation) + "\", \"vertical\": \"" +
            VerticalName(layout.fromBottom) + "\", \"horizontal\": \"" +
            HorizontalName(layout.fromRight) + "\", \"bitOrder\": \"" +
            BitOrderName(layout.lsbFirst) + "\", \"wordBits\": " + std::to_string(layout.wordBits) +
            ", \"base\": \"" + BaseName(layout.base) + "\"},\n    \"frames\": [\n";
    for (std::size_t i = 0; i < sequence.Count(); ++i) {
        text += "        [";
        const std::vector<std::uint64_t> words = FrameWords(sequence.At(i).frame, layout);
        for (std::size_t k = 0; k < words.size(); ++k) {
            text += k == 0 ? "" : ", ";
            if (quoted)
                text += '"';
            text += Word(words[k], layout);
            if (quoted)
                text += '"';
        }
        text += i + 1 < sequence.Count() ? "],\n" : "]\n";
    }
    text += "    ],\n    \"durations\": [";
    for (std::size_t i = 0; i < sequence.Count(); ++i) {
        text += i == 0 ? "" : ", ";
        text += std::to_string(sequence.At(i).durationMs);
    }
    text += "]\n}\n";
    return text;
}

// Frames follow one another with no header or durations; each word takes wordBits / 8 bytes, low
// byte first, so a 16-bit 0x1234 gives 0x34, 0x12.
std::string BinaryBytes(const Sequence &sequence, const CodeLayout &layout) {
    std::string bytes;
    for (std::size_t i = 0; i < sequence.Count(); ++i)
        for (const std::uint64_t word : FrameWords(sequence.At(i).frame, layout))
            for (int shift = 0; shift < layout.wordBits; shift += 8)
                bytes += char(word >> shift & 0xFF);
    return bytes;
}

// ---- Reading ----

// A word in any of the three bases; suffixes are the C suffix letters a token may end in.
std::optional<std::uint64_t> WordValue(std::string_view token, int wordBits, bool suffixes) {
    // Strips at most three trailing u/U/l/L letters in any mix, so "0x1Full" reads as "0x1F"; JSON
    // tokens pass suffixes as false and keep them, which then fail as digits.
    if (suffixes) {
        int letters = 0;
        while (!token.empty() && letters < 3 &&
               std::string_view("uUlL").find(token.back()) != std::string_view::npos) {
            token.remove_suffix(1);
            ++letters;
        }
    }
    int radix = 10;
    if (token.size() > 1 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
        radix = 16;
    else if (token.size() > 1 && token[0] == '0' && (token[1] == 'b' || token[1] == 'B'))
        radix = 2;
    if (radix != 10)
        token.remove_prefix(2);
    // A leading zero is octal in C.
    if (token.empty() || (radix == 10 && token.size() > 1 && token[0] == '0'))
        return std::nullopt;
    // The check rejects before multiplying, so nothing overflows: with 8 bits, "256" stops at 25
    // then 6, since (255 - 6) / 10 = 24 and 25 > 24.
    const std::uint64_t limit =
        wordBits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << wordBits) - 1;
    std::uint64_t value = 0;
    for (const char c : token) {
        // A digit past the radix, such as '2' in a binary word, is caught by digit >= radix.
        const int digit = radix == 16 ? HexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0 || digit >= radix || value > (limit - std::uint64_t(digit)) / radix)
            return std::nullopt;
        value = value * radix + std::uint64_t(digit);
    }
    return value;
}

// A duration in decimal digits; above kMaxDurationMs it is kMaxDurationMs + 1, however long.
std::optional<int> Milliseconds(std::string_view token) {
    if (token.empty())
        return std::nullopt;
    int value = 0;
    for (const char c : token) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Clamping at each step keeps any run of digits from overflowing an int; "99999999999"
        // ends at kMaxDurationMs + 1, which the range check then refuses.
        value = std::min(value * 10 + (c - '0'), kMaxDurationMs + 1);
    }
    return value;
}

// What the forms have read: frames past kMaxFrames are checked and counted, not kept.
struct Reading {
    // Holds at most kMaxFrames; count keeps counting past that, so Result can report how many the
    // paste held.
    std::vector<TimedFrame> frames;
    std::size_t count = 0;

    // One bad token or a word list that WordsFrame refuses fails the whole paste; a kept frame
    // starts with kDefaultDurationMs until SetDurations replaces it.
    bool Add(const std::vector<std::string_view> &tokens, const CodeLayout &layout, bool suffixes) {
        std::vector<std::uint64_t> words;
        for (const std::string_view token : tokens) {
            const auto word = WordValue(token, layout.wordBits, suffixes);
            if (!word)
                return false;
            words.push_back(*word);
        }
        const auto frame = WordsFrame(words, layout);
        if (!frame)
            return false;
        if (++count <= kMaxFrames)
            frames.push_back({*frame, kDefaultDurationMs});
        return true;
    }

    // The durations, one per frame; tokens are decimal numbers. The refusal names the first that
    // is out of range.
    bool SetDurations(const std::vector<std::string_view> &tokens, std::string &refusal) {
        // A malformed token or a count that differs from the frames fails outright; an
        // out-of-range value only records a refusal and the loop goes on, so later tokens are
        // still checked.
        if (tokens.size() != count)
            return false;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const auto ms = Milliseconds(tokens[i]);
            if (!ms)
                return false;
            if ((*ms < kMinDurationMs || *ms > kMaxDurationMs) && refusal.empty())
                refusal = "Frame " + std::to_string(i + 1) + " lasts " + std::string(tokens[i]) +
                          " ms; a frame lasts from " + std::to_string(kMinDurationMs) + " to " +
                          std::to_string(kMaxDurationMs) + " ms.";
            // Durations of frames beyond kMaxFrames have no kept frame to go to.
            if (i < frames.size())
                frames[i].durationMs = *ms;
        }
        return true;
    }

    // A paste holding too many frames is refused for that, replacing any refusal about a duration.
    CodePaste Result(std::string refusal) {
        if (count > kMaxFrames)
            refusal = "It holds " + std::to_string(count) + " frames; a sequence holds at most " +
                      std::to_string(kMaxFrames) + ".";
        if (!refusal.empty())
            return {std::nullopt, std::move(refusal)};
        return {Sequence(std::move(frames)), {}};
    }
};

// The frames of "{ list }, { list }, ..." with the syntax's brackets.
std::optional<Reading> FrameGroups(std::string_view text, const CodeLayout &layout,
                                   const DefinitionSyntax &syntax, bool suffixes) {
    // Each group runs from an opening bracket to the first closing one; a comma after a group is
    // optional, so "{1,2}{3,4}" and a trailing comma both read.
    Reading reading;
    for (text = Trimmed(text); !text.empty();) {
        const auto close = text.find(syntax.close);
        if (text.front() != syntax.open || close == std::string_view::npos)
            return std::nullopt;
        const auto tokens = ListTokens(text.substr(1, close - 1));
        if (!tokens || !reading.Add(*tokens, layout, suffixes))
            return std::nullopt;
        text = Trimmed(text.substr(close + 1));
        if (!text.empty() && text.front() == ',')
            text = Trimmed(text.substr(1));
    }
    if (reading.count == 0)
        return std::nullopt;
    return reading;
}

// C (and Arduino's C) or Python: the frames' definition and the durations' one after it.
std::optional<CodePaste> SourcePaste(std::string_view text, const CodeLayout &layout,
                                     CommentStyle comments) {
    // Only C allows literal suffixes; comments are removed before definitions are looked for.
    const bool c = comments == CommentStyle::C;
    const DefinitionSyntax syntax =
        c ? DefinitionSyntax{'{', '}', true} : DefinitionSyntax{'[', ']', false};
    const auto plain = WithoutComments(text, comments);
    if (!plain)
        return std::nullopt;
    const auto frames = FirstDefinition(*plain, syntax);
    if (!frames)
        return std::nullopt;
    auto reading = FrameGroups(frames->list, layout, syntax, c);
    if (!reading)
        return std::nullopt;
    std::string refusal;
    // Durations are optional; when text follows the frames, it must be exactly one more definition
    // with nothing after it.
    if (const std::string_view rest = Trimmed(frames->rest); !rest.empty()) {
        const auto durations = FirstDefinition(rest, syntax);
        if (!durations || !Trimmed(durations->rest).empty())
            return std::nullopt;
        const auto tokens = ListTokens(durations->list);
        if (!tokens || !reading->SetDurations(*tokens, refusal))
            return std::nullopt;
    }
    return reading->Result(std::move(refusal));
}

// A JSON value, as far as the JSON form needs: numbers are kept as written.
struct Json {
    enum class Kind { Null, Boolean, Number, String, Array, Object } kind = Kind::Null;
    std::string text;              // a number as written, a string decoded
    std::vector<Json> items;       // an array's, or an object's values
    std::vector<std::string> keys; // an object's, one per value

    // A linear search that returns the first match, so with a repeated key the earliest value
    // wins.
    const Json *Member(std::string_view name) const {
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == name)
                return &items[i];
        return nullptr;
    }
};

// A reader of RFC 8259 JSON that gives up at the first fault and at nesting past a few levels,
// which no JSON form needs.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    // The whole text must be one value with only blanks after it; anything trailing fails the
    // document.
    std::optional<Json> Document() {
        auto value = Value(0);
        SkipBlanks();
        if (!value || m_p != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    // Value is first called with depth 0 and refuses depths above this, so at most nine levels of
    // nesting are read.
    static constexpr int kMaxDepth = 8;

    void SkipBlanks() {
        while (m_p < m_text.size() && IsBlank(m_text[m_p]))
            ++m_p;
    }
    bool Take(char c) {
        SkipBlanks();
        if (m_p < m_text.size() && m_text[m_p] == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    // Matches at the current position with no blank skipping; Value has already skipped blanks
    // before calling it.
    bool Word(std::string_view word) {
        if (m_text.substr(m_p, word.size()) != word)
            return false;
        m_p += word.size();
        return true;
    }

    std::optional<Json> Value(int depth) {
        SkipBlanks();
        if (m_p == m_text.size() || depth > kMaxDepth)
            return std::nullopt;
        Json value;
        const char c = m_text[m_p];
        // The key and the value are pushed together only after both have been read, so keys and
        // items stay the same length.
        if (c == '{') {
            value.kind = Json::Kind::Object;
            ++m_p;
            if (Take('}'))
                return value;
            do {
                SkipBlanks();
                auto key = String();
                if (!key || !Take(':'))
                    return std::nullopt;
                auto member = Value(depth + 1);
                if (!member)
                    return std::nullopt;
                value.keys.push_back(std::move(*key));
                value.items.push_back(std::move(*member));
            } while (Take(','));
            return Take('}') ? std::optional<Json>(std::move(value)) : std::nullopt;
        }
        if (c == '[') {
            value.kind = Json::Kind::Array;
            ++m_p;
            if (Take(']'))
                return value;
            do {
                auto item = Value(depth + 1);
                if (!item)
                    return std::nullopt;
                value.items.push_back(std::move(*item));
            } while (Take(','));
            return Take(']') ? std::optional<Json>(std::move(value)) : std::nullopt;
        }
        if (c == '"') {
            auto text = String();
            if (!text)
                return std::nullopt;
            value.kind = Json::Kind::String;
            value.text = std::move(*text);
            return value;
        }
        // Only the kind is kept; no form reads the value of a boolean.
        if (Word("true") || Word("false")) {
            value.kind = Json::Kind::Boolean;
            return value;
        }
        // A default Json is already Kind::Null.
        if (Word("null"))
            return value;
        return Number();
    }

    // Expects m_p at the opening quote; on success m_p is just past the closing one.
    std::optional<std::string> String() {
        if (m_p == m_text.size() || m_text[m_p] != '"')
            return std::nullopt;
        std::string out;
        for (++m_p; m_p < m_text.size(); ++m_p) {
            const char c = m_text[m_p];
            if (c == '"') {
                ++m_p;
                return out;
            }
            // JSON forbids raw control characters inside strings; they must be escaped.
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (++m_p == m_text.size())
                return std::nullopt;
            const char e = m_text[m_p];
            // The two strings pair up by position: the escape letter's index in plain picks the
            // character from meant.
            const std::string_view plain = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
            if (const auto k = plain.find(e); k != std::string_view::npos) {
                out += meant[k];
            } else if (e == 'u' && m_p + 4 < m_text.size()) {
                // The code unit is kept as UTF-8; no name the form reads needs more.
                unsigned unit = 0;
                for (int i = 1; i <= 4; ++i) {
                    const int digit = HexDigitValue(m_text[m_p + i]);
                    if (digit < 0)
                        return std::nullopt;
                    unit = unit * 16 + unsigned(digit);
                }
                m_p += 4;
                if (unit < 0x80) {
                    out += char(unit);
                } else if (unit < 0x800) {
                    out += char(0xC0 | unit >> 6);
                    out += char(0x80 | (unit & 0x3F));
                } else {
                    out += char(0xE0 | unit >> 12);
                    out += char(0x80 | (unit >> 6 & 0x3F));
                    out += char(0x80 | (unit & 0x3F));
                }
            } else {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // Follows JSON's grammar (sign, digits, optional fraction and exponent) but keeps the text, so
    // WordValue or Milliseconds later rejects a "-3" or "1.5" that passes here.
    std::optional<Json> Number() {
        const std::size_t start = m_p;
        const auto digits = [this] {
            const std::size_t from = m_p;
            while (m_p < m_text.size() && m_text[m_p] >= '0' && m_text[m_p] <= '9')
                ++m_p;
            return m_p > from;
        };
        if (m_p < m_text.size() && m_text[m_p] == '-')
            ++m_p;
        if (!digits())
            return std::nullopt;
        if (m_p < m_text.size() && m_text[m_p] == '.' && (++m_p, !digits()))
            return std::nullopt;
        if (m_p < m_text.size() && (m_text[m_p] == 'e' || m_text[m_p] == 'E')) {
            ++m_p;
            if (m_p < m_text.size() && (m_text[m_p] == '+' || m_text[m_p] == '-'))
                ++m_p;
            if (!digits())
                return std::nullopt;
        }
        Json value;
        value.kind = Json::Kind::Number;
        value.text = std::string(m_text.substr(start, m_p - start));
        return value;
    }

    std::string_view m_text;
    std::size_t m_p = 0;
};

// The layout a JSON form names.
std::optional<CodeLayout> NamedLayout(const Json &json) {
    // A missing member, or one that is not a string, is passed on as an empty name.
    const auto name = [&json](std::string_view member) -> std::string_view {
        const Json *value = json.Member(member);
        return value && value->kind == Json::Kind::String ? std::string_view(value->text) : "";
    };
    const auto orientation = OrientationNamed(name("orientation"));
    const auto fromBottom = FromBottomNamed(name("vertical"));
    const auto fromRight = FromRightNamed(name("horizontal"));
    const auto lsbFirst = LsbFirstNamed(name("bitOrder"));
    const auto base = BaseNamed(name("base"));
    const Json *bits = json.Member("wordBits");
    if (!orientation || !fromBottom || !fromRight || !lsbFirst || !base || !bits ||
        bits->kind != Json::Kind::Number)
        return std::nullopt;
    CodeLayout layout{*orientation, *fromBottom,       *fromRight, *lsbFirst, 0,
                      *base,        CodeLanguage::Json};
    // wordBits must be written as exactly 8, 16, 32 or 64; a text such as "8.0" leaves it at 0 for
    // IsWordSize to judge.
    for (const int size : {8, 16, 32, 64})
        if (bits->text == std::to_string(size))
            layout.wordBits = size;
    if (!IsWordSize(layout.wordBits))
        return std::nullopt;
    return layout;
}

// Requires an object with a layout and a non-empty frames array; durations may be left out, and
// then every frame keeps the default.
std::optional<CodePaste> JsonPaste(std::string_view text) {
    const auto json = JsonReader(text).Document();
    if (!json || json->kind != Json::Kind::Object)
        return std::nullopt;
    const Json *layoutMember = json->Member("layout");
    const Json *frames = json->Member("frames");
    const Json *durations = json->Member("durations");
    if (!layoutMember || !frames || frames->kind != Json::Kind::Array || frames->items.empty())
        return std::nullopt;
    const auto layout = NamedLayout(*layoutMember);
    if (!layout)
        return std::nullopt;
    // Accepts numbers and strings alike, since JsonText quotes hex and binary words; the token
    // views point into the Json, which outlives them here.
    const auto scalars = [](const Json &array) -> std::optional<std::vector<std::string_view>> {
        if (array.kind != Json::Kind::Array)
            return std::nullopt;
        std::vector<std::string_view> tokens;
        for (const Json &item : array.items) {
            if (item.kind != Json::Kind::Number && item.kind != Json::Kind::String)
                return std::nullopt;
            tokens.push_back(item.text);
        }
        return tokens;
    };
    Reading reading;
    for (const Json &frame : frames->items) {
        const auto tokens = scalars(frame);
        if (!tokens || !reading.Add(*tokens, *layout, false))
            return std::nullopt;
    }
    std::string refusal;
    if (durations) {
        const auto tokens = scalars(*durations);
        if (!tokens || !reading.SetDurations(*tokens, refusal))
            return std::nullopt;
    }
    return reading.Result(std::move(refusal));
}

} // namespace

// A C identifier starts with a letter or underscore, goes on with letters, digits or underscores,
// and is no keyword.
bool IsCIdentifier(std::string_view name) {
    const auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    if (name.empty() || !letter(name.front()))
        return false;
    for (const char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9'))
            return false;
    return !Among(name, kCKeywords);
}

// Binary output writes no name, so any name passes for it.
bool IsCodeName(std::string_view name, CodeLanguage language) {
    if (language == CodeLanguage::Binary)
        return true;
    return IsCIdentifier(name) &&
           !(language == CodeLanguage::Python && Among(name, kPythonKeywords));
}

// A refused name or word size gives no text at all rather than code that would not compile.
std::optional<std::string> FormatCode(const Sequence &sequence, const CodeLayout &layout,
                                      std::string_view name) {
    if (!IsCodeName(name, layout.language) || !IsWordSize(layout.wordBits))
        return std::nullopt;
    switch (layout.language) {
    case CodeLanguage::Json:
        return JsonText(sequence, layout, std::string(name));
    case CodeLanguage::Binary:
        return BinaryBytes(sequence, layout);
    default:
        return SourceText(sequence, layout, std::string(name));
    }
}

// A bad word size, or text that no form reads, gives the default CodePaste.
CodePaste ParseCode(std::string_view text, const CodeLayout &layout) {
    if (!IsWordSize(layout.wordBits))
        return {};
    // A JSON object starts with '{', where a definition has its prefix.
    if (const std::string_view plain = Trimmed(text); !plain.empty() && plain.front() == '{')
        return JsonPaste(plain).value_or(CodePaste{});
    // C comment style is tried first; the first style whose reading succeeds is returned, refusal
    // included.
    for (const CommentStyle comments : {CommentStyle::C, CommentStyle::Python})
        if (auto pasted = SourcePaste(text, layout, comments))
            return std::move(*pasted);
    return {};
}
