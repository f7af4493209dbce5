/*
 * Computes sine points, the played fraction and the release position in static functions that keep
 * no state; create() hands QML one process-wide object to call them through.
 */
#include "app/utils/widgets/wave_geometry.h"

#include <QJSEngine>
#include <QtMath>

#include <algorithm>
#include <cmath>

SinePainter *SinePainter::create(QQmlEngine *, QJSEngine *)
{
    static SinePainter *instance = new SinePainter; // lives until the process ends
    // Otherwise the QML engine would delete the object that the static pointer still names.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QList<QPointF> SinePainter::calculatePath(double step, double amplitude, double width, double height, double phase)
{
    QList<QPointF> points;
    if (!(step > 0) || !(width > 0) || !std::isfinite(step) || !std::isfinite(width))
        return points;
    // The extra step carries the path past a width that step does not divide: width 10, step 4
    // gives 0, 4, 8, 12.
    for (double x = 0; x <= width + step; x += step)
        points.append(QPointF(x, std::sin(x / width * 2 * M_PI + phase) * amplitude + height / 2));
    return points;
}

double SinePainter::fraction(double value, double max, bool dragging, double dragValue)
{
    if (value == 0 || !(max > 0) || !std::isfinite(max))
        return 0;
    const double shown = dragging ? dragValue : value;
    if (!std::isfinite(shown))
        return 0;
    return std::clamp(shown / max, 0.0, 1.0);
}

QVariant SinePainter::positionAt(double x, double width, double max)
{
    // NaN must stop here, as std::clamp would pass it on.
    if (!(max > 0) || !(width > 0) || !std::isfinite(max) || !std::isfinite(width) || !std::isfinite(x))
        return {};
    return std::clamp(x / width * max, 0.0, max);
}
