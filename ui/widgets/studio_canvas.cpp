/*
 * Draws the document's live frame as cached LED images laid out cell by cell, and turns mouse,
 * wheel and key input into edits of that frame through the Document. A press runs BeginGesture,
 * moves run ContinueGesture and the release runs EndGesture; these write through GestureWrite,
 * Edit or StrokeTo, and the document's changed signal reaches FollowDocument. FollowDocument
 * compares each dot's look with m_shown and repaints only the squares that differ, and paintEvent
 * then copies a sprite into each exposed square. A gesture stores the live frame's write count
 * after each of its own writes (m_gestureWrites); any other count means something else wrote, and
 * the gesture stops.
 */
#include "ui/widgets/studio_canvas.h"

#include "app/document.h"
#include "core/transforms.h"
#include "media/led_look.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
// ZoomIn and ZoomOut move to the neighbouring step. A size between steps that came from fitting
// goes to the step on that side, so 20 zooms in to 24 and out to 16.
constexpr int kZoomSteps[] = {8, 12, 16, 24, 32, 48, 64};
// A cell is its 5 dots and a gap one dot wide; the picture has half a dot of margin around it.
constexpr int kCellSpan = kColumns + 1;
// The size DrawLed is given. Sprite maps it onto whatever device pixel count is asked for by
// setting the image's pixel ratio.
constexpr int kLogicalLed = 10;
// How much of the previous frame's red shows through an unlit dot.
constexpr double kOnionStrength = 0.3;

// Rounds toward minus infinity, where C++ division truncates toward zero. A point just left of or
// above the origin therefore gives index -1 and not 0: -1 / 16 gives -((1 + 15) / 16) = -1. The
// divisor must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The first ratio makes DrawLed's logical size fill all devicePixels. The second is the screen's
// ratio, so drawImage places the image as one dot of m_dotPixels logical pixels.
QImage Sprite(int devicePixels, qreal ratio, LedShape shape) {
    QImage image(devicePixels, devicePixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixels / double(kLogicalLed));
    DrawLed(image, QPoint(0, 0), kLogicalLed, shape);
    image.setDevicePixelRatio(ratio);
    return image;
}

// Moves each channel toward white, keeping kOnionStrength of its distance from 255. Pure red (255,
// 0, 0) becomes (255, 179, 179), because 255 - 255 * 0.3 = 178.5 and lround rounds that up.
QRgb Faded(QRgb colour) {
    auto channel = [](int c) { return int(std::lround(255 - (255 - c) * kOnionStrength)); };
    return qRgb(channel(qRed(colour)), channel(qGreen(colour)), channel(qBlue(colour)));
}

// Each tool's pointer: a cross with a small picture of the tool beside it.
QCursor ToolCursor(CanvasTool tool) {
    // Pencil and Select use stock cursors, so only the other four tools draw a pixmap. Of those,
    // only Fill reaches the default branch below.
    if (tool == CanvasTool::Pencil)
        return Qt::PointingHandCursor;
    if (tool == CanvasTool::Select)
        return Qt::CrossCursor;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Each shape is drawn twice: a wide white pass, then a thin black pass over it, so the pointer
    // stays visible on light and dark ground. In the default branch the brush is set only for the
    // filled block and then cleared, so the next pass starts without a fill.
    for (const auto &[colour, width] : {std::pair{Qt::white, 3}, std::pair{Qt::black, 1}}) {
        painter.setPen(QPen(colour, width));
        painter.drawLine(8, 1, 8, 15);
        painter.drawLine(1, 8, 15, 8);
        switch (tool) {
        case CanvasTool::Line:
            painter.drawLine(18, 29, 29, 18);
            break;
        case CanvasTool::Rectangle:
            painter.drawRect(18, 18, 11, 9);
            break;
        case CanvasTool::Ellipse:
            painter.drawEllipse(18, 18, 11, 9);
            break;
        default:
            painter.setBrush(colour);
            painter.drawRect(18, 20, 10, 8);
            painter.setBrush(Qt::NoBrush);
            break;
        }
    }
    // The hotspot is the centre of the cross.
    return QCursor(pixmap, 8, 8);
}
} // namespace

