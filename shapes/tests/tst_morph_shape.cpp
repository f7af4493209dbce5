// MorphShape's properties and its shared morphs.

#include "shapes/morph_shape.h"
#include "shapes/shapes/material_shapes.h"
#include "shapes/shapes/morph.h"

#include <QSignalSpy>
#include <QTest>

using shapes::MorphShape;

// Checks the shared morphs by address and the properties by counting their change signals.
class TestMorphShape : public QObject {
    Q_OBJECT

private slots:
    void sharedMorphs() {
        const shapes::Morph *morph = MorphShape::sharedMorph(MorphShape::Square, MorphShape::Sunny);
        QVERIFY(morph);
        // The same pointer, not just an equal morph: a pair of shapes is built once and then
        // shared.
        QCOMPARE(MorphShape::sharedMorph(MorphShape::Square, MorphShape::Sunny), morph);
        QCOMPARE(morph->start(), shapes::MaterialShapes::square());
        QCOMPARE(morph->end(), shapes::MaterialShapes::sunny());
        // The order matters, so the reverse direction has a morph of its own.
        QVERIFY(MorphShape::sharedMorph(MorphShape::Sunny, MorphShape::Square) != morph);
        // A value outside the enumeration gives null, which callers have to expect.
        QCOMPARE(MorphShape::sharedMorph(MorphShape::Shape(7), MorphShape::Square), nullptr);
        QCOMPARE(&MorphShape::polygonOf(MorphShape::Circle), &shapes::MaterialShapes::circle());
    }

    void properties() {
        MorphShape shape;
        QVERIFY(shape.antialiasing());
        QSignalSpy fromSpy(&shape, &MorphShape::fromChanged);
        QSignalSpy toSpy(&shape, &MorphShape::toChanged);
        QSignalSpy progressSpy(&shape, &MorphShape::progressChanged);
        QSignalSpy colorSpy(&shape, &MorphShape::colorChanged);

        shape.setFrom(MorphShape::Square);
        // Setting the same value again must not signal, hence the count of 1 below.
        shape.setFrom(MorphShape::Square);
        shape.setTo(MorphShape::Sunny);
        shape.setTo(MorphShape::Shape(9)); // not a shape: ignored
        QCOMPARE(shape.to(), MorphShape::Sunny);
        // Not clamped, either way.
        shape.setProgress(1.2);
        QCOMPARE(shape.progress(), 1.2);
        // Below 0 and above 1 are both kept, so an animation may overshoot at either end.
        shape.setProgress(-0.1);
        QCOMPARE(shape.progress(), -0.1);
        shape.setColor(Qt::red);
        shape.setColor(Qt::red);

        QCOMPARE(fromSpy.count(), 1);
        QCOMPARE(toSpy.count(), 1);
        // Two different values, two signals.
        QCOMPARE(progressSpy.count(), 2);
        QCOMPARE(colorSpy.count(), 1);
    }
};

QTEST_MAIN(TestMorphShape)
#include "tst_morph_shape.moc"
