/*
 * Builds a second editing window over the same document, display session and command set as the
 * main window: a canvas in the middle, menus from WindowActions extended here with file, tool,
 * selection and view entries, a tool bar, and docks for a frame strip and a glyph editor. The
 * constructor's order matters: the actions exist before the Create steps look up their menus, and
 * the tools are made before the tool bar that reuses them. Status-bar labels follow the document,
 * canvas and session through signals. StudioGeometry places the window beside the main window's
 * frame within a screen, and showEvent fits it to the screen when the program shows it.
 */
#include "ui/studio_window.h"

#include "app/display_session.h"
#include "app/document.h"
#include "ui/commands/command_set.h"
#include "ui/commands/window_actions.h"
#include "ui/images.h"
#include "ui/screen_fit.h"
#include "ui/widgets/frame_strip.h"
#include "ui/widgets/glyph_editor.h"
#include "ui/widgets/studio_canvas.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

namespace {
// One Draw-menu tool: the canvas tool it selects, its menu text with & before the mnemonic, its
// one-key shortcut and its tooltip.
struct ToolEntry {
    CanvasTool tool;
    const char *text;
    Qt::Key key;
    const char *help;
};

// The order here is the order of the tool entries in the Draw menu and on the tool bar; each key
// is the letter its text marks with &.
constexpr ToolEntry kTools[] = {
    {CanvasTool::Pencil, "&Pencil", Qt::Key_P, "a click toggles a dot; a drag draws or erases"},
    {CanvasTool::Line, "&Line", Qt::Key_L, "a line from the press to the release"},
    {CanvasTool::Rectangle, "&Rectangle", Qt::Key_R,
     "a rectangle between the press and the release"},
    {CanvasTool::Ellipse, "&Ellipse", Qt::Key_E,
     "an ellipse in the box between the press and the release"},
    {CanvasTool::Fill, "&Fill", Qt::Key_F, "fill the dots joined to the one clicked"},
    {CanvasTool::Select, "&Select", Qt::Key_S,
     "select a rectangle of dots to move, copy or change"},
};

// A new entry of menu that runs slot, with keys and the help line as its tooltip.
template <typename Context, typename Slot>
QAction *AddEntry(QMenu *menu, const QString &text, const QKeySequence &keys, const QString &help,
                  Context *context, Slot slot) {
    auto *action = menu->addAction(text);
    action->setShortcut(keys);
    action->setToolTip(help);
    // The help also goes in the status tip, so hovering the entry shows it in the status bar.
    action->setStatusTip(help);
    // Tied to context, the connection ends when that receiver is destroyed.
    QObject::connect(action, &QAction::triggered, context, slot);
    return action;
}
} // namespace

// With available x from 0 to 1279 and the main frame's right edge at 599, right is 680; if that
// passes the test below, the window starts at x 600 with width min(wanted width, 679).
QRect StudioGeometry(const QRect &mainFrame, const QSize &wanted, const QRect &available) {
    const QSize size = wanted.boundedTo(available.size());
    // Keeps the main frame's top unless the bottom would then leave available; bottom() + 1 is the
    // first row below it, as QRect's bottom is inclusive, and the bounds stay ordered because size
    // is already bounded to available.
    const int top =
        std::clamp(mainFrame.top(), available.top(), available.bottom() + 1 - size.height());
    const int right = available.right() - mainFrame.right();
    const int left = mainFrame.left() - available.left();
    // The right side is tried first: it must hold the narrower of the wanted width and
    // kMinStudioWidth plus one pixel, and the window then shrinks to fit the room left there.
    if (right >= std::min(size.width(), kMinStudioWidth) + 1)
        return QRect(mainFrame.right() + 1, top, std::min(size.width(), right - 1), size.height());
    // Otherwise the left side under the same rule, the window placed so that it ends just short of
    // the main frame's left edge.
    if (left >= std::min(size.width(), kMinStudioWidth) + 1) {
        const int width = std::min(size.width(), left - 1);
        return QRect(mainFrame.left() - 1 - width, top, width, size.height());
    }
    // With room on neither side the window keeps its bounded width and overlaps the main frame,
    // starting just right of it where possible but pulled left so that it ends within available.
    return QRect(
        std::clamp(mainFrame.right() + 1, available.left(), available.right() + 1 - size.width()),
        top, size.width(), size.height());
}

