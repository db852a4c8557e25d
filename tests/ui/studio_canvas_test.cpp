/*
 * Drives a StudioCanvas with simulated mouse, key and wheel events and checks the dots it leaves
 * in the document's frames. Each test builds a Canvas, which holds a live DotMatrixFrame, a
 * Document over it and the widget over the document, and shows it before any event is sent.
 * Pictures are written as seven rows of eight five-column cells, and FrameOf turns them into
 * frames to compare with both the live frame and the sequence's current frame. Table-driven slots
 * pair a tool, style or action with an expected picture and a count of undo steps, then undo back
 * to the start. Other slots check the zoom steps, the mapping between pixels and dots, how one dot
 * is painted and that document changes repaint.
 */
#include "app/document.h"
#include "tests/support/picture.h"
#include "ui/widgets/studio_canvas.h"

#include <QSignalSpy>
#include <QtTest>
#include <functional>

// Registering these lets QTest data columns and QFETCH carry them as QVariant values; Action is
// registered after the namespace that defines it.
Q_DECLARE_METATYPE(Picture)
Q_DECLARE_METATYPE(CanvasTool)
Q_DECLARE_METATYPE(ShapeStyle)

namespace {
// Seven rows of 40 dots, written as eight cells of five columns split by bars, with '#' for a lit
// dot: column x is mark x % 5 of cell x / 5, so x 7 is the third mark of the second cell.
constexpr Picture kEmpty = {
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
};
// An outline from x 3 to 6 and y 1 to 3; its inside columns 4 and 5 lie in different cells, so a
// fill inside it has to cross the gap.
constexpr Picture kBox = {
    ".....|.....|.....|.....|.....|.....|.....|.....",
    "...##|##...|.....|.....|.....|.....|.....|.....",
    "...#.|.#...|.....|.....|.....|.....|.....|.....",
    "...##|##...|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
};
// The same rectangle with its inside lit: both a filled rectangle and a fill inside kBox must give
// it.
constexpr Picture kFilledBox = {
    ".....|.....|.....|.....|.....|.....|.....|.....",
    "...##|##...|.....|.....|.....|.....|.....|.....",
    "...##|##...|.....|.....|.....|.....|.....|.....",
    "...##|##...|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
};
// The ellipse from 0, 0 to 6, 6.
constexpr Picture kRing = {
    "..###|.....|.....|.....|.....|.....|.....|.....",
    ".#...|#....|.....|.....|.....|.....|.....|.....",
    "#....|.#...|.....|.....|.....|.....|.....|.....",
    "#....|.#...|.....|.....|.....|.....|.....|.....",
    "#....|.#...|.....|.....|.....|.....|.....|.....",
    ".#...|#....|.....|.....|.....|.....|.....|.....",
    "..###|.....|.....|.....|.....|.....|.....|.....",
};
// An L, which every mirror and move changes.
constexpr Picture kEll = {
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".#...|.....|.....|.....|.....|.....|.....|.....",
    ".###.|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
};

// Fields are built in declaration order: document is built from live and canvas from document, so
// this order is needed.
struct Canvas {
    // At the default 16 pixels a dot the 40 columns and 7 cell gaps take 752 pixels, so 1000 by
    // 200 holds the picture; grabs and mouse events need the window exposed first.
    explicit Canvas(const Picture &start) : live(FrameOf(start)) {
        canvas.resize(1000, 200);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    }

    // The centre of a dot's square in widget pixels, so an event lands in the dot and not near a
    // gap.
    QPoint At(QPoint dot) const { return canvas.DotRect({dot.x(), dot.y()}).center(); }

    // A press, moves and a release of the left button over the dots of path.
    void Drag(const QList<QPoint> &path) {
        // A one-point path is a click: press and release on the same dot with no move; longer
        // paths move through every later point, the last included, before releasing there.
        QTest::mousePress(&canvas, Qt::LeftButton, {}, At(path.first()));
        for (qsizetype k = 1; k < path.size(); ++k)
            QTest::mouseMove(&canvas, At(path[k]));
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, At(path.last()));
    }

    QRgb Pixel(QPoint point) { return canvas.grab().toImage().pixel(point); }

    DotMatrixFrame live;
    // Tests compare live, where the edits land, separately from the document's current sequence
    // frame.
    Document document{live};
    StudioCanvas canvas{document};
};

using Action = std::function<void(Canvas &)>;

// One press and release of key, sent to the canvas widget.
void Key(Canvas &c, Qt::Key key) { QTest::keyClick(&c.canvas, key); }

// Keys spelt one character each: arrows < > ^ v, s Space, e Enter, x Escape.
void Type(Canvas &c, const QString &keys) {
    // Built once and shared by every call.
    static const QHash<QChar, Qt::Key> names = {
        {'<', Qt::Key_Left},  {'>', Qt::Key_Right},  {'^', Qt::Key_Up},    {'v', Qt::Key_Down},
        {'s', Qt::Key_Space}, {'e', Qt::Key_Return}, {'x', Qt::Key_Escape}};
    for (QChar key : keys) {
        // An unmapped character fails the test, with the whole key string as the message so its
        // row can be found.
        QVERIFY2(names.contains(key), qPrintable(keys));
        Key(c, names[key]);
    }
}
} // namespace

