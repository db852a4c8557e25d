// The Scrolling text dialog's controls and the answer they give, without running it.
#include "labels_fit.h"
#include "ui/dialogs/scrolling_text_dlg.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

// Each slot builds the dialog without running it and reads its controls' answer through Answer.
class ScrollingTextDlgTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithTheDefaults() {
        ScrollingTextDlg dialog(nullptr);
        const ScrollingTextAnswer answer = dialog.Answer();
        QCOMPARE(answer.text, QString());
        QVERIFY(!answer.pages);
        QCOMPARE(answer.scroll.direction, ScrollDirection::Left);
        // Scroll mode starts at 10 columns per second.
        QCOMPARE(answer.scroll.columnsPerSecond, 10.0);
        QVERIFY(!answer.scroll.proportional);
        QCOMPARE(answer.holdMs, 1000);
        QVERIFY(!answer.append);
    }

    void okWaitsForAMessage() {
        ScrollingTextDlg dialog(nullptr);
        // OK is off until the text field holds something, and goes off again when it is cleared.
        QPushButton *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled());
        auto *text = dialog.findChild<QLineEdit *>("text");
        QTest::keyClicks(text, QStringLiteral("Hi"));
        QVERIFY(ok->isEnabled());
        text->clear();
        QVERIFY(!ok->isEnabled());
    }

    // A paste of the longest message a sequence holds in pages, and of more, arrives whole.
    void keepsAPasteOfAnyLength() {
        ScrollingTextDlg dialog(nullptr);
        auto *text = dialog.findChild<QLineEdit *>("text");
        // The paste goes through the clipboard as a user's would. Both the longest paged length
        // and two characters beyond it must come back uncut from Answer.
        const QString longest(int(kMaxPagedLength), QLatin1Char('x'));
        for (const QString &pasted : {longest, longest + QStringLiteral("\u00e9!")}) {
            QGuiApplication::clipboard()->setText(pasted);
            text->clear();
            text->paste();
            QCOMPARE(dialog.Answer().text, pasted);
        }
    }

    void answersWhatTheControlsHold() {
        ScrollingTextDlg dialog(nullptr);
        dialog.findChild<QLineEdit *>("text")->setText(QStringLiteral("Caf\u00e9 ouvert"));
        dialog.findChild<QRadioButton *>("right")->setChecked(true);
        dialog.findChild<QDoubleSpinBox *>("speed")->setValue(2.5);
        dialog.findChild<QCheckBox *>("proportional")->setChecked(true);
        // The Append or Replace result is chosen apart from the Scroll or Pages mode.
        dialog.findChild<QRadioButton *>("append")->setChecked(true);
        ScrollingTextAnswer answer = dialog.Answer();
        QCOMPARE(answer.text, QStringLiteral("Caf\u00e9 ouvert"));
        QCOMPARE(answer.scroll.direction, ScrollDirection::Right);
        QCOMPARE(answer.scroll.columnsPerSecond, 2.5);
        QVERIFY(answer.scroll.proportional);
        QVERIFY(answer.append);
        // The mode and the result are separate choices.
        QVERIFY(!answer.pages);

        dialog.findChild<QRadioButton *>("pages")->setChecked(true);
        // The hold time comes back in milliseconds, and append survives the change of mode.
        dialog.findChild<QSpinBox *>("hold")->setValue(250);
        answer = dialog.Answer();
        QVERIFY(answer.pages);
        QCOMPARE(answer.holdMs, 250);
        QVERIFY(answer.append);
        // Replace turns append off while the pages mode stays.
        dialog.findChild<QRadioButton *>("replace")->setChecked(true);
        QVERIFY(!dialog.Answer().append);
        QVERIFY(dialog.Answer().pages);
    }

    void onlyTheChosenModesControlsAreEnabled() {
        ScrollingTextDlg dialog(nullptr);
        dialog.show();
        auto *speed = dialog.findChild<QDoubleSpinBox *>("speed");
        auto *right = dialog.findChild<QRadioButton *>("right");
        auto *hold = dialog.findChild<QSpinBox *>("hold");
        // At the start, scroll mode enables speed and direction and leaves hold off. Pages
        // reverses all three.
        QVERIFY(speed->isEnabled() && right->isEnabled() && !hold->isEnabled());
        dialog.findChild<QRadioButton *>("pages")->setChecked(true);
        QVERIFY(!speed->isEnabled() && !right->isEnabled() && hold->isEnabled());
        dialog.findChild<QRadioButton *>("scroll")->setChecked(true);
        QVERIFY(speed->isEnabled() && !hold->isEnabled());
        QCOMPARE(LabelsThatDoNotFit(&dialog), QStringList());
    }
};

// QTEST_MAIN builds the application, so the clipboard used above is available.
QTEST_MAIN(ScrollingTextDlgTest)
#include "scrolling_text_dlg_test.moc"