// The cell count is clamped to 1..kCells. m_shown starts from the current looks, so the first
// FollowDocument repaints only what changed after construction. Mouse tracking lets hovering emit
// pointerOver with no button held. The opaque attribute holds because paintEvent fills its whole
// rectangle.
StudioCanvas::StudioCanvas(Document &document, QWidget *parent, int cells)
    : QWidget(parent), m_document(document), m_cells(std::clamp(cells, 1, kCells)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(ToolCursor(m_tool));
    m_shown = Looks();
    connect(&m_document, &Document::changed, this, &StudioCanvas::FollowDocument);
}

// Any gesture is abandoned without its release. Writes it already made stay in the document.
// m_overSelection is cleared because the tool's own cursor is set here.
void StudioCanvas::SetTool(CanvasTool tool) {
    m_tool = tool;
    m_gesture = Gesture::None;
    m_keyGesture = false;
    m_overSelection = false;
    setCursor(ToolCursor(tool));
}

void StudioCanvas::SetGrid(bool grid) {
    if (grid != m_grid) {
        m_grid = grid;
        update();
    }
}

// Going through FollowDocument repaints only the dots whose look changes between kUnlit and
// kOnion.
void StudioCanvas::SetOnionSkin(bool on) {
    if (on != m_onionSkin) {
        m_onionSkin = on;
        FollowDocument();
    }
}

void StudioCanvas::ZoomIn() {
    m_fitting = false;
    // upper_bound finds the first step strictly above the current size. Past the last step the
    // size becomes kMaxDotPixels, and SetDotPixels then does nothing when already at 64.
    const auto *next = std::upper_bound(std::begin(kZoomSteps), std::end(kZoomSteps), m_dotPixels);
    SetDotPixels(next == std::end(kZoomSteps) ? kMaxDotPixels : *next);
}

void StudioCanvas::ZoomOut() {
    m_fitting = false;
    // lower_bound finds the first step at or above the current size, so the step before it is
    // strictly smaller. At 8 or below the size becomes kMinDotPixels.
    const auto *below = std::lower_bound(std::begin(kZoomSteps), std::end(kZoomSteps), m_dotPixels);
    SetDotPixels(below == std::begin(kZoomSteps) ? kMinDotPixels : *(below - 1));
}

void StudioCanvas::ZoomToFit() {
    m_fitting = true;
    FitToSize();
    // The smallest size is enough now: a scroll area around the canvas need not scroll.
    updateGeometry();
}

void StudioCanvas::FitToSize() {
    // SizeFor(1) is the content size per pixel of dot size, so integer division gives the largest
    // dot size that fits each axis. With 8 cells of 6 spans each, a 1000-pixel width allows 1000 /
    // 48 = 20. The smaller of the two axes wins, clamped to 8..64.
    const QSize one = SizeFor(1);
    const int fit = std::min(width() / one.width(), height() / one.height());
    SetDotPixels(std::clamp(fit, kMinDotPixels, kMaxDotPixels));
}

void StudioCanvas::SetDotPixels(int dotPixels) {
    if (dotPixels == m_dotPixels)
        return;
    m_dotPixels = dotPixels;
    // While fitting, the dot size follows the widget's size, so the layout is not asked to change;
    // minimumSizeHint stays at kMinDotPixels anyway.
    if (!m_fitting)
        updateGeometry();
    update();
    emit zoomChanged(dotPixels);
}

QSize StudioCanvas::SizeFor(int dotPixels) const {
    // The cells' spans less the gap after the last, and half a dot of margin on each side.
    return QSize(m_cells * kCellSpan * dotPixels, (kPictureHeight + 1) * dotPixels);
}

// After ClippedSelection, the width is cut so the selection ends at the last shown column. A
// selection starting past that column gets a width of zero or less, which SetSelection turns into
// no selection.
PictureSelection StudioCanvas::Shown(PictureSelection selection) const {
    selection = ClippedSelection(selection);
    selection.width = std::min(selection.width, Width() - selection.left);
    return selection;
}

