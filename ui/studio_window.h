#pragma once

#include "core/shapes.h"

#include <QMainWindow>
#include <optional>

class DisplaySession;
class FrameStrip;
class GlyphEditor;
class Document;
class QActionGroup;
class QLabel;
class StudioCanvas;
class WindowActions;
struct CommandSet;

// Where the Studio's frame goes when it opens beside the main window's frame mainFrame, at
// its wanted size, on a screen's available area: on the right of the main window, or else on
// its left, narrowed to the room there while that leaves it at least kMinStudioWidth; else
// inside the area, as near the main window's right as it fits. Never larger than the area, so
// that nothing is off screen.
inline constexpr int kMinStudioWidth = 480;
QRect StudioGeometry(const QRect &mainFrame, const QSize &wanted, const QRect &available);

// The Studio: an editor window over the main window's document and display session. Its menu bar
// holds every command of the main window's table, grouped, with the Studio's own: the file
// commands, the drawing tools, the selection's commands and the zoom. The toolbar holds the tools
// and the frequent commands; the status bar tells the frame and the sequence's length, the dot
// under the pointer, the zoom, the port and what Play and Live are doing. The selection's entries
// are enabled while there is a selection. An edit in either window shows in
// the other, and both share one undo history. The frame strip is docked at the bottom; Ctrl+F shows
// it and gives it the focus. The glyph editor, hidden at first, is docked at the right; the Text
// menu shows it, and the tools chosen draw there too.
class StudioWindow : public QMainWindow {
    Q_OBJECT

public:
    StudioWindow(Document &document, DisplaySession &session, CommandSet &commands,
                 QWidget *parent = nullptr);

    StudioCanvas &Canvas() const { return *m_canvas; }
    FrameStrip &Strip() const { return *m_strip; }
    GlyphEditor &Glyphs() const { return *m_glyphs; }
    // Whether the user closed the window since it was last shown: a Studio still open when the
    // program ends opens again at the next start.
    bool ClosedByUser() const { return m_closedByUser; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateFileEntries();
    void CreateTools();
    void CreateSelectionEntries();
    void CreateViewEntries();
    void CreateToolBar();
    void CreateStrip();
    void CreateGlyphEditor();
    // The status bar's parts, each brought up to date by the signal that changes it.
    void ShowFrame();
    void ShowPointer(std::optional<PicturePoint> dot);
    void ShowDisplay();
    void ShowZoom(int dotPixels);

    Document &m_document;
    DisplaySession &m_session;
    CommandSet &m_commands;
    WindowActions *m_actions = nullptr;
    StudioCanvas *m_canvas = nullptr;
    FrameStrip *m_strip = nullptr;
    GlyphEditor *m_glyphs = nullptr;
    QActionGroup *m_tools = nullptr;
    QLabel *m_frameLabel = nullptr;
    QLabel *m_pointerLabel = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QLabel *m_displayLabel = nullptr;
    bool m_closedByUser = false;
};
