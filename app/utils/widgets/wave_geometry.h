#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The arithmetic of the wave seek slider: the points of one wavelength of its
// sine wave, the played fraction it shows and the position a release reports.
// Published to QML as the singleton SinePainter.
class SinePainter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Wavelength and strip height, distance between points, one wavelength's
    // travel, the amplitude when none is given.
    static constexpr double wavelength = 28.0;
    static constexpr double step = 1.12;
    static constexpr int travelMilliseconds = 2600;
    static constexpr double defaultAmplitude = 7.0 / 3.0;

    using QObject::QObject;
    static SinePainter *create(QQmlEngine *, QJSEngine *);

    // The points of one wavelength: from x = 0 while x is not greater than
    // width + step, x growing by repeated addition of step; y =
    // sin(x / width * 2 pi + phase) * amplitude + height / 2. Nothing for a
    // step or width that is not positive and finite.
    static QList<QPointF> calculatePath(double step, double amplitude, double width, double height,
                                        double phase = 0.0);
    Q_INVOKABLE QList<QPointF> path(double step, double amplitude, double width, double height) const
    {
        return calculatePath(step, amplitude, width, height);
    }

    // The played fraction shown: 0 when value is 0 (also while dragging),
    // else (the drag position when dragging, else value) / max limited to
    // 0..1; 0 when max is not positive or a number is not finite.
    Q_INVOKABLE static double fraction(double value, double max, bool dragging, double dragValue);
    // The position under the pointer at x of a bar width wide, limited to
    // 0..max; undefined (the input is ignored) when max or width is not
    // positive or x is not finite.
    Q_INVOKABLE static QVariant positionAt(double x, double width, double max);
};
