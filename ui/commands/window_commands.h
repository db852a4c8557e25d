#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct CommandSet;

// The menu a command's entry sits in: the window's menu or one of its submenus.
enum class CommandMenu { Window, Frames, Export, Typeface };

// The entry of the window's menu that opens submenu, with & before its mnemonic.
inline QString SubmenuTitle(CommandMenu submenu) {
    switch (submenu) {
    case CommandMenu::Frames:
        return QStringLiteral("&Frames");
    case CommandMenu::Typeface:
        return QStringLiteral("T&ypeface");
    default:
        return QStringLiteral("E&xport");
    }
}

// The menu of the Studio's menu bar that holds a command.
enum class StudioMenu { File, Edit, Draw, Text, Frames, Display, Help };

// The Studio's menu's title, with & before its mnemonic.
QString StudioMenuTitle(StudioMenu menu);

// What an entry shows of the window's state besides its text.
enum class EntryState {
    Plain,
    Loop, // checked while the sequence loops
    Live, // checked while Live is on; its text says when no port is open
    Undo, // enabled while there is a step to undo
    Redo, // enabled while there is a step to redo
};

// One command of the main window. The window's menu, its shortcuts and the help window are all
// built from the one list of these (WindowCommands), so they cannot disagree: a new command is
// one more row there.
struct WindowCommand {
    // The menu entry, with & before its mnemonic.
    QString text{};
    // The keys that run it while the menu is closed; the menu shows them beside the entry.
    QList<QKeySequence> keys{};
    // What it does, one line in the help window.
    QString help{};
    CommandMenu menu = CommandMenu::Window;
    // Where the Studio's menu bar shows it; none for a command that has no sense there.
    std::optional<StudioMenu> studio{};
    // A separator comes before the entry in its menu.
    bool startsGroup = false;
    // checked is the entry's state after the click, for a checkable entry.
    std::function<void(CommandSet &, bool checked)> run{};
    // Loop and Live are checkable.
    EntryState state = EntryState::Plain;
};

// The main window's commands, in menu order.
const std::vector<WindowCommand> &WindowCommands();
