// The refresh pass of the LED field: with nothing changed, with every LED changed, and the naive
// pass that loads an image and reads the Grid box for every LED. Prints how many times faster
// than the naive pass the real one is.
#include "tests/support/led_images.h"
#include "ui/widgets/cled.h"
#include "ui/widgets/led_field.h"

#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {
// A laid-out field on a window-sized surface, with a checked Grid box.
struct Field {
    Field() {
        dc.fill(Qt::transparent);
        grid.setChecked(true);
        field.LayoutPass(dc);
    }
    QImage dc{633, 154, QImage::Format_ARGB32_Premultiplied};
    QCheckBox grid;
    LedField field;
};

DotMatrixFrame Checkerboard() {
    DotMatrixFrame frame;
    for (int index = 0; index < kDots; index += 2)
        frame.Toggle(index / 35, index % 35 / 5, index % 5);
    return frame;
}

void BM_RefreshUnchanged(benchmark::State &state) {
    Field f;
    const DotMatrixFrame frame = Checkerboard();
    f.field.RefreshPass(f.dc, frame, f.grid.isChecked());
    for (auto _ : state)
        benchmark::DoNotOptimize(f.field.RefreshPass(f.dc, frame, f.grid.isChecked()));
}
BENCHMARK(BM_RefreshUnchanged);

void BM_RefreshAllChanged(benchmark::State &state) {
    Field f;
    DotMatrixFrame frames[2];
    for (int index = 0; index < kDots; ++index)
        frames[1].Toggle(index / 35, index % 35 / 5, index % 5);
    int which = 0;
    for (auto _ : state) {
        which ^= 1;
        benchmark::DoNotOptimize(f.field.RefreshPass(f.dc, frames[which], f.grid.isChecked()));
    }
}
BENCHMARK(BM_RefreshAllChanged);

// Every LED: read the box, load its image, open a painter on the surface, draw it.
void BM_RefreshNaive(benchmark::State &state) {
    Field f;
    const DotMatrixFrame frame = Checkerboard();
    for (auto _ : state) {
        for (int index = 0; index < kDots; ++index) {
            const int shown = DisplayState(frame.DotAt(index), f.grid.isChecked());
            const int id = shown == 1 ? IDB_LED_ON : shown == -1 ? IDB_LED_BLANK : IDB_LED_OFF;
            const QImage image(ResourcePath(id));
            QPainter painter(&f.dc);
            painter.drawImage(QPoint(g_leds[index].m_x, g_leds[index].m_y), image,
                              QRect(0, 0, 10, 10));
        }
    }
}
BENCHMARK(BM_RefreshNaive);

// Keeps each benchmark's time per iteration for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double naive = reporter.times["BM_RefreshNaive"];
    for (const char *ours : {"BM_RefreshUnchanged", "BM_RefreshAllChanged"})
        if (reporter.times[ours] > 0 && naive > 0)
            std::printf("naive / %s: %.0fx\n", ours + 3, naive / reporter.times[ours]);
    benchmark::Shutdown();
    return 0;
}