QSize StudioCanvas::sizeHint() const { return SizeFor(m_dotPixels); }

QSize StudioCanvas::minimumSizeHint() const {
    // While fitting, the layout may shrink the canvas to the smallest zoom. Otherwise the current
    // zoom is the minimum, so a surrounding scroll area scrolls instead.
    return SizeFor(m_fitting ? kMinDotPixels : m_dotPixels);
}

void StudioCanvas::resizeEvent(QResizeEvent *event) {
    if (m_fitting)
        FitToSize();
    QWidget::resizeEvent(event);
}

QPoint StudioCanvas::Origin() const {
    // Centred when there is room, else half a dot from the top left.
    const QSize content = SizeFor(m_dotPixels);
    // With 16-pixel dots and a widget 100 pixels wider than the content, x is 8 + 50 = 58.
    const int margin = m_dotPixels / 2;
    return QPoint(margin + std::max(0, (width() - content.width()) / 2),
                  margin + std::max(0, (height() - content.height()) / 2));
}

QRect StudioCanvas::DotRect(PicturePoint dot) const {
    const QPoint origin = Origin();
    // Counts dot widths from the origin, adding one gap per earlier cell. With 5 columns, dot 7 is
    // column 1 of cell 1, so it sits at 1 * 6 + 2 = 8.
    const int column = (dot.x / kColumns) * kCellSpan + dot.x % kColumns;
    return QRect(origin.x() + column * m_dotPixels, origin.y() + dot.y * m_dotPixels, m_dotPixels,
                 m_dotPixels);
}

std::optional<PicturePoint> StudioCanvas::DotAt(QPoint point) const {
    const QPoint offset = point - Origin();
    const int span = FloorDiv(offset.x(), m_dotPixels);
    const int row = FloorDiv(offset.y(), m_dotPixels);
    // Rejects points before the first dot, the trailing gap of the last cell, any gap column (span
    // % 6 == 5) and rows off the picture. Span 8 maps back to 8 / 6 * 5 + 8 % 6 = 7, the inverse
    // of DotRect.
    if (span < 0 || span >= m_cells * kCellSpan - 1 || span % kCellSpan == kColumns || row < 0 ||
        row >= kPictureHeight)
        return std::nullopt;
    return PicturePoint{span / kCellSpan * kColumns + span % kCellSpan, row};
}

PicturePoint StudioCanvas::NearestDot(QPoint point) const {
    const QPoint offset = point - Origin();
    // In half dots, so that the left half of a gap goes to the dot before it.
    const int halves = FloorDiv(2 * offset.x(), m_dotPixels);
    // The cell is found from half dots; column 5 inside it is the gap. With 16-pixel dots, offset
    // 82 gives halves 10, which is even, so x = 4 (the last dot of cell 0). Offset 88 gives halves
    // 11, which is odd, so x = 5 (the first dot of cell 1).
    const int cell = FloorDiv(halves, 2 * kCellSpan);
    const int column = std::min((halves - cell * 2 * kCellSpan) / 2, kColumns);
    // Points off the picture give negative or too-large coordinates, and y is not clamped at all,
    // so the shape functions clip there.
    const int x = cell * kColumns + column - (column == kColumns && halves % 2 == 0 ? 1 : 0);
    // Past the last cell shown only where the picture goes on, so that a shape is clipped there.
    return PicturePoint{m_cells < kCells ? std::min(x, Width() - 1) : x,
                        FloorDiv(offset.y(), m_dotPixels)};
}

QRect StudioCanvas::SelectionRect(PictureSelection selection) const {
    // The union of the first and last dots' squares spans any gaps between cells.
    return DotRect({selection.left, selection.top})
        .united(
            DotRect({selection.left + selection.width - 1, selection.top + selection.height - 1}));
}

