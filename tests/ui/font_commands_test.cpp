// The text font: chosen from a file or the built-in one, used by Text and Scrolling Text, and
// remembered in the settings.
#include "core/bdf_font.h"
#include "core/file_write.h"
#include "core/scrolling_text.h"
#include "media/font_file.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_settings.h"
#include "ui/commands/font_commands.h"
#include "window_fixture.h"

#include <QMenu>
#include <QtTest>
#include <filesystem>

namespace {
// A font of two glyphs unlike the built-in ones: 'A' lights its cell, 'i' is one column at the
// middle, so that proportional text is narrower than the cells.
Font FileFont() {
    Font font;
    font.SetName("Test Blocks");
    CellGlyph block;
    block.rows.fill(0x1F);
    block.FitWidth();
    font.Set(U'A', block);
    CellGlyph bar;
    for (int row = 0; row < kRows; ++row)
        bar.SetLit(row, 2, true);
    bar.FitWidth();
    font.Set(U'i', bar);
    return font;
}

// The font written as a BDF file at path, and what reading it back gives: the font the commands
// are to take from it.
Font WriteFont(const std::string &path, const Font &font) {
    if (WriteFileReplacing(path, FormatBdf(font)) != FileResult::Ok)
        qFatal("cannot write %s", path.c_str());
    FontFileRead read = ReadFontFile(path);
    if (!read.font)
        qFatal("%s", read.error.c_str());
    return *read.font;
}

// Runs the window menu's entry with this text, in the submenu named.
void RunEntry(WindowFixture &w, const QString &submenu, const QString &text) {
    for (QAction *action : w.dlg->WindowMenu()->actions())
        if (action->text() == submenu && action->menu())
            for (QAction *entry : action->menu()->actions())
                if (entry->text() == text) {
                    entry->trigger();
                    return;
                }
    QFAIL(qPrintable(text));
}

DotMatrixFrame Drawn(std::u32string_view text, const Font &font, TextPlacement placement = {}) {
    DotMatrixFrame frame;
    DrawText(frame, text, font, placement);
    return frame;
}

bool SameFrames(const Sequence &a, const Sequence &b) {
    if (a.Count() != b.Count())
        return false;
    for (std::size_t i = 0; i < a.Count(); ++i)
        if (!(a.At(i).frame == b.At(i).frame) || a.At(i).durationMs != b.At(i).durationMs)
            return false;
    return true;
}
} // namespace

class FontCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void aChosenFileDrawsTextAndScrollingText() {
        ScratchFolder scratch;
        const Font font = WriteFont(scratch / "blocks.bdf", FileFont());
        WindowFixture w;
        w.modals.openAnswer = QString::fromStdString(scratch / "blocks.bdf");
        RunEntry(w, "T&ypeface", "Text &Font...");
        QCOMPARE(w.modals.openFilter, kFontFileFilter);
        QVERIFY(w.modals.messages.empty());
        QCOMPARE(w.dlg->SharedFont().File(), w.modals.openAnswer);

        w.modals.textAnswer = QStringLiteral("AiA");
        w.modals.textPlacement = {2, TextAlignment::Centre};
        w.dlg->OnText();
        QVERIFY(w.modals.textFont == font); // the dialog's preview draws with it too
        QCOMPARE(w.frame, Drawn(U"AiA", font, w.modals.textPlacement));
        QVERIFY(w.frame != Drawn(U"AiA", Font::BuiltIn(), w.modals.textPlacement));

        ScrollingTextAnswer scroll;
        scroll.text = QStringLiteral("AiiA");
        scroll.scroll.proportional = true;
        w.modals.scrollingAnswer = scroll;
        w.dlg->OnScrollingText();
        QVERIFY(SameFrames(w.dlg->CurrentSequence(), *ScrollingText(U"AiiA", scroll.scroll, font)));
        // Proportional: 5 + 1 + 1 + 5 columns and the gaps, not four cells' worth.
        QCOMPARE(w.dlg->CurrentSequence().Count(), std::size_t(12 + 3 + 41));

        RunEntry(w, "T&ypeface", "&Built-in Font");
        w.modals.textPlacement = {};
        w.dlg->OnText();
        QCOMPARE(w.frame, Drawn(U"AiA", Font::BuiltIn()));
        QVERIFY(w.dlg->SharedFont().File().isEmpty());
    }

    void aFileThatGivesNoFontLeavesTheFontAndSaysWhy_data() {
        QTest::addColumn<QByteArray>("bytes"); // none: the file is not there
        QTest::newRow("not a font") << QByteArray("STARTFONT nonsense\n");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("missing") << QByteArray();
    }
    void aFileThatGivesNoFontLeavesTheFontAndSaysWhy() {
        QFETCH(QByteArray, bytes);
        ScratchFolder scratch;
        const Font font = WriteFont(scratch / "blocks.bdf", FileFont());
        const std::string bad = scratch / "bad.bdf";
        if (!bytes.isNull())
            QCOMPARE(WriteFileReplacing(bad, bytes.toStdString()), FileResult::Ok);
        WindowFixture w;
        w.modals.openAnswer = QString::fromStdString(scratch / "blocks.bdf");
        w.dlg->Fonts().ChooseFile();
        w.modals.openAnswer = QString::fromStdString(bad);
        w.dlg->Fonts().ChooseFile();

        QCOMPARE(w.modals.messages.size(), std::size_t(1));
        QCOMPARE(w.modals.messages[0].icon, MessageIcon::Warning);
        const std::string why = ReadFontFile(bad).error;
        QVERIFY(!why.empty());
        QCOMPARE(w.modals.messages[0].details, QString::fromStdString(why));
        QVERIFY(w.dlg->SharedFont().Current() == font);
        QCOMPARE(w.dlg->SharedFont().File(), QString::fromStdString(scratch / "blocks.bdf"));
    }

    void theChosenFileIsReadAgainAtTheNextStart() {
        ScratchFolder scratch;
        const std::string path = scratch / "blocks.bdf";
        const Font font = WriteFont(path, FileFont());
        const ScratchSettings settings;
        FakeModals modals;
        // One run of the commands: they read the settings, the user chooses, the program ends.
        const auto run = [&](const std::function<void(FontCommands &)> &use) {
            TextFont textFont;
            FontCommands commands(textFont, modals, nullptr);
            commands.Remember();
            const Font found = textFont.Current();
            use(commands);
            return found;
        };
        modals.openAnswer = QString::fromStdString(path);
        QVERIFY(run([](FontCommands &c) { c.ChooseFile(); }) == Font::BuiltIn());
        QVERIFY(run([](FontCommands &c) { c.UseBuiltIn(); }) == font);
        QVERIFY(run([](FontCommands &c) { c.ChooseFile(); }) == Font::BuiltIn());
        // Gone since: the built-in font, quietly.
        std::filesystem::remove(path);
        QVERIFY(run([](FontCommands &) {}) == Font::BuiltIn());
        QVERIFY(modals.messages.empty());
    }
};

QTEST_MAIN(FontCommandsTest)
#include "font_commands_test.moc"
