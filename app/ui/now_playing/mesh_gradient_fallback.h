#pragma once

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What stands for the animated gradient of the now-playing background under
// the software scene graph, where every step of the drift would repaint the
// whole window on the processor: the four colours at
// the corners (top left, top right, bottom left, bottom right) of a 2 x 2
// picture scaled smoothly over the item. It does not move.
class MeshGradientFallback : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // Four colours; missing or invalid ones are black.
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY colorsChanged FINAL)

public:
    explicit MeshGradientFallback(QQuickItem *parent = nullptr);

    QVariantList colors() const;
    void setColors(const QVariantList &colors);
    void paint(QPainter *painter) override;

    // The 2 x 2 picture of four colours.
    static QImage cornerImage(const QList<QColor> &colors);

signals:
    void colorsChanged();

private:
    QList<QColor> m_colors;
};