bool StudioCanvas::InsideSelection(QPoint point) const {
    return m_selection && SelectionRect(*m_selection).contains(point);
}

std::array<StudioCanvas::DotLook, kDots> StudioCanvas::Looks() {
    const Sequence &frames = m_document.Frames();
    const DotMatrixFrame *previous =
        m_onionSkin && frames.Current() > 0 ? &frames.At(frames.Current() - 1).frame : nullptr;
    const DotMatrixFrame &live = m_document.Live();
    std::array<DotLook, kDots> looks{};
    // A lit dot wins over the onion look. The previous frame is used only with onion skin on and a
    // frame before the current one. The array is in DotMatrixFrame's index order, not picture
    // order.
    for (int index = 0; index < kDots; ++index)
        looks[index] = live.DotAt(index) != 0                    ? kLit
                       : previous && previous->DotAt(index) != 0 ? kOnion
                                                                 : kUnlit;
    return looks;
}

void StudioCanvas::FollowDocument() {
    const auto looks = Looks();
    QRect changed;
    for (int x = 0; x < Width(); ++x)
        for (int y = 0; y < kPictureHeight; ++y) {
            // Only the shown columns are compared. The union of the changed squares' bounding box
            // is repainted as a single rectangle.
            const int index = DotMatrixFrame::Index(x / kColumns, y, x % kColumns);
            if (looks[index] != m_shown[index])
                changed |= DotRect({x, y});
        }
    // Stored in full, hidden cells included, so the next comparison starts from these looks.
    m_shown = looks;
    if (!changed.isEmpty())
        update(changed);
}

void StudioCanvas::MakeSprites() {
    const qreal ratio = devicePixelRatioF();
    // The sprites are rebuilt only when the zoom, the screen's pixel ratio or the grid setting has
    // changed since the last build.
    if (m_spriteDotPixels == m_dotPixels && m_spriteRatio == ratio && m_spriteGrid == m_grid)
        return;
    m_spriteDotPixels = m_dotPixels;
    m_spriteRatio = ratio;
    m_spriteGrid = m_grid;
    // With 16-pixel dots at ratio 1.5, each sprite is 24 device pixels square.
    const int device = int(std::lround(m_dotPixels * ratio));
    m_sprites[kLit] = Sprite(device, ratio, LedShape::Lit);
    m_sprites[kUnlit] = Sprite(device, ratio, m_grid ? LedShape::Ring : LedShape::Blank);
    // The previous frame's LED faded, with the grid's ring drawn over it.
    QImage onion = m_sprites[kLit].copy();
    // Black pixels of the unlit sprite are copied as they are. Every other pixel is the lit
    // sprite's pixel, faded.
    for (int y = 0; y < device; ++y) {
        auto *line = reinterpret_cast<QRgb *>(onion.scanLine(y));
        const auto *unlit = reinterpret_cast<const QRgb *>(m_sprites[kUnlit].constScanLine(y));
        for (int x = 0; x < device; ++x)
            line[x] = unlit[x] == qRgb(0, 0, 0) ? unlit[x] : Faded(line[x]);
    }
    m_sprites[kOnion] = onion;
}

