#pragma once

#include "core/font.h"
#include "ui/widgets/studio_canvas.h"

#include <QWidget>
#include <map>
#include <memory>
#include <optional>

class Document;
class FontCommands;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class TextFont;

// The Studio's glyph editor over the text font: a character chosen (typed in the field, or
// clicked in the table of the font's characters) shows its 5 x 7 dots in a canvas of one cell,
// drawn with the Studio's tools; each edit goes into the text font at once, so that Text and
// Scrolling Text draw with it. Undo and Redo (their buttons, and their keys while the canvas has
// the focus) take back the edits of the character chosen, whose history starts when it is chosen.
// Add puts the typed character into the font (with the built-in font's dots for it, when that has
// any), Remove takes the chosen one out, and Save writes the font as BDF. A change of the font from
// elsewhere (another font chosen) shows here at once.
class GlyphEditor : public QWidget {
    Q_OBJECT

public:
    GlyphEditor(TextFont &font, FontCommands &commands, QWidget *parent = nullptr);
    ~GlyphEditor() override;

    // The character being edited, or none while none is chosen or the field holds other than one
    // code point.
    std::optional<char32_t> Character() const { return m_code; }
    // Chooses code: the field shows it, the table selects it, the canvas shows its dots (none
    // when the font lacks it: then the canvas is off until Add).
    void Choose(char32_t code);
    void Add();
    void Remove();
    void Undo();
    void Redo();

    // The tools the Studio's tool entries choose.
    void SetTool(CanvasTool tool);
    void SetShapeStyle(ShapeStyle style);
    // The canvas of the character chosen; another one once another character is chosen.
    StudioCanvas &Canvas() const { return *m_canvas; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A fresh canvas and undo history over the chosen character's dots as the font has them.
    void Load();
    // The canvas's dots into the font, after an edit, an undo or a redo.
    void Store();
    // The table, the buttons and, when the font has another glyph for the character than the
    // canvas shows, the canvas, after a change of the font.
    void FollowFont();
    void FillTable();
    void Typed(const QString &text);
    void ShowState();
    CellGlyph Shown() const;

    TextFont &m_font;
    FontCommands &m_commands;
    std::optional<char32_t> m_code;
    CanvasTool m_tool = CanvasTool::Pencil;
    ShapeStyle m_style = ShapeStyle::Outline;
    // The glyph in cell 0 of a frame of its own, edited through a document of its own.
    DotMatrixFrame m_frame;
    std::unique_ptr<Document> m_glyph;
    StudioCanvas *m_canvas = nullptr;
    QLineEdit *m_field = nullptr;
    QListWidget *m_table = nullptr;
    std::map<char32_t, QListWidgetItem *> m_items;
    // The font as the table shows it, to find the icons an edit changed.
    Font m_shownFont;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QToolButton *m_undo = nullptr;
    QToolButton *m_redo = nullptr;
    QWidget *m_canvasPlace = nullptr;
};
