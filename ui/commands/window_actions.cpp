#include "ui/commands/window_actions.h"

#include "app/display_session.h"
#include "app/document.h"
#include "ui/commands/command_set.h"
#include "ui/commands/help_text.h"
#include "ui/commands/window_commands.h"
#include "ui/dialogs/frames_window.h"
#include "ui/dialogs/help_window.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <map>

WindowActions::WindowActions(QWidget &window, CommandSet &commands, DisplaySession &session)
    : QObject(&window), m_window(window), m_menu(new QMenu(&window)) {
    std::map<CommandMenu, QMenu *> submenus;
    for (const WindowCommand &command : WindowCommands()) {
        QMenu *menu = m_menu;
        if (command.menu != CommandMenu::Window) {
            // A submenu stands where its first command would, and takes that command's separator.
            QMenu *&submenu = submenus[command.menu];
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
        auto *action = new QAction(command.text, &window);
        action->setShortcuts(command.keys);
        action->setShortcutVisibleInContextMenu(true);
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
        // The window holds the action too, so its keys work while the menu is closed.
        window.addAction(action);
    }
    m_loop->setCheckable(true);
    m_live->setCheckable(true);

    Document &document = commands.document;
    m_undo->setEnabled(document.CanUndo());
    m_redo->setEnabled(document.CanRedo());
    connect(&document, &Document::undoStateChanged, this, [this](bool canUndo, bool canRedo) {
        m_undo->setEnabled(canUndo);
        m_redo->setEnabled(canRedo);
    });
    connect(&document, &Document::changed, this,
            [this, &document] { m_loop->setChecked(document.Frames().Loop()); });
    connect(&session, &DisplaySession::liveChanged, m_live, &QAction::setChecked);
    connect(&session, &DisplaySession::portChanged, this,
            [this](bool open) { m_live->setText(LiveLabel(open)); });

    auto *keyboardMenu = new QAction(&window);
    keyboardMenu->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    connect(keyboardMenu, &QAction::triggered, this,
            [this, &window] { OpenMenu(window.mapToGlobal(window.rect().center())); });
    window.addAction(keyboardMenu);
}

void WindowActions::OpenMenu(const QPoint &globalPosition) { m_menu->popup(globalPosition); }

void WindowActions::OpenHelp() {
    if (!m_helpWindow)
        m_helpWindow = new HelpWindow(HelpHtml(WindowCommands()), &m_window);
    m_helpWindow->show();
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}
