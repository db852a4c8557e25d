// The Studio's glyph editor: the character chosen, drawn with the Studio's tools, goes into the
// text font at once; characters added and removed; the font saved as BDF.
#include "core/bdf_font.h"
#include "media/font_file.h"
#include "tests/support/scratch_folder.h"
#include "ui/studio_window.h"
#include "ui/widgets/glyph_editor.h"
#include "ui/widgets/studio_canvas.h"
#include "window_fixture.h"

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <filesystem>

namespace {
// The Studio with its glyph editor shown, as the Text menu's entry shows it.
GlyphEditor &OpenEditor(WindowFixture &w) {
    w.dlg->OnStudio();
    StudioWindow &studio = *w.dlg->Studio();
    for (QAction *menu : studio.menuBar()->actions())
        for (QAction *entry : menu->menu()->actions())
            if (entry->text() == QStringLiteral("&Glyph Editor"))
                entry->trigger();
    auto *dock = studio.findChild<QDockWidget *>("glyphEditor");
    if (!dock || !dock->isVisible())
        qFatal("the glyph editor does not show");
    return studio.Glyphs();
}

// Runs the Studio's tool entry with this text (the Draw menu's).
void UseTool(WindowFixture &w, const QString &text) {
    for (QAction *menu : w.dlg->Studio()->menuBar()->actions())
        for (QAction *entry : menu->menu()->actions())
            if (entry->text() == text)
                entry->trigger();
}

// The frame Text draws for text now, as the user would get it.
DotMatrixFrame TextNow(WindowFixture &w, const QString &text) {
    w.modals.textAnswer = text;
    w.dlg->OnText();
    return w.frame;
}

DotMatrixFrame Drawn(const CellGlyph &glyph) {
    Font font;
    font.Set(U'x', glyph);
    DotMatrixFrame frame;
    DrawText(frame, U"x", font);
    return frame;
}

void Drag(StudioCanvas &canvas, PicturePoint from, PicturePoint to) {
    QTest::mousePress(&canvas, Qt::LeftButton, {}, canvas.DotRect(from).center());
    QTest::mouseMove(&canvas, canvas.DotRect(to).center());
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, canvas.DotRect(to).center());
}

void Click(StudioCanvas &canvas, PicturePoint at) {
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, canvas.DotRect(at).center());
}

CellGlyph Glyph(std::initializer_list<std::uint8_t> rows) {
    CellGlyph glyph;
    std::copy(rows.begin(), rows.end(), glyph.rows.begin());
    return glyph;
}
} // namespace

