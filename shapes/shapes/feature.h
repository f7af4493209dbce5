#pragma once

// One piece of a polygon's outline: a rounded corner (convex or concave) or a
// straight side between two corners, with its cubics in outline order.

#include "shapes/shapes/cubic.h"

#include <QList>
#include <QString>

#include <functional>

namespace shapes {

class Feature {
public:
    static Feature corner(QList<Cubic> cubics, bool convex) { return Feature(std::move(cubics), Kind::Corner, convex); }
    static Feature edge(QList<Cubic> cubics) { return Feature(std::move(cubics), Kind::Edge, false); }

    const QList<Cubic> &cubics() const { return m_cubics; }

    bool isIgnorableFeature() const { return m_kind == Kind::Edge; }
    bool isEdge() const { return m_kind == Kind::Edge; }
    bool isCorner() const { return m_kind == Kind::Corner; }
    bool isConvexCorner() const { return m_kind == Kind::Corner && m_convex; }
    bool isConcaveCorner() const { return m_kind == Kind::Corner && !m_convex; }

    // The same kind (a corner keeps its convex flag) with every cubic transformed.
    Feature transformed(const std::function<QPointF(QPointF)> &f) const;

    QString toString() const;

    friend bool operator==(const Feature &a, const Feature &b) {
        return a.m_cubics == b.m_cubics && a.isIgnorableFeature() == b.isIgnorableFeature()
            && a.isEdge() == b.isEdge() && a.isConvexCorner() == b.isConvexCorner()
            && a.isConcaveCorner() == b.isConcaveCorner();
    }
    friend bool operator!=(const Feature &a, const Feature &b) { return !(a == b); }

private:
    enum class Kind { Corner, Edge };
    Feature(QList<Cubic> cubics, Kind kind, bool convex)
        : m_cubics(std::move(cubics)), m_kind(kind), m_convex(convex) {}

    QList<Cubic> m_cubics;
    Kind m_kind;
    bool m_convex;
};

size_t qHash(const Feature &f, size_t seed = 0);

} // namespace shapes