StudioWindow::StudioWindow(Document &document, DisplaySession &session, CommandSet &commands,
                           QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_document(document), m_session(session),
      m_commands(commands) {
    setWindowTitle(QStringLiteral("Orvane Studio"));
    setWindowIcon(ApplicationIcon());
    m_canvas = new StudioCanvas(document, this);
    m_canvas->setObjectName("canvas");
    setCentralWidget(m_canvas);
    // The Create steps below find their menus through m_actions, so it must exist before them.
    m_actions = new WindowActions(*this, commands, session, menuBar());
    CreateFileEntries();
    CreateGlyphEditor();
    // Must precede CreateToolBar, which adds m_tools' entries; the tool entries also call
    // m_glyphs, made just above.
    CreateTools();
    CreateSelectionEntries();
    CreateViewEntries();
    CreateToolBar();
    CreateStrip();

    m_frameLabel = new QLabel(this);
    m_pointerLabel = new QLabel(this);
    m_zoomLabel = new QLabel(this);
    m_displayLabel = new QLabel(this);
    statusBar()->addWidget(m_frameLabel);
    // The stretch goes to the pointer label, keeping the frame label at the left and the permanent
    // zoom and display labels at the right.
    statusBar()->addWidget(m_pointerLabel, 1);
    statusBar()->addPermanentWidget(m_zoomLabel);
    statusBar()->addPermanentWidget(m_displayLabel);
    connect(&document, &Document::changed, this, &StudioWindow::ShowFrame);
    connect(m_canvas, &StudioCanvas::pointerOver, this, &StudioWindow::ShowPointer);
    connect(m_canvas, &StudioCanvas::zoomChanged, this, &StudioWindow::ShowZoom);
    connect(&session, &DisplaySession::portChanged, this, &StudioWindow::ShowDisplay);
    connect(&session, &DisplaySession::playingChanged, this, &StudioWindow::ShowDisplay);
    connect(&session, &DisplaySession::liveChanged, this, &StudioWindow::ShowDisplay);
    // Called once here so the labels show the starting state before any signal fires.
    ShowFrame();
    ShowPointer(std::nullopt);
    ShowDisplay();
    ShowZoom(m_canvas->DotPixels());
    // Within a 1280 x 800 screen, beside the main window; the dots fit what it leaves them. A
    // smaller screen shrinks it as it is shown.
    resize(900, 600);
    // After the resize, so the dot size suits the window's starting size.
    m_canvas->ZoomToFit();
    m_canvas->setFocus();
}

void StudioWindow::showEvent(QShowEvent *event) {
    // Cleared on every showing and set by closeEvent, so the flag tells whether the last hiding
    // came from a close.
    m_closedByUser = false;
    // Only a show the program asks for refits the window; one the window system sends on its own
    // keeps the place the user gave it.
    if (!event->spontaneous())
        FitOnScreen(*this);
    QMainWindow::showEvent(event);
}

void StudioWindow::closeEvent(QCloseEvent *event) {
    m_closedByUser = true;
    QMainWindow::closeEvent(event);
}

void StudioWindow::CreateFileEntries() {
    QMenu *file = m_actions->MenuOf(StudioMenu::File);
    // value(0) is null for an empty menu, and inserting before null appends, so Open and Save go
    // first either way.
    QAction *before = file->actions().value(0);
    auto *open = new QAction(QStringLiteral("&Open..."), this);
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, [this] { m_commands.file.Load(); });
    auto *save = new QAction(QStringLiteral("&Save..."), this);
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] { m_commands.file.Save(); });
    file->insertActions(before, {open, save});
    // Separates the new entries from those WindowActions put in the menu; Close Studio then goes
    // after another separator at the end.
    file->insertSeparator(before);
    file->addSeparator();
    // QWidget::close goes through closeEvent, which sets m_closedByUser.
    AddEntry(file, QStringLiteral("&Close Studio"), QKeySequence::Close,
             QStringLiteral("close this window; the main window and the work stay"), this,
             &QWidget::close);
}

