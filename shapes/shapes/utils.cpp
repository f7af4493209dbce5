/*
 * Implements the vector length and direction used by the geometry code, and the hash and text form
 * of a point.
 */
#include "shapes/shapes/utils.h"

#include <QHashFunctions>
#include <QLocale>
#include <QtGlobal>

#include <cmath>

namespace shapes {

double distance(QPointF v) { return std::hypot(v.x(), v.y()); }

QPointF directionVector(QPointF v) {
    const double length = distance(v);
    // Checked only in builds with Qt assertions enabled; elsewhere a zero vector would lead to a
    // division by zero.
    Q_ASSERT_X(length > 0, "shapes::directionVector", "a zero vector has no direction");
    return v * (1.0 / length);
}

size_t hashPoint(QPointF p, size_t seed) {
    seed = qHashMulti(seed, p.x(), p.y());
    return seed;
}

QString pointToString(QPointF p) {
    return QStringLiteral("(%1, %2)")
        .arg(QString::number(p.x(), 'g', QLocale::FloatingPointShortest),
             QString::number(p.y(), 'g', QLocale::FloatingPointShortest));
}

} // namespace shapes
