/*
 * Shows the document's frame sequence as a horizontal strip of pictures, with rows of controls
 * beneath it for duration, duplicate, delete and playback. Every edit goes through
 * Document::Change, and the strip redraws from the document's changed signal in ShowSequence,
 * which compares against the last Sequence it showed to skip work. Selected turns the list's
 * selection into sorted frame indices, or the current frame when nothing is selected. Select
 * restores a selection after an edit with the list's signals blocked, so that no frame is chosen a
 * second time. The playback and Live controls act on the display session and follow its signals.
 */
#include "ui/widgets/frame_strip.h"

#include "app/display_session.h"
#include "app/document.h"
#include "ui/dialogs/frames_window.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {
// The picture above its number and duration.
class PictureAboveText : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The icon goes on top and the text is centred, so each item shows its picture above its
    // number and duration.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->displayAlignment = Qt::AlignCenter;
    }
};

// A list whose own items are dragged to another place, which it only says: the document moves
// the frames and the list follows it.
class DropList : public QListWidget {
public:
    std::function<void(std::size_t to)> dropped;

    using QListWidget::QListWidget;

protected:
    // Drags from other sources are refused. The target is the row under the pointer, plus one when
    // the pointer is right of that item's centre; over no item, the target is the end of the list.
    // For example, a drop on the right half of row 1 gives 2.
    void dropEvent(QDropEvent *event) override {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        const QPoint at = event->position().toPoint();
        std::size_t to = std::size_t(count());
        if (const QModelIndex index = indexAt(at); index.isValid())
            to = std::size_t(index.row()) + (at.x() > visualRect(index).center().x() ? 1 : 0);
        // Ignored, so that the drag removes no item when it ends; the move runs after it ended,
        // as it redraws the items the drag is made from.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        QMetaObject::invokeMethod(
            this, [this, to] { dropped(to); }, Qt::QueuedConnection);
    }
};
} // namespace

FrameStrip::FrameStrip(Document &document, DisplaySession &session, QWidget *parent)
    : QWidget(parent), m_document(document), m_session(session) {
    // A DropList sends internal moves to MoveSelected, so the document reorders the frames and the
    // list does not reorder its own items.
    auto *list = new DropList(this);
    list->dropped = [this](std::size_t to) { MoveSelected(to); };
    m_list = list;
    m_list->setObjectName("strip");
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(false);
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new PictureAboveText(m_list));
    m_list->setIconSize(FramePicture({}).size());
    m_list->setSpacing(3);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    // The height fits a single row of items: the icon, two lines of text, the spacing, the frame
    // and a horizontal scroll bar, plus 8 pixels. A fixed height keeps the dock from stretching
    // the strip.
    m_list->setFixedHeight(m_list->iconSize().height() + 2 * fontMetrics().lineSpacing() +
                           4 * m_list->spacing() + 2 * m_list->frameWidth() +
                           style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
    // A chosen row becomes the document's current frame; row -1, which the list reports when it
    // has no current item, is ignored.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            m_document.Change([row](Sequence &sequence) { sequence.GoTo(std::size_t(row)); });
    });

    m_duration = new QSpinBox(this);
    m_duration->setObjectName("duration");
    m_duration->setRange(kMinDurationMs, kMaxDurationMs);
    m_duration->setSuffix(QStringLiteral(" ms"));
    auto *durationLabel = new QLabel(QStringLiteral("Dur&ation:"), this);
    durationLabel->setBuddy(m_duration);
    // AddButton gives each button an object name, and the layout below finds them again by those
    // names.
    connect(AddButton("setDuration", QStringLiteral("Se&t")), &QPushButton::clicked, this,
            &FrameStrip::SetSelectedDuration);
    connect(AddButton("duplicate", QStringLiteral("D&uplicate")), &QPushButton::clicked, this,
            &FrameStrip::DuplicateSelected);
    connect(AddButton("delete", QStringLiteral("&Delete")), &QPushButton::clicked, this,
            &FrameStrip::DeleteSelected);
    m_playFirst = AddButton("playFirst", QStringLiteral("Play from &Start"));
    // Play from Start goes to frame 0 before playing; Play starts from the current frame.
    connect(m_playFirst, &QPushButton::clicked, this, [this] {
        m_document.Show(0);
        m_session.Play();
    });
    m_playCurrent = AddButton("playCurrent", QStringLiteral("&Play"));
    connect(m_playCurrent, &QPushButton::clicked, &m_session, &DisplaySession::Play);
    m_stop = AddButton("stop", QStringLiteral("St&op"));
    connect(m_stop, &QPushButton::clicked, &m_session, &DisplaySession::Stop);
    m_loop = new QCheckBox(QStringLiteral("&Loop"), this);
    m_loop->setObjectName("loop");
    // clicked, unlike toggled, is not emitted by setChecked, so the update that ShowSequence makes
    // does not write back to the document.
    connect(m_loop, &QCheckBox::clicked, this, [this](bool loop) {
        m_document.Change([loop](Sequence &sequence) { sequence.SetLoop(loop); });
    });
    m_live = new QCheckBox(this);
    m_live->setObjectName("live");
    // As with Loop, only the user's click reaches the session; ShowLive sets the box without
    // emitting clicked.
    connect(m_live, &QCheckBox::clicked, &m_session, &DisplaySession::SetLive);

    // Two rows, so that the Studio narrowed to a small screen's room still holds the strip.
    auto *edits = new QHBoxLayout;
    edits->addWidget(durationLabel);
    edits->addWidget(m_duration);
    for (const char *name : {"setDuration", "duplicate", "delete"})
        edits->addWidget(findChild<QPushButton *>(name));
    edits->addStretch();
    auto *playback = new QHBoxLayout;
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_playFirst, m_playCurrent, m_stop, m_loop, m_live})
        playback->addWidget(control);
    playback->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_list);
    layout->addLayout(edits);
    layout->addLayout(playback);

    connect(&document, &Document::changed, this, &FrameStrip::ShowSequence);
    connect(&session, &DisplaySession::playingChanged, this, &FrameStrip::ShowPlayback);
    connect(&session, &DisplaySession::liveChanged, this, &FrameStrip::ShowLive);
    // The port's state also renews the Live box, because LiveLabel takes whether the port is open.
    connect(&session, &DisplaySession::portChanged, this, &FrameStrip::ShowLive);
    // These three calls fill the controls from the current state before any signal arrives.
    ShowSequence();
    ShowPlayback();
    ShowLive();
    // Focus given to the strip, for example by Ctrl+F in the Studio, goes to the list.
    setFocusProxy(m_list);
}

