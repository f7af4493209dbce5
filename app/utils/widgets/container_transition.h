#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

// The timings of the container transition, in which a tile grows into its
// page: one animation value t runs from 0 (the tile) to 1 (the page) when
// opening and back when closing. The page's rectangle, the scrim and the
// shape follow the fast-out-slow-in curve of t; the colour and the
// cross-fade follow t itself through three-part sequences (held, change,
// held) of weights 0.2, 0.2 and 0.6. A normal close runs the mirrored
// sequences (weights 0.6, 0.2, 0.2) under the mirrored curve, so the page
// keeps its look at first and gives way to the tile late; a close that
// reverses an opening in flight keeps the opening's sequences and curve, so
// nothing jumps.
class ContainerTransition : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Weights of the three parts of a sequence.
    static constexpr double heldBefore = 0.2;
    static constexpr double change = 0.2;
    static constexpr double heldAfter = 0.6;
    static constexpr double scrimAlpha = 0.54;

    explicit ContainerTransition(QObject *parent = nullptr);

    // The cubic (0.4, 0, 0.2, 1) at t; mirrored: 1 − curve(1 − t).
    Q_INVOKABLE static double curve(double t, bool mirrored = false);
    // The share of the change done at t: 0 before the middle part, 1 after.
    Q_INVOKABLE static double sequence(double t, bool mirrored = false);
    // The page's opacity and the colour's blend at t (the same sequence).
    Q_INVOKABLE static double openOpacity(double t, bool mirrored = false) { return sequence(t, mirrored); }
    // The scrim's alpha: opening, rising over the first fifth then held;
    // closing, falling with t over the whole run.
    Q_INVOKABLE static double scrim(double t, bool closing);
    // The rectangle between the tile's and the page's at the curved value.
    Q_INVOKABLE static QRectF rectAt(const QRectF &from, const QRectF &to, double curved);
    // A tile that cannot be grown from (no area, not finite): push plainly.
    Q_INVOKABLE static bool usable(const QRectF &tile);
};
