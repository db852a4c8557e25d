/*
 * Edits one character of the text font through a Document of its own over a one-frame
 * DotMatrixFrame. Load copies the font's glyph for m_code into m_frame and builds a new canvas and
 * undo history over it. Store writes the canvas's dots back into the font after each change of
 * that document. FollowFont answers the font's changed signal: it redraws only the icons whose
 * glyph changed, refills the table when the set of characters differs, and reloads the canvas only
 * when the font's glyph no longer matches it. Choose and Typed set m_code, then call Load and
 * ShowState, which keeps the buttons and the table's current item in step.
 */
#include "ui/widgets/glyph_editor.h"

#include "app/document.h"
#include "app/text_font.h"
#include "core/transforms.h"
#include "ui/commands/font_commands.h"
#include "ui/widgets/character_limit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Pixels per dot in a table icon: with one dot of margin on each side, 5 x 7 dots make a 21 x 27
// px icon.
constexpr int kIconDot = 3;

// The glyph's dots, red on white with a dot of margin: small enough for a table of hundreds.
QIcon GlyphIcon(const CellGlyph &glyph) {
    // Two extra dots in each direction give the one-dot margin, and every lit dot is drawn one dot
    // in from the edge.
    QImage image((kColumns + 2) * kIconDot, (kRows + 2) * kIconDot, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            if (glyph.Lit(row, column))
                painter.fillRect((column + 1) * kIconDot, (row + 1) * kIconDot, kIconDot, kIconDot,
                                 QColor(208, 0, 0));
    return QIcon(QPixmap::fromImage(image));
}

// One code point as text; a code above U+FFFF becomes a surrogate pair, so this works for any
// character.
QString CharacterText(char32_t code) { return QString::fromUcs4(&code, 1); }
} // namespace

GlyphEditor::GlyphEditor(TextFont &font, FontCommands &commands, QWidget *parent)
    : QWidget(parent), m_font(font), m_commands(commands) {
    m_field = new QLineEdit(this);
    m_field->setObjectName("character");
    m_field->setValidator(new CharacterLimit(1, m_field));
    m_field->setMaximumWidth(60);
    auto *fieldLabel = new QLabel(QStringLiteral("&Character:"), this);
    fieldLabel->setBuddy(m_field);
    m_add = new QPushButton(QStringLiteral("&Add"), this);
    m_add->setObjectName("add");
    m_add->setToolTip(QStringLiteral("put the character into the font"));
    m_remove = new QPushButton(QStringLiteral("Re&move"), this);
    m_remove->setObjectName("remove");
    m_remove->setToolTip(QStringLiteral("take the character out of the font"));
    auto *choice = new QHBoxLayout;
    choice->addWidget(fieldLabel);
    choice->addWidget(m_field);
    choice->addWidget(m_add);
    choice->addWidget(m_remove);
    choice->addStretch();

    m_canvasPlace = new QWidget(this);
    auto *canvasLayout = new QVBoxLayout(m_canvasPlace);
    canvasLayout->setContentsMargins(0, 0, 0, 0);
    m_undo = new QToolButton(this);
    m_undo->setObjectName("undo");
    m_undo->setText(QStringLiteral("&Undo"));
    m_undo->setToolTip(QStringLiteral("undo the last edit of this character"));
    m_redo = new QToolButton(this);
    m_redo->setObjectName("redo");
    m_redo->setText(QStringLiteral("Redo"));
    m_redo->setToolTip(QStringLiteral("redo what undo took back"));
    auto *steps = new QVBoxLayout;
    steps->addWidget(m_undo);
    steps->addWidget(m_redo);
    steps->addStretch();
    auto *editing = new QHBoxLayout;
    editing->addWidget(m_canvasPlace, 1);
    editing->addLayout(steps);

    m_table = new QListWidget(this);
    m_table->setObjectName("characters");
    m_table->setViewMode(QListView::IconMode);
    m_table->setMovement(QListView::Static);
    m_table->setResizeMode(QListView::Adjust);
    m_table->setUniformItemSizes(true);
    m_table->setIconSize(QSize((kColumns + 2) * kIconDot, (kRows + 2) * kIconDot));
    auto *save = new QPushButton(QStringLiteral("Save Font as &BDF..."), this);
    save->setObjectName("save");

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addLayout(editing, 2);
    layout->addWidget(m_table, 3);
    layout->addWidget(save);

    // textEdited fires only on the user's edits, not on setText, so Choose setting the field does
    // not loop back into Typed.
    connect(m_field, &QLineEdit::textEdited, this, &GlyphEditor::Typed);
    connect(m_add, &QPushButton::clicked, this, &GlyphEditor::Add);
    connect(m_remove, &QPushButton::clicked, this, &GlyphEditor::Remove);
    connect(m_undo, &QToolButton::clicked, this, &GlyphEditor::Undo);
    connect(m_redo, &QToolButton::clicked, this, &GlyphEditor::Redo);
    connect(save, &QPushButton::clicked, this, [this] { m_commands.SaveBdf(); });
    // The item is null when the table loses its current item; FillTable and ShowState block this
    // signal while they change it.
    connect(m_table, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item)
            Choose(char32_t(item->data(Qt::UserRole).toUInt()));
    });
    connect(&m_font, &TextFont::changed, this, &GlyphEditor::FollowFont);
    // m_shownFont must be set before FillTable, which builds the table from it.
    m_shownFont = m_font.Current();
    FillTable();
    Load();
    ShowState();
}

