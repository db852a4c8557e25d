// The table of the main window's commands, from which its menu, its shortcuts and the help window
// are built.
#include "ui/matrix_dlg.h"

#include "core/transforms.h"
#include "ui/frames_window.h"
#include "ui/resource.h"

#include <QAction>
#include <QMenu>
#include <map>

namespace {
using Window = CMatrixDlg;

// A row for a command that takes no state.
std::function<void(Window &, bool)> Run(void (Window::*handler)()) {
    // The table's handlers take the window and the checked state; this wraps a member with no
    // arguments so the checked state is dropped.
    return [handler](Window &window, bool) { (window.*handler)(); };
}
} // namespace

// The table is built once, on the first call, and kept for the whole run. CreateMenu's handlers
// keep references to its rows, so the rows must never be copied out or rebuilt.
const std::vector<WindowCommand> &CMatrixDlg::Commands() {
    // Wraps a plain function on one frame, such as ShiftLeft or Invert, so that it runs through
    // Window::Edit. That makes each transform one undo step and stops playback first.
    const auto edit = [](void (*change)(DotMatrixFrame &)) {
        return [change](Window &window, bool) { window.Edit(change); };
    };
    // The operation is captured by value, so one lambda type serves all of the frame rows, from
    // InsertBlank to GoLast.
    const auto frame = [](FrameOperation operation) {
        return [operation](Window &window, bool) { window.OnFrameOperation(operation); };
    };
    constexpr auto kFrames = CommandMenu::Frames;
    constexpr auto kExport = CommandMenu::Export;
    // Each row gives the label with its & accelerator, the keys, the help line, the submenu,
    // whether a separator comes before it, and the handler. The Loop and Live rows add the window
    // member that receives their checkable action. Rows appear in the menu in table order, and a
    // submenu appears where its first row stands.
    static const std::vector<WindowCommand> commands{
        {"&Undo",
         {Qt::CTRL | Qt::Key_Z},
         "undo the last change (at least 100 steps)",
         {},
         false,
         Run(&Window::OnUndo)},
        {"&Redo",
         {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y},
         "redo what undo took back",
         {},
         false,
         Run(&Window::OnRedo)},
        {"Shift &Left",
         {Qt::CTRL | Qt::Key_Left},
         "shift the field one dot left, with wrap-around",
         {},
         true,
         edit(ShiftLeft)},
        {"Shift Ri&ght",
         {Qt::CTRL | Qt::Key_Right},
         "shift the field one dot right, with wrap-around",
         {},
         false,
         edit(ShiftRight)},
        {"Shift U&p",
         {Qt::CTRL | Qt::Key_Up},
         "shift the field one dot up, with wrap-around",
         {},
         false,
         edit(ShiftUp)},
        {"Shift &Down",
         {Qt::CTRL | Qt::Key_Down},
         "shift the field one dot down, with wrap-around",
         {},
         false,
         edit(ShiftDown)},
        {"&Invert",
         {Qt::CTRL | Qt::Key_I},
         "light the dark dots and darken the lit ones",
         {},
         false,
         edit(Invert)},
        {"&Mirror Left-Right",
         {Qt::CTRL | Qt::Key_M},
         "mirror the field left to right",
         {},
         false,
         edit(MirrorLeftRight)},
        {"Mirror Top-&Bottom",
         {Qt::CTRL | Qt::SHIFT | Qt::Key_M},
         "mirror the field top to bottom",
         {},
         false,
         edit(MirrorTopBottom)},
        {"&Text...",
         {Qt::CTRL | Qt::Key_T},
         "draw up to 8 characters of text, one per cell",
         {},
         false,
         Run(&Window::OnText)},
        {"Scr&olling Text...",
         {Qt::CTRL | Qt::SHIFT | Qt::Key_T},
         "draw a message of any length as frames that scroll it, or 8 characters a frame",
         {},
         false,
         Run(&Window::OnScrollingText)},
        {"Import Imag&e...",
         {Qt::CTRL | Qt::SHIFT | Qt::Key_I},
         "turn a picture or an animated GIF into dots, in this frame or as new frames",
         {},
         false,
         Run(&Window::OnImportImage)},
        {"&Copy",
         {Qt::CTRL | Qt::Key_C},
         "copy the pattern as SAVE writes it",
         {},
         true,
         Run(&Window::OnCopy)},
        {"Pa&ste",
         {Qt::CTRL | Qt::Key_V},
         "paste that text, 40 hex bytes of C source, or a sequence as C Source exports it",
         {},
         false,
         Run(&Window::OnPaste)},
        {"&PNG Picture...",
         {Qt::CTRL | Qt::Key_E},
         "export a PNG picture of the field, at 1-20 pixels per dot",
         kExport,
         false,
         Run(&Window::OnExportPng)},
        {"&C Source...",
         {Qt::CTRL | Qt::SHIFT | Qt::Key_E},
         "export every frame and its duration as C arrays, under a name you choose",
         kExport,
         false,
         Run(&Window::OnExportC)},
        {"&GIF Animation...",
         {Qt::CTRL | Qt::Key_G},
         "export the frames as an animated GIF with their durations and the loop setting",
         kExport,
         false,
         Run(&Window::OnExportGif)},
        {"Frames &Window...",
         {Qt::CTRL | Qt::Key_F},
         "open the Frames window",
         kFrames,
         true,
         Run(&Window::OnFrames)},
        {"&Insert Frame",
         {Qt::Key_Insert},
         "insert a blank frame after this one",
         kFrames,
         true,
         frame(FrameOperation::InsertBlank)},
        {"D&uplicate Frame",
         {Qt::CTRL | Qt::Key_D},
         "insert a copy of this frame after it",
         kFrames,
         false,
         frame(FrameOperation::Duplicate)},
        {"&Delete Frame",
         {Qt::CTRL | Qt::Key_Delete},
         "delete this frame",
         kFrames,
         false,
         frame(FrameOperation::Delete)},
        {"Move &Earlier",
         {Qt::CTRL | Qt::Key_PageUp},
         "move this frame one place earlier",
         kFrames,
         false,
         frame(FrameOperation::MoveEarlier)},
        {"Move La&ter",
         {Qt::CTRL | Qt::Key_PageDown},
         "move this frame one place later",
         kFrames,
         false,
         frame(FrameOperation::MoveLater)},
        {"&First Frame",
         {Qt::Key_Home},
         "show the first frame",
         kFrames,
         true,
         frame(FrameOperation::GoFirst)},
        {"P&revious Frame",
         {Qt::Key_PageUp},
         "show the previous frame",
         kFrames,
         false,
         frame(FrameOperation::GoPrevious)},
        {"&Next Frame",
         {Qt::Key_PageDown},
         "show the next frame",
         kFrames,
         false,
         frame(FrameOperation::GoNext)},
        {"&Last Frame",
         {Qt::Key_End},
         "show the last frame",
         kFrames,
         false,
         frame(FrameOperation::GoLast)},
        {"&Play / Stop",
         {Qt::Key_F5},
         "play the frames from this one, sending each to an open port; or stop",
         kFrames,
         true,
         Run(&Window::OnPlay)},
        {"L&oop",
         {Qt::CTRL | Qt::Key_L},
         "play again from the first frame after the last",
         kFrames,
         false,
         [](Window &window, bool on) { window.OnLoop(on); },
         &Window::m_loopEntry},
        {LiveLabel(true),
         {Qt::CTRL | Qt::SHIFT | Qt::Key_L},
         "send every change to an open port by the next tick",
         kFrames,
         false,
         [](Window &window, bool on) { window.OnLive(on); },
         &Window::m_liveEntry},
        {"&Help", {QKeySequence::HelpContents}, "open this help", {}, true, Run(&Window::OnHelp)},
        {"&A propos de Orvane...",
         {},
         "the program's name, version and copyright",
         {},
         true,
         [](Window &window, bool) { window.OnSysCommand(IDM_ABOUTBOX); }},
    };
    // The reference stays valid after return because the vector is a function-local static.
    return commands;
}

