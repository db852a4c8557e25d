/*
 * Builds the Import image dialog from a fitted image, keeping only its first picture for the
 * preview. Sentences about an animation, left-out frames and damage are joined into one wrapped
 * label, shown only when there is any. The threshold spin box, its slider and Invert all redraw
 * the preview through ShowPreview, which thresholds the kept picture with what Answer reads now.
 * Answer also reports whether the result is inserted.
 */
#include "ui/dialogs/import_image_dlg.h"

#include "ui/dialog_units.h"
#include "ui/widgets/field_preview.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

ImportImageDlg::ImportImageDlg(const FittedImage &image, QWidget *owner)
    : QDialog(owner), m_picture(image.pictures.front()) {
    setWindowTitle(QStringLiteral("Import Image"));
    SetDialogFont(*this);
    // More than one picture marks an animation, which changes the summary and the labels of both
    // result buttons.
    const bool animation = image.pictures.size() > 1;

    auto *layout = new QVBoxLayout(this);
    QStringList summaryText;
    if (animation)
        summaryText << QStringLiteral("An animation of %1 frames, each with its own delay; the "
                                      "first is shown.")
                           .arg(image.pictures.size());
    if (image.framesLeftOut > 0)
        summaryText << QStringLiteral(
                           "The last %1 frames are left out: a sequence holds at most %2.")
                           .arg(image.framesLeftOut)
                           .arg(kMaxFrames);
    // The frame number given is the count of pictures decoded: with 5 decoded, the text says the
    // file is damaged after frame 5.
    if (image.damaged)
        summaryText << QStringLiteral("The file is damaged after frame %1: the frames after it "
                                      "cannot be decoded and are left out.")
                           .arg(image.pictures.size());
    if (!summaryText.isEmpty()) {
        auto *summary = new QLabel(summaryText.join(' '), this);
        summary->setObjectName("summary");
        summary->setWordWrap(true);
        layout->addWidget(summary);
    }
    m_preview = new QLabel(this);
    m_preview->setObjectName("preview");
    layout->addWidget(m_preview);

    m_threshold = new QSpinBox(this);
    m_threshold->setObjectName("threshold");
    m_threshold->setRange(0, 100);
    m_threshold->setSuffix(QStringLiteral(" %"));
    // Values are set before the connections below, so nothing redraws yet; the ShowPreview call at
    // the end draws the first preview.
    m_threshold->setValue(ThresholdOptions{}.thresholdPercent);
    auto *slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName("thresholdSlider");
    slider->setRange(0, 100);
    slider->setValue(m_threshold->value());
    // Each follows the other; Qt emits no valueChanged when setValue is given the current value,
    // so the pair settles after one round.
    connect(slider, &QSlider::valueChanged, m_threshold, &QSpinBox::setValue);
    connect(m_threshold, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    // Only the spin box is wired to the preview, so a slider move reaches it through the spin box.
    connect(m_threshold, &QSpinBox::valueChanged, this, &ImportImageDlg::ShowPreview);
    auto *thresholdLabel = new QLabel(QStringLiteral("&Threshold:"), this);
    thresholdLabel->setBuddy(slider);
    m_invert = new QCheckBox(QStringLiteral("&Invert"), this);
    m_invert->setObjectName("invert");
    connect(m_invert, &QCheckBox::toggled, this, &ImportImageDlg::ShowPreview);
    auto *threshold = new QHBoxLayout;
    threshold->addWidget(thresholdLabel);
    threshold->addWidget(slider, 1);
    threshold->addWidget(m_threshold);
    threshold->addWidget(m_invert);
    layout->addLayout(threshold);

    // Neither result button starts checked; Answer reads only m_insert, so any state but Insert
    // (or New frame) checked means replace.
    auto *replace = new QRadioButton(animation ? QStringLiteral("Re&place the sequence")
                                               : QStringLiteral("&Current frame"),
                                     this);
    replace->setObjectName("replace");
    m_insert = new QRadioButton(animation ? QStringLiteral("In&sert after this frame")
                                          : QStringLiteral("&New frame"),
                                this);
    m_insert->setObjectName("insert");
    layout->addLayout(RadioPair(replace, m_insert));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ShowPreview();
}

void ImportImageDlg::ShowPreview() {
    // Thresholds the kept picture with the current threshold and Invert and draws the dots as the
    // field does.
    ShowFieldPreview(*m_preview, ThresholdDots(m_picture, Answer().threshold));
}

ImportAnswer ImportImageDlg::Answer() const {
    // The threshold percent and Invert form the threshold settings; the last member is whether
    // Insert is checked.
    return {{m_threshold->value(), m_invert->isChecked()}, m_insert->isChecked()};
}
