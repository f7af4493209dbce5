#pragma once

// A preset shape morphing into another, filled with a colour:
//
//     MorphShape {
//         width: 72; height: 72
//         from: MorphShape.Square; to: MorphShape.Sunny
//         color: "steelblue"
//         NumberAnimation on progress { from: 0; to: 1; easing.type: Easing.OutElastic; easing.period: 0.85 }
//     }
//
// The outline fills the largest square centred in the item. `progress` is not
// clamped, so an elastic overshoot extrapolates the outline. The morph of a
// (from, to) pair is built once per process and shared; a frame only
// interpolates it. The item's own `rotation` turns the shape about the item's
// centre. Painted with antialiasing, so it draws under every scene graph
// backend, the software one included.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace shapes {

class Morph;
class RoundedPolygon;

class MorphShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Shape from READ from WRITE setFrom NOTIFY fromChanged)
    Q_PROPERTY(Shape to READ to WRITE setTo NOTIFY toChanged)
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    enum Shape { Circle, Square, Sunny };
    Q_ENUM(Shape)

    explicit MorphShape(QQuickItem *parent = nullptr);

    Shape from() const { return m_from; }
    void setFrom(Shape shape);
    Shape to() const { return m_to; }
    void setTo(Shape shape);
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

    // The preset each shape stands for.
    static const RoundedPolygon &polygonOf(Shape shape);
    // The morph between two presets, built at its first request and shared for
    // the rest of the process; null if it cannot be built.
    static const Morph *sharedMorph(Shape from, Shape to);

signals:
    void fromChanged();
    void toChanged();
    void progressChanged();
    void colorChanged();

private:
    void updateMorph();

    Shape m_from = Circle;
    Shape m_to = Circle;
    qreal m_progress = 0;
    QColor m_color = Qt::black;
    // Shared, never freed; null only when the pair could not be built.
    const Morph *m_morph = nullptr;
};

} // namespace shapes