// Lets a lambda over the Canvas travel through a data column, so each selection row runs its own
// steps.
Q_DECLARE_METATYPE(Action)

class StudioCanvasTest : public QObject {
    Q_OBJECT

private slots:
    // Rows of tool, shape style, start picture, mouse path in dot coordinates and expected
    // picture, each replayed by gestures() as one drag.
    void gestures_data() {
        QTest::addColumn<CanvasTool>("tool");
        QTest::addColumn<ShapeStyle>("style");
        QTest::addColumn<Picture>("start");
        QTest::addColumn<QList<QPoint>>("path");
        QTest::addColumn<Picture>("expected");
        const auto outline = ShapeStyle::Outline;
        // x 7 is the third mark of the second cell, y 2 the third row.
        const Picture dotAt7x2 = {
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|..#..|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
        };
        // Row 0 lit from x 0 to 9, the first two cells.
        const Picture bar = {
            "#####|#####|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
        };
        // A click lights a dark dot; the next row clicks the same dot when lit and darkens it.
        QTest::newRow("pencil click lights")
            << CanvasTool::Pencil << outline << kEmpty << QList<QPoint>{{7, 2}} << dotAt7x2;
        QTest::newRow("pencil click darkens")
            << CanvasTool::Pencil << outline << dotAt7x2 << QList<QPoint>{{7, 2}} << kEmpty;
        // One move straight across the gap: the dots between are crossed all the same.
        QTest::newRow("pencil drag across cells")
            << CanvasTool::Pencil << outline << kEmpty << QList<QPoint>{{3, 0}, {7, 0}}
            << Picture{
                   "...##|###..|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
               };
        // The first dot's state picks the stroke: starting on lit x 2 makes it dark, so x 2 to 6
        // go dark while x 0, 1 and 7 to 9 stay lit.
        QTest::newRow("pencil drag from a lit dot erases")
            << CanvasTool::Pencil << outline << bar << QList<QPoint>{{2, 0}, {6, 0}}
            << Picture{
                   "##...|..###|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
               };
        // The line shown on the way to (20, 3) is gone: only the last one stays.
        QTest::newRow("line to the release")
            << CanvasTool::Line << outline << kEmpty << QList<QPoint>{{0, 0}, {20, 3}, {6, 6}}
            << Picture{
                   "#....|.....|.....|.....|.....|.....|.....|.....",
                   ".#...|.....|.....|.....|.....|.....|.....|.....",
                   "..#..|.....|.....|.....|.....|.....|.....|.....",
                   "...#.|.....|.....|.....|.....|.....|.....|.....",
                   "....#|.....|.....|.....|.....|.....|.....|.....",
                   ".....|#....|.....|.....|.....|.....|.....|.....",
                   ".....|.#...|.....|.....|.....|.....|.....|.....",
               };
        // Only the press and the release set the corners: the swing out to (30, 5) leaves nothing,
        // and (3, 1) to (6, 3) gives kBox.
        QTest::newRow("rectangle outline across cells")
            << CanvasTool::Rectangle << outline << kEmpty << QList<QPoint>{{3, 1}, {30, 5}, {6, 3}}
            << kBox;
        // Dragged from the lower right corner to the upper left, yet the same rectangle as kBox
        // filled.
        QTest::newRow("rectangle filled") << CanvasTool::Rectangle << ShapeStyle::Filled << kEmpty
                                          << QList<QPoint>{{6, 3}, {3, 1}} << kFilledBox;
        // Pressed on a lit dot, the outline is drawn dark: rows 1 to 3 start lit from x 0 to 9, so
        // x 0 and 9 and the inside x 2 to 7 of row 2 stay lit.
        QTest::newRow("rectangle from a lit dot draws dark")
            << CanvasTool::Rectangle << outline
            << Picture{
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   "#####|#####|.....|.....|.....|.....|.....|.....",
                   "#####|#####|.....|.....|.....|.....|.....|.....",
                   "#####|#####|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
               }
            << QList<QPoint>{{1, 1}, {8, 3}}
            << Picture{
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   "#....|....#|.....|.....|.....|.....|.....|.....",
                   "#.###|###.#|.....|.....|.....|.....|.....|.....",
                   "#....|....#|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
               };
        // Press and release at opposite corners of the 7 by 7 box give kRing; the middle move
        // leaves no trace.
        QTest::newRow("ellipse") << CanvasTool::Ellipse << outline << kEmpty
                                 << QList<QPoint>{{0, 0}, {3, 3}, {6, 6}} << kRing;
        // Pressed at (4, 2), the fill spreads to (5, 2) across the cell gap.
        QTest::newRow("fill inside a box across cells")
            << CanvasTool::Fill << outline << kBox << QList<QPoint>{{4, 2}} << kFilledBox;
        // Fill pressed on a lit dot darkens its whole lit region, here every dot of the filled
        // box.
        QTest::newRow("fill a lit region dark")
            << CanvasTool::Fill << outline << kFilledBox << QList<QPoint>{{5, 3}} << kEmpty;
    }

