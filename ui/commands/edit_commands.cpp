/*
 * Runs Text, Copy and Paste against the document's current frame or sequence, and lists the
 * characters the text font lacks. Text and Paste each ask or read first and then make a single
 * Edit or Change on the document. Copy only reads Live(). Paste tries its parsers in a fixed order
 * and ends with the code layout kept by the Export Code settings.
 */
#include "ui/commands/edit_commands.h"

#include "app/document.h"
#include "app/text_font.h"
#include "core/font.h"
#include "core/pattern_file.h"
#include "core/pattern_text.h"
#include "core/typed_text.h"
#include "ui/commands/code_settings.h"
#include "ui/modals.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>

void ReportMissingCharacters(Modals &modals, QWidget *owner,
                             const std::vector<std::string> &characters, const Font &font) {
    // All missing characters go into one box, joined by spaces. Nothing is shown when the font has
    // every character.
    QStringList missing;
    for (const std::string &character : MissingCharacters(characters, font))
        missing.append(QString::fromStdString(character));
    if (!missing.isEmpty())
        modals.ShowMessage(
            owner, QStringLiteral("The font has no dots for %1.").arg(missing.join(' ')),
            MessageIcon::Information, QStringLiteral("Each of these characters shows as '?'."));
}

void EditCommands::Text() {
    const Font &font = m_font.Current();
    const auto answer = m_modals.AskText(m_owner, font);
    if (!answer)
        return;
    std::vector<std::string> characters = TextCharacters(answer->text.toStdString());
    // Characters past kTextLength are cut before the report. With a limit of 8 and 11 typed, the
    // last 3 are neither listed nor drawn.
    characters.resize(std::min(characters.size(), kTextLength));
    ReportMissingCharacters(m_modals, m_owner, characters, font);
    // One code point per character, so that a character the font lacks takes one cell, as '?'.
    m_document.Edit([&](DotMatrixFrame &frame) {
        DrawText(frame, FontText(characters, font), font, answer->placement);
    });
}

void EditCommands::Copy() {
    // The clipboard's previous text is replaced by FormatPattern's text of Live().
    QGuiApplication::clipboard()->setText(QString::fromStdString(FormatPattern(m_document.Live())));
}

void EditCommands::Paste() {
    const std::string text = QGuiApplication::clipboard()->text().toStdString();
    // The one-frame forms first, as they always were; neither parser takes the other's text.
    if (const auto codes = ParsePatternText(text)) {
        m_document.Edit([&](DotMatrixFrame &frame) { frame.DecodeAll(*codes); });
        return;
    }
    // A non-empty refusal means ParseCSequence recognised the text but rejected it. ParseCode is
    // then skipped, so that refusal is the reason the user sees.
    CodePaste pasted = ParseCSequence(text);
    // Then the code as Export Code last wrote it, so that what a user exported pastes back.
    if (!pasted.sequence && pasted.refusal.empty())
        pasted = ParseCode(text, LastCodeChoice().layout);
    if (pasted.sequence) {
        // The text carries no loop setting, so the sequence keeps its own.
        m_document.Change([&](Sequence &sequence) {
            // The old loop setting is copied onto the pasted sequence before the move replaces the
            // old sequence.
            pasted.sequence->SetLoop(sequence.Loop());
            sequence = std::move(*pasted.sequence);
        });
        return;
    }
    // A refusal from either sequence parser is shown as it stands.
    if (!pasted.refusal.empty()) {
        m_modals.ShowMessage(m_owner,
                             QStringLiteral("The sequence on the clipboard was not pasted."),
                             MessageIcon::Warning, QString::fromStdString(pasted.refusal));
        return;
    }
    // Reached only when no parser recognised the text at all.
    m_modals.ShowMessage(m_owner, QStringLiteral("The clipboard holds no pattern."),
                         MessageIcon::Warning,
                         QStringLiteral("Paste takes the 40 column codes as SAVE writes them "
                                        "(0x00,0x7C,...) or as C source prints them "
                                        "(0x00, 0x7C, ...), or a whole sequence as Export "
                                        "Code writes it, in its default layout or the one "
                                        "last chosen there."));
}
