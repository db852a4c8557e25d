/*
 * Makes PNG, GIF and code exports of the document and writes each to a file through ExportFile.
 * Each command first asks through m_modals and stops on a cancel. The bytes are built in memory,
 * so a failure to build them is reported before any file dialog opens. ExportFile asks for the
 * path, writes with WriteFileReplacing and leaves the reporting to ReportFile.
 */
#include "ui/commands/export_commands.h"

#include "app/document.h"
#include "core/code_export.h"
#include "media/field_picture.h"
#include "media/gif_export.h"
#include "ui/commands/code_settings.h"
#include "ui/commands/file_commands.h"
#include "ui/modals.h"

#include <QBuffer>
#include <QFile>
#include <memory>

void ExportCommands::Png() {
    const auto picture = m_modals.AskPicture(m_owner);
    if (!picture)
        return;
    QByteArray png;
    // The PNG is written into the byte array png through this buffer, so no file exists until
    // ExportFile writes one.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // m_grid() is read at export time, so the picture follows the window's Grid as it is at that
    // moment.
    if (!FieldPicture(m_document.Live(), m_grid(), picture->scale, picture->cellsApart)
             .save(&buffer, "PNG")) {
        m_modals.ShowMessage(m_owner, QStringLiteral("The PNG picture could not be made."),
                             MessageIcon::Warning);
        return;
    }
    ExportFile(QStringLiteral("PNG image (*.png)"), QStringLiteral("png"), png);
}

void ExportCommands::Gif() {
    const auto picture = m_modals.AskPicture(m_owner);
    if (!picture)
        return;
    // Carries the GIF bytes and the error text out of the making.
    struct Made {
        QByteArray gif;
        QString error;
    };
    // Shared with the making, which may outlive this call when the program ends first; so the
    // making has its own copy of the sequence too.
    const auto made = std::make_shared<Made>();
    // The sequence, the grid flag and the picture answer are captured by value, so later edits to
    // the document do not reach the making.
    const auto making = [sequence = m_document.Frames(), grid = m_grid(), picture = *picture,
                         made](const Progress &progress) {
        made->gif = SequenceGif(
            sequence,
            [&](const DotMatrixFrame &frame) {
                return FieldPicture(frame, grid, picture.scale, picture.cellsApart);
            },
            &made->error, progress);
    };
    if (!m_modals.RunWithProgress(m_owner, QStringLiteral("Making the GIF animation..."), making))
        return;
    // Empty bytes mean SequenceGif failed. It wrote its reason through &made->error.
    if (made->gif.isEmpty()) {
        m_modals.ShowMessage(m_owner, QStringLiteral("The GIF animation could not be made."),
                             MessageIcon::Warning, made->error);
        return;
    }
    ExportFile(QStringLiteral("GIF animation (*.gif)"), QStringLiteral("gif"), made->gif);
}

void ExportCommands::Code() {
    // The last remembered choice is offered as the dialog's starting point.
    const auto choice = m_modals.AskCodeExport(m_owner, m_document.Frames(), LastCodeChoice());
    if (!choice)
        return;
    // Remembered before the file dialog, so a cancel there still keeps the layout and name for
    // Paste and the next export.
    RememberCodeChoice(*choice);
    // Maps the language to the save dialog's filter and suffix. Binary breaks out to the return
    // after the switch, as does any value the switch does not list.
    const auto [filter, suffix] = [&]() -> std::pair<const char *, const char *> {
        switch (choice->layout.language) {
        case CodeLanguage::C:
            return {"C source (*.c *.h)", "c"};
        case CodeLanguage::Arduino:
            return {"C header (*.h)", "h"};
        case CodeLanguage::Python:
            return {"Python module (*.py)", "py"};
        case CodeLanguage::Json:
            return {"JSON (*.json)", "json"};
        case CodeLanguage::Binary:
            break;
        }
        return {"Binary file (*.bin)", "bin"};
    }();
    // The dialog gives only names that suit the language, for which the code is always made.
    ExportFile(
        QString::fromLatin1(filter), QString::fromLatin1(suffix),
        QByteArray::fromStdString(
            FormatCode(m_document.Frames(), choice->layout, choice->name.toStdString()).value()));
}

void ExportCommands::ExportFile(const QString &nameFilter, const QString &suffix,
                                const QByteArray &bytes) {
    // The dialog starts in the document's LastFolder.
    const QString path =
        m_modals.SaveFileName(m_owner, nameFilter, suffix, m_document.LastFolder());
    // An empty path is a cancel and writes nothing. encodeName turns the path into the file
    // system's local encoding.
    if (!path.isEmpty())
        ReportFile(m_modals, m_owner, path,
                   WriteFileReplacing(QFile::encodeName(path).toStdString(),
                                      std::string_view(bytes.constData(), bytes.size())));
}