// Members are destroyed before the QWidget base deletes its children, so without this the canvas
// would outlive m_glyph.
GlyphEditor::~GlyphEditor() {
    // The canvas goes before the document it draws.
    delete m_canvas;
}

void GlyphEditor::Choose(char32_t code) {
    m_code = code;
    // Coming from Typed, the field already holds the character, and setText would move its cursor
    // and clear its own undo.
    if (m_field->text() != CharacterText(code))
        m_field->setText(CharacterText(code));
    Load();
    ShowState();
}

void GlyphEditor::Typed(const QString &text) {
    // toUcs4 joins a surrogate pair into one code, so a character above U+FFFF counts as one;
    // empty text or two characters clear m_code, and Load then leaves the canvas blank and off.
    const QList<uint> codes = text.toUcs4();
    if (codes.size() == 1) {
        Choose(char32_t(codes.front()));
        return;
    }
    m_code.reset();
    Load();
    ShowState();
}

void GlyphEditor::Add() {
    // Nothing to add without a character or when the font already has it.
    if (!m_code || m_font.Current().Has(*m_code))
        return;
    const CellGlyph *builtIn = Font::BuiltIn().Find(*m_code);
    // A character the built-in font lacks starts with no dots lit.
    CellGlyph glyph = builtIn ? *builtIn : CellGlyph{};
    if (!builtIn)
        glyph.FitWidth();
    // Nothing on screen changes here; the table, buttons and canvas are brought up to date by
    // FollowFont.
    m_font.SetGlyph(*m_code, glyph);
}

void GlyphEditor::Remove() {
    if (m_code)
        m_font.RemoveGlyph(*m_code);
}

// m_glyph is replaced by every Load, so these reach only the edits made since the character was
// chosen.
void GlyphEditor::Undo() { m_glyph->Undo(); }
void GlyphEditor::Redo() { m_glyph->Redo(); }

