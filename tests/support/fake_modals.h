#pragma once

#include "ui/modals.h"

#include <QStringList>
#include <functional>
#include <vector>

// Records what the window asks of its modal windows and answers as the test tells it.
class FakeModals : public Modals {
public:
    struct Shown {
        QWidget *owner;
        QString text;
        MessageIcon icon;
        QString details;
    };

    QString OpenFileName(QWidget *, const QString &folder, const QString &nameFilter) override {
        ++openAsked;
        openFolder = folder;
        openFilter = nameFilter;
        return openAnswer;
    }
    QString SaveFileName(QWidget *, const QString &nameFilter, const QString &,
                         const QString &start) override {
        ++saveAsked;
        saveFilter = nameFilter;
        saveStart = start;
        return saveAnswer;
    }
    std::optional<TextAnswer> AskText(QWidget *, const Font &font) override {
        ++textAsked;
        textFont = font;
        if (!textAnswer)
            return std::nullopt;
        return TextAnswer{*textAnswer, textPlacement};
    }
    std::optional<PictureAnswer> AskPicture(QWidget *) override {
        ++scaleAsked;
        if (!scaleAnswer)
            return std::nullopt;
        return PictureAnswer{*scaleAnswer, cellsApartAnswer};
    }
    std::optional<CodeChoice> AskCodeExport(QWidget *, const Sequence &,
                                            const CodeChoice &start) override {
        codeStarts.push_back(start);
        return codeAnswer;
    }
    std::optional<ScrollingTextAnswer> AskScrollingText(QWidget *) override {
        ++scrollingAsked;
        return scrollingAnswer;
    }
    std::optional<ImportAnswer> AskImport(QWidget *, const FittedImage &image) override {
        importPictures.push_back(int(image.pictures.size()));
        return importAnswer;
    }
    // Runs the work at once, recording what it tells; it is told to stop once it has told
    // progressBeforeCancel times.
    bool RunWithProgress(QWidget *, const QString &label, const LongWork &work) override {
        progressLabels.push_back(label);
        bool stopped = false;
        work([this, &stopped](double done) {
            progressTold.push_back(done);
            stopped = stopped || (progressBeforeCancel && --*progressBeforeCancel < 0);
            return !stopped;
        });
        return !stopped;
    }
    void ShowAbout(QWidget *) override { ++aboutShown; }
    UnsavedChoice AskUnsavedChanges(QWidget *) override {
        ++unsavedAsked;
        return unsavedAnswer;
    }
    void ShowMessage(QWidget *owner, const QString &text, MessageIcon icon,
                     const QString &details) override {
        messages.push_back({owner, text, icon, details});
        if (whenShown)
            whenShown(messages.back());
    }

    QString openAnswer; // empty: the user cancels
    QString saveAnswer;
    int openAsked = 0;
    int saveAsked = 0;
    QString saveFilter;
    QString openFilter;
    // Where the last dialogs started.
    QString openFolder;
    QString saveStart;
    std::optional<QString> textAnswer; // nothing: the user cancels
    TextPlacement textPlacement;
    int textAsked = 0;
    // The font the Text dialog was last given, for its preview.
    Font textFont;
    std::optional<int> scaleAnswer; // nothing: the user cancels
    bool cellsApartAnswer = false;
    int scaleAsked = 0;
    std::optional<CodeChoice> codeAnswer; // nothing: the user cancels
    // What each Export Code dialog was offered.
    std::vector<CodeChoice> codeStarts;
    std::optional<ScrollingTextAnswer> scrollingAnswer; // nothing: the user cancels
    int scrollingAsked = 0;
    std::optional<ImportAnswer> importAnswer; // nothing: the user cancels
    // The number of pictures of each image the import dialog was asked about.
    std::vector<int> importPictures;
    // The label of each long work, and every fraction done that the works told.
    std::vector<QString> progressLabels;
    std::vector<double> progressTold;
    std::optional<int> progressBeforeCancel; // nothing: the user never cancels
    int aboutShown = 0;
    UnsavedChoice unsavedAnswer = UnsavedChoice::Cancel;
    int unsavedAsked = 0;
    std::vector<Shown> messages;
    // Called as each message box opens, to see what stands at that moment.
    std::function<void(const Shown &)> whenShown;
};