void StudioWindow::CreateTools() {
    QMenu *draw = m_actions->MenuOf(StudioMenu::Draw);
    QAction *before = draw->actions().value(0);
    // A QActionGroup is exclusive by default, so checking one tool unchecks the others.
    m_tools = new QActionGroup(this);
    for (const ToolEntry &entry : kTools) {
        auto *action = new QAction(QString::fromLatin1(entry.text), m_tools);
        action->setShortcut(QKeySequence(entry.key));
        action->setCheckable(true);
        // Checks the entry matching the canvas's starting tool, so menu and canvas agree from the
        // start.
        action->setChecked(entry.tool == m_canvas->Tool());
        action->setToolTip(QString::fromLatin1(entry.help));
        // The tool is captured by value, as entry is only a loop variable.
        connect(action, &QAction::triggered, this, [this, tool = entry.tool] {
            m_canvas->SetTool(tool);
            // Canvas and glyph editor get every tool change, so both keep the same tool.
            m_glyphs->SetTool(tool);
        });
    }
    draw->insertActions(before, m_tools->actions());
    auto *filled = new QAction(QStringLiteral("Filled S&hapes"), this);
    filled->setCheckable(true);
    filled->setToolTip(QStringLiteral("draw rectangles and ellipses filled, not as outlines"));
    // toggled, unlike triggered, also fires when the check is set from code, so canvas and glyph
    // editor follow any change of the entry.
    connect(filled, &QAction::toggled, this, [this](bool on) {
        const ShapeStyle style = on ? ShapeStyle::Filled : ShapeStyle::Outline;
        m_canvas->SetShapeStyle(style);
        m_glyphs->SetShapeStyle(style);
    });
    draw->insertAction(before, filled);
    draw->insertSeparator(before);
}

