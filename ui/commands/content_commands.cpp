/*
 * Turns a typed message or a picture file into frames and puts them into the document's sequence.
 * Both commands ask through m_modals first and end with nothing changed on a cancel. ScrollingText
 * builds frames in the current text font with PagedText or ScrollingText. ImportImage reads the
 * file under a progress dialog and builds frames with ImportedSequence. Most results go through
 * PutFrames, which makes one Change on the document and reports a sequence that would grow too
 * large; a single imported picture that is not inserted goes into the current frame through Edit
 * instead.
 */
#include "ui/commands/content_commands.h"

#include "app/document.h"
#include "app/text_font.h"
#include "core/scrolling_text.h"
#include "core/typed_text.h"
#include "media/image_import.h"
#include "ui/commands/edit_commands.h"
#include "ui/modals.h"

#include <memory>

void ContentCommands::ScrollingText() {
    const auto answer = m_modals.AskScrollingText(m_owner);
    if (!answer)
        return;
    const Font &font = m_font.Current();
    const std::vector<std::string> characters = TextCharacters(answer->text.toStdString());
    // One code point per character, so that a character the font lacks takes one '?'.
    const std::u32string text = FontText(characters, font);
    // Pages gives frames that each hold for holdMs; otherwise the frames scroll by answer->scroll.
    // An empty result is taken to mean the text is too long, as the box below says.
    std::optional<Sequence> frames = answer->pages ? PagedText(text, answer->holdMs, font)
                                                   : ::ScrollingText(text, answer->scroll, font);
    if (!frames) {
        // %1 counts the characters TextCharacters split out, and the limit shown is the one for
        // the form that was chosen, paged or scrolling.
        m_modals.ShowMessage(
            m_owner, QStringLiteral("The message is too long."), MessageIcon::Warning,
            QStringLiteral("It has %1 characters; at most %2 fit in a sequence of %3 frames.")
                .arg(characters.size())
                .arg(answer->pages ? kMaxPagedLength : kMaxScrollLength)
                .arg(kMaxFrames));
        return;
    }
    // The missing characters are reported only once the frames exist, so a message that is too
    // long shows one box, not two.
    ReportMissingCharacters(m_modals, m_owner, characters, font);
    // A message has no loop setting of its own; the window's stays, as for LOAD and Paste.
    frames->SetLoop(m_document.Frames().Loop());
    // With append the frames go in at Count(), after the last frame. Without it they replace the
    // whole sequence.
    PutFrames(*frames, answer->append ? std::optional(m_document.Frames().Count()) : std::nullopt);
}

void ContentCommands::ImportImage() {
    const QString path = m_modals.OpenFileName(
        m_owner, m_document.LastFolder(),
        QStringLiteral("Images (*.png *.bmp *.jpg *.jpeg *.gif);;All files (*)"));
    // An empty path is the dialog's cancel.
    if (path.isEmpty())
        return;
    // Shared with the reading, which may outlive this call when the program ends first.
    const auto read = std::make_shared<FittedImage>();
    // When RunWithProgress returns false, the command ends and the document is untouched.
    if (!m_modals.RunWithProgress(
            m_owner, QStringLiteral("Reading the image..."),
            [path, read](const Progress &progress) { *read = ReadFittedImage(path, progress); }))
        return;
    const FittedImage &image = *read;
    // A non-empty error means no picture was read. The box shows the reader's text with the path.
    if (!image.error.isEmpty()) {
        m_modals.ShowMessage(m_owner, image.error, MessageIcon::Warning,
                             QStringLiteral("File: %1").arg(path));
        return;
    }
    const auto answer = m_modals.AskImport(m_owner, image);
    if (!answer)
        return;
    const Sequence imported = ImportedSequence(image, answer->threshold);
    // A single picture without insert replaces only the current frame's dots, so the rest of the
    // sequence stays. Anything else goes through PutFrames. With insert it lands after the current
    // frame: if frame 2 is current, it goes in at 3. Without insert it replaces every frame.
    if (image.pictures.size() == 1 && !answer->insert)
        m_document.Edit([&](DotMatrixFrame &frame) { frame = imported.CurrentFrame(); });
    else
        PutFrames(imported,
                  answer->insert ? std::optional(m_document.Frames().Current() + 1) : std::nullopt);
}

void ContentCommands::PutFrames(const Sequence &frames, std::optional<std::size_t> at) {
    // Counted before the change, so the box reports the size the sequence had before it was asked
    // to grow.
    const std::size_t count = m_document.Frames().Count();
    bool fits = true;
    m_document.Change([&](Sequence &sequence) {
        // Insert's result decides fits. A replacement always counts as fitting.
        if (at)
            fits = sequence.Insert(*at, frames);
        else
            sequence = frames;
    });
    if (!fits)
        m_modals.ShowMessage(
            m_owner, QStringLiteral("The new frames do not fit in the sequence."),
            MessageIcon::Warning,
            QStringLiteral("The sequence has %1 frames and these are %2; it holds at most %3.")
                .arg(count)
                .arg(frames.Count())
                .arg(kMaxFrames));
}
