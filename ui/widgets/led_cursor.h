#pragma once

#include "ui/widgets/led_field.h"

#include <QWidget>

// The LED field's keyboard part: a child laid over the field that takes the focus in the Tab
// order. The arrow keys move a cursor dot, which is drawn only while it has the focus; Space and
// Enter ask for that dot to be toggled. The pointer passes through it to the window beneath, and
// every other key goes on to the window.
class LedCursor : public QWidget {
    Q_OBJECT

public:
    explicit LedCursor(QWidget *window);

    DotAddress Position() const;

signals:
    void toggleChosen(DotAddress dot);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The cursor's square, in this widget's coordinates.
    QRect Square() const;

    // Across the whole field: 0-39 from the left, 0-6 from the top.
    int m_x = 0;
    int m_y = 0;
};
