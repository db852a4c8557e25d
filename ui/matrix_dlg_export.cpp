// The export commands of the main window: the field as a PNG picture, the sequence as an animated
// GIF and as C source.
#include "ui/matrix_dlg.h"

#include "core/pattern_text.h"
#include "media/field_picture.h"
#include "media/gif_export.h"
#include "ui/modals.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <memory>

void CMatrixDlg::OnExportPng() {
    const auto scale = m_modals.AskPictureScale(this);
    if (!scale)
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!FieldPicture(m_frame, m_grid->isChecked(), *scale).save(&buffer, "PNG")) {
        m_modals.ShowMessage(this, QStringLiteral("The PNG picture could not be made."),
                             MessageIcon::Warning);
        return;
    }
    ExportFile(QStringLiteral("PNG image (*.png)"), QStringLiteral("png"), png);
}

void CMatrixDlg::OnExportGif() {
    const auto scale = m_modals.AskPictureScale(this);
    if (!scale)
        return;
    struct Made {
        QByteArray gif;
        QString error;
    };
    // Shared with the making, which may outlive this call when the program ends first; so the
    // making has its own copy of the sequence too.
    const auto made = std::make_shared<Made>();
    const auto making = [sequence = CurrentSequence(), grid = m_grid->isChecked(), scale = *scale,
                         made](const Progress &progress) {
        made->gif = SequenceGif(
            sequence, [&](const DotMatrixFrame &frame) { return FieldPicture(frame, grid, scale); },
            &made->error, progress);
    };
    if (!m_modals.RunWithProgress(this, QStringLiteral("Making the GIF animation..."), making))
        return;
    if (made->gif.isEmpty()) {
        m_modals.ShowMessage(this, QStringLiteral("The GIF animation could not be made."),
                             MessageIcon::Warning, made->error);
        return;
    }
    ExportFile(QStringLiteral("GIF animation (*.gif)"), QStringLiteral("gif"), made->gif);
}

void CMatrixDlg::OnExportC() {
    const auto name = m_modals.AskArrayName(this);
    if (!name)
        return;
    // The question gives only C identifiers, for which the source is always made.
    ExportFile(
        QStringLiteral("C source (*.c *.h)"), QStringLiteral("c"),
        QByteArray::fromStdString(FormatCSequence(CurrentSequence(), name->toStdString()).value()));
}

void CMatrixDlg::ExportFile(const QString &nameFilter, const QString &suffix,
                            const QByteArray &bytes) {
    const QString path = m_modals.SaveFileName(this, nameFilter, suffix, LastFolder());
    if (!path.isEmpty())
        ReportFile(path, WriteFileReplacing(QFile::encodeName(path).toStdString(),
                                            std::string_view(bytes.constData(), bytes.size())));
}