// Every row becomes one QAction owned by the window. Shift+F10 then gets an action of its own that
// is not in the menu.
void CMatrixDlg::CreateMenu() {
    m_menu = new QMenu(this);
    // Submenus are created lazily, at the first row that names them, so Frames and Export each
    // appear once.
    std::map<CommandMenu, QMenu *> submenus;
    for (const WindowCommand &command : Commands()) {
        QMenu *menu = m_menu;
        // Rows outside the Window menu go into their submenu.
        if (command.menu != CommandMenu::Window) {
            // A submenu stands where its first command would, and takes that command's separator.
            QMenu *&submenu = submenus[command.menu];
            // The first row of a submenu puts its separator in the main menu, before the submenu.
            // For example, "Frames &Window..." starts a group, so a separator comes before the
            // Frames submenu rather than at its top.
            if (!submenu) {
                if (command.startsGroup)
                    m_menu->addSeparator();
                submenu = m_menu->addMenu(SubmenuTitle(command.menu));
            } else if (command.startsGroup) {
                submenu->addSeparator();
            }
            menu = submenu;
        } else if (command.startsGroup) {
            m_menu->addSeparator();
        }
        // Parented to the window, so the action lives as long as the window does.
        auto *action = new QAction(command.text, this);
        action->setShortcuts(command.keys);
        action->setShortcutVisibleInContextMenu(true);
        // The lambda captures the row by reference, which holds only because the table is static.
        // The checked state reaches the Loop and Live handlers; all others ignore it.
        connect(action, &QAction::triggered, this,
                [this, &command](bool checked) { command.run(*this, checked); });
        // Only rows that name a member become checkable. The window keeps the pointer so that it
        // can read or set the tick later.
        if (command.entry) {
            action->setCheckable(true);
            // Assigned through a pointer to member, so one loop fills both m_loopEntry and
            // m_liveEntry.
            this->*command.entry = action;
        }
        menu->addAction(action);
        // The window holds the action too, so its keys work while the menu is closed.
        addAction(action);
    }

    // Shift+F10 opens the menu at the window's centre, just as a context menu that does not come
    // from the mouse does. The action belongs to the window alone, so it is not listed in the
    // menu.
    auto *keyboardMenu = new QAction(this);
    keyboardMenu->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    connect(keyboardMenu, &QAction::triggered, this,
            [this] { OpenMenu(mapToGlobal(rect().center())); });
    addAction(keyboardMenu);
}
