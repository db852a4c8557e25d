/*
 * Draws a sequence of dot-matrix frames as thumbnails in a list and holds the controls that edit
 * and play it. FramesWindow only emits signals for what the user chose. Its owner applies those
 * choices and calls back ShowSequence, ShowPlaying and ShowLive. ShowSequence compares against the
 * last sequence shown, so only changed thumbnails are redrawn and controls are reset only after a
 * change.
 */
#include "ui/dialogs/frames_window.h"

#include "ui/screen_fit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr int kDotPixels = 3;
constexpr int kCellGap = 3;
// A cell is its columns of 3 px dots plus a 3 px gap; the picture drops the last cell's gap so it
// ends at the last dot, and its height is the rows times 3 px.
constexpr int kCellWidth = kColumns * kDotPixels + kCellGap;
constexpr int kPictureWidth = kCells * kCellWidth - kCellGap;
constexpr int kPictureHeight = kRows * kDotPixels;
constexpr QSize kPictureSize{kPictureWidth, kPictureHeight};
} // namespace

QString LiveLabel(bool portOpen) {
    return portOpen ? QStringLiteral("Li&ve") : QStringLiteral("Li&ve (no port open)");
}

QImage FramePicture(const DotMatrixFrame &frame) {
    QImage picture(kPictureSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Every dot is painted, lit or unlit, so the white fill shows only in the gaps between cells.
    QPainter dc(&picture);
    for (int cell = 0; cell < kCells; ++cell)
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                dc.fillRect(cell * kCellWidth + column * kDotPixels, row * kDotPixels, kDotPixels,
                            kDotPixels,
                            frame.Dot(cell, row, column) ? QColor(237, 28, 36)
                                                         : QColor(220, 220, 220));
    return picture;
}

void ShowFrameItems(QListWidget &list, const Sequence &sequence, const Sequence *shown) {
    // Surplus items are removed from the end and deleted, as takeItem hands ownership back.
    while (list.count() > int(sequence.Count()))
        delete list.takeItem(list.count() - 1);
    for (std::size_t i = 0; i < sequence.Count(); ++i) {
        const TimedFrame &frame = sequence.At(i);
        // New items are always drawn; existing ones are skipped when their frame equals the shown
        // sequence's frame at the same index.
        const bool added = int(i) >= list.count();
        if (added)
            list.addItem(new QListWidgetItem);
        if (!added && shown && frame == shown->At(i))
            continue;
        QListWidgetItem *item = list.item(int(i));
        item->setIcon(QIcon(QPixmap::fromImage(FramePicture(frame.frame))));
        // The number is 1-based: index 2 at 250 ms reads "3" over "250 ms".
        item->setText(QStringLiteral("%1\n%2 ms").arg(i + 1).arg(frame.durationMs));
    }
}

FramesWindow::FramesWindow(QWidget *owner) : QWidget(owner, Qt::Tool) {
    setWindowTitle(QStringLiteral("Frames"));
    m_list = new QListWidget(this);
    m_list->setObjectName("frames");
    m_list->setViewMode(QListView::IconMode);
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWrapping(true);
    m_list->setIconSize(kPictureSize);
    m_list->setSpacing(4);
    // A list left with no current row reports -1, which is no frame and is dropped.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            emit frameChosen(row);
    });

    auto *edits = new QHBoxLayout;
    edits->addWidget(
        AddButton("insertFrame", QStringLiteral("&Insert"), FrameOperation::InsertBlank));
    edits->addWidget(
        AddButton("duplicateFrame", QStringLiteral("D&uplicate"), FrameOperation::Duplicate));
    edits->addWidget(AddButton("deleteFrame", QStringLiteral("&Delete"), FrameOperation::Delete));
    edits->addWidget(
        AddButton("moveEarlier", QStringLiteral("Move &Earlier"), FrameOperation::MoveEarlier));
    edits->addWidget(
        AddButton("moveLater", QStringLiteral("Move La&ter"), FrameOperation::MoveLater));
    auto *moves = new QHBoxLayout;
    moves->addWidget(AddButton("firstFrame", QStringLiteral("&First"), FrameOperation::GoFirst));
    moves->addWidget(
        AddButton("previousFrame", QStringLiteral("P&revious"), FrameOperation::GoPrevious));
    moves->addWidget(AddButton("nextFrame", QStringLiteral("&Next"), FrameOperation::GoNext));
    moves->addWidget(AddButton("lastFrame", QStringLiteral("&Last"), FrameOperation::GoLast));

    m_duration = new QSpinBox(this);
    m_duration->setObjectName("duration");
    // The box cannot offer a duration outside the sequence's limits.
    m_duration->setRange(kMinDurationMs, kMaxDurationMs);
    m_duration->setSuffix(QStringLiteral(" ms"));
    // One step when the user is done typing, not one for every digit.
    m_duration->setKeyboardTracking(false);
    connect(m_duration, &QSpinBox::valueChanged, this, &FramesWindow::durationChosen);
    auto *durationLabel = new QLabel(QStringLiteral("Dur&ation:"), this);
    durationLabel->setBuddy(m_duration);
    m_loop = new QCheckBox(QStringLiteral("L&oop"), this);
    m_loop->setObjectName("loop");
    // clicked fires only for the user's clicks, not for setChecked, so ShowSequence and ShowLive
    // set Loop and Live without echoing a choice.
    connect(m_loop, &QCheckBox::clicked, this, &FramesWindow::loopChosen);
    m_play = new QPushButton(QStringLiteral("&Play"), this);
    m_play->setObjectName("play");
    connect(m_play, &QPushButton::clicked, this, &FramesWindow::playChosen);
    m_live = new QCheckBox(LiveLabel(false), this);
    m_live->setObjectName("live");
    connect(m_live, &QCheckBox::clicked, this, &FramesWindow::liveChosen);
    auto *timing = new QHBoxLayout;
    timing->addWidget(durationLabel);
    timing->addWidget(m_duration);
    timing->addWidget(m_loop);
    timing->addStretch();
    timing->addWidget(m_play);
    timing->addWidget(m_live);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(edits);
    layout->addLayout(moves);
    layout->addLayout(timing);
    resize(560, 260);
}

