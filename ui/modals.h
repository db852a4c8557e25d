#pragma once

#include "core/code_export.h"
#include "core/scrolling_text.h"
#include "media/field_picture.h"
#include "media/image_import.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

enum class MessageIcon { None, Information, Warning };

// The answer to the question about unsaved work.
enum class UnsavedChoice { Save, Discard, Cancel };

// The open-file dialog's name filter that lists every file, labelled "*.*".
inline const QString kAnyFileFilter = QStringLiteral("*.* (*)");

// What the user chose in the Text dialog: up to 8 characters and where they go.
struct TextAnswer {
    QString text;
    TextPlacement placement;
};

// What the user chose in the Scrolling text dialog.
struct ScrollingTextAnswer {
    QString text;
    // The message 8 characters a page, each page held for holdMs; else scrolled as scroll says.
    bool pages = false;
    ScrollOptions scroll;
    int holdMs = 1000;
    // Added after the last frame; else it replaces the sequence.
    bool append = false;
};

// What the user chose in the Import image dialog.
struct ImportAnswer {
    ThresholdOptions threshold;
    // A still image as a new frame after the current one, an animation's frames inserted after
    // it; else the picture replaces the current frame's dots, the animation the sequence.
    bool insert = false;
};

// What the user chose for an exported picture.
struct PictureAnswer {
    // Pixels per dot, kMinPictureScale to kMaxPictureScale.
    int scale = kDefaultPictureScale;
    // The cells drawn one LED apart, as on the display; else side by side, as in the window.
    bool cellsApart = false;
};

// What the user chose in the Export Code dialog.
struct CodeChoice {
    CodeLayout layout;
    // Always right for the layout's language (IsCodeName).
    QString name = QString::fromLatin1(kDefaultCArrayName);

    bool operator==(const CodeChoice &) const = default;
};

// Work that may take long: it tells and heeds the progress it is given (see Progress), and owns
// what it uses, as it may outlive the call that ran it.
using LongWork = std::function<void(const Progress &)>;

// Every modal window a handler opens goes through this interface: the application fills it with
// the real dialogs (QtModals), a test with the answers it chooses.
class Modals {
public:
    virtual ~Modals() = default;

    // The file LOAD reads: chosen in an open-file dialog that accepts only an existing file, which
    // starts in folder unless it is empty. nameFilter lists the files shown; the name field starts
    // as "*.*" with kAnyFileFilter. Empty when the user cancels.
    virtual QString OpenFileName(QWidget *owner, const QString &folder,
                                 const QString &nameFilter = kAnyFileFilter) = 0;
    // A file to write: chosen in a save dialog that asks before it replaces a file. nameFilter
    // lists the files shown ("PNG image (*.png)"); defaultSuffix is appended to a name that has
    // none, unless it is empty. start, unless empty, is the file the dialog offers or, ending in
    // a slash, the folder it starts in. Empty when the user cancels.
    virtual QString SaveFileName(QWidget *owner, const QString &nameFilter,
                                 const QString &defaultSuffix, const QString &start) = 0;
    // The Text dialog: up to kTextLength characters typed by the user, counted as the user sees
    // them (see TextCharacters; the field refuses one more), the start cell and the alignment,
    // with a preview of the dots DrawText draws for them with font. Nothing when the user cancels.
    virtual std::optional<TextAnswer> AskText(QWidget *owner, const Font &font) = 0;
    // How an exported picture is drawn: its pixels per dot, offered at kDefaultPictureScale, and
    // whether its cells stand apart, offered off. Nothing when the user cancels.
    virtual std::optional<PictureAnswer> AskPicture(QWidget *owner) = 0;
    // The Export Code dialog over sequence: the layout and the array name, offered as start, with
    // the first lines of the code as they will be written. The name is always right for the
    // language (IsCodeName), as the dialog refuses any other. Nothing when the user cancels.
    virtual std::optional<CodeChoice> AskCodeExport(QWidget *owner, const Sequence &sequence,
                                                    const CodeChoice &start) = 0;

    // The Scrolling text dialog. Nothing when the user cancels.
    virtual std::optional<ScrollingTextAnswer> AskScrollingText(QWidget *owner) = 0;
    // The Import image dialog for image, which holds at least one picture: a preview of the dots
    // and the choices. Nothing when the user cancels.
    virtual std::optional<ImportAnswer> AskImport(QWidget *owner, const FittedImage &image) = 0;

    // Runs work away from the window, which stays responsive meanwhile, under a progress dialog
    // with label and a Cancel button that shows once the work has taken half a second. True when
    // the work ran to its end. False when the user cancelled, once the work has stopped (the
    // window takes no input meanwhile), and at once when the program is ending for a stop signal:
    // the work is then left to end with the process.
    virtual bool RunWithProgress(QWidget *owner, const QString &label, const LongWork &work) = 0;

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
