#pragma once

#include "ui/commands/window_commands.h"

#include <QObject>
#include <QPoint>
#include <map>

class DisplaySession;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;
struct CommandSet;

// A window's menus and keys, built from the command table (WindowCommands): one action per
// command, held by the window too, so its keys work while the menus are closed. Loop and Live show
// their state with a check mark and Undo and Redo are enabled while they have a step, each
// following the signals of the document and the session.
class WindowActions : public QObject {
    Q_OBJECT

public:
    // Without a bar: the main window's one menu with its submenus, every command in it, and
    // Shift+F10, which opens it. With a bar: the bar's menus (StudioMenu), each holding the
    // commands placed there, the exports in a submenu of File.
    WindowActions(QWidget &window, CommandSet &commands, DisplaySession &session,
                  QMenuBar *bar = nullptr);

    // The main window's menu. Its last entries are a separator and the About entry.
    QMenu *Menu() const { return m_menu; }
    // A menu of the bar, for the window's own entries.
    QMenu *MenuOf(StudioMenu menu) const { return m_barMenus.at(menu); }
    // The entry of Undo, Redo, Loop or Live.
    QAction *EntryOf(EntryState state) const;
    // Opens the menu at globalPosition.
    void OpenMenu(const QPoint &globalPosition);
    // Opens the non-modal help window, made from the same commands, or brings it to the front.
    void OpenHelp();
    // The help window, once opened.
    QWidget *Help() const { return m_helpWindow; }

private:
    // The menu a command goes in, made when first needed; none when the bar has no place for it.
    QMenu *MenuFor(const WindowCommand &command, bool &first);
    void Follow(CommandSet &commands, DisplaySession &session);

    QWidget &m_window;
    QMenu *m_menu = nullptr;
    std::map<StudioMenu, QMenu *> m_barMenus;
    std::map<CommandMenu, QMenu *> m_submenus;
    QAction *m_loop = nullptr;
    QAction *m_live = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QWidget *m_helpWindow = nullptr;
};
