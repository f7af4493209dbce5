// Cost of the shapes a control morphs between: building the preset polygons,
// a morph between each pair of them, and each frame of a 72 × 72 morphing
// shape (interpolated outline plus its path), over 60 frames of the
// elastic-out curve (period 0.85) that the play button and the hover actions
// animate with. Painting a frame into a 72 × 72 image is printed too.
//
// Usage: bench_shapes [repetitions]

#include "shapes/rounded_polygon_to_path.h"
#include "shapes/shapes/material_shapes.h"
#include "shapes/shapes/morph.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace shapes;

namespace {

volatile double sink = 0;

// Microseconds per call of f, the best of five rounds of n calls.
double microsecondsPerCall(int n, const std::function<void()> &f) {
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < n; ++i)
            f();
        best = std::min(best, timer.nsecsElapsed() / 1000.0 / n);
    }
    return best;
}

} // namespace

int main(int argc, char **argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int frames = 60;
    const QRectF rect(0, 0, 72, 72);

    std::printf("shapes benchmark: %d repetitions, best of 5 rounds\n\n", repetitions);

    struct Preset {
        const char *name;
        std::function<RoundedPolygon()> build;
    };
    const std::vector<Preset> presets{
        {"circle", [] { return RoundedPolygonShapes::circle(1, 10).normalized(); }},
        {"square", [] { return RoundedPolygonShapes::rectangle(1, 1, CornerRounding{.radius = 0.3}).normalized(); }},
        {"sunny", [] { return RoundedPolygonShapes::star(8, 1, 0.8, CornerRounding{.radius = 0.15}).normalized(); }},
    };
    std::printf("building a preset (generator + normalised):\n");
    for (const Preset &preset : presets) {
        const double us = microsecondsPerCall(repetitions, [&] { sink = sink + preset.build().cubics().size(); });
        std::printf("  %-7s %8.2f us\n", preset.name, us);
    }

    const RoundedPolygon *polygons[] = {&MaterialShapes::circle(), &MaterialShapes::square(), &MaterialShapes::sunny()};
    QEasingCurve elastic(QEasingCurve::OutElastic);
    elastic.setPeriod(0.85);
    std::vector<double> progress;
    for (int f = 0; f < frames; ++f)
        progress.push_back(elastic.valueForProgress(double(f + 1) / frames));

    QImage image(72, 72, QImage::Format_ARGB32_Premultiplied);
    double worstFrame = 0;
    std::printf("\nper pair: building the morph (once per pair, cached), and per frame over %d frames:\n", frames);
    std::printf("  %-17s %10s %8s %14s %14s %12s\n", "pair", "morph", "cubics", "frame (mean)", "frame (worst)",
                "+ paint");
    for (int from = 0; from < 3; ++from) {
        for (int to = 0; to < 3; ++to) {
            if (from == to)
                continue;
            const double buildUs = microsecondsPerCall(std::max(1, repetitions / 4), [&] {
                const Morph morph(*polygons[from], *polygons[to]);
                sink = sink + morph.morphMatch().size();
            });
            const Morph morph(*polygons[from], *polygons[to]);

            // One frame: the interpolated outline and its path in the 72 × 72 square.
            double sum = 0, worst = 0;
            for (double p : progress) {
                const double us = microsecondsPerCall(repetitions, [&] {
                    const QPainterPath path = roundedPolygonToPath(morph.asCubics(p), rect);
                    sink = sink + path.elementCount();
                });
                sum += us;
                worst = std::max(worst, us);
            }
            worstFrame = std::max(worstFrame, worst);

            // The same frame painted, antialiased, by the raster engine.
            const double paintUs = microsecondsPerCall(std::max(1, repetitions / 4), [&] {
                for (double p : progress) {
                    image.fill(Qt::transparent);
                    QPainter painter(&image);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.fillPath(roundedPolygonToPath(morph.asCubics(p), rect), QColor(48, 80, 224));
                }
            }) / frames;

            char pair[32];
            std::snprintf(pair, sizeof pair, "%s -> %s", presets[from].name, presets[to].name);
            std::printf("  %-17s %7.1f us %8lld %11.2f us %11.2f us %9.1f us\n", pair, buildUs,
                        static_cast<long long>(morph.morphMatch().size()), sum / frames, worst, paintUs);
        }
    }
    std::printf("\nworst frame (outline + path): %.3f ms, target under 0.2 ms: %s\n", worstFrame / 1000.0,
                worstFrame < 200 ? "met" : "MISSED");
    return 0;
}
