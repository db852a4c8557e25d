#pragma once

#include "ui/commands/content_commands.h"
#include "ui/commands/edit_commands.h"
#include "ui/commands/export_commands.h"
#include "ui/commands/file_commands.h"
#include "ui/commands/font_commands.h"
#include "ui/commands/frame_commands.h"
#include "ui/commands/port_commands.h"

#include <functional>
#include <utility>

class DisplaySession;
class TextFont;

// The command objects of a window over a document, a display session and the text font, which its
// buttons, its menu and its keys run; what the command table's rows act on.
struct CommandSet {
    // grid tells whether the field shows the dark dots; studio, help and about open those
    // windows.
    CommandSet(Document &document, DisplaySession &session, TextFont &font, Modals &modals,
               QWidget *owner, std::function<bool()> grid, std::function<void()> studio,
               std::function<void()> help, std::function<void()> about)
        : document(document), font(font), file(document, modals, owner),
          edit(document, font, modals, owner), content(document, font, modals, owner),
          exports(document, modals, owner, std::move(grid)), port(session, modals, owner),
          frames(document, session, owner), fonts(font, modals, owner), studio(std::move(studio)),
          help(std::move(help)), about(std::move(about)) {}

    Document &document;
    TextFont &font;
    FileCommands file;
    EditCommands edit;
    ContentCommands content;
    ExportCommands exports;
    PortCommands port;
    FrameCommands frames;
    FontCommands fonts;
    std::function<void()> studio;
    std::function<void()> help;
    std::function<void()> about;
};
