/*
 * Implements the Modals interface with Qt's dialogs and the program's own. Each call runs its
 * window modally and returns once the user answers; a cancel gives std::nullopt, an empty file
 * name, false or UnsavedChoice::Cancel, as the method returns.
 */
#pragma once

#include "ui/modals.h"

// The real modal windows.
class QtModals : public Modals {
public:
    // With the default filter every file is listed, and the dialog starts on the *.* pattern.
    QString OpenFileName(QWidget *owner, const QString &folder,
                         const QString &nameFilter = kAnyFileFilter) override;
    QString SaveFileName(QWidget *owner, const QString &nameFilter, const QString &defaultSuffix,
                         const QString &start) override;
    std::optional<TextAnswer> AskText(QWidget *owner, const Font &font) override;
    std::optional<PictureAnswer> AskPicture(QWidget *owner) override;
    std::optional<CodeChoice> AskCodeExport(QWidget *owner, const Sequence &sequence,
                                            const CodeChoice &start) override;
    std::optional<ScrollingTextAnswer> AskScrollingText(QWidget *owner) override;
    std::optional<ImportAnswer> AskImport(QWidget *owner, const FittedImage &image) override;
    // True only when the work finished and Cancel was not pressed.
    bool RunWithProgress(QWidget *owner, const QString &label, const LongWork &work) override;
    void ShowAbout(QWidget *owner) override;
    UnsavedChoice AskUnsavedChanges(QWidget *owner) override;
    void ShowMessage(QWidget *owner, const QString &text, MessageIcon icon,
                     const QString &details) override;
};