    // Each gesture is one undo step, and the sequence (what the other window shows) has it.
    void gestures() {
        QFETCH(CanvasTool, tool);
        QFETCH(ShapeStyle, style);
        QFETCH(Picture, start);
        QFETCH(QList<QPoint>, path);
        QFETCH(Picture, expected);
        Canvas c(start);
        // Set before the drag, so the press starts the gesture with this tool and style.
        c.canvas.SetTool(tool);
        c.canvas.SetShapeStyle(style);
        // Spied before the drag: the document's changed signal must fire at least once during it.
        QSignalSpy changed(&c.document, &Document::changed);
        c.Drag(path);
        // Both the live frame and the sequence's current frame must hold the result.
        QCOMPARE(Drawn(c.live), Drawn(FrameOf(expected)));
        QCOMPARE(Drawn(c.document.Frames().CurrentFrame()), Drawn(FrameOf(expected)));
        QVERIFY(!changed.isEmpty());
        // Exactly one undo step: one Undo restores start and leaves nothing more, however many
        // moves the drag made.
        QVERIFY(c.document.Undo());
        QCOMPARE(Drawn(c.live), Drawn(FrameOf(start)));
        QVERIFY(!c.document.CanUndo());
    }

    // Rows of tool, style, start, keys in Type's one-character code, expected picture and the undo
    // steps the keys must leave; the keyboard cursor starts at (0, 0), as the rows' traces show.
    void keyGestures_data() {
        QTest::addColumn<CanvasTool>("tool");
        QTest::addColumn<ShapeStyle>("style");
        QTest::addColumn<Picture>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<Picture>("expected");
        QTest::addColumn<int>("steps");
        const auto outline = ShapeStyle::Outline;
        // The line from (0, 0) to (3, 3).
        const Picture diagonal = {
            "#....|.....|.....|.....|.....|.....|.....|.....",
            ".#...|.....|.....|.....|.....|.....|.....|.....",
            "..#..|.....|.....|.....|.....|.....|.....|.....",
            "...#.|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
        };
        // The L of kEll moved right and down by one.
        const Picture ellMoved = {
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            "..#..|.....|.....|.....|.....|.....|.....|.....",
            "..###|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
        };
        // Two downs and seven rights put the cursor on (7, 2); Space toggles that dot at once as
        // one step.
        QTest::newRow("pencil toggles at once")
            << CanvasTool::Pencil << outline << kEmpty << "vv>>>>>>>s"
            << Picture{
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|..#..|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
               }
            << 1;
        // The lines shown on the way, past the end and back, are gone.
        QTest::newRow("line follows the cursor")
            << CanvasTool::Line << outline << kEmpty << "s>>>>>>vvvv<<<^e" << diagonal << 1;
        // Ends on (3, 3) with no Enter: the open line already shows in both frames, and one undo
        // returns the start.
        QTest::newRow("line shows while open")
            << CanvasTool::Line << outline << kEmpty << "s>v>v>v" << diagonal << 1;
        // Space at (3, 1) starts it and Enter at (6, 3) ends it: the filled rectangle across cells
        // 0 and 1.
        QTest::newRow("rectangle filled across cells")
            << CanvasTool::Rectangle << ShapeStyle::Filled << kEmpty << ">>>vs>>>vve" << kFilledBox
            << 1;
        // Space can end a gesture too: started on (0, 0), ended on (6, 6).
        QTest::newRow("ellipse") << CanvasTool::Ellipse << outline << kEmpty << "s>>>>>>vvvvvvs"
                                 << kRing << 1;
        // Cursor on (4, 2), inside kBox, then Space fills.
        QTest::newRow("fill at the cursor")
            << CanvasTool::Fill << outline << kBox << ">>>>vvs" << kFilledBox << 1;
        // Selected by keys, then moved as a drag inside it would: one step for both.
        QTest::newRow("select, then move")
            << CanvasTool::Select << outline << kEll << ">vs>>vss>vs" << ellMoved << 1;
        // Escape after moving the cursor leaves the picture, and the undo and redo stacks, as they
        // were.
        QTest::newRow("line cancelled")
            << CanvasTool::Line << outline << kEmpty << "s>>vvx" << kEmpty << 0;
        QTest::newRow("ellipse cancelled before a move")
            << CanvasTool::Ellipse << outline << kEmpty << "sx" << kEmpty << 0;
        // The selection made from (1, 1) to (3, 2) is dragged by keys toward (4, 3), then Escape
        // puts the L back where it was.
        QTest::newRow("move cancelled")
            << CanvasTool::Select << outline << kEll << ">vs>>vss>vx" << kEll << 0;
        // No selection is left behind: the arrows after it move the cursor, not dots.
        QTest::newRow("selecting cancelled")
            << CanvasTool::Select << outline << kEll << ">vs>>vx<^>v" << kEll << 0;
    }

