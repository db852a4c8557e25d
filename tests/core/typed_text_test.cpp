#include "core/typed_text.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTextBoundaryFinder>
#include <string>
#include <vector>

namespace {

using Characters = std::vector<std::string>;

std::string Utf8(std::initializer_list<char32_t> codes) {
    std::string text;
    for (const char32_t code : codes)
        text += QString::fromUcs4(&code, 1).toStdString();
    return text;
}

TEST(TextCharacters, AreWhatTheUserSees) {
    const std::string family = Utf8({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467});
    const std::string france = Utf8({0x1F1EB, 0x1F1F7});
    const std::string thumb = Utf8({0x1F44D, 0x1F3FD});
    const std::string heart = Utf8({0x2764, 0xFE0F});
    const std::string syllable = Utf8({0x1100, 0x1161, 0x11A8});
    const struct {
        const char *name;
        std::string text;
        Characters characters;
    } cases[] = {
        {"ASCII", "Hi 7", {"H", "i", " ", "7"}},
        {"precomposed and combined accents",
         "\xC3\xA9"
         "e\xCC\x81\xCC\xA3x",
         {"\xC3\xA9", "e\xCC\x81\xCC\xA3", "x"}},
        {"a ZWJ family, a skin tone and an emoji variation",
         family + thumb + heart,
         {family, thumb, heart}},
        {"flags pair their regional indicators",
         france + france + Utf8({0x1F1EB}),
         {france, france, Utf8({0x1F1EB})}},
        {"Hangul jamo", syllable + "a", {syllable, "a"}},
        {"CR LF is one", "a\r\nb", {"a", "\r\n", "b"}},
        {"invisible marks show nothing",
         Utf8({0x200F, 'A', 0x200E, 0xFEFF, 'B', 0x2066, 0x00AD}),
         {"A", "B"}},
        // A variation selector with nothing before it has nothing to change.
        {"a lone variation selector", Utf8({0xFE0F, 'A'}), {"A"}},
        {"a zero width joiner binds no letters",
         Utf8({'a', 0x200D, 'b'}),
         {Utf8({'a', 0x200D}), "b"}},
        {"a byte that is not UTF-8 stands alone",
         "\xFF\xCC\x81"
         "A\xC3",
         {"\xFF", "\xCC\x81", "A", "\xC3"}},
        {"empty", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextCharacters(c.text), c.characters);
    }
}

TEST(TextCharacters, DrawOneByteEachAndNameWhatTheFontLacks) {
    // No letter x with an acute is made in one code point.
    const std::string accented = "x\xCC\x81";
    const std::string plainA = Utf8({'A', 0xFE0E});
    const std::string snowman = Utf8({0x2603});
    const Characters characters = TextCharacters("A" + accented + plainA + "\xC3\xA9" + snowman +
                                                 accented + "~" + Utf8({0x7F}));
    EXPECT_EQ(FontText(characters), U"A?A\u00E9??~?");
    EXPECT_EQ(MissingCharacters(characters), (Characters{accented, snowman, Utf8({0x7F})}));
    EXPECT_TRUE(FontHas(plainA));
    EXPECT_TRUE(FontHas("\xC3\xA9"));
    EXPECT_FALSE(FontHas("AB"));
}

TEST(FontText, ComposesALetterTypedWithCombiningAccents) {
    const struct {
        const char *name;
        std::string typed;
        std::u32string drawn;
    } cases[] = {
        {"e and an acute", "e\u0301", U"\u00E9"},
        {"a capital and a ring", "A\u030A", U"\u00C5"},
        {"Cyrillic and a breve", "\u0438\u0306", U"\u0439"},
        {"two accents in turn", "\u03B9\u0308\u0301", U"\u0390"},
        {"a variation selector between shows nothing", "e\uFE0E\u0301", U"\u00E9"},
        {"beside letters of their own", "ne\u0301e", U"n\u00E9e"},
        {"no letter x with an acute", "x\u0301", U"?"},
        {"the accents of \u0390 the other way round", "\u03B9\u0301\u0308", U"?"},
        {"an accent more than the letter takes", "e\u0301\u0301", U"?"},
        {"a mark below the font has no letter for", "e\u0301\u0323", U"?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FontText(TextCharacters(c.typed)), c.drawn);
    }

    // The composed letter is drawn only by a font that has it.
    Font font;
    font.Set(U'e', Font::BuiltIn().GlyphOf(U'e'));
    EXPECT_TRUE(FontHas("e", font));
    EXPECT_FALSE(FontHas("e\u0301", font));
}

// Qt's normalization is the reference for the composition table: every letter of the built-in
// font, typed as its canonical decomposition, draws as itself.
TEST(FontText, ComposesEveryLetterTheFontHasFromItsDecomposition) {
    for (const auto &[code, glyph] : Font::BuiltIn().Glyphs()) {
        const QString letter = QString::fromUcs4(&code, 1);
        const QString decomposed = letter.normalized(QString::NormalizationForm_D);
        if (decomposed == letter)
            continue;
        SCOPED_TRACE("U+" + QString::number(unsigned(code), 16).toStdString());
        EXPECT_EQ(FontText({decomposed.toStdString()}), std::u32string(1, code));
    }
}

// Qt's boundary finder is the reference for the Unicode tables. Each probe puts one code point
// where one property of it decides a boundary: a mark that joins what comes before, a prefix that
// joins what follows, an extender inside an emoji sequence, a pictograph that a joiner binds.
int QtCount(const std::string &text) {
    const QString qt = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, qt);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Qt cuts the scripts it shapes syllable by syllable by rules of its own, and then splits even an
// emoji beside them; those scripts are left out.
bool TailoredByQt(QChar::Script script) {
    return (script >= QChar::Script_Devanagari && script <= QChar::Script_Sinhala) ||
           script == QChar::Script_Thai || script == QChar::Script_Tibetan ||
           script == QChar::Script_Myanmar || script == QChar::Script_Khmer;
}

TEST(GraphemeClusters, AgreeWithQtForEveryAssignedCodePoint) {
    const char32_t smile = 0x1F600;
    const char32_t joiner = 0x200D;
    int checked = 0;
    for (char32_t code = 1; code <= 0x10FFFF; ++code) {
        if (QChar::category(code) == QChar::Other_NotAssigned ||
            QChar::category(code) == QChar::Other_Surrogate || TailoredByQt(QChar::script(code)))
            continue;
        for (const std::string &probe :
             {Utf8({'a', code}), Utf8({code, 'a'}), Utf8({smile, code, joiner, smile}),
              Utf8({smile, joiner, code})}) {
            ASSERT_EQ(GraphemeClusters(probe).size(), std::size_t(QtCount(probe)))
                << std::hex << "U+" << std::uint32_t(code) << " in " << probe;
        }
        ++checked;
    }
    EXPECT_GT(checked, 100000);
}

} // namespace