void StudioCanvas::paintEvent(QPaintEvent *event) {
    // The sprites must match the current zoom and ratio before any square is drawn. The looks are
    // read fresh rather than taken from m_shown.
    MakeSprites();
    const auto looks = Looks();
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    for (int x = 0; x < Width(); ++x)
        for (int y = 0; y < kPictureHeight; ++y) {
            const QRect square = DotRect({x, y});
            // Only squares touching the exposed region are drawn, so a repaint of a few changed
            // dots copies only those sprites.
            if (event->region().intersects(square))
                painter.drawImage(
                    square.topLeft(),
                    m_sprites[looks[DotMatrixFrame::Index(x / kColumns, y, x % kColumns)]]);
        }
    if (m_selection) {
        // The half-pixel inset puts the 1-pixel pen on pixel centres inside the dots' squares.
        // White under a dashed black line keeps the outline visible over lit and unlit dots alike.
        const QRectF outline = QRectF(SelectionRect(*m_selection)).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(outline);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(outline);
    }
    if (hasFocus()) {
        const QColor highlight = palette().color(QPalette::Highlight);
        painter.setPen(QPen(highlight, 2));
        // The cursor square is drawn with a 2-pixel pen inset by 1, so the line stays inside the
        // dot's square.
        painter.drawRect(QRectF(CursorRect()).adjusted(1, 1, -1, -1));
        painter.setPen(QPen(highlight, 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void StudioCanvas::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        // A mouse press takes over from a Space gesture. BeginGesture replaces it, and its writes
        // so far stay as they stand.
        m_keyGesture = false;
        BeginGesture(event->position().toPoint());
    }
    QWidget::mousePressEvent(event);
}

void StudioCanvas::mouseMoveEvent(QMouseEvent *event) {
    const QPoint point = event->position().toPoint();
    const auto dot = DotAt(point);
    // pointerOver is emitted only when the dot under the pointer changes, including moves onto or
    // off every dot.
    if (dot.has_value() != m_hovered.has_value() ||
        (dot && (dot->x != m_hovered->x || dot->y != m_hovered->y))) {
        m_hovered = dot;
        emit pointerOver(dot);
    }
    if (event->buttons() & Qt::LeftButton)
        ContinueGesture(point);
    else
        UpdateCursorShape(point);
    QWidget::mouseMoveEvent(event);
}

void StudioCanvas::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        EndGesture(point);
        UpdateCursorShape(point);
    }
    QWidget::mouseReleaseEvent(event);
}

void StudioCanvas::leaveEvent(QEvent *event) {
    if (m_hovered) {
        m_hovered.reset();
        emit pointerOver(std::nullopt);
    }
    QWidget::leaveEvent(event);
}

void StudioCanvas::UpdateCursorShape(QPoint point) {
    // Only on a change: the tools' cursors are drawn afresh each time they are set.
    const bool overSelection = m_tool == CanvasTool::Select && InsideSelection(point);
    if (overSelection == m_overSelection)
        return;
    m_overSelection = overSelection;
    setCursor(overSelection ? QCursor(Qt::SizeAllCursor) : ToolCursor(m_tool));
}

void StudioCanvas::BeginGesture(QPoint point) {
    m_gesture = Gesture::None;
    m_stepOpen = false;
    // m_before is the frame that Shape and Moving redraw from on each move. The write count is the
    // baseline for noticing outside writes.
    m_selectionBefore = m_selection;
    m_lastPoint = point;
    // Select uses NearestDot, so a drag may start in a gap or beside the picture. The drawing
    // tools need a dot under the point.
    m_pressDot = NearestDot(point);
    m_before = m_document.Live();
    m_gestureWrites = m_document.Live().Writes();
    const auto dot = DotAt(point);
    if (dot) {
        m_cursor = *dot;
        // The new value is the opposite of the pressed dot's value. A press off every dot keeps
        // the previous cursor and value.
        m_value = PictureDot(m_document.Live(), dot->x, dot->y) == 0 ? 1 : 0;
    }
    switch (m_tool) {
    case CanvasTool::Pencil:
        if (dot) {
            m_gesture = Gesture::Stroke;
            GestureWrite(
                [&](DotMatrixFrame &frame) { SetPictureDot(frame, dot->x, dot->y, m_value); });
        }
        break;
    case CanvasTool::Line:
    case CanvasTool::Rectangle:
    case CanvasTool::Ellipse:
        if (dot) {
            m_gesture = Gesture::Shape;
            GestureWrite([&](DotMatrixFrame &frame) { DrawShape(frame, *dot); });
        }
        break;
    case CanvasTool::Fill:
        // Fill makes one Edit and sets no gesture, so later moves and the release do nothing.
        if (dot)
            m_document.Edit([&](DotMatrixFrame &frame) {
                // The cells not shown hold the new value while the fill runs, so that it cannot
                // flow through them; they keep their own dots.
                DotMatrixFrame filled = frame;
                for (int x = Width(); x < kPictureWidth; ++x)
                    for (int y = 0; y < kPictureHeight; ++y)
                        SetPictureDot(filled, x, y, m_value);
                FloodFill(filled, *dot, m_value);
                // Only the shown columns are copied back, so hidden cells keep their own dots.
                for (int x = 0; x < Width(); ++x)
                    for (int y = 0; y < kPictureHeight; ++y)
                        SetPictureDot(frame, x, y, PictureDot(filled, x, y));
            });
        break;
    case CanvasTool::Select:
        if (InsideSelection(point)) {
            m_gesture = Gesture::Moving;
            m_movedSelection = *m_selection;
        } else {
            m_gesture = Gesture::Selecting;
            SetSelection(SelectionBetween(m_pressDot, m_pressDot));
        }
        break;
    }
}