    // Space and Enter begin and end each tool's gesture at the keyboard cursor, the arrows drag
    // it, Escape cancels it; the sequence has the result as one undo step.
    void keyGestures() {
        QFETCH(CanvasTool, tool);
        QFETCH(ShapeStyle, style);
        QFETCH(Picture, start);
        QFETCH(QString, keys);
        QFETCH(Picture, expected);
        QFETCH(int, steps);
        Canvas c(start);
        c.canvas.SetTool(tool);
        c.canvas.SetShapeStyle(style);
        // Each character is one key click, sent in order.
        Type(c, keys);
        QCOMPARE(Drawn(c.live), Drawn(FrameOf(expected)));
        QCOMPARE(Drawn(c.document.Frames().CurrentFrame()), Drawn(FrameOf(expected)));
        // A cancelled gesture leaves nothing to redo either.
        if (steps == 0)
            QVERIFY(!c.document.CanRedo());
        // steps undos must each succeed and then leave nothing to undo, so the keys made exactly
        // that many steps.
        for (int k = 0; k < steps; ++k)
            QVERIFY(c.document.Undo());
        QVERIFY(!c.document.CanUndo());
        QCOMPARE(Drawn(c.live), Drawn(FrameOf(start)));
    }

    // offset is how far right of dot (4, 3)'s centre the release lands, in dot sizes; end is the x
    // the line must reach.
    void shapeEndsInAGap_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("end");
        // The gap after dot 4 runs from half a dot to one and a half dots right of its centre, so
        // 0.9 falls in its left half and 1.1 in its right.
        QTest::newRow("left half: the dot before") << 0.9 << 4;
        QTest::newRow("right half: the dot after") << 1.1 << 5;
    }

    // A drag that ends between two cells ends at the nearer dot beside the gap.
    void shapeEndsInAGap() {
        QFETCH(double, offset);
        QFETCH(int, end);
        Canvas c(kEmpty);
        c.canvas.SetTool(CanvasTool::Line);
        // int() truncates: at 16 pixels a dot, 0.9 gives 14 pixels and 1.1 gives 17, either side
        // of the gap's middle at 16.
        const QPoint release = c.At({4, 3}) + QPoint(int(offset * c.canvas.DotPixels()), 0);
        // Guards the premise: the release point must lie on no dot.
        QVERIFY(!c.canvas.DotAt(release));
        QTest::mousePress(&c.canvas, Qt::LeftButton, {}, c.At({0, 3}));
        QTest::mouseMove(&c.canvas, release);
        QTest::mouseRelease(&c.canvas, Qt::LeftButton, {}, release);
        DotMatrixFrame expected;
        // Expected: row 3 lit from x 0 to end.
        for (int x = 0; x <= end; ++x)
            SetPictureDot(expected, x, 3, 1);
        QCOMPARE(Drawn(c.live), Drawn(expected));
    }

    // For each tool but Select, a click in the gap between cells 0 and 1 must leave the picture
    // blank and add no undo step.
    void pressInAGapChangesNothing() {
        Canvas c(kEmpty);
        const QRect before = c.canvas.DotRect({4, 2});
        // Half a dot right of dot (4, 2)'s right edge: the middle of the dot-wide gap before x 5,
        // at the dot's height.
        const QPoint gap(before.right() + c.canvas.DotPixels() / 2, before.center().y());
        for (CanvasTool tool : {CanvasTool::Pencil, CanvasTool::Line, CanvasTool::Rectangle,
                                CanvasTool::Ellipse, CanvasTool::Fill}) {
            c.canvas.SetTool(tool);
            QTest::mouseClick(&c.canvas, Qt::LeftButton, {}, gap);
            QCOMPARE(Drawn(c.live), Drawn(FrameOf(kEmpty)));
            QVERIFY(!c.document.CanUndo());
        }
    }

    // Rows of an action run on the selection that selection() makes, the picture it must leave and
    // its undo steps. The selected part of kEll is a 3 by 2 clip: row 1 is '#..', row 2 is '###'.
    void selection_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<Picture>("expected");
        QTest::addColumn<int>("steps");
        // Pressed inside the selection, the drag moves it by the press-to-release offset, (7, 1):
        // its dots land at x 8 to 10, across into cell 2, and its old place goes dark.
        QTest::newRow("drag inside moves across cells")
            << Action([](Canvas &c) { c.Drag({{1, 1}, {5, 1}, {8, 2}}); })
            << Picture{
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|...#.|.....|.....|.....|.....|.....|.....",
                   ".....|...##|#....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
               }
            << 1;
        // Each arrow moves the selection one dot as its own undo step: right twice and down once
        // shift it by (2, 1).
        QTest::newRow("arrows move a dot a step")
            << Action([](Canvas &c) {
                   for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
                       Key(c, key);
               })
            << Picture{
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   "...#.|.....|.....|.....|.....|.....|.....|.....",
                   "...##|#....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
               }
            << 3;
        // Pasted opaque: the clip's dark dot darkens x 1, y 1.
        QTest::newRow("copy, paste at another selection")
            << Action([](Canvas &c) {
                   c.canvas.CopySelection();
                   // Selects x 0, y 1 to 2 instead; the clip is pasted whole at that selection's
                   // top left, (0, 1), wider than the one-column selection, and its dark mark
                   // darkens (1, 1).
                   c.Drag({{0, 1}, {0, 2}});
                   c.canvas.Paste();
               })
            << Picture{
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   "#....|.....|.....|.....|.....|.....|.....|.....",
                   "####.|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
               }
            << 1;
        QTest::newRow("copy, paste across cells")
            << Action([](Canvas &c) {
                   c.canvas.CopySelection();
                   // The paste at (23, 0) spans x 23 to 25, across the gap between cells 4 and 5,
                   // while the copied L stays in place.
                   c.Drag({{23, 0}, {24, 0}});
                   c.canvas.Paste();
               })
            << Picture{
                   ".....|.....|.....|.....|...#.|.....|.....|.....",
                   ".#...|.....|.....|.....|...##|#....|.....|.....",
                   ".###.|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
               }
            << 1;
        QTest::newRow("paste without a selection goes top left")
            << Action([](Canvas &c) {
                   c.canvas.CopySelection();
                   // Escape drops the selection but keeps the copied clip, so Paste puts it at (0,
                   // 0), over the L's row 1.
                   Key(c, Qt::Key_Escape);
                   c.canvas.Paste();
               })
            << Picture{
                   "#....|.....|.....|.....|.....|.....|.....|.....",
                   "###..|.....|.....|.....|.....|.....|.....|.....",
                   ".###.|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
               }
            << 1;
        // Two steps, the cut and the paste, which lands back at (1, 1) and restores kEll.
        QTest::newRow("cut, then paste back") << Action([](Canvas &c) {
            c.canvas.CutSelection();
            c.canvas.Paste();
        }) << kEll << 2;
        // Cut and the Delete key darken the selected dots; the whole L was inside, so nothing
        // stays lit.
        QTest::newRow("cut") << Action([](Canvas &c) { c.canvas.CutSelection(); }) << kEmpty << 1;
        QTest::newRow("delete key")
            << Action([](Canvas &c) { Key(c, Qt::Key_Delete); }) << kEmpty << 1;
        // Row 1 '#..' becomes '..#', putting the dot at x 3; row 2 reads the same both ways.
        QTest::newRow("mirror left-right")
            << Action([](Canvas &c) { c.canvas.MirrorSelectionLeftRight(); })
            << Picture{
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   "...#.|.....|.....|.....|.....|.....|.....|.....",
                   ".###.|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
               }
            << 1;
        // Rows 1 and 2 of the selection trade places.
        QTest::newRow("mirror top-bottom")
            << Action([](Canvas &c) { c.canvas.MirrorSelectionTopBottom(); })
            << Picture{
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".###.|.....|.....|.....|.....|.....|.....|.....",
                   ".#...|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
                   ".....|.....|.....|.....|.....|.....|.....|.....",
               }
            << 1;
        // Only the selected 3 by 2 dots flip: row 1 leaves x 2 and 3 lit, row 2 goes dark.
        QTest::newRow("invert") << Action([](Canvas &c) { c.canvas.InvertSelection(); })
                                << Picture{
                                       ".....|.....|.....|.....|.....|.....|.....|.....",
                                       "..##.|.....|.....|.....|.....|.....|.....|.....",
                                       ".....|.....|.....|.....|.....|.....|.....|.....",
                                       ".....|.....|.....|.....|.....|.....|.....|.....",
                                       ".....|.....|.....|.....|.....|.....|.....|.....",
                                       ".....|.....|.....|.....|.....|.....|.....|.....",
                                       ".....|.....|.....|.....|.....|.....|.....|.....",
                                   }
                                << 1;
        // After Escape none of these calls may change a dot or add a step, so the picture is still
        // kEll.
        QTest::newRow("nothing without a selection") << Action([](Canvas &c) {
            Key(c, Qt::Key_Escape);
            c.canvas.CutSelection();
            c.canvas.Paste();
            c.canvas.DeleteSelection();
            c.canvas.MirrorSelectionLeftRight();
            c.canvas.MirrorSelectionTopBottom();
            c.canvas.InvertSelection();
        }) << kEll << 0;
    }

    // With x 1-3, y 1-2 of the L selected by a drag of the select tool.
    void selection() {
        QFETCH(Action, action);
        QFETCH(Picture, expected);
        QFETCH(int, steps);
        // Dragged from (3, 2) back to (1, 1) via (2, 1): the corners' order does not matter, and x
        // 1 to 3, y 1 to 2 is selected.
        Canvas c(kEll);
        c.canvas.SetTool(CanvasTool::Select);
        c.Drag({{3, 2}, {2, 1}, {1, 1}});
        QVERIFY(c.canvas.HasSelection());
        // Selecting alone adds no undo step, so each row's count is its action's alone.
        QVERIFY(!c.document.CanUndo());
        action(c);
        QCOMPARE(Drawn(c.live), Drawn(FrameOf(expected)));
        for (int k = 0; k < steps; ++k)
            QVERIFY(c.document.Undo());
        QVERIFY(!c.document.CanUndo());
        QCOMPARE(Drawn(c.live), Drawn(FrameOf(kEll)));
    }

    void selectionComesAndGoes() {
        Canvas c(kEll);
        c.canvas.SetTool(CanvasTool::Select);
        QSignalSpy selected(&c.canvas, &StudioCanvas::selectionChanged);
        // The signal carries whether a selection exists and must alternate true, false, true,
        // false over two selections and their ends.
        c.Drag({{1, 1}, {3, 2}});
        // Hovering inside the selection shows the move cursor, outside it the cross.
        QTest::mouseMove(&c.canvas, c.At({2, 2}));
        QCOMPARE(c.canvas.cursor().shape(), Qt::SizeAllCursor);
        QTest::mouseMove(&c.canvas, c.At({9, 2}));
        QCOMPARE(c.canvas.cursor().shape(), Qt::CrossCursor);
        Key(c, Qt::Key_Escape);
        QVERIFY(!c.canvas.HasSelection());
        // A second selection, this one ended by a click outside it.
        c.Drag({{1, 1}, {3, 2}});
        // A click outside the selection selects nothing.
        QTest::mouseClick(&c.canvas, Qt::LeftButton, {}, c.At({9, 2}));
        QVERIFY(!c.canvas.HasSelection());
        QCOMPARE(selected.size(), 4);
        for (int k = 0; k < selected.size(); ++k)
            QCOMPARE(selected[k][0].toBool(), k % 2 == 0);
    }

    // Space and Enter toggle the cursor's dot, one step each; the cursor shows only with the
    // focus.
    void keyboardCursor() {
        Canvas c(kEmpty);
        // Key events reach the canvas and its cursor is drawn only with the window active and the
        // canvas focused.
        c.canvas.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&c.canvas));
        c.canvas.setFocus();
        QVERIFY(c.canvas.hasFocus());
        // Net moves: right 2 - 1 + 3 = 4, down 2 - 1 = 1, so the cursor ends on (4, 1).
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up,
                            Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right})
            Key(c, key);
        Key(c, Qt::Key_Space);
        const Picture lit = {
            ".....|.....|.....|.....|.....|.....|.....|.....",
            "....#|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
            ".....|.....|.....|.....|.....|.....|.....|.....",
        };
        QCOMPARE(Drawn(c.live), Drawn(FrameOf(lit)));
        const QImage focused = c.canvas.grab().toImage();
        // Enter toggles the same dot back dark; one Undo brings it back lit, so the toggle was its
        // own step.
        Key(c, Qt::Key_Return);
        QCOMPARE(Drawn(c.live), Drawn(FrameOf(kEmpty)));
        QVERIFY(c.document.Undo());
        QCOMPARE(Drawn(c.live), Drawn(FrameOf(lit)));
        // Without focus the canvas must paint differently; the grab taken with focus has the
        // highlight colour one pixel inside the cursor dot's corner.
        c.canvas.clearFocus();
        QVERIFY(c.canvas.grab().toImage() != focused);
        const QPoint cursorEdge = c.canvas.DotRect({4, 1}).topLeft() + QPoint(1, 1);
        QCOMPARE(focused.pixel(cursorEdge), c.canvas.palette().color(QPalette::Highlight).rgb());
    }

    // The sizes seen are 8, 12, 16, 24, 32, 48 and 64 pixels a dot, from a start of 16. Three zoom
    // outs give 12 and 8, the third emitting nothing; seven zoom ins climb to 64, the last
    // emitting nothing, so ten calls give eight signals.
    void zoomSteps() {
        Canvas c(kEmpty);
        QSignalSpy zoomed(&c.canvas, &StudioCanvas::zoomChanged);
        for (int k = 0; k < 3; ++k)
            c.canvas.ZoomOut();
        for (int k = 0; k < 7; ++k)
            c.canvas.ZoomIn();
        QList<int> sizes;
        for (const auto &signal : zoomed)
            sizes << signal[0].toInt();
        QCOMPARE(sizes, (QList<int>{12, 8, 12, 16, 24, 32, 48, 64}));
        QCOMPARE(c.canvas.DotPixels(), 64);
        // Size hint and minimum agree; the width covers 40 dots and 7 cell gaps a dot wide each,
        // more than 47 * 64 = 3008.
        QCOMPARE(c.canvas.sizeHint(), c.canvas.minimumSizeHint());
        QVERIFY(c.canvas.sizeHint().width() > 47 * 64);
    }

    // Widget size and the dot size ZoomToFit must pick; 21 shows it is not held to the zoom steps,
    // and the results stay between 8 and 64.
    void zoomToFit_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("dotPixels");
        // At 480 wide, 10 pixels a dot needs 47 * 10 = 470 for dots and gaps, while 11 would need
        // 517.
        QTest::newRow("width decides") << QSize(480, 200) << 10;
        QTest::newRow("height decides") << QSize(2000, 100) << 12;
        QTest::newRow("between steps") << QSize(1100, 170) << 21;
        QTest::newRow("too small") << QSize(200, 40) << 8;
        QTest::newRow("too large") << QSize(5000, 1000) << 64;
    }

    void zoomToFit() {
        QFETCH(QSize, size);
        QFETCH(int, dotPixels);
        Canvas c(kEmpty);
        c.canvas.resize(size);
        c.canvas.ZoomToFit();
        QCOMPARE(c.canvas.DotPixels(), dotPixels);
        // At the floor the picture can be larger than the widget, so containment is checked only
        // above kMinDotPixels.
        if (dotPixels > StudioCanvas::kMinDotPixels) {
            const QRect picture = c.canvas.DotRect({0, 0}).united(c.canvas.DotRect({39, 6}));
            QVERIFY(c.canvas.rect().contains(picture));
        }
        // Fitting follows the size until a step is chosen.
        c.canvas.resize(960, 200);
        // QTRY because the refit follows the resize: 960 is twice 480, so 20, twice the first
        // row's 10.
        QTRY_COMPARE(c.canvas.DotPixels(), 20);
        // Zooming in from a fitted 20 goes to the next step up, 24, and fitting stops following
        // the size.
        c.canvas.ZoomIn();
        QCOMPARE(c.canvas.DotPixels(), 24);
        c.canvas.resize(480, 200);
        // Lets the resize be handled; the dot size must stay at the chosen step.
        QTest::qWait(1);
        QCOMPARE(c.canvas.DotPixels(), 24);
    }

    // Without Ctrl a wheel event leaves the zoom at 16; with Ctrl 120 units is one step, and two
    // half notches of -60 add up to one.
    void ctrlWheelSteps() {
        Canvas c(kEmpty);
        // Sends a vertical wheel event over dot (5, 3) with an angle delta of delta and the given
        // modifiers.
        auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
            const QPointF at = c.At({5, 3});
            QWheelEvent event(at, c.canvas.mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(&c.canvas, &event);
        };
        wheel(120, Qt::NoModifier);
        QCOMPARE(c.canvas.DotPixels(), 16);
        wheel(120, Qt::ControlModifier);
        QCOMPARE(c.canvas.DotPixels(), 24);
        // Half a notch: no step yet; the next -60 completes it and goes back to 16.
        wheel(-60, Qt::ControlModifier);
        QCOMPARE(c.canvas.DotPixels(), 24);
        wheel(-60, Qt::ControlModifier);
        QCOMPARE(c.canvas.DotPixels(), 16);
    }

    // Every dot's square maps back to it, at every step; the gaps and margins map to none.
    void dotAt() {
        Canvas c(kEmpty);
        // Wide enough for the 3008 pixels of dots and gaps at 64 a dot, plus room around them.
        c.canvas.resize(4000, 600);
        for (int k = 0; k < 3; ++k)
            c.canvas.ZoomOut();
        // Walks the sizes from 8 to 64; ZoomIn runs after each pass.
        for (int step = 0; step < 7; ++step, c.canvas.ZoomIn()) {
            const int d = c.canvas.DotPixels();
            for (int x = 0; x < 40; ++x)
                for (int y = 0; y < 7; ++y) {
                    // Every dot's square is d by d, and its corners and centre map back to that
                    // dot.
                    const QRect square = c.canvas.DotRect({x, y});
                    QCOMPARE(square.size(), QSize(d, d));
                    for (QPoint point : {square.topLeft(), square.center(), square.bottomRight()}) {
                        const auto dot = c.canvas.DotAt(point);
                        QVERIFY(dot);
                        QCOMPARE(dot->x, x);
                        QCOMPARE(dot->y, y);
                    }
                }
            // Between the last dot of one cell and the first of the next lies a gap exactly d
            // wide, on row 3, in which no pixel maps to a dot.
            for (int cell = 0; cell < 7; ++cell) {
                const QRect last = c.canvas.DotRect({5 * cell + 4, 3});
                const QRect next = c.canvas.DotRect({5 * cell + 5, 3});
                QCOMPARE(next.left() - last.right() - 1, d);
                for (int x = last.right() + 1; x < next.left(); ++x)
                    QVERIFY(!c.canvas.DotAt({x, last.center().y()}));
            }
            // One pixel beyond the first and last dots, across and down, maps to no dot.
            const QRect first = c.canvas.DotRect({0, 0});
            const QRect end = c.canvas.DotRect({39, 6});
            for (QPoint outside :
                 {first.topLeft() - QPoint(1, 0), first.topLeft() - QPoint(0, 1),
                  end.bottomRight() + QPoint(1, 0), end.bottomRight() + QPoint(0, 1)})
                QVERIFY(!c.canvas.DotAt(outside));
        }
    }

    // Per row: grid and onion skin switches, whether the dot is lit in the other frame and in the
    // shown one, which index is shown, and the colour names expected at the dot's centre and on
    // its ring.
    void looks_data() {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<bool>("onion");
        QTest::addColumn<bool>("litBefore");
        QTest::addColumn<bool>("lit");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("ring");
        // A lit dot is red with a black ring under the grid; unlit it is white, and without the
        // grid the ring takes the centre's colour.
        QTest::newRow("lit") << true << false << false << true << 1 << "red"
                             << "black";
        QTest::newRow("unlit, grid") << true << false << false << false << 1 << "white"
                                     << "black";
        QTest::newRow("unlit, no grid") << false << false << false << false << 1 << "white"
                                        << "white";
        // With onion skin the previous frame's lit dot shows faint under the dark current one, and
        // the faint colour reaches the ring without the grid.
        QTest::newRow("onion, grid") << true << true << true << false << 1 << "faint"
                                     << "black";
        QTest::newRow("onion, no grid") << false << true << true << false << 1 << "faint"
                                        << "faint";
        // A lit current dot hides the onion skin.
        QTest::newRow("onion under a lit dot") << true << true << true << true << 1 << "red"
                                               << "black";
        // With onion skin off, the previous frame's lit dot does not show.
        QTest::newRow("onion off") << false << false << true << false << 1 << "white"
                                   << "white";
        // The first frame has none before it: the next frame's dot is lit and does not show.
        QTest::newRow("onion on the first frame") << false << true << true << false << 0 << "white"
                                                  << "white";
    }

    // The centre pixel and a pixel on the ring of one dot, grabbed at 16 pixels a dot.
    void looks() {
        QFETCH(bool, grid);
        QFETCH(bool, onion);
        QFETCH(bool, litBefore);
        QFETCH(bool, lit);
        QFETCH(int, current);
        QFETCH(QString, centre);
        QFETCH(QString, ring);
        Canvas c(kEmpty);
        // before holds litBefore and after holds lit, both at (12, 3).
        DotMatrixFrame before;
        DotMatrixFrame after;
        SetPictureDot(before, 12, 3, litBefore);
        SetPictureDot(after, 12, 3, lit);
        c.document.Change([&](Sequence &sequence) {
            // With current 1, after is shown and before precedes it; with 0 the order swaps, so
            // after is shown first and before only follows it.
            sequence = Sequence(current == 1 ? std::vector<TimedFrame>{{before}, {after}}
                                             : std::vector<TimedFrame>{{after}, {before}});
            sequence.GoTo(current);
        });
        c.canvas.SetGrid(grid);
        c.canvas.SetOnionSkin(onion);
        // The ring pixel (13, 7) inside the square assumes this default of 16 pixels a dot.
        QCOMPARE(c.canvas.DotPixels(), 16);
        // Names a pixel by exact colour, "faint" when all channels exceed 128, and its hex name
        // otherwise so a failure shows the colour.
        auto kind = [](QRgb pixel) {
            const QColor colour(pixel);
            if (colour == Qt::white)
                return QStringLiteral("white");
            if (colour == Qt::black)
                return QStringLiteral("black");
            if (colour == Qt::red)
                return QStringLiteral("red");
            // Faded toward white: the previous frame's red, or its ring without the grid.
            return std::min({colour.red(), colour.green(), colour.blue()}) > 128
                       ? QStringLiteral("faint")
                       : colour.name();
        };
        const QImage image = c.canvas.grab().toImage();
        const QRect square = c.canvas.DotRect({12, 3});
        QCOMPARE(kind(image.pixel(square.center())), centre);
        QCOMPARE(kind(image.pixel(square.topLeft() + QPoint(13, 7))), ring);
    }

    // A change of the document from elsewhere is painted without anything else asking for it.
    void repaintsOnChange() {
        Canvas c(kEmpty);
        QRegion painted;
        // Adds each paint event's region to *region and passes the event on, so painting goes
        // ahead as usual.
        struct Recorder : QObject {
            QRegion *region;
            bool eventFilter(QObject *, QEvent *event) override {
                if (event->type() == QEvent::Paint)
                    *region += static_cast<QPaintEvent *>(event)->region();
                return false;
            }
        } recorder;
        recorder.region = &painted;
        c.canvas.installEventFilter(&recorder);
        // Handles the paints pending from showing the canvas, so painted then holds only what
        // follows the edit.
        QCoreApplication::processEvents();
        painted = QRegion();
        // The edit goes through the document, not the canvas; the canvas must repaint dot (30,
        // 5)'s area by itself, which QTRY waits for.
        c.document.Edit([](DotMatrixFrame &frame) { SetPictureDot(frame, 30, 5, 1); });
        QTRY_VERIFY(painted.contains(c.At({30, 5})));
        const QImage image = c.canvas.grab().toImage();
        // The newly lit dot is painted red at its centre.
        QCOMPARE(QColor(image.pixel(c.At({30, 5}))), QColor(Qt::red));
    }
};

// Creates the application the widgets need and runs every slot, each data row as its own run.
QTEST_MAIN(StudioCanvasTest)
#include "studio_canvas_test.moc"
