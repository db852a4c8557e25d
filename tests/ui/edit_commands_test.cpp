/*
 * Checks the window's editing commands through WindowFixture, whose frame and fake modals stand in
 * for the dot field and the dialogs: the menu entries and their shortcuts, the whole-field
 * transforms, undo and redo across kinds of change, strokes drawn with the mouse, the Text
 * command, and copy and paste. Entry finds menu actions by their exact text, mnemonic included,
 * and Key sends a key combination to the window. Tests that send keys or mouse events show the
 * window and wait for it to be active first. Paste reads the code layout that RememberCodeChoice
 * stored, which the m_settings member keeps out of the user's settings.
 */
#include "core/font.h"
#include "core/pattern_file.h"
#include "core/pattern_text.h"
#include "core/transforms.h"
#include "tests/support/scratch_settings.h"
#include "ui/commands/code_settings.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The entry of menu (the window's menu unless given) with this text.
QAction *Entry(WindowFixture &w, const QString &text, QMenu *menu = nullptr) {
    // Without a menu given, the search uses the window's own menu. It returns nullptr when no text
    // matches, which the QVERIFY2 calls below turn into a failure naming the entry.
    for (QAction *action : (menu ? menu : w.dlg->WindowMenu())->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

void Key(WindowFixture &w, QKeyCombination keys) {
    // QTest::keyClick takes the key and its modifiers separately, so the combination is split
    // here.
    QTest::keyClick(w.dlg.get(), keys.key(), keys.keyboardModifiers());
}
} // namespace

class EditCommandsTest : public QObject {
    Q_OBJECT

    // Export Code remembers its choice and Paste reads it, here and not in the user's settings.
    const ScratchSettings m_settings;

private slots:
    void entriesStandAboveTheSeparatorWithTheirShortcuts() {
        WindowFixture w;
        const QList<QAction *> entries = w.dlg->WindowMenu()->actions();
        // The last entry is taken as About and the one before it as the separator, so each named
        // entry has to come earlier than about - 1.
        const int about = int(entries.size()) - 1;
        for (const char *text : {"&Undo", "&Redo", "Shift &Left", "&Invert", "&Text...",
                                 "Scr&olling Text...", "Import Imag&e...", "&Copy", "Pa&ste"}) {
            QAction *entry = Entry(w, QString::fromLatin1(text));
            QVERIFY2(entry, text);
            QVERIFY(entries.indexOf(entry) < about - 1);
            QVERIFY(!entry->shortcut().isEmpty());
            QVERIFY(entry->isShortcutVisibleInContextMenu());
        }
        // The exports share a submenu, right after Paste.
        QAction *exports = Entry(w, QStringLiteral("E&xport"));
        QVERIFY(exports && exports->menu());
        QCOMPARE(entries.indexOf(exports), entries.indexOf(Entry(w, "Pa&ste")) + 1);
        // Each export has its own shortcut, and Export Code's differs from the PNG one only by
        // Shift.
        const struct {
            const char *text;
            QKeySequence keys;
        } exportEntries[] = {{"&PNG Picture...", Qt::CTRL | Qt::Key_E},
                             {"Export &Code...", Qt::CTRL | Qt::SHIFT | Qt::Key_E},
                             {"&GIF Animation...", Qt::CTRL | Qt::Key_G}};
        for (const auto &expected : exportEntries) {
            QAction *entry = Entry(w, QString::fromLatin1(expected.text), exports->menu());
            QVERIFY2(entry, expected.text);
            QCOMPARE(entry->shortcut(), expected.keys);
            QVERIFY(entry->isShortcutVisibleInContextMenu());
        }
        // Every entry has its own mnemonic within its menu.
        for (QMenu *menu : {w.dlg->WindowMenu(), exports->menu()}) {
            QSet<QKeySequence> mnemonics;
            qsizetype named = 0;
            for (QAction *entry : menu->actions())
                if (!entry->isSeparator()) {
                    // An entry without & gives an empty mnemonic, so two such entries would also
                    // collide. A set smaller than the number of named entries means some letter is
                    // shared.
                    mnemonics.insert(QKeySequence::mnemonic(entry->text()));
                    ++named;
                }
            QCOMPARE(mnemonics.size(), named);
        }
        // Redo answers to both Ctrl+Shift+Z and Ctrl+Y, which the undo test below uses in turn.
        QCOMPARE(Entry(w, "&Redo")->shortcuts(),
                 (QList<QKeySequence>{Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y}));
    }

    void shortcutsTransformTheWholeField_data() {
        QTest::addColumn<QKeyCombination>("keys");
        // A plain function pointer, so each row can name the transform that the shortcut should
        // match.
        QTest::addColumn<void (*)(DotMatrixFrame &)>("transform");
        QTest::newRow("Ctrl+Left") << (Qt::CTRL | Qt::Key_Left) << &ShiftLeft;
        QTest::newRow("Ctrl+Right") << (Qt::CTRL | Qt::Key_Right) << &ShiftRight;
        QTest::newRow("Ctrl+Up") << (Qt::CTRL | Qt::Key_Up) << &ShiftUp;
        QTest::newRow("Ctrl+Down") << (Qt::CTRL | Qt::Key_Down) << &ShiftDown;
        QTest::newRow("Ctrl+I") << (Qt::CTRL | Qt::Key_I) << &Invert;
        QTest::newRow("Ctrl+M") << (Qt::CTRL | Qt::Key_M) << &MirrorLeftRight;
        QTest::newRow("Ctrl+Shift+M") << (Qt::CTRL | Qt::SHIFT | Qt::Key_M) << &MirrorTopBottom;
    }
    void shortcutsTransformTheWholeField() {
        QFETCH(QKeyCombination, keys);
        using Transform = void (*)(DotMatrixFrame &);
        QFETCH(Transform, transform);
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
        w.frame = Pattern();
        Key(w, keys);
        DotMatrixFrame expected = Pattern();
        transform(expected);
        QCOMPARE(w.frame, expected);
        // Each shortcut transform is a single undo step that restores the pattern exactly.
        Key(w, Qt::CTRL | Qt::Key_Z);
        QCOMPARE(w.frame, Pattern());
    }

    void undoAndRedoAcrossKindsOfChange() {
        QTemporaryDir dir;
        const QString file = dir.filePath("p");
        QVERIFY(SavePattern(file.toStdString(), Pattern()) == FileResult::Ok);
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));

        // Records the frame before and after each kind of change: a click, a load, Invert, Text
        // and Clear, which gives six states.
        std::vector<DotMatrixFrame> states{w.frame};
        QTest::mouseClick(w.dlg.get(), Qt::LeftButton, {}, QPoint(80, 45));
        states.push_back(w.frame);
        // The click has dirtied the work, so Load first asks about unsaved changes; Discard lets
        // it go on.
        w.modals.unsavedAnswer = UnsavedChoice::Discard;
        w.modals.openAnswer = file;
        w.dlg->findChild<QPushButton *>("load")->click();
        states.push_back(w.frame);
        Key(w, Qt::CTRL | Qt::Key_I);
        states.push_back(w.frame);
        w.modals.textAnswer = QStringLiteral("Hi");
        w.dlg->OnText();
        states.push_back(w.frame);
        w.dlg->findChild<QPushButton *>("clear")->click();
        states.push_back(w.frame);
        QCOMPARE(states.back(), DotMatrixFrame{});

        // Five undos walk back through states[4] down to states[0], one per change, across every
        // kind.
        for (int step = int(states.size()) - 2; step >= 0; --step) {
            Key(w, Qt::CTRL | Qt::Key_Z);
            QCOMPARE(w.frame, states[step]);
        }
        // Undo with nothing left leaves the frame as it is.
        Key(w, Qt::CTRL | Qt::Key_Z); // nothing left to undo
        QCOMPARE(w.frame, states[0]);
        Key(w, Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        QCOMPARE(w.frame, states[1]);
        Key(w, Qt::CTRL | Qt::Key_Y);
        QCOMPARE(w.frame, states[2]);
        // A new change drops the rest of the redo steps.
        Key(w, Qt::CTRL | Qt::Key_Left);
        Key(w, Qt::CTRL | Qt::Key_Y);
        DotMatrixFrame shifted = states[2];
        ShiftLeft(shifted);
        QCOMPARE(w.frame, shifted);
    }

    void strokeDrawsEveryDotCrossedAndUndoesAsOneStep() {
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
        QTest::mousePress(w.dlg.get(), Qt::LeftButton, {}, QPoint(30, 31));
        QTest::mouseMove(w.dlg.get(), QPoint(220, 31)); // one fast move over 20 dots
        QTest::mouseMove(w.dlg.get(), QPoint(220, 81));
        // A single move event still lights every dot in between. Column x is checked as Dot(x / 5,
        // 0, x % 5); for example, x = 7 gives Dot(1, 0, 2). The vertical move then lights rows 0
        // to 5 at Dot(3, row, 4).
        QTest::mouseRelease(w.dlg.get(), Qt::LeftButton, {}, QPoint(220, 81));
        for (int x = 0; x <= 19; ++x)
            QVERIFY2(w.frame.Dot(x / 5, 0, x % 5), qPrintable(QString::number(x)));
        for (int row = 0; row <= 5; ++row)
            QVERIFY(w.frame.Dot(3, row, 4));

        // Pressing a lit dot erases along the stroke.
        const DotMatrixFrame drawn = w.frame;
        // The stroke starts on a lit dot, so it erases. It stops short of x = 10, which is Dot(2,
        // 0, 0) and stays lit.
        QTest::mousePress(w.dlg.get(), Qt::LeftButton, {}, QPoint(30, 31));
        QTest::mouseMove(w.dlg.get(), QPoint(120, 31));
        QTest::mouseRelease(w.dlg.get(), Qt::LeftButton, {}, QPoint(120, 31));
        for (int x = 0; x <= 9; ++x)
            QVERIFY(!w.frame.Dot(x / 5, 0, x % 5));
        QVERIFY(w.frame.Dot(2, 0, 0));

        // Each stroke is one undo step however many dots it crossed: the first undo restores the
        // drawn stroke, and the second clears it.
        w.dlg->OnUndo();
        QCOMPARE(w.frame, drawn);
        w.dlg->OnUndo();
        QCOMPARE(w.frame, DotMatrixFrame{});
    }

    void textDrawsOneCharacterPerCell_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("drawn");
        // Each row's typed text is drawn as the drawn column would be drawn directly. The missing
        // column holds the expected box text.
        QTest::addColumn<QString>("missing"); // the box's text, or empty for no box
        QTest::newRow("ASCII") << "Hi 42!"
                               << "Hi 42!" << QString();
        QTest::newRow("letters beyond ASCII") << "Né Ωж 42"
                                              << "Né Ωж 42" << QString();
        // A combining accent with no letter of its own, a character of three bytes and one beyond
        // UTF-16's first plane each count once.
        QTest::newRow("characters, not bytes or units")
            << QString::fromUtf8("x\u0301\u2603\U0001F600abcdef") << "???abcde"
            << QString::fromUtf8("The font has no dots for x\u0301 \u2603 \U0001F600.");
        // Marks that show nothing take no cell and are not named.
        QTest::newRow("invisible marks")
            << QString::fromUtf8("\u200fA\u200eB\ufe0e") << "AB" << QString();
        QTest::newRow("each missing character named once")
            << QString::fromUtf8("\u2603t\u2603") << "?t?"
            << QString::fromUtf8("The font has no dots for \u2603.");
    }
    void textDrawsOneCharacterPerCell() {
        QFETCH(QString, typed);
        QFETCH(QString, drawn);
        QFETCH(QString, missing);
        WindowFixture w;
        w.frame = Pattern();
        // Cancelled because no answer is set yet; the frame is untouched, but the ask is counted.
        w.dlg->OnText(); // cancelled
        QCOMPARE(w.frame, Pattern());
        QCOMPARE(w.modals.textAsked, 1);
        w.modals.textAnswer = typed;
        w.dlg->OnText();
        DotMatrixFrame expected;
        DrawText(expected, drawn.toStdU32String());
        QCOMPARE(w.frame, expected);
        QCOMPARE(w.modals.messages.size(), size_t(missing.isEmpty() ? 0 : 1));
        if (!missing.isEmpty())
            QCOMPARE(w.modals.messages[0].text, missing);
    }

    void textGoesWhereItIsPlaced_data() {
        QTest::addColumn<TextPlacement>("placement");
        // Each row gives the starting cell and the alignment.
        QTest::newRow("left from the fourth cell") << TextPlacement{3, TextAlignment::Left};
        QTest::newRow("centred in all eight") << TextPlacement{0, TextAlignment::Centre};
        QTest::newRow("right from the second") << TextPlacement{1, TextAlignment::Right};
    }
    void textGoesWhereItIsPlaced() {
        QFETCH(TextPlacement, placement);
        WindowFixture w;
        w.modals.textAnswer = QStringLiteral("Hi!");
        w.modals.textPlacement = placement;
        w.dlg->OnText();
        DotMatrixFrame expected;
        DrawText(expected, U"Hi!", Font::BuiltIn(), placement);
        QCOMPARE(w.frame, expected);
        // The placed text has to differ from Lettered("Hi!"), so each row's placement really moves
        // the dots.
        QVERIFY(w.frame != Lettered("Hi!"));
    }

    void copyAndPasteOneFrame() {
        WindowFixture w;
        w.frame = Pattern();
        w.dlg->OnCopy();
        // Copy puts the current frame on the clipboard in the pattern file format.
        QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), FormatPattern(Pattern()));
        w.frame.Clear();
        w.dlg->OnPaste();
        QCOMPARE(w.frame, Pattern());

        // A one-frame C array, as earlier versions exported it, goes into the current frame
        // only.
        w.dlg->OnFrameOperation(FrameOperation::InsertBlank);
        w.dlg->OnDuration(700);
        // Wraps the pattern text in a 40-element C array declaration.
        QGuiApplication::clipboard()->setText(
            QStringLiteral("static const unsigned char orvane_pattern[40] = {\n%1\n};\n")
                .arg(QString::fromStdString(FormatPattern(Lettered("ab")))));
        w.dlg->OnPaste();
        QCOMPARE(w.frame, Lettered("ab"));
        const Sequence &sequence = w.dlg->CurrentSequence();
        QCOMPARE(sequence.Count(), std::size_t(2));
        QCOMPARE(sequence.At(0).frame, Pattern());
        QCOMPARE(sequence.CurrentDuration(), 700);
        w.dlg->OnUndo();
        // Undoing the paste brings back the blank inserted frame.
        QCOMPARE(w.frame, DotMatrixFrame{});

        QGuiApplication::clipboard()->setText(QStringLiteral("hello"));
        w.dlg->OnPaste();
        // Text that is not a pattern leaves the frame as it is. The box points the user to Export
        // Code.
        QCOMPARE(w.frame, DotMatrixFrame{});
        QCOMPARE(w.modals.messages.size(), size_t(1));
        QCOMPARE(w.modals.messages[0].text, QStringLiteral("The clipboard holds no pattern."));
        QVERIFY(w.modals.messages[0].details.contains(QStringLiteral("Export Code")));
    }

    void pasteOfTheCExportReplacesTheSequenceAsOneStep() {
        const Sequence pasted({{Lettered("one"), 100}, {Lettered("two"), 2500}, {{}, 10}});
        QTemporaryDir dir;
        WindowFixture w;
        w.frame = Pattern();
        // Duplicate and loop give two frames and a loop setting. The save then makes the work
        // clean, so the paste can be seen to dirty it.
        w.dlg->OnFrameOperation(FrameOperation::Duplicate);
        w.dlg->OnLoop(true);
        w.modals.saveAnswer = dir.filePath("saved");
        w.dlg->OnSave();
        QVERIFY(!w.dlg->IsDirty());
        const Sequence before = w.dlg->CurrentSequence();
        QGuiApplication::clipboard()->setText(
            QString::fromStdString(FormatCSequence(pasted, "logo").value()));
        w.dlg->OnPaste();
        QVERIFY(w.modals.messages.empty());
        QVERIFY(w.dlg->CurrentSequence().SameFrames(pasted));
        // After the paste, the first pasted frame is current.
        QCOMPARE(w.frame, Lettered("one"));
        QVERIFY(w.dlg->CurrentSequence().Loop()); // the text has no loop setting to give
        QVERIFY(w.dlg->IsDirty());

        // Pasting a whole sequence is one undo step, and redo applies it again in full.
        w.dlg->OnUndo();
        QVERIFY(w.dlg->CurrentSequence().SameFrames(before));
        QCOMPARE(w.frame, before.CurrentFrame());
        w.dlg->OnRedo();
        QVERIFY(w.dlg->CurrentSequence().SameFrames(pasted));
    }

    // Code in another layout pastes once Export Code last chose that layout, whatever language
    // and base were chosen with it.
    void pasteReadsTheCodeOfTheLayoutLastChosen() {
        const Sequence pasted({{Lettered("one"), 100}, {Lettered("two"), 2500}});
        CodeLayout rows;
        rows.orientation = CodeOrientation::Rows;
        rows.wordBits = 16;
        rows.lsbFirst = true;
        rows.language = CodeLanguage::Python;
        // Python rows of 16-bit words, least significant bit first: a layout the default paste
        // does not read.
        const QString text = QString::fromStdString(FormatCode(pasted, rows, "logo").value());
        WindowFixture w;
        w.frame = Pattern();
        QGuiApplication::clipboard()->setText(text);
        w.dlg->OnPaste();
        QCOMPARE(w.modals.messages.size(), size_t(1));
        // The refusal leaves the frame as it is.
        QCOMPARE(w.modals.messages[0].text, QStringLiteral("The clipboard holds no pattern."));
        QCOMPARE(w.frame, Pattern());

        // Only the layout has to match. The language and base remembered here differ from those in
        // the clipboard text, and the name differs too, yet the paste still works.
        CodeLayout chosen = rows;
        chosen.language = CodeLanguage::Json;
        chosen.base = CodeBase::Decimal;
        RememberCodeChoice({chosen, QStringLiteral("other")});
        w.dlg->OnPaste();
        // The message count stays at 1, so this paste raised no box.
        QCOMPARE(w.modals.messages.size(), size_t(1));
        QVERIFY(w.dlg->CurrentSequence().SameFrames(pasted));
        w.dlg->OnUndo();
        QCOMPARE(w.frame, Pattern());
        // The default layout's code still pastes, whatever layout was chosen.
        QGuiApplication::clipboard()->setText(
            QString::fromStdString(FormatCSequence(pasted, "logo").value()));
        w.dlg->OnPaste();
        QVERIFY(w.dlg->CurrentSequence().SameFrames(pasted));
        // And a refusal in the chosen layout says why.
        QGuiApplication::clipboard()->setText(
            QString(text).replace(QStringLiteral("100, 2500"), QStringLiteral("100, 5")));
        w.dlg->OnPaste();
        QCOMPARE(w.modals.messages.size(), size_t(2));
        QCOMPARE(w.modals.messages[1].details,
                 QStringLiteral("Frame 2 lasts 5 ms; a frame lasts from 10 to 60000 ms."));
    }

    // A sequence that does not fit is refused with its reason, and the work stays as it was.
    void pasteOfASequenceThatDoesNotFitSaysWhy_data() {
        // Each frame is written as a braced pattern followed by a comma. most holds kMaxFrames of
        // them, so adding one more gives one frame too many.
        const std::string frame = "{" + FormatPattern(Lettered("x")) + "},";
        std::string most;
        for (std::size_t i = 0; i < kMaxFrames; ++i)
            most += frame;
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // Two frames in x with durations 200 and 5 in d: the second is under the minimum.
        QTest::newRow("a duration out of range")
            << QString::fromStdString("x = {" + frame + frame + "}; d = {200, 5};")
            << QStringLiteral("Frame 2 lasts 5 ms; a frame lasts from 10 to 60000 ms.");
        // kMaxFrames plus one copies of the frame, which the reason gives as 10001 against a limit
        // of 10000.
        QTest::newRow("10001 frames")
            << QString::fromStdString("x = {" + most + frame + "};")
            << QStringLiteral("It holds 10001 frames; a sequence holds at most 10000.");
    }
    void pasteOfASequenceThatDoesNotFitSaysWhy() {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        WindowFixture w;
        w.frame = Pattern();
        // A second frame, so the test can check that the whole two-frame sequence is left exactly
        // as it was.
        w.dlg->OnFrameOperation(FrameOperation::Duplicate);
        const Sequence before = w.dlg->CurrentSequence();
        QGuiApplication::clipboard()->setText(text);
        w.dlg->OnPaste();
        QCOMPARE(w.dlg->CurrentSequence(), before);
        QCOMPARE(w.modals.messages.size(), size_t(1));
        QCOMPARE(w.modals.messages[0].text,
                 QStringLiteral("The sequence on the clipboard was not pasted."));
        QCOMPARE(w.modals.messages[0].details, reason);
        QCOMPARE(w.modals.messages[0].icon, MessageIcon::Warning);
    }
};

QTEST_MAIN(EditCommandsTest)
#include "edit_commands_test.moc"
