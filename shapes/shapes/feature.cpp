/*
 * Maps a feature's cubics through a point function and gives features a text form and a hash.
 */
#include "shapes/shapes/feature.h"

namespace shapes {

Feature Feature::transformed(const std::function<QPointF(QPointF)> &f) const {
    QList<Cubic> cubics;
    cubics.reserve(m_cubics.size());
    for (const Cubic &c : m_cubics)
        cubics.append(c.transformed(f));
    // Convexity is copied, not worked out again, so a mirroring f leaves the flag as it was.
    return Feature(std::move(cubics), m_kind, m_convex);
}

static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString Feature::toString() const {
    return QStringLiteral("Feature(%1 cubics, isIgnorableFeature: %2, isEdge: %3, isConvexCorner: %4, "
                          "isConcaveCorner: %5)")
        .arg(QString::number(m_cubics.size()), flag(isIgnorableFeature()), flag(isEdge()),
             flag(isConvexCorner()), flag(isConcaveCorner()));
}

size_t qHash(const Feature &f, size_t seed) {
    for (const Cubic &c : f.cubics())
        seed = qHash(c, seed);
    // Mixes in the same derived flags that operator== compares; a change to one list belongs in
    // the other too.
    return qHashMulti(seed, f.isIgnorableFeature(), f.isEdge(), f.isConvexCorner(), f.isConcaveCorner());
}

} // namespace shapes