void StudioCanvas::ContinueGesture(QPoint point) {
    if (m_gesture == Gesture::None)
        return;
    // Something else wrote since the gesture's last write. The gesture stops without writing over
    // that change.
    if (m_document.Live().Writes() != m_gestureWrites) {
        m_gesture = Gesture::None;
        return;
    }
    const PicturePoint dot = NearestDot(point);
    switch (m_gesture) {
    case Gesture::Stroke:
        StrokeTo(point);
        break;
    case Gesture::Shape:
        // Each move restarts from m_before, so the shape from the previous pointer position does
        // not remain.
        GestureWrite([&](DotMatrixFrame &frame) {
            frame = m_before;
            DrawShape(frame, dot);
        });
        break;
    case Gesture::Selecting:
        SetSelection(SelectionBetween(m_pressDot, dot));
        break;
    case Gesture::Moving: {
        // The move is always from the selection as it was at the press, by the offset from the
        // pressed dot to the current one. The trimmed result becomes the new selection.
        PictureSelection moved = m_movedSelection;
        GestureWrite([&](DotMatrixFrame &frame) {
            frame = m_before;
            moved = Shown(
                MoveSelection(frame, m_movedSelection, dot.x - m_pressDot.x, dot.y - m_pressDot.y));
        });
        SetSelection(moved);
        break;
    }
    case Gesture::None:
        break;
    }
    m_lastPoint = point;
}

void StudioCanvas::EndGesture(QPoint point) {
    // The release point is applied as a last move before the gesture closes.
    ContinueGesture(point);
    // A click that selects no more than the pressed dot drops the selection.
    if (m_gesture == Gesture::Selecting) {
        const PicturePoint dot = NearestDot(point);
        if (dot.x == m_pressDot.x && dot.y == m_pressDot.y)
            SetSelection(std::nullopt);
    }
    m_gesture = Gesture::None;
    m_keyGesture = false;
}

void StudioCanvas::KeyGestureToggle() {
    // The centre of the cursor's square makes DotAt and NearestDot both give the cursor's dot.
    const QPoint point = CursorRect().center();
    if (KeyGestureOpen()) {
        EndGesture(point);
        return;
    }
    BeginGesture(point);
    m_keyGesture = true;
    // The pencil's toggle and the fill are a press and its release in one.
    if (m_tool == CanvasTool::Pencil || m_tool == CanvasTool::Fill)
        EndGesture(point);
}

void StudioCanvas::CancelKeyGesture() {
    // Only while the gesture's step is still the last one: an undo or the other window may have
    // ended the gesture already.
    if (m_stepOpen && m_document.Live().Writes() == m_gestureWrites)
        m_document.DropLastStep();
    SetSelection(m_selectionBefore);
    m_gesture = Gesture::None;
    m_keyGesture = false;
}

// The first write goes through Edit and becomes the undo step. If Edit reports no step, the next
// write tries Edit again. Later writes change the live frame in place and only Refresh. Storing
// the count afterwards keeps the gesture's own writes from looking like someone else's.
void StudioCanvas::GestureWrite(const std::function<void(DotMatrixFrame &)> &change) {
    if (!m_stepOpen) {
        m_stepOpen = m_document.Edit(change);
    } else {
        change(m_document.Live());
        m_document.Refresh();
    }
    m_gestureWrites = m_document.Live().Writes();
}

