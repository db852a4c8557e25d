#pragma once

#include "core/shapes.h"

#include "core/frame.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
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
// - Select: a drag selects a rectangle of dots; a drag inside it moves its dots.
// The keyboard cursor is shown while the canvas has the focus; the arrows move it a dot at a time,
// and Space or Enter acts at its dot as a press there would, with the same one undo step:
// - Pencil and Fill: Space toggles the cursor's dot, or floods from it, at once.
// - Line, Rectangle, Ellipse, Select: Space starts the gesture at the cursor's dot, the arrows then
//   drag it (the shape or the selection shows as it follows the cursor), and Space again ends it
//   as the release would. Escape cancels it instead: the frame and the selection are as before
//   it, and a step the gesture had recorded is undone (so it stays on Redo). A press or another
//   tool ends it as it stands.
// With the Select tool idle, the arrows move a selection's dots a dot at a time (the cursor with
// them), one step each.
class StudioCanvas : public QWidget {
    Q_OBJECT

public:
    // The pixels a dot takes at scale 1, in steps between these; fitting the window may give any
    // size between them.
    static constexpr int kMinDotPixels = 8;
    static constexpr int kMaxDotPixels = 64;

    // Shows the first cells of the frame (1 to 8; the glyph editor's canvas shows one), and the
    // tools reach no dot beyond them: a shape or a selection dragged past them stops at their
    // edge, and Fill floods only within them. Dots there that Paste or a move of the selection
    // puts beyond them are not shown.
    explicit StudioCanvas(Document &document, QWidget *parent = nullptr, int cells = kCells);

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

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

public:
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    // What a dot shows: lit, unlit, or unlit over the previous frame's lit dot.
    enum DotLook : std::uint8_t { kUnlit, kLit, kOnion, kLooks };
    // A press and what follows it until the release.
    enum class Gesture { None, Stroke, Shape, Selecting, Moving };

    QSize SizeFor(int dotPixels) const;
    // The columns of the cells shown.
    int Width() const { return m_cells * kColumns; }
    PictureSelection Shown(PictureSelection selection) const;
    QPoint Origin() const;
    // The picture point nearest to a widget point, off the picture too: a point in a gap counts
    // for the nearer column beside it.
    PicturePoint NearestDot(QPoint point) const;
    // The rectangle the selection's outline encloses.
    QRect SelectionRect(PictureSelection selection) const;
    bool InsideSelection(QPoint point) const;

    void SetDotPixels(int dotPixels);
    void FitToSize();
    std::array<DotLook, kDots> Looks();
    void FollowDocument();
    void MakeSprites();

    void BeginGesture(QPoint point);
    void ContinueGesture(QPoint point);
    // The release: the gesture's last write, and a selection of no more than the pressed dot
    // dropped.
    void EndGesture(QPoint point);
    // Whether a gesture that Space began is open.
    bool KeyGestureOpen() const { return m_keyGesture && m_gesture != Gesture::None; }
    void KeyGestureToggle();
    void CancelKeyGesture();
    // One write of the gesture: the first that changes anything is its undo step, later ones go
    // straight into the live frame.
    void GestureWrite(const std::function<void(DotMatrixFrame &)> &change);
    void StrokeTo(QPoint point);
    void DrawShape(DotMatrixFrame &frame, PicturePoint to) const;

    void SetSelection(std::optional<PictureSelection> selection);
    void EditSelection(const std::function<void(DotMatrixFrame &, PictureSelection)> &change);
    void MoveCursor(int dx, int dy);
    QRect CursorRect() const;
    void UpdateCursorShape(QPoint point);

    Document &m_document;
    int m_cells;
    CanvasTool m_tool = CanvasTool::Pencil;
    ShapeStyle m_style = ShapeStyle::Outline;
    int m_dotPixels = 16;
    bool m_grid = true;
    bool m_onionSkin = false;
    bool m_fitting = false;
    // Wheel turns below one notch, kept until they add up to one.
    int m_wheelDelta = 0;

    // What each dot showed when last painted or asked to be, so a change repaints only its dots.
    std::array<DotLook, kDots> m_shown{};
    // The dot looks at the present size, grid and device pixel ratio.
    std::array<QImage, kLooks> m_sprites;
    int m_spriteDotPixels = 0;
    qreal m_spriteRatio = 0;
    bool m_spriteGrid = false;

    std::optional<PictureSelection> m_selection;
    PictureClip m_clip;
    PicturePoint m_cursor;

    Gesture m_gesture = Gesture::None;
    // The gesture was begun by Space at the cursor, not by a press.
    bool m_keyGesture = false;
    std::optional<PictureSelection> m_selectionBefore;
    PicturePoint m_pressDot;
    QPoint m_lastPoint;
    int m_value = 1;
    bool m_stepOpen = false;
    // The live frame's write count after the gesture's last write: another count means someone
    // else wrote (an undo, the other window), and the gesture ends.
    std::uint64_t m_gestureWrites = 0;
    DotMatrixFrame m_before;
    PictureSelection m_movedSelection;
    std::optional<PicturePoint> m_hovered;
    // Whether the pointer shows that a drag would move the selection.
    bool m_overSelection = false;
};