bool GlyphEditor::eventFilter(QObject *watched, QEvent *event) {
    // Taken before the window's shortcuts see them, as a text field takes its own Undo, so that
    // they undo the glyph's edits and not the sequence's.
    if (watched == m_canvas &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        const bool redo =
            key->matches(QKeySequence::Redo) || key->keyCombination() == (Qt::CTRL | Qt::Key_Y);
        if (undo || redo) {
            if (event->type() == QEvent::KeyPress)
                undo ? Undo() : Redo();
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GlyphEditor::SetTool(CanvasTool tool) {
    // Kept so that each canvas Load builds starts with the tool chosen.
    m_tool = tool;
    m_canvas->SetTool(tool);
}

void GlyphEditor::SetShapeStyle(ShapeStyle style) {
    m_style = style;
    m_canvas->SetShapeStyle(style);
}

CellGlyph GlyphEditor::Shown() const {
    // A dot is lit wherever m_frame's dot in cell 0 is nonzero.
    CellGlyph glyph;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            glyph.SetLit(row, column, PictureDot(m_frame, column, row) != 0);
    return glyph;
}

void GlyphEditor::Load() {
    // Taken before the canvas goes, so that a reload after a keyboard edit keeps the focus on the
    // new canvas.
    const bool focused = m_canvas && m_canvas->hasFocus();
    delete m_canvas;
    const CellGlyph *glyph = m_code ? m_font.Current().Find(*m_code) : nullptr;
    // Cleared first, so a character the font lacks shows no dots.
    m_frame.Clear();
    if (glyph)
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                SetPictureDot(m_frame, column, row, glyph->Lit(row, column));
    // The old document goes with its connections, so no Store can come from the previous
    // character.
    m_glyph = std::make_unique<Document>(m_frame);
    m_canvas = new StudioCanvas(*m_glyph, m_canvasPlace, 1);
    m_canvas->setObjectName("glyphCanvas");
    m_canvas->SetTool(m_tool);
    m_canvas->SetShapeStyle(m_style);
    // Off while the font lacks the character, so nothing can be drawn until Add.
    m_canvas->setEnabled(glyph != nullptr);
    m_canvas->installEventFilter(this);
    m_canvasPlace->layout()->addWidget(m_canvas);
    m_canvas->ZoomToFit();
    if (focused)
        m_canvas->setFocus();
    connect(m_glyph.get(), &Document::changed, this, &GlyphEditor::Store);
    connect(m_glyph.get(), &Document::undoStateChanged, this, [this](bool canUndo, bool canRedo) {
        m_undo->setEnabled(canUndo);
        m_redo->setEnabled(canRedo);
    });
    // A new history has nothing to undo or redo yet.
    m_undo->setEnabled(false);
    m_redo->setEnabled(false);
}

void GlyphEditor::Store() {
    const CellGlyph *old = m_code ? m_font.Current().Find(*m_code) : nullptr;
    // Nothing to store when the font lacks the character.
    if (!old)
        return;
    CellGlyph glyph = Shown();
    // With the dots unchanged the font is not touched, so an undo back to the same dots does not
    // set the glyph again.
    if (glyph.rows == old->rows)
        return;
    glyph.FitWidth();
    m_font.SetGlyph(*m_code, glyph);
}

void GlyphEditor::FollowFont() {
    const Font &font = m_font.Current();
    // The codes match only when the counts agree and every code of the font has an item.
    bool sameCodes = font.Glyphs().size() == m_items.size();
    for (auto it = font.Glyphs().begin(); sameCodes && it != font.Glyphs().end(); ++it)
        sameCodes = m_items.count(it->first) != 0;
    if (sameCodes) {
        for (const auto &[code, glyph] : font.Glyphs())
            if (!(*m_shownFont.Find(code) == glyph))
                m_items.at(code)->setIcon(GlyphIcon(glyph));
        m_shownFont = font;
    } else {
        // FillTable reads m_shownFont, so it is set first.
        m_shownFont = font;
        FillTable();
    }
    // An edit here has the canvas's dots already; another font, or this one's character added
    // or removed, has not.
    const CellGlyph *glyph = m_code ? font.Find(*m_code) : nullptr;
    // Reloads when the canvas is on while the font lacks the character, or off while it has it, or
    // when the font's dots differ from the canvas's; after an edit made here they match, so that
    // edit's undo history is kept.
    if (m_canvas->isEnabled() != (glyph != nullptr) || (glyph && glyph->rows != Shown().rows))
        Load();
    ShowState();
}

void GlyphEditor::FillTable() {
    // Blocked so that clearing and refilling the table does not call Choose through
    // currentItemChanged.
    const QSignalBlocker blocker(m_table);
    m_table->clear();
    m_items.clear();
    for (const auto &[code, glyph] : m_shownFont.Glyphs()) {
        auto *item = new QListWidgetItem(GlyphIcon(glyph), CharacterText(code), m_table);
        // The code, read back when the item becomes current.
        item->setData(Qt::UserRole, uint(code));
        // At least four hex digits, upper case: code 0xe9 gives "U+00E9".
        item->setToolTip(QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper());
        m_items[code] = item;
    }
}

void GlyphEditor::ShowState() {
    const bool has = m_code && m_font.Current().Has(*m_code);
    // Add is on only for a character the font lacks, Remove only for one it has.
    m_add->setEnabled(m_code && !has);
    m_remove->setEnabled(has);
    // Blocked so that making the item current does not call Choose again.
    const QSignalBlocker blocker(m_table);
    const auto item = m_code ? m_items.find(*m_code) : m_items.end();
    if (item != m_items.end()) {
        m_table->setCurrentItem(item->second);
        m_table->scrollToItem(item->second);
    } else {
        // A character without an item leaves the table with no current item.
        m_table->setCurrentItem(nullptr);
    }
}
