/*
 * Paints four colours as a still blend by stretching a 2 x 2 image over the item. setColors() asks
 * for a repaint when the list really changes.
 */
#include "app/ui/now_playing/mesh_gradient_fallback.h"
#include "app/ui/now_playing/color_list.h"

#include <QImage>
#include <QPainter>

MeshGradientFallback::MeshGradientFallback(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // The item is not cleared before painting, so paint() has to cover all of it.
    setOpaquePainting(true);
}

QVariantList MeshGradientFallback::colors() const
{
    return toVariantList(m_colors);
}

void MeshGradientFallback::setColors(const QVariantList &colors)
{
    const QList<QColor> next = toColorList(colors);
    if (next == m_colors)
        return;
    m_colors = next;
    emit colorsChanged();
    update();
}

QImage MeshGradientFallback::cornerImage(const QList<QColor> &colors)
{
    QImage image(2, 2, QImage::Format_RGB32);
    for (int i = 0; i < 4; ++i) {
        const QColor color = i < colors.size() && colors[i].isValid() ? colors[i] : QColor(Qt::black);
        // Fills row by row: index 2 lands at x 0, y 1, the bottom left.
        image.setPixelColor(i % 2, i / 2, color);
    }
    return image;
}

void MeshGradientFallback::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The pixel centres of the small picture sit at the item's corners, so
    // that each corner shows its colour and everything between blends.
    const QRectF target(-width() / 2, -height() / 2, width() * 2, height() * 2);
    // For a width of 100 the target runs from -50 to 150, putting the pixel centres at 0 and 100.
    painter->drawImage(target, cornerImage(m_colors));
}
