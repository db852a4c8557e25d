/*
 * Builds the help window's HTML from the command table and the port list, set inside fixed prose.
 * KeysText spells each command's keys in the platform's native text. HelpHtml writes one row per
 * command, a heading row wherever a submenu starts, and one row per named port with its device.
 */
#include "ui/commands/help_text.h"

#include "link/port_names.h"

// Joins the keys with a comma and a space. An empty list gives an empty string.
QString KeysText(const QList<QKeySequence> &keys) {
    QStringList texts;
    for (const QKeySequence &key : keys)
        texts.append(key.toString(QKeySequence::NativeText));
    return texts.join(QStringLiteral(", "));
}

QString HelpHtml(const std::vector<WindowCommand> &commands) {
    QString rows;
    // Starting at Window means main-menu commands get no heading, while the first submenu entry
    // does.
    CommandMenu shown = CommandMenu::Window;
    for (const WindowCommand &command : commands) {
        // A heading comes before a submenu command whose menu differs from the previous row's. For
        // menus Window, A, A, Window, A, headings appear before the first A and again before the
        // last A, since the Window row in between reset shown.
        if (command.menu != CommandMenu::Window && command.menu != shown)
            rows += QStringLiteral("<tr><td colspan='3'><b>%1 submenu</b></td></tr>")
                        .arg(SubmenuTitle(command.menu).remove(QLatin1Char('&')));
        shown = command.menu;
        // The '&' marks are dropped, and each cell is HTML-escaped.
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                    .arg(QString(command.text).remove(QLatin1Char('&')).toHtmlEscaped(),
                         KeysText(command.keys).toHtmlEscaped(), command.help.toHtmlEscaped());
    }
    QString ports;
    for (const std::string &name : PortListNames()) {
        // Empty names are skipped, so they get no row.
        if (name.empty())
            continue;
        ports += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                     .arg(QString::fromStdString(name),
                          QString::fromStdString(DeviceForPortName(name)).toHtmlEscaped());
    }
    // A single arg call fills %1 with ports and %2 with rows in one pass, so a '%' sign inside the
    // inserted text is never substituted again.
    return QStringLiteral(
               "<h3>Drawing</h3>"
               "<p>A left click toggles the dot under the pointer; the field shows it within "
               "100 ms. CLEAR darkens every dot. Grid shows or hides the rings of unlit dots. "
               "From the keyboard, Tab to the field (after Grid): the arrow keys move a cursor "
               "dot and Space or Enter toggles it. "
               "A right click, the Menu key or Shift+F10 opens the window's menu.</p>"
               "<h3>Commands</h3>"
               "<p>Each is an entry of the window's menu; its keys work while the menu is "
               "closed.</p>"
               "<table cellspacing='4'>%2</table>"
               "<h3>Other keys</h3>"
               "<table><tr><td>Tab, Shift+Tab</td><td>move between the controls</td></tr>"
               "<tr><td>Enter</td><td>clicks the focused button (EXIT at start); in the port "
               "list it runs Open Port; in the field it toggles the cursor dot</td></tr>"
               "<tr><td>Escape</td><td>runs SAVE; it never closes the window</td></tr>"
               "<tr><td>Shift+F10, Menu</td><td>open the window's menu</td></tr>"
               "<tr><td>Alt+F4</td><td>ends the program; unsaved changes are asked about "
               "first</td></tr></table>"
               "<h3>Ports</h3>"
               "<p>Open Port opens the device of the entry in the list's field, which takes an "
               "entry typed in any case (com5) or a device's full path (/dev/ttyUSB0). If the "
               "device goes away, the port is closed and the lamp turns red. Set "
               "ORVANE_COM<i>n</i> "
               "(for example ORVANE_COM4=/dev/ttyUSB0) to choose another device for an "
               "entry.</p><table>%1</table>"
               "<h3>Pattern files</h3>"
               "<p>A file named on the command line (<tt>orvane FILE</tt>) or dropped on the "
               "window is loaded as LOAD would: after the question about unsaved work, the "
               "file's content replaces it. "
               "One line of 40 entries written <tt>0xHH,</tt>, 200 characters in all: the "
               "column codes of cell 0 columns 0-4, then cell 1, up to cell 7. In a code, bit 7 "
               "is the top row and bit 1 the bottom row; bit 0 is always 0. Of a file whose "
               "second line is no frame only the first line is read.</p>"
               "<h3>Sequences</h3>"
               "<p>The field shows the current frame of a sequence; the Frames window shows "
               "every frame and its duration. Play shows them in turn from the current one (from "
               "the first when the last is current and Loop is off) and, with a port open, sends "
               "each to the display; Live sends every change by the next tick while a port is "
               "open. A sequence file has one pattern line per frame, each ended by a line feed, a "
               "duration other than 200 ms following as <tt> 500ms</tt>, and a last line "
               "<tt>loop</tt> when Loop is on.</p>")
        .arg(ports, rows);
}
