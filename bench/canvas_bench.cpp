// The Studio canvas at 64 pixels a dot: the CPU of repainting after one dot changed (a stroke's
// step: a write into the live frame, the document's announcement, the paint it asks for), and of
// painting the whole canvas for comparison. Prints the first against its goal of 1 ms.
#include "app/document.h"
#include "core/transforms.h"
#include "ui/widgets/studio_canvas.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {
constexpr double kGoalMs = 1.0;

// A shown canvas at the largest zoom, over a checkerboard.
struct Canvas {
    Canvas() {
        for (int x = 0; x < kPictureWidth; ++x)
            for (int y = 0; y < kPictureHeight; ++y)
                SetPictureDot(live, x, y, (x + y) % 2);
        canvas.resize(StudioCanvas::kMaxDotPixels * 48, StudioCanvas::kMaxDotPixels * 8);
        while (canvas.DotPixels() < StudioCanvas::kMaxDotPixels)
            canvas.ZoomIn();
        canvas.SetOnionSkin(true);
        canvas.show();
        QCoreApplication::processEvents();
    }
    DotMatrixFrame live;
    Document document{live};
    StudioCanvas canvas{document};
};

void BM_RepaintOneDot(benchmark::State &state) {
    Canvas c;
    int k = 0;
    for (auto _ : state) {
        const int x = k % kPictureWidth;
        const int y = k / kPictureWidth % kPictureHeight;
        ++k;
        SetPictureDot(c.live, x, y, PictureDot(c.live, x, y) == 0);
        c.document.Refresh();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RepaintOneDot);

void BM_RepaintWhole(benchmark::State &state) {
    Canvas c;
    for (auto _ : state)
        c.canvas.repaint();
}
BENCHMARK(BM_RepaintWhole);

class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            cpuNs[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpuNs;
};
} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const auto found = reporter.cpuNs.find("BM_RepaintOneDot"); found != reporter.cpuNs.end()) {
        const double ms = found->second / 1e6;
        std::printf("repaint after one dot at 64 px a dot: %.3f ms of CPU (goal: at most %.1f ms): "
                    "%s\n",
                    ms, kGoalMs, ms <= kGoalMs ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
