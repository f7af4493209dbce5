#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The moving gradient of the now-playing background: four colours, each at a
// point that circles slowly near one corner; every pixel takes the colours in
// proportion to the inverse square of its distance to their points, after its
// position is bent by a sine warp. The gradient has no detail finer than a
// few dozen pixels, so it is computed on the processor at 1 / detailDivisor
// of the item's width and height, once for each change of its time, colours
// or size, and the picture is scaled up smoothly over the item. A change
// draws one frame and nothing more: a still gradient asks for no frame.
class MeshGradient : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // Four colours; missing or invalid ones are black.
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY colorsChanged FINAL)
    // Where the motion is: seconds of motion times the speed.
    Q_PROPERTY(qreal time READ time WRITE setTime NOTIFY timeChanged FINAL)
    // Waves of the warp across the item.
    Q_PROPERTY(qreal frequency READ frequency WRITE setFrequency NOTIFY frequencyChanged FINAL)
    // The warp's amplitude, in units of the item's width and height.
    Q_PROPERTY(qreal amplitude READ amplitude WRITE setAmplitude NOTIFY amplitudeChanged FINAL)
    Q_PROPERTY(int detailDivisor READ detailDivisor WRITE setDetailDivisor NOTIFY detailDivisorChanged FINAL)

public:
    explicit MeshGradient(QQuickItem *parent = nullptr);

    QVariantList colors() const;
    void setColors(const QVariantList &colors);
    qreal time() const { return m_time; }
    void setTime(qreal time);
    qreal frequency() const { return m_frequency; }
    void setFrequency(qreal frequency);
    qreal amplitude() const { return m_amplitude; }
    void setAmplitude(qreal amplitude);
    int detailDivisor() const { return m_detailDivisor; }
    void setDetailDivisor(int divisor);

    // The picture of the gradient at a size, each pixel taken at its centre.
    static QImage render(QSize size, qreal time, qreal frequency, qreal amplitude, const QList<QColor> &colors);

signals:
    void colorsChanged();
    void timeChanged();
    void frequencyChanged();
    void amplitudeChanged();
    void detailDivisorChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void changed();

    QList<QColor> m_colors;
    qreal m_time = 0;
    qreal m_frequency = 5;
    qreal m_amplitude = 0;
    int m_detailDivisor = 4;
    // What is drawn changed since the last picture.
    bool m_dirty = true;
};
