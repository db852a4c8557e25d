#pragma once

#include "core/file_write.h"

#include <QString>

class Document;
class Modals;
class QMimeData;
class QWidget;

// Shows the failure box of a file read or write, with the path and the system's reason, if it
// failed.
void ReportFile(Modals &modals, QWidget *owner, const QString &path, const FileOutcome &outcome);

// LOAD, SAVE and the question before unsaved work is given up, for a window over document.
class FileCommands {
public:
    FileCommands(Document &document, Modals &modals, QWidget *owner)
        : m_document(document), m_modals(modals), m_owner(owner) {}

    // LOAD: a file chosen in the open-file dialog, which starts where the last file was.
    void Load();
    // LOAD once its dialog has chosen path, and a file from the command line or a drop: after the
    // question about unsaved work (see MayEnd), the file's content replaces the sequence.
    void LoadFile(const QString &path);
    // SAVE. True when the sequence reached the chosen file; false when the user cancelled or the
    // write failed (the failure was reported).
    bool Save();
    // True when the work may be given up, to end the window or to load a file: it is clean, or
    // the user chose Discard, or Save and the save succeeded.
    bool MayEnd();
    // The one local file a drag carries, to load when dropped; empty when it carries anything
    // else.
    static QString DraggedFile(const QMimeData &data);

private:
    Document &m_document;
    Modals &m_modals;
    QWidget *m_owner;
};
