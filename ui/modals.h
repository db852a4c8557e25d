#pragma once

#include <QString>
#include <optional>

class QWidget;

enum class MessageIcon { None, Information, Warning };

// The answer to the question about unsaved work.
enum class UnsavedChoice { Save, Discard, Cancel };

// Every modal window a handler opens goes through this interface: the application fills it with
// the real dialogs (QtModals), a test with the answers it chooses.
class Modals {
public:
    virtual ~Modals() = default;

    // The file LOAD reads: chosen in an open-file dialog that accepts only an existing file, which
    // starts in folder unless it is empty. Empty when the user cancels.
    virtual QString OpenFileName(QWidget *owner, const QString &folder) = 0;
    // A file to write: chosen in a save dialog that asks before it replaces a file. nameFilter
    // lists the files shown ("PNG image (*.png)"); defaultSuffix is appended to a name that has
    // none, unless it is empty. start, unless empty, is the file the dialog offers or, ending in
    // a slash, the folder it starts in. Empty when the user cancels.
    virtual QString SaveFileName(QWidget *owner, const QString &nameFilter,
                                 const QString &defaultSuffix, const QString &start) = 0;
    // Up to maxLength characters typed by the user, counted as the user sees them (see
    // TextCharacters): the field refuses one more. Nothing when the user cancels.
    virtual std::optional<QString> AskText(QWidget *owner, const QString &label, int maxLength) = 0;
    // The pixels per dot of an exported picture, kMinPictureScale to kMaxPictureScale, offered at
    // kDefaultPictureScale. Nothing when the user cancels.
    virtual std::optional<int> AskPictureScale(QWidget *owner) = 0;
    // The name of the C array an export defines, offered as kDefaultCArrayName: always a C
    // identifier (IsCIdentifier), as the dialog refuses any other name. Nothing when the user
    // cancels.
    virtual std::optional<QString> AskArrayName(QWidget *owner) = 0;

    // The About box, centred over its owner.
    virtual void ShowAbout(QWidget *owner) = 0;

    // Whether to save the pattern's changes before they are given up, as the window ends or a file
    // is loaded over them: Save, Discard or Cancel (also
    // Escape and the close box).
    virtual UnsavedChoice AskUnsavedChanges(QWidget *owner) = 0;

    // A message box with one OK button, owned by `owner` and captioned with the application's
    // name. `details` is shown under the text when it is not empty.
    virtual void ShowMessage(QWidget *owner, const QString &text, MessageIcon icon,
                             const QString &details = {}) = 0;
};
