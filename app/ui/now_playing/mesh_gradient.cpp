/*
 * Draws a four-colour gradient by computing a small image on the processor and stretching it as a
 * texture over the item. Setters and size changes meet in changed(), which marks the picture stale
 * and asks for a frame if the item is visible. The scene graph then calls updatePaintNode(), which
 * renders again if the mark is set and otherwise reuses the texture.
 */
#include "app/ui/now_playing/mesh_gradient.h"
#include "app/ui/now_playing/color_list.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The node of the picture; it owns the texture it shows.
class GradientNode : public QSGSimpleTextureNode
{
public:
    // The base node does not delete its texture by default, so this pointer frees it together with
    // the node.
    std::unique_ptr<QSGTexture> texture;
};

// A position in fractions of the picture's width and height, so 0.5, 0.5 is the centre at whatever
// size.
struct Point
{
    double x;
    double y;
};

} // namespace

MeshGradient::MeshGradient(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode().
    setFlag(ItemHasContents, true);
}

QVariantList MeshGradient::colors() const
{
    return toVariantList(m_colors);
}

void MeshGradient::setColors(const QVariantList &colors)
{
    const QList<QColor> next = toColorList(colors);
    if (next == m_colors)
        return;
    m_colors = next;
    emit colorsChanged();
    changed();
}

void MeshGradient::setTime(qreal time)
{
    if (time == m_time)
        return;
    m_time = time;
    emit timeChanged();
    changed();
}

void MeshGradient::setFrequency(qreal frequency)
{
    if (frequency == m_frequency)
        return;
    m_frequency = frequency;
    emit frequencyChanged();
    changed();
}

void MeshGradient::setAmplitude(qreal amplitude)
{
    if (amplitude == m_amplitude)
        return;
    m_amplitude = amplitude;
    emit amplitudeChanged();
    changed();
}

void MeshGradient::setDetailDivisor(int divisor)
{
    // Clamped before the comparison: 0 or a negative value counts as 1, which also keeps the
    // division in updatePaintNode() valid.
    divisor = std::max(1, divisor);
    if (divisor == m_detailDivisor)
        return;
    m_detailDivisor = divisor;
    emit detailDivisorChanged();
    changed();
}

void MeshGradient::changed()
{
    m_dirty = true;
    // Hidden (the layer beneath between cross-fades), it computes nothing
    // until it shows.
    if (isVisible())
        update();
}

void MeshGradient::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Catches up on changes made while hidden, when changed() set the mark without asking for a
    // frame.
    if (change == ItemVisibleHasChanged && value.boolValue && m_dirty)
        update();
}

void MeshGradient::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        changed();
}

QImage MeshGradient::render(QSize size, qreal time, qreal frequency, qreal amplitude, const QList<QColor> &colors)
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The colours premultiplied, as floating point, 0 .. 255.
    std::array<std::array<double, 4>, 4> c{};
    for (int i = 0; i < 4; ++i) {
        const QColor color = i < colors.size() && colors[i].isValid() ? colors[i].toRgb() : QColor(Qt::black);
        const double alpha = color.alphaF();
        // Premultiplying makes a transparent colour weigh less in the blend: pure red at half
        // alpha becomes about 127.5, 0, 0, 127.5.
        c[i] = {color.redF() * alpha * 255, color.greenF() * alpha * 255, color.blueF() * alpha * 255, alpha * 255};
    }
    const double t = time;
    // Each point swings up to 0.12 around its base, with a different rate per axis. At time 0 the
    // first is at 0.20, 0.34, since the sine is 0 and the cosine 1.
    const std::array<Point, 4> p{{
        {0.20 + 0.12 * std::sin(t * 0.31), 0.22 + 0.12 * std::cos(t * 0.27)},
        {0.80 + 0.12 * std::cos(t * 0.23), 0.18 + 0.12 * std::sin(t * 0.37)},
        {0.22 + 0.12 * std::cos(t * 0.29), 0.80 + 0.12 * std::sin(t * 0.21)},
        {0.78 + 0.12 * std::sin(t * 0.33), 0.82 + 0.12 * std::cos(t * 0.25)},
    }};
    const int w = size.width(), h = size.height();
    // The warp moves x by a function of y and y by a function of x.
    std::vector<double> shiftY(size_t(w), 0.0);
    // This shift depends on the column alone and shiftX on the row alone, so the sines and cosines
    // are computed once per column and row instead of once per pixel.
    for (int x = 0; x < w; ++x) {
        const double u = (x + 0.5) / w;
        shiftY[size_t(x)] = amplitude * std::cos(u * frequency - t * 0.7);
    }
    for (int y = 0; y < h; ++y) {
        const double v = (y + 0.5) / h;
        const double shiftX = amplitude * std::sin(v * frequency + t * 0.9);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double px = (x + 0.5) / w + shiftX;
            const double py = v + shiftY[size_t(x)];
            std::array<double, 4> sum{};
            double total = 0;
            for (int i = 0; i < 4; ++i) {
                const double dx = px - p[size_t(i)].x, dy = py - p[size_t(i)].y;
                // The 0.02 keeps the weight finite: it is 50 right on a point and about 3.7 at
                // distance 0.5.
                const double weight = 1.0 / (dx * dx + dy * dy + 0.02);
                total += weight;
                for (int k = 0; k < 4; ++k)
                    sum[size_t(k)] += c[size_t(i)][size_t(k)] * weight;
            }
            const auto channel = [&](int k) { return std::clamp(int(sum[size_t(k)] / total + 0.5), 0, 255); };
            const int alpha = channel(3);
            // A premultiplied pixel must not have a colour channel above its alpha; rounding each
            // channel separately could break that.
            line[x] = qRgba(std::min(channel(0), alpha), std::min(channel(1), alpha), std::min(channel(2), alpha), alpha);
        }
    }
    return image;
}

QSGNode *MeshGradient::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<GradientNode *>(old);
    // Rounded up so that a small item still gets a pixel: 1001 wide at divisor 4 gives 251.
    const QSize pictureSize(int(std::ceil(width() / m_detailDivisor)), int(std::ceil(height() / m_detailDivisor)));
    if (pictureSize.isEmpty() || !window()) {
        delete node;
        // The picture goes with the node, so the next usable size has to render even if no
        // property changes until then.
        m_dirty = true;
        return nullptr;
    }
    if (!node) {
        node = new GradientNode;
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet, whatever the mark said.
        m_dirty = true;
    }
    if (m_dirty) {
        m_dirty = false;
        std::unique_ptr<QSGTexture> texture(
            window()->createTextureFromImage(render(pictureSize, m_time, m_frequency, m_amplitude, m_colors)));
        // The node switches to the new texture first; the assignment below then frees the old one,
        // which is no longer in use.
        node->setTexture(texture.get());
        node->texture = std::move(texture);
    }
    node->setRect(boundingRect());
    return node;
}
