#pragma once

#include "ui/commands/window_commands.h"

#include <QString>

// The help window's text, as HTML: what the mouse does, every command with its keys and its help
// line, the other keys, which device each port-list entry opens, and the pattern file's format.
QString HelpHtml(const std::vector<WindowCommand> &commands);

// A command's keys as the help and the menu show them, "Ctrl+Shift+Z, Ctrl+Y".
QString KeysText(const QList<QKeySequence> &keys);