class GlyphEditorTest : public QObject {
    Q_OBJECT

private slots:
    // The Studio's tools draw the character typed, and Text draws what they drew at once; the
    // editor's Undo takes it back.
    void anEditShowsInTextAtOnce() {
        WindowFixture w;
        GlyphEditor &editor = OpenEditor(w);
        QTest::keyClicks(editor.findChild<QLineEdit *>("character"), QStringLiteral("A"));
        QCOMPARE(editor.Character(), std::optional<char32_t>(U'A'));
        const CellGlyph builtIn = *Font::BuiltIn().Find(U'A');

        UseTool(w, QStringLiteral("&Rectangle"));
        // Dragged past the cell's edge: the rectangle stops at it.
        Drag(editor.Canvas(), {0, 0}, {7, 6});
        CellGlyph framed = builtIn;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                if (row == 0 || row == kRows - 1 || column == 0 || column == kColumns - 1)
                    framed.SetLit(row, column, !builtIn.Lit(0, 0));
        QCOMPARE(TextNow(w, "A"), Drawn(framed));
        QCOMPARE(w.dlg->CurrentSequence().Count(), std::size_t(1));

        UseTool(w, QStringLiteral("&Pencil"));
        Click(editor.Canvas(), {2, 3});
        framed.SetLit(3, 2, !framed.Lit(3, 2));
        QCOMPARE(TextNow(w, "A"), Drawn(framed));

        auto *undo = editor.findChild<QToolButton *>("undo");
        QVERIFY(undo->isEnabled());
        undo->click();
        // Ctrl+Z on the glyph's canvas is the glyph's, not the sequence's.
        const DotMatrixFrame text = w.frame;
        QTest::keyClick(&editor.Canvas(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!undo->isEnabled());
        QCOMPARE(w.frame, text);
        QCOMPARE(TextNow(w, "A"), Drawn(builtIn));
        QTest::keyClick(&editor.Canvas(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(undo->isEnabled());
        QVERIFY(TextNow(w, "A") != Drawn(builtIn));
        // The main window's undo history is its own: it holds the three Text steps.
        QVERIFY(w.dlg->IsDirty());
    }

    // Fill floods the cell only: two dark dots that only the cells beyond would join stay apart.
    void fillStaysInTheCell() {
        WindowFixture w;
        GlyphEditor &editor = OpenEditor(w);
        // Column 3 lit, and column 4 but for its top and bottom dots.
        const CellGlyph walled = Glyph({0x02, 0x03, 0x03, 0x03, 0x03, 0x03, 0x02});
        Font font;
        font.Set(U'w', walled);
        w.dlg->SharedFont().Set(font);
        editor.Choose(U'w');
        UseTool(w, QStringLiteral("&Fill"));
        Click(editor.Canvas(), {4, 0});
        CellGlyph filled = walled;
        filled.SetLit(0, 4, true);
        QCOMPARE(w.dlg->SharedFont().Current().Find(U'w')->rows, filled.rows);
    }

    // Characters added and removed; the table lists the font's; a font chosen elsewhere shows.
    void charactersAreAddedAndRemoved() {
        WindowFixture w;
        GlyphEditor &editor = OpenEditor(w);
        auto *add = editor.findChild<QPushButton *>("add");
        auto *remove = editor.findChild<QPushButton *>("remove");
        auto *table = editor.findChild<QListWidget *>("characters");
        Font font;
        font.Set(U'A', Glyph({0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F}));
        w.dlg->SharedFont().Set(font, QStringLiteral("/fonts/box.bdf"));
        QCOMPARE(table->count(), 1);
        QCOMPARE(table->item(0)->text(), QStringLiteral("A"));
        table->setCurrentRow(0);
        QCOMPARE(editor.Character(), std::optional<char32_t>(U'A'));
        QVERIFY(editor.Canvas().isEnabled());
        QVERIFY(!add->isEnabled());

        // A character the font lacks: nothing to draw until it is added, with the built-in dots.
        editor.Choose(U'B');
        QVERIFY(!editor.Canvas().isEnabled());
        QVERIFY(add->isEnabled() && !remove->isEnabled());
        add->click();
        QVERIFY(editor.Canvas().isEnabled());
        QCOMPARE(table->count(), 2);
        QCOMPARE(table->currentItem()->text(), QStringLiteral("B"));
        QCOMPARE(TextNow(w, "B"), Drawn(*Font::BuiltIn().Find(U'B')));
        // One the built-in font lacks too starts blank.
        editor.Choose(U'\u4e00');
        add->click();
        QCOMPARE(TextNow(w, QStringLiteral("\u4e00")), DotMatrixFrame{});
        QVERIFY(w.modals.messages.empty());

        editor.Choose(U'A');
        remove->click();
        QCOMPARE(table->count(), 2);
        QVERIFY(!editor.Canvas().isEnabled());
        TextNow(w, "A");
        QCOMPARE(w.modals.messages.size(), std::size_t(1)); // the font has no dots for A
        // Edited, the font is still the file's until it is saved elsewhere.
        QCOMPARE(w.dlg->SharedFont().File(), QStringLiteral("/fonts/box.bdf"));
    }

    void theSavedFontReadsBack() {
        ScratchFolder scratch;
        WindowFixture w;
        GlyphEditor &editor = OpenEditor(w);
        editor.Choose(U'e');
        Click(editor.Canvas(), {0, 0});
        editor.Choose(U'\u20ac');
        editor.findChild<QPushButton *>("add")->click();
        w.modals.saveAnswer = QString::fromStdString(scratch / "edited.bdf");
        editor.findChild<QPushButton *>("save")->click();
        QCOMPARE(w.modals.saveFilter, QStringLiteral("BDF font (*.bdf)"));
        QVERIFY(w.modals.messages.empty());
        QCOMPARE(w.dlg->SharedFont().File(), w.modals.saveAnswer);

        const FontFileRead read = ReadFontFile(scratch / "edited.bdf");
        QVERIFY2(read.font, read.error.c_str());
        QVERIFY(read.font->Glyphs() == w.dlg->SharedFont().Current().Glyphs());
        QVERIFY(read.font->Glyphs() != Font::BuiltIn().Glyphs());

        // A folder that is not there: the file box says so, and the font's file stays.
        w.modals.saveAnswer = QString::fromStdString(scratch / "gone/edited.bdf");
        editor.findChild<QPushButton *>("save")->click();
        QCOMPARE(w.modals.messages.size(), std::size_t(1));
        QCOMPARE(w.modals.messages[0].text, QStringLiteral("ERROR CAN'T OPEN FILE"));
        QCOMPARE(w.dlg->SharedFont().File(), QString::fromStdString(scratch / "edited.bdf"));
    }
};

QTEST_MAIN(GlyphEditorTest)
#include "glyph_editor_test.moc"
