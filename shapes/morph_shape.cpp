/*
 * Paints a filled outline somewhere between two preset polygons. Setters ignore unchanged values,
 * otherwise store the new one and request a repaint; a changed shape also makes updateMorph fetch
 * the morph of the new pair. Morphs sit in one process-wide table behind a mutex, so an item holds
 * a pointer it does not own, and paint only samples that morph at the current progress.
 */
#include "shapes/morph_shape.h"

#include "shapes/rounded_polygon_to_path.h"
#include "shapes/shapes/material_shapes.h"
#include "shapes/shapes/morph.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QPainter>

#include <array>
#include <exception>
#include <memory>

Q_LOGGING_CATEGORY(lcShapes, "sonarell.shapes")

namespace shapes {

namespace {

// Bounds the value by the first and last enumerators, since it later becomes a table index; a
// shape added outside these bounds would be rejected.
bool isShape(int value) { return value >= MorphShape::Circle && value <= MorphShape::Sunny; }

} // namespace

const RoundedPolygon &MorphShape::polygonOf(Shape shape) {
    switch (shape) {
    case MorphShape::Square:
        return MaterialShapes::square();
    case MorphShape::Sunny:
        return MaterialShapes::sunny();
    case MorphShape::Circle:
        break;
    }
    return MaterialShapes::circle();
}

// Painting may run on the scene graph's thread, hence the lock.
const Morph *MorphShape::sharedMorph(Shape from, Shape to) {
    static QMutex mutex;
    static std::array<std::unique_ptr<const Morph>, 9> morphs;
    static std::array<bool, 9> failed{};
    if (!isShape(from) || !isShape(to))
        return nullptr;
    // Row-major index into a 3 by 3 table: Square (1) to Sunny (2) gives 1 * 3 + 2 = 5. A fourth
    // shape needs a larger factor and larger arrays.
    const size_t key = size_t(from) * 3 + size_t(to);
    const QMutexLocker locker(&mutex);
    // A failed pair is remembered, so it is neither rebuilt nor logged again on later requests.
    if (!morphs[key] && !failed[key]) {
        try {
            morphs[key] = std::make_unique<const Morph>(polygonOf(from), polygonOf(to));
        } catch (const std::exception &error) {
            qCWarning(lcShapes) << "cannot morph between shapes" << from << to << ":" << error.what();
            failed[key] = true;
        }
    }
    return morphs[key].get();
}

MorphShape::MorphShape(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    updateMorph();
}

void MorphShape::setFrom(Shape shape) {
    if (!isShape(shape) || shape == m_from)
        return;
    m_from = shape;
    updateMorph();
    emit fromChanged();
}

void MorphShape::setTo(Shape shape) {
    if (!isShape(shape) || shape == m_to)
        return;
    m_to = shape;
    updateMorph();
    emit toChanged();
}

void MorphShape::setProgress(qreal progress) {
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
    emit progressChanged();
}

void MorphShape::setColor(const QColor &color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

void MorphShape::updateMorph() {
    // Equal shapes need no morph. With a null pointer paint draws the preset of m_to, which is
    // also what appears when the pair could not be built.
    m_morph = m_from == m_to ? nullptr : sharedMorph(m_from, m_to);
    update();
}

void MorphShape::paint(QPainter *painter) {
    const QList<Cubic> cubics = m_morph ? m_morph->asCubics(m_progress) : polygonOf(m_to).cubics();
    const QPainterPath path = roundedPolygonToPath(cubics, QRectF(0, 0, width(), height()));
    painter->setRenderHint(QPainter::Antialiasing, antialiasing());
    painter->fillPath(path, m_color);
}

} // namespace shapes
