#pragma once

#include "core/shapes.h"

#include <QWidget>
#include <optional>

class Document;

// The drawing tools of the Studio's canvas, each with its key (P, L, R, E, F, S) and its cursor.
enum class CanvasTool { Pencil, Line, Rectangle, Ellipse, Fill, Select };

// The Studio's drawing surface over document: its current frame with the 8 cells drawn apart as
// on the display, each dot as the main window's field shows it (lit; unlit as a ring while Grid is
// on, else blank), sharp at any scale, with the previous frame faint under it as an option (onion
// skin). The shapes join dots across cell borders as if the cells touched (see core/shapes.h).
// Each gesture of a tool is one undo step of the document:
// - Pencil: a press toggles the dot under it, and a drag gives every dot crossed the pressed
//   dot's new value, as the field's click and stroke do.
// - Line, Rectangle, Ellipse: from the press to the release, outline or filled (SetShapeStyle),
//   in the pressed dot's new value (lit when it was dark, dark when it was lit); the shape shows
//   while it is dragged.
// - Fill: a press floods the 4-connected region of the dot under it with its opposite value.
// - Select: a drag selects a rectangle of dots; a drag inside it moves its dots; the arrow keys
//   move them a dot at a time.
// The keyboard cursor (arrows, Space or Enter to toggle with the pencil, as the field's) is shown
// while the canvas has the focus.
class StudioCanvas : public QWidget {
    Q_OBJECT

public:
    // The pixels a dot takes at scale 1, in steps between these; fitting the window may give any
    // size between them.
    static constexpr int kMinDotPixels = 8;
    static constexpr int kMaxDotPixels = 64;

    explicit StudioCanvas(Document &document, QWidget *parent = nullptr);

    void SetTool(CanvasTool tool);
    CanvasTool Tool() const { return m_tool; }
    void SetShapeStyle(ShapeStyle style) { m_style = style; }
    void SetGrid(bool grid);
    void SetOnionSkin(bool on);

    // Zoom in and out by a step, or size the dots to fit the widget (also on each resize until a
    // step is chosen). Ctrl+wheel steps too.
    void ZoomIn();
    void ZoomOut();
    void ZoomToFit();
    // The pixels a dot takes now.
    int DotPixels() const { return m_dotPixels; }

    // The selection's commands; each change is one undo step and none does anything without a
    // selection (Paste needs only something copied: it goes to the selection's top left, or the
    // picture's).
    bool HasSelection() const;
    void CopySelection();
    void CutSelection();
    void Paste();
    void DeleteSelection();
    void MirrorSelectionLeftRight();
    void MirrorSelectionTopBottom();
    void InvertSelection();

    // The picture dot under a point of the widget, or none between and around the cells.
    std::optional<PicturePoint> DotAt(QPoint point) const;
    // The square of a picture dot in the widget.
    QRect DotRect(PicturePoint dot) const;

signals:
    // The pointer moved over a dot, or off every dot.
    void pointerOver(std::optional<PicturePoint> dot);
    void zoomChanged(int dotPixels);
    void selectionChanged(bool selected);

private:
    Document &m_document;
    CanvasTool m_tool = CanvasTool::Pencil;
    ShapeStyle m_style = ShapeStyle::Outline;
    int m_dotPixels = 16;
};
