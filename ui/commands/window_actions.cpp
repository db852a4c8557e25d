/*
 * Builds one action per command of the command table and places it either in a single popup menu
 * or across a menu bar's fixed menus, with submenus made on demand. The constructor records the
 * four stateful actions by EntryState. Follow then sets their first state and keeps them in step
 * with the document and the session. The same table feeds the help window, which is created on
 * first request.
 */
#include "ui/commands/window_actions.h"

#include "app/display_session.h"
#include "app/document.h"
#include "ui/commands/command_set.h"
#include "ui/commands/help_text.h"
#include "ui/dialogs/frames_window.h"
#include "ui/dialogs/help_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

WindowActions::WindowActions(QWidget &window, CommandSet &commands, DisplaySession &session,
                             QMenuBar *bar)
    : QObject(&window), m_window(window) {
    // With a bar, all seven studio menus are made up front in bar order, so MenuFor's lookup finds
    // one for any studio value; without a bar, one menu parented to the window takes everything.
    if (bar)
        for (const StudioMenu menu :
             {StudioMenu::File, StudioMenu::Edit, StudioMenu::Draw, StudioMenu::Text,
              StudioMenu::Frames, StudioMenu::Display, StudioMenu::Help})
            m_barMenus[menu] = bar->addMenu(StudioMenuTitle(menu));
    else
        m_menu = new QMenu(&window);
    for (const WindowCommand &command : WindowCommands()) {
        // Set by MenuFor to tell whether this command is the first entry of its menu, where a
        // leading separator would be pointless.
        bool first = false;
        QMenu *menu = MenuFor(command, first);
        if (!menu)
            continue;
        if (command.startsGroup && !first)
            menu->addSeparator();
        // Parented to the window, not the menu, and added to the window below, so its shortcuts
        // fire while no menu is open.
        auto *action = new QAction(command.text, &window);
        action->setShortcuts(command.keys);
        action->setShortcutVisibleInContextMenu(true);
        // checked is the new state for the checkable Loop and Live entries; the other commands get
        // it too.
        connect(action, &QAction::triggered, this,
                [&commands, &command](bool checked) { command.run(commands, checked); });
        switch (command.state) {
        case EntryState::Plain:
            break;
        case EntryState::Loop:
            m_loop = action;
            break;
        case EntryState::Live:
            m_live = action;
            break;
        case EntryState::Undo:
            m_undo = action;
            break;
        case EntryState::Redo:
            m_redo = action;
            break;
        }
        menu->addAction(action);
        window.addAction(action);
    }
    // Follow works on the stateful actions recorded in the loop, so it runs only after it.
    Follow(commands, session);
    if (bar) {
        // The main window's entry says so from its first tick; this window may open later.
        m_live->setText(LiveLabel(session.IsOpen()));
        return;
    }
    // Only the window without a bar gets Shift+F10, which opens the menu at the window's centre in
    // screen coordinates, as popup expects.
    auto *keyboardMenu = new QAction(&window);
    keyboardMenu->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    connect(keyboardMenu, &QAction::triggered, this,
            [this, &window] { OpenMenu(window.mapToGlobal(window.rect().center())); });
    window.addAction(keyboardMenu);
}

QMenu *WindowActions::MenuFor(const WindowCommand &command, bool &first) {
    // In the single-menu case every command goes in; in the bar case a command with no studio menu
    // is left out.
    QMenu *top = m_menu;
    if (!top) {
        if (!command.studio)
            return nullptr;
        top = m_barMenus.at(*command.studio);
    }
    // Measured before anything is added, so a command opening an empty menu gets no separator.
    first = top->actions().isEmpty();
    if (command.menu == CommandMenu::Window)
        return top;
    // A submenu stands where its first command would, and takes that command's separator.
    QMenu *&submenu = m_submenus[command.menu];
    // Each CommandMenu gets one submenu. When it is made, the group separator goes before it in
    // the top menu and first is forced true, so no second separator appears inside. For example,
    // an Export command starting a group puts the separator above the Export submenu.
    if (!submenu) {
        if (command.startsGroup && !first)
            top->addSeparator();
        submenu = top->addMenu(SubmenuTitle(command.menu));
        first = true;
    } else {
        first = submenu->actions().isEmpty();
    }
    return submenu;
}

void WindowActions::Follow(CommandSet &commands, DisplaySession &session) {
    // Checkable must come first, since setChecked does nothing on a non-checkable action.
    m_loop->setCheckable(true);
    m_live->setCheckable(true);
    Document &document = commands.document;
    // The starting states are read once here; the connections below keep them current.
    m_undo->setEnabled(document.CanUndo());
    m_redo->setEnabled(document.CanRedo());
    m_loop->setChecked(document.Frames().Loop());
    m_live->setChecked(session.IsLive());
    connect(&document, &Document::undoStateChanged, this, [this](bool canUndo, bool canRedo) {
        m_undo->setEnabled(canUndo);
        m_redo->setEnabled(canRedo);
    });
    connect(&document, &Document::changed, this,
            [this, &document] { m_loop->setChecked(document.Frames().Loop()); });
    // setChecked emits toggled, not triggered, so mirroring the session never runs the Live
    // command again.
    connect(&session, &DisplaySession::liveChanged, m_live, &QAction::setChecked);
    connect(&session, &DisplaySession::portChanged, this,
            [this](bool open) { m_live->setText(LiveLabel(open)); });
}

// Plain entries are never recorded, so they give nullptr.
QAction *WindowActions::EntryOf(EntryState state) const {
    switch (state) {
    case EntryState::Loop:
        return m_loop;
    case EntryState::Live:
        return m_live;
    case EntryState::Undo:
        return m_undo;
    case EntryState::Redo:
        return m_redo;
    case EntryState::Plain:
        break;
    }
    return nullptr;
}

// m_menu exists only for the window built without a bar.
void WindowActions::OpenMenu(const QPoint &globalPosition) { m_menu->popup(globalPosition); }

void WindowActions::OpenHelp() {
    // Made once and parented to the window; later calls reuse it and only bring it forward.
    if (!m_helpWindow)
        m_helpWindow = new HelpWindow(HelpHtml(WindowCommands()), &m_window);
    m_helpWindow->show();
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}
