/*
 * Stands in for the window's modal windows in tests. Each override counts its call, records the
 * arguments the window passed, and returns the answer field the test set beforehand. ShowMessage
 * collects every box into messages instead of showing one. A test sets answers, runs a window
 * command, then reads the counters and recorded arguments. The fields keep their values across
 * calls, so a test changes an answer between commands to change what the next dialog returns.
 */
#pragma once

#include "ui/modals.h"

#include <QStringList>

// Records what the window asks of its modal windows and answers as the test tells it.
class FakeModals : public Modals {
public:
    // One box as the window asked for it; the owner is kept so a test can check that the box
    // belongs to the window and not to some other widget.
    struct Shown {
        QWidget *owner;
        QString text;
        MessageIcon icon;
        QString details;
    };

    // Only the last folder is kept, so after several loads openFolder shows where the most recent
    // dialog started.
    QString OpenFileName(QWidget *, const QString &folder) override {
        ++openAsked;
        openFolder = folder;
        return openAnswer;
    }
    // The unnamed third argument is dropped; only the filter and start are recorded, each
    // overwritten on every call.
    QString SaveFileName(QWidget *, const QString &nameFilter, const QString &,
                         const QString &start) override {
        ++saveAsked;
        saveFilter = nameFilter;
        saveStart = start;
        return saveAnswer;
    }
    // Calls are not counted here; only the maximum length of the most recent question is kept.
    std::optional<QString> AskText(QWidget *, const QString &, int maxLength) override {
        textMaxLength = maxLength;
        return textAnswer;
    }
    std::optional<int> AskPictureScale(QWidget *) override {
        ++scaleAsked;
        return scaleAnswer;
    }
    std::optional<QString> AskArrayName(QWidget *) override {
        ++arrayNameAsked;
        return arrayNameAnswer;
    }
    void ShowAbout(QWidget *) override { ++aboutShown; }
    // The default answer is Cancel, so a test that never sets it keeps the unsaved work whenever
    // the window asks.
    UnsavedChoice AskUnsavedChanges(QWidget *) override {
        ++unsavedAsked;
        return unsavedAnswer;
    }
    void ShowMessage(QWidget *owner, const QString &text, MessageIcon icon,
                     const QString &details) override {
        messages.push_back({owner, text, icon, details});
    }

    QString openAnswer; // empty: the user cancels
    QString saveAnswer;
    int openAsked = 0;
    int saveAsked = 0;
    QString saveFilter;
    // Where the last dialogs started.
    QString openFolder;
    QString saveStart;
    std::optional<QString> textAnswer; // nothing: the user cancels
    int textMaxLength = 0;
    std::optional<int> scaleAnswer; // nothing: the user cancels
    int scaleAsked = 0;
    std::optional<QString> arrayNameAnswer; // nothing: the user cancels
    int arrayNameAsked = 0;
    int aboutShown = 0;
    UnsavedChoice unsavedAnswer = UnsavedChoice::Cancel;
    int unsavedAsked = 0;
    std::vector<Shown> messages;
};
