#include "ui/commands/export_commands.h"

#include "app/document.h"
#include "core/pattern_text.h"
#include "media/field_picture.h"
#include "media/gif_export.h"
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
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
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
    struct Made {
        QByteArray gif;
        QString error;
    };
    // Shared with the making, which may outlive this call when the program ends first; so the
    // making has its own copy of the sequence too.
    const auto made = std::make_shared<Made>();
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
    if (made->gif.isEmpty()) {
        m_modals.ShowMessage(m_owner, QStringLiteral("The GIF animation could not be made."),
                             MessageIcon::Warning, made->error);
        return;
    }
    ExportFile(QStringLiteral("GIF animation (*.gif)"), QStringLiteral("gif"), made->gif);
}

void ExportCommands::C() {
    const auto name = m_modals.AskArrayName(m_owner);
    if (!name)
        return;
    // The question gives only C identifiers, for which the source is always made.
    ExportFile(QStringLiteral("C source (*.c *.h)"), QStringLiteral("c"),
               QByteArray::fromStdString(
                   FormatCSequence(m_document.Frames(), name->toStdString()).value()));
}

void ExportCommands::ExportFile(const QString &nameFilter, const QString &suffix,
                                const QByteArray &bytes) {
    const QString path =
        m_modals.SaveFileName(m_owner, nameFilter, suffix, m_document.LastFolder());
    if (!path.isEmpty())
        ReportFile(m_modals, m_owner, path,
                   WriteFileReplacing(QFile::encodeName(path).toStdString(),
                                      std::string_view(bytes.constData(), bytes.size())));
}