QPushButton *FramesWindow::AddButton(const char *name, const QString &text,
                                     FrameOperation operation) {
    auto *button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setAutoDefault(false);
    // The operation is captured by value, so each button emits its own.
    connect(button, &QPushButton::clicked, this,
            [this, operation] { emit operationChosen(operation); });
    return button;
}

void FramesWindow::showEvent(QShowEvent *event) {
    // Spontaneous shows come from the window system, such as a restore from minimized; only shows
    // the program asks for refit the window to the screen.
    if (!event->spontaneous())
        FitOnScreen(*this);
    QWidget::showEvent(event);
}

void FramesWindow::ShowPlaying(bool playing) {
    m_play->setText(playing ? QStringLiteral("&Stop") : QStringLiteral("&Play"));
}

void FramesWindow::ShowLive(bool live, bool portOpen) {
    m_live->setChecked(live);
    m_live->setText(LiveLabel(portOpen));
}

void FramesWindow::ShowSequence(const Sequence &sequence) {
    // An unchanged sequence returns early, leaving a half-typed duration and the list's scrolling
    // alone.
    if (m_shown && sequence == *m_shown)
        return;
    // What is shown here was chosen already; showing it must not choose it again.
    const QSignalBlocker blockList(m_list);
    const QSignalBlocker blockDuration(m_duration);
    // The previous sequence is passed so unchanged frames keep their pictures.
    ShowFrameItems(*m_list, sequence, m_shown ? &*m_shown : nullptr);
    m_list->setCurrentRow(int(sequence.Current()));
    m_duration->setValue(sequence.CurrentDuration());
    m_loop->setChecked(sequence.Loop());
    // Stored last, after the items were compared against the previous value.
    m_shown = sequence;
}
