// The floor that bench/idle_cpu.sh measures the idle window against: a bare dialog of the main
// window's size whose only work is an empty 100 ms timer.
#include "ui/dialog_units.h"

#include <QApplication>
#include <QDialog>

namespace {
class FloorDialog : public QDialog {
protected:
    void timerEvent(QTimerEvent *) override {}
};
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    FloorDialog dialog;
    dialog.setFixedSize(DialogUnitsX(422), DialogUnitsY(95));
    dialog.startTimer(100);
    return dialog.exec();
}