void StudioWindow::CreateSelectionEntries() {
    QMenu *edit = m_actions->MenuOf(StudioMenu::Edit);
    edit->addSeparator();
    StudioCanvas *canvas = m_canvas;
    // All but Paste act on the selection, so they are enabled while there is one.
    QList<QAction *> onSelection;
    onSelection << AddEntry(edit, QStringLiteral("Cu&t Selection"),
                            QKeySequence(Qt::CTRL | Qt::Key_X),
                            QStringLiteral("copy the selected dots and darken them"), canvas,
                            &StudioCanvas::CutSelection);
    onSelection << AddEntry(
        edit, QStringLiteral("Copy Se&lection"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
        QStringLiteral("copy the selected dots"), canvas, &StudioCanvas::CopySelection);
    AddEntry(edit, QStringLiteral("Paste Selectio&n"),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
             QStringLiteral("paste the dots copied at the selection's top left"), canvas,
             &StudioCanvas::Paste);
    onSelection << AddEntry(edit, QStringLiteral("D&elete Selection"), QKeySequence(Qt::Key_Delete),
                            QStringLiteral("darken the selected dots"), canvas,
                            &StudioCanvas::DeleteSelection);
    onSelection << AddEntry(edit, QStringLiteral("Mirror Selection Left-Ri&ght"), {},
                            QStringLiteral("mirror the selected dots left to right"), canvas,
                            &StudioCanvas::MirrorSelectionLeftRight);
    onSelection << AddEntry(edit, QStringLiteral("Mirror Selection Top-&Bottom"), {},
                            QStringLiteral("mirror the selected dots top to bottom"), canvas,
                            &StudioCanvas::MirrorSelectionTopBottom);
    onSelection << AddEntry(edit, QStringLiteral("In&vert Selection"), {},
                            QStringLiteral("light the selected dark dots and darken the lit ones"),
                            canvas, &StudioCanvas::InvertSelection);
    // The list is captured by copy, as the local one ends with this function.
    const auto enable = [onSelection](bool selected) {
        for (QAction *entry : onSelection)
            entry->setEnabled(selected);
    };
    // Set once for the present state, since selectionChanged only reports later changes.
    enable(canvas->HasSelection());
    connect(canvas, &StudioCanvas::selectionChanged, this, enable);
}

void StudioWindow::CreateViewEntries() {
    QMenu *draw = m_actions->MenuOf(StudioMenu::Draw);
    draw->addSeparator();
    StudioCanvas *canvas = m_canvas;
    AddEntry(draw, QStringLiteral("Zoom &In"), QKeySequence::ZoomIn, QStringLiteral("larger dots"),
             canvas, &StudioCanvas::ZoomIn);
    AddEntry(draw, QStringLiteral("Zoom &Out"), QKeySequence::ZoomOut,
             QStringLiteral("smaller dots"), canvas, &StudioCanvas::ZoomOut);
    AddEntry(draw, QStringLiteral("&Fit to Window"), QKeySequence(Qt::CTRL | Qt::Key_0),
             QStringLiteral("dots as large as the window allows"), canvas,
             &StudioCanvas::ZoomToFit);
    // triggered passes the entry's new check state, which SetGrid takes as its on or off.
    auto *grid =
        AddEntry(draw, QStringLiteral("&Grid"), {}, QStringLiteral("show the dark dots as rings"),
                 canvas, &StudioCanvas::SetGrid);
    grid->setCheckable(true);
    // setChecked does not emit triggered, so the canvas is told directly that the grid starts on.
    grid->setChecked(true);
    canvas->SetGrid(true);
    auto *onion = AddEntry(draw, QStringLiteral("&Onion Skin"), {},
                           QStringLiteral("show the previous frame faintly under this one"), canvas,
                           &StudioCanvas::SetOnionSkin);
    onion->setCheckable(true);
}

void StudioWindow::CreateToolBar() {
    QToolBar *bar = addToolBar(QStringLiteral("Tools"));
    bar->setObjectName("tools");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The tool bar shares the menu's tool actions, so a choice in either checks the same entry.
    bar->addActions(m_tools->actions());
    bar->addSeparator();
    bar->addAction(m_actions->EntryOf(EntryState::Undo));
    bar->addAction(m_actions->EntryOf(EntryState::Redo));
    bar->addSeparator();
    bar->addAction(m_actions->EntryOf(EntryState::Loop));
    bar->addAction(m_actions->EntryOf(EntryState::Live));
}

void StudioWindow::CreateStrip() {
    auto *dock = new QDockWidget(QStringLiteral("Frames"), this);
    dock->setObjectName("frameStrip");
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    m_strip = new FrameStrip(m_document, m_session, dock);
    dock->setWidget(m_strip);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    QMenu *frames = m_actions->MenuOf(StudioMenu::Frames);
    auto *show = new QAction(QStringLiteral("Frame &Strip"), this);
    // Ctrl+F is taken from the window's other actions by the loop below.
    show->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    show->setToolTip(QStringLiteral("show the frame strip and move the focus to it"));
    connect(show, &QAction::triggered, this, [this, dock] {
        dock->show();
        dock->raise();
        m_strip->setFocus();
    });
    // Here the key belongs to the strip; the Frames window keeps its entry, without it.
    for (QAction *entry : actions())
        if (entry->shortcuts().contains(show->shortcut()))
            entry->setShortcuts({});
    // Goes first in the Frames menu; value(0) is null for an empty menu, which appends it.
    frames->insertAction(frames->actions().value(0), show);
    // Added to the window's own actions, the list the loop above searched.
    addAction(show);
}

void StudioWindow::CreateGlyphEditor() {
    auto *dock = new QDockWidget(QStringLiteral("Glyph Editor"), this);
    dock->setObjectName("glyphEditor");
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    m_glyphs = new GlyphEditor(m_commands.font, m_commands.fonts, dock);
    dock->setWidget(m_glyphs);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    // Hidden at start; the toggle action's check follows the dock's visibility, so the Text menu
    // entry shows and hides it.
    dock->hide();
    QAction *show = dock->toggleViewAction();
    show->setText(QStringLiteral("&Glyph Editor"));
    show->setToolTip(QStringLiteral("edit the text font's characters dot by dot"));
    QMenu *text = m_actions->MenuOf(StudioMenu::Text);
    text->addSeparator();
    text->addAction(show);
}

void StudioWindow::ShowFrame() {
    const Sequence &sequence = m_document.Frames();
    // Summed as long long so that many long frames cannot overflow; durations 250, 250 and 500 ms
    // with the second frame current read "Frame 2 of 3, 1.00 s in all".
    long long totalMs = 0;
    for (std::size_t i = 0; i < sequence.Count(); ++i)
        totalMs += sequence.At(i).durationMs;
    m_frameLabel->setText(QStringLiteral("Frame %1 of %2, %3 s in all")
                              .arg(sequence.Current() + 1)
                              .arg(sequence.Count())
                              .arg(double(totalMs) / 1000.0, 0, 'f', 2));
}

void StudioWindow::ShowPointer(std::optional<PicturePoint> dot) {
    // x counts dots across all cells, so x / kColumns is the cell and x % kColumns the column in
    // it, both shown from 1; x equal to kColumns + 2 reads as cell 2, column 3, and a missing dot
    // clears the label.
    m_pointerLabel->setText(dot ? QStringLiteral("Cell %1, row %2, column %3")
                                      .arg(dot->x / kColumns + 1)
                                      .arg(dot->y + 1)
                                      .arg(dot->x % kColumns + 1)
                                : QString());
}

void StudioWindow::ShowZoom(int dotPixels) {
    m_zoomLabel->setText(QStringLiteral("%1 px a dot").arg(dotPixels));
}

void StudioWindow::ShowDisplay() {
    // Rebuilt from the session on any of the three signals, so the text always lists the port,
    // then playing, then Live, in that order.
    QString text = m_session.IsOpen()
                       ? QStringLiteral("Port %1").arg(QString::fromStdString(m_session.Device()))
                       : QStringLiteral("No port open");
    if (m_session.IsPlaying())
        text += QStringLiteral(", playing");
    if (m_session.IsLive())
        text += QStringLiteral(", Live");
    m_displayLabel->setText(text);
}