void StudioCanvas::StrokeTo(QPoint point) {
    // Walked pixel by pixel, as the field's stroke is, so a fast pointer leaves no gaps.
    const int dx = std::abs(point.x() - m_lastPoint.x());
    // Walks widget pixels from m_lastPoint to point with integer Bresenham steps, skipping the
    // start, which the press or the previous move already wrote. From (0, 0) to (3, 1) it visits
    // (1, 0), (2, 1) and (3, 1).
    const int dy = -std::abs(point.y() - m_lastPoint.y());
    const int stepX = m_lastPoint.x() < point.x() ? 1 : -1;
    const int stepY = m_lastPoint.y() < point.y() ? 1 : -1;
    DotMatrixFrame &frame = m_document.Live();
    int error = dx + dy;
    QPoint at = m_lastPoint;
    bool wrote = false;
    while (at != point) {
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            at.rx() += stepX;
        }
        if (twice <= dx) {
            error += dx;
            at.ry() += stepY;
        }
        // Pixels in gaps or off the picture write nothing, and neither does a dot already at the
        // stroke's value.
        if (const auto dot = DotAt(at); dot && PictureDot(frame, dot->x, dot->y) != m_value) {
            SetPictureDot(frame, dot->x, dot->y, m_value);
            wrote = true;
        }
    }
    // The document is told only when a dot changed. The write count is then taken again, since
    // these writes bypass GestureWrite.
    if (wrote) {
        m_document.Refresh();
        m_gestureWrites = frame.Writes();
    }
}

void StudioCanvas::DrawShape(DotMatrixFrame &frame, PicturePoint to) const {
    switch (m_tool) {
    case CanvasTool::Line:
        DrawLine(frame, m_pressDot, to, m_value);
        break;
    case CanvasTool::Rectangle:
        DrawRectangle(frame, m_pressDot, to, m_value, m_style);
        break;
    case CanvasTool::Ellipse:
        DrawEllipse(frame, m_pressDot, to, m_value, m_style);
        break;
    default:
        break;
    }
}

bool StudioCanvas::HasSelection() const { return m_selection.has_value(); }

void StudioCanvas::SetSelection(std::optional<PictureSelection> selection) {
    // A selection of width zero or less counts as none. An unchanged selection returns before any
    // repaint or signal.
    if (selection && selection->width <= 0)
        selection.reset();
    const bool had = m_selection.has_value();
    if (had == selection.has_value() && (!had || *m_selection == *selection))
        return;
    // The outline is drawn on the dots' edges: repaint both outlines with a pixel to spare.
    if (had)
        update(SelectionRect(*m_selection).adjusted(-1, -1, 1, 1));
    m_selection = selection;
    if (m_selection)
        update(SelectionRect(*m_selection).adjusted(-1, -1, 1, 1));
    // Without a selection the move cursor no longer applies, so the shape is recomputed at the
    // pointer's current position.
    if (m_overSelection && !m_selection)
        UpdateCursorShape(mapFromGlobal(QCursor::pos()));
    // The signal reports only gaining or losing a selection, not a move or resize.
    if (had != m_selection.has_value())
        emit selectionChanged(m_selection.has_value());
}

void StudioCanvas::EditSelection(
    const std::function<void(DotMatrixFrame &, PictureSelection)> &change) {
    if (!m_selection)
        return;
    const PictureSelection selection = *m_selection;
    m_document.Edit([&](DotMatrixFrame &frame) { change(frame, selection); });
}

void StudioCanvas::CopySelection() {
    if (m_selection)
        m_clip = ::CopySelection(m_document.Live(), *m_selection);
}

void StudioCanvas::CutSelection() {
    CopySelection();
    DeleteSelection();
}

