/*
 * Changes, saves and remembers the text font, reading files with ReadFontFile and writing BDF with
 * FormatBdf. The open and save dialogs start from the font's current file. The font's file is set
 * only after a successful read or write. Remember ties the font to the settings key kFontFileKey:
 * it reads the file named there once, then rewrites the key on every changed signal.
 */
#include "ui/commands/font_commands.h"

#include "app/text_font.h"
#include "core/bdf_font.h"
#include "core/file_write.h"
#include "media/font_file.h"
#include "ui/commands/file_commands.h"
#include "ui/matrix_app.h"
#include "ui/modals.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kFontFileKey = QStringLiteral("text/fontFile");
} // namespace

void FontCommands::ChooseFile() {
    const QString file = m_font.File();
    const QString path = m_modals.OpenFileName(
        m_owner, file.isEmpty() ? QString() : QFileInfo(file).absolutePath(), kFontFileFilter);
    if (path.isEmpty())
        return;
    FontFileRead read = ReadFontFile(QFile::encodeName(path).toStdString());
    if (!read.font) {
        m_modals.ShowMessage(m_owner, QStringLiteral("The font was not changed."),
                             MessageIcon::Warning, QString::fromStdString(read.error));
        return;
    }
    // The file is stored as an absolute path, so the settings key that Remember keeps holds one
    // too.
    m_font.Set(std::move(*read.font), QFileInfo(path).absoluteFilePath());
}

void FontCommands::UseBuiltIn() { m_font.UseBuiltIn(); }

void FontCommands::SaveBdf() {
    const QString file = m_font.File();
    // A .bdf file (in any case) is offered itself. Any other file gives its folder with a trailing
    // slash: fonts/a.pcf offers the absolute fonts/ folder with no name. No file gives an empty
    // start.
    const QString start = file.endsWith(QStringLiteral(".bdf"), Qt::CaseInsensitive) ? file
                          : file.isEmpty()                                           ? QString()
                                           : QFileInfo(file).absolutePath() + QLatin1Char('/');
    const QString path = m_modals.SaveFileName(m_owner, kBdfFilter, QStringLiteral("bdf"), start);
    if (path.isEmpty())
        return;
    const FileOutcome outcome =
        WriteFileReplacing(QFile::encodeName(path).toStdString(), FormatBdf(m_font.Current()));
    ReportFile(m_modals, m_owner, path, outcome);
    // Only a successful write makes the new file the font's file.
    if (outcome == FileResult::Ok)
        m_font.SetFile(QFileInfo(path).absoluteFilePath());
}

void FontCommands::Remember() {
    // The same organisation and application pair is used in the lambda below, so both read and
    // write one store.
    const QSettings settings(kApplicationName, QStringLiteral("orvane"));
    if (const QString path = settings.value(kFontFileKey).toString(); !path.isEmpty()) {
        FontFileRead read = ReadFontFile(QFile::encodeName(path).toStdString());
        if (read.font)
            m_font.Set(std::move(*read.font), path);
    }
    // The connection's context is the font itself, so it ends when the font is destroyed.
    QObject::connect(&m_font, &TextFont::changed, &m_font, [font = &m_font] {
        QSettings settings(kApplicationName, QStringLiteral("orvane"));
        // An empty file removes the key, so the next start keeps the built-in font.
        if (font->File().isEmpty())
            settings.remove(kFontFileKey);
        else
            settings.setValue(kFontFileKey, font->File());
    });
}