QPushButton *FrameStrip::AddButton(const char *name, const QString &text) {
    auto *button = new QPushButton(text, this);
    button->setObjectName(name);
    // With autoDefault off, none of these buttons becomes the default button that Enter presses.
    button->setAutoDefault(false);
    return button;
}

// Sorted, because selectedIndexes comes in the order the items were selected. With nothing
// selected the current frame is used, so every command acts on at least one frame.
std::vector<std::size_t> FrameStrip::Selected() const {
    std::vector<std::size_t> rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedIndexes())
        rows.push_back(std::size_t(index.row()));
    std::sort(rows.begin(), rows.end());
    if (rows.empty())
        rows.push_back(m_document.Frames().Current());
    return rows;
}

// When Change reports no change, the selection is left as it is.
void FrameStrip::MoveSelected(std::size_t to) {
    const std::vector<std::size_t> rows = Selected();
    if (!m_document.Change([&](Sequence &sequence) { sequence.MoveFrames(rows, to); }))
        return;
    // The moved frames stay selected, together where they went.
    const auto first = to - std::size_t(std::count_if(rows.begin(), rows.end(),
                                                      [to](std::size_t row) { return row < to; }));
    Select(first, rows.size());
}

// Sets the spin box's value on every selected frame, or on the current frame when none is
// selected.
void FrameStrip::SetSelectedDuration() {
    const std::vector<std::size_t> rows = Selected();
    const int ms = m_duration->value();
    m_document.Change([&](Sequence &sequence) { sequence.SetDurations(rows, ms); });
}

void FrameStrip::DuplicateSelected() {
    const std::vector<std::size_t> rows = Selected();
    // Selects as many rows as were duplicated, starting just after the last of them: rows {2, 4}
    // select 5 and 6.
    if (m_document.Change([&](Sequence &sequence) { sequence.DuplicateFrames(rows); }))
        Select(rows.back() + 1, rows.size());
}

void FrameStrip::DeleteSelected() {
    const std::vector<std::size_t> rows = Selected();
    // After a delete, only the frame the document makes current stays selected.
    if (m_document.Change([&](Sequence &sequence) { sequence.DeleteFrames(rows); }))
        Select(m_document.Frames().Current(), 1);
}

// setCurrentRow selects its row, so clearSelection follows it. Then rows first to first+count-1
// are selected, stopping at the end of the list.
void FrameStrip::Select(std::size_t first, std::size_t count) {
    // What is selected here was chosen already; selecting it must not choose it again.
    const QSignalBlocker block(m_list);
    m_list->setCurrentRow(int(m_document.Frames().Current()));
    m_list->clearSelection();
    for (std::size_t row = first; row < first + count && int(row) < m_list->count(); ++row)
        m_list->item(int(row))->setSelected(true);
}

void FrameStrip::ShowSequence() {
    const Sequence &sequence = m_document.Frames();
    if (m_shown && sequence == *m_shown)
        return;
    // Blocked, so the row changes made here do not reach currentRowChanged and call GoTo on the
    // document that is being shown.
    const QSignalBlocker block(m_list);
    // Computed before ShowFrameItems changes the number of items.
    const bool recounted = m_list->count() != int(sequence.Count());
    // ShowFrameItems is given the sequence shown before, or null on the first call.
    ShowFrameItems(*m_list, sequence, m_shown ? &*m_shown : nullptr);
    // A selection of several frames stays while the current frame is one the user chose in it.
    if (recounted || m_list->currentRow() != int(sequence.Current()))
        m_list->setCurrentRow(int(sequence.Current()));
    m_list->scrollToItem(m_list->currentItem());
    // The spin box is reset only when the current frame or its duration changed, so a value typed
    // but not yet Set survives other edits.
    if (!m_shown || m_shown->Current() != sequence.Current() ||
        m_shown->CurrentDuration() != sequence.CurrentDuration())
        m_duration->setValue(sequence.CurrentDuration());
    m_loop->setChecked(sequence.Loop());
    // A copy, kept for the next comparison.
    m_shown = sequence;
}

void FrameStrip::ShowPlayback() {
    const bool playing = m_session.IsPlaying();
    // While playing, only Stop is enabled; otherwise only the two Play buttons are.
    m_playFirst->setEnabled(!playing);
    m_playCurrent->setEnabled(!playing);
    m_stop->setEnabled(playing);
}

void FrameStrip::ShowLive() {
    m_live->setChecked(m_session.IsLive());
    // The text depends on whether the port is open, which is why portChanged also calls this.
    m_live->setText(LiveLabel(m_session.IsOpen()));
}