void StudioCanvas::Paste() {
    if (m_clip.dots.empty())
        return;
    // The paste goes to the selection's top left, or to the picture's origin without one. Its
    // rectangle, trimmed to the shown columns, becomes the selection.
    const PicturePoint at =
        m_selection ? PicturePoint{m_selection->left, m_selection->top} : PicturePoint{0, 0};
    m_document.Edit([&](DotMatrixFrame &frame) { PasteClip(frame, m_clip, at); });
    SetSelection(Shown({at.x, at.y, m_clip.width, m_clip.height}));
}

// Each of these goes through EditSelection: nothing happens without a selection, and otherwise the
// change is one Edit.
void StudioCanvas::DeleteSelection() { EditSelection(::DeleteSelection); }
void StudioCanvas::MirrorSelectionLeftRight() { EditSelection(::MirrorSelectionLeftRight); }
void StudioCanvas::MirrorSelectionTopBottom() { EditSelection(::MirrorSelectionTopBottom); }
void StudioCanvas::InvertSelection() { EditSelection(::InvertSelection); }

QRect StudioCanvas::CursorRect() const { return DotRect(m_cursor); }

void StudioCanvas::MoveCursor(int dx, int dy) {
    // With Select idle, each arrow moves the selection's dots as one Edit. The cursor below then
    // moves by the same amount, clamped to the shown dots.
    if (m_tool == CanvasTool::Select && m_selection && m_gesture == Gesture::None) {
        PictureSelection moved = *m_selection;
        m_document.Edit([&](DotMatrixFrame &frame) {
            moved = Shown(MoveSelection(frame, *m_selection, dx, dy));
        });
        SetSelection(moved);
    }
    // The old and new cursor squares are both repainted.
    update(CursorRect());
    m_cursor.x = std::clamp(m_cursor.x + dx, 0, Width() - 1);
    m_cursor.y = std::clamp(m_cursor.y + dy, 0, kPictureHeight - 1);
    update(CursorRect());
    if (KeyGestureOpen())
        ContinueGesture(CursorRect().center());
}

void StudioCanvas::keyPressEvent(QKeyEvent *event) {
    // Keys with any modifier other than the keypad's go to QWidget, so shortcuts are handled
    // elsewhere; keypad arrows and Enter still work here.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        MoveCursor(-1, 0);
        break;
    case Qt::Key_Right:
        MoveCursor(1, 0);
        break;
    case Qt::Key_Up:
        MoveCursor(0, -1);
        break;
    case Qt::Key_Down:
        MoveCursor(0, 1);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        KeyGestureToggle();
        break;
    case Qt::Key_Delete:
        DeleteSelection();
        break;
    case Qt::Key_Escape:
        // Escape first cancels a Space gesture, then drops a selection. With neither, the ignored
        // event goes on to the parent widget.
        if (KeyGestureOpen()) {
            CancelKeyGesture();
            break;
        }
        if (!m_selection) {
            event->ignore();
            return;
        }
        SetSelection(std::nullopt);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
}

void StudioCanvas::wheelEvent(QWheelEvent *event) {
    // Without Ctrl the event is ignored, so a surrounding scroll area can scroll.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // Fine-grained wheels send parts of a notch; a step is taken for each whole notch.
    m_wheelDelta += event->angleDelta().y();
    while (m_wheelDelta >= QWheelEvent::DefaultDeltasPerStep) {
        m_wheelDelta -= QWheelEvent::DefaultDeltasPerStep;
        ZoomIn();
    }
    while (m_wheelDelta <= -QWheelEvent::DefaultDeltasPerStep) {
        m_wheelDelta += QWheelEvent::DefaultDeltasPerStep;
        ZoomOut();
    }
    event->accept();
}

void StudioCanvas::focusInEvent(QFocusEvent *event) {
    // The keyboard cursor and the focus border appear only with focus, so gaining or losing focus
    // repaints the whole widget.
    update();
    QWidget::focusInEvent(event);
}

void StudioCanvas::focusOutEvent(QFocusEvent *event) {
    update();
    QWidget::focusOutEvent(event);
}
