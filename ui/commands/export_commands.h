#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class Document;
class Modals;
class QWidget;

// The export commands of a window over document: the field as a PNG picture, the sequence as an
// animated GIF and as code. Each asks its question (the picture's scale and cells; the code's
// layout, language and array name) and then the file; a cancel at either writes nothing. The
// code's choice is remembered (RememberCodeChoice) once it is made, and offered the next time.
class ExportCommands {
public:
    // grid tells whether the pictures show the dark dots, as the window's Grid does.
    ExportCommands(Document &document, Modals &modals, QWidget *owner, std::function<bool()> grid)
        : m_document(document), m_modals(modals), m_owner(owner), m_grid(std::move(grid)) {}

    void Png();
    void Gif();
    void Code();

private:
    void ExportFile(const QString &nameFilter, const QString &suffix, const QByteArray &bytes);

    Document &m_document;
    Modals &m_modals;
    QWidget *m_owner;
    std::function<bool()> m_grid;
};
