#pragma once

#include "core/sequence.h"

#include <QWidget>
#include <cstddef>
#include <optional>
#include <vector>

class DisplaySession;
class Document;
class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;

// The Studio's frame strip over document and session: every frame in a row as its picture
// (FramePicture) with its number and duration, the current one current and selected, following
// the document (a frame is drawn again only when it or its duration changed). A click makes a
// frame current; Shift and Ctrl select several. The selected frames can be dragged to another
// place, given one duration, duplicated or deleted (never every frame), each one undo step. Its
// buttons play from the first frame or the current one, stop, set Loop and Live, following the
// session.
class FrameStrip : public QWidget {
    Q_OBJECT

public:
    FrameStrip(Document &document, DisplaySession &session, QWidget *parent = nullptr);

    // The list of pictures, one item per frame.
    QListWidget *List() const { return m_list; }
    // The selected frames' indices in order; the current frame when none is selected.
    std::vector<std::size_t> Selected() const;

    // What the strip's controls and a drop do, on the selected frames; each is one undo step.
    // Moves them together before frame to (Count() puts them at the end).
    void MoveSelected(std::size_t to);
    // Gives them the duration in the spin box.
    void SetSelectedDuration();
    void DuplicateSelected();
    void DeleteSelected();

private:
    void ShowSequence();
    void ShowPlayback();
    void ShowLive();
    // Selects count frames from first, and the current frame as the list's current item.
    void Select(std::size_t first, std::size_t count);
    QPushButton *AddButton(const char *name, const QString &text);

    Document &m_document;
    DisplaySession &m_session;
    QListWidget *m_list = nullptr;
    QSpinBox *m_duration = nullptr;
    QPushButton *m_playFirst = nullptr;
    QPushButton *m_playCurrent = nullptr;
    QPushButton *m_stop = nullptr;
    QCheckBox *m_loop = nullptr;
    QCheckBox *m_live = nullptr;
    // What the strip shows, to draw again only what changed.
    std::optional<Sequence> m_shown;
};
