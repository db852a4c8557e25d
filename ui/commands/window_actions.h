#pragma once

#include <QObject>
#include <QPoint>

class DisplaySession;
class QAction;
class QMenu;
class QWidget;
struct CommandSet;

// The main window's menu and keys, built from the command table (WindowCommands): one action per
// command, in its menu or submenu and held by the window too, so its keys work while the menu is
// closed; and Shift+F10, which opens the menu. Loop and Live show their state with a check mark
// and Undo and Redo are enabled while they have a step, each following the signals of the
// document and the session.
class WindowActions : public QObject {
    Q_OBJECT

public:
    WindowActions(QWidget &window, CommandSet &commands, DisplaySession &session);

    // The window's menu. Its last entries are a separator and the About entry.
    QMenu *Menu() const { return m_menu; }
    // Opens the menu at globalPosition.
    void OpenMenu(const QPoint &globalPosition);
    // Opens the non-modal help window, made from the same commands, or brings it to the front.
    void OpenHelp();
    // The help window, once opened.
    QWidget *Help() const { return m_helpWindow; }

private:
    QWidget &m_window;
    QMenu *m_menu = nullptr;
    QAction *m_loop = nullptr;
    QAction *m_live = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QWidget *m_helpWindow = nullptr;
};
