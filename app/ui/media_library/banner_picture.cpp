/*
 * Loads one SVG asset into a renderer and paints it over the item's whole rectangle. Writes to the
 * input properties meet in the changed signal, which the constructor ties to reload: it picks the
 * resource name, recolours the text under Material 3, hands it to the renderer and schedules a
 * repaint. paint then draws what the renderer holds, or nothing without a valid document.
 */
#include "app/ui/media_library/banner_picture.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {
// The quotes are part of the result, because recolor swaps whole quoted attribute values. Padding
// keeps two digits per channel: 101, 31, 255 gives "#651FFF".
QString hex(const QColor &color)
{
    return QStringLiteral("\"#%1%2%3\"")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}
} // namespace

BannerPicture::BannerPicture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_renderer(new QSvgRenderer(this))
{
    setImplicitSize(164, 164);
    connect(this, &BannerPicture::changed, this, &BannerPicture::reload);
}

BannerPicture::~BannerPicture() = default;

QString BannerPicture::recolor(QString svg, const QColor &surface, const QColor &onSurface,
                               const QColor &primary, const QColor &inversePrimary)
{
    svg.replace(QStringLiteral("\"white\""), hex(surface));
    svg.replace(QStringLiteral("\"black\""), hex(onSurface));
    svg.replace(QStringLiteral("\"#651FFF\""), hex(primary));
    svg.replace(QStringLiteral("\"#B388FF\""), hex(inversePrimary));
    return svg;
}

void BannerPicture::setPicture(const QString &picture)
{
    if (picture == m_picture)
        return;
    m_picture = picture;
    emit changed();
}

void BannerPicture::setMaterial3(bool value)
{
    if (value == m_material3)
        return;
    m_material3 = value;
    emit changed();
}

void BannerPicture::setDark(bool value)
{
    if (value == m_dark)
        return;
    m_dark = value;
    emit changed();
}

bool BannerPicture::loaded() const
{
    return m_renderer->isValid();
}

void BannerPicture::reload()
{
    // Taken before loading, so that loadedChanged is emitted when validity flips and not at each
    // reload.
    const bool wasLoaded = loaded();
    const QString base = QStringLiteral(":/assets/vectors/") + m_picture;
    // The dark file is used under Material 2 alone: media_library becomes media_library_dark.svg
    // there, while Material 3 recolours the plain file.
    const QString name = (!m_material3 && m_dark) ? base + QStringLiteral("_dark.svg") : base + QStringLiteral(".svg");
    QFile file(name);
    if (m_picture.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (!m_picture.isEmpty())
            qWarning().noquote() << "BannerPicture: cannot read" << name;
        // Empty data drops the earlier document, so an unreadable asset leaves the item blank
        // instead of showing the old picture.
        m_renderer->load(QByteArray());
    } else {
        QString svg = QString::fromUtf8(file.readAll());
        if (m_material3)
            svg = recolor(svg, m_surface, m_onSurface, m_primary, m_inversePrimary);
        m_renderer->load(svg.toUtf8());
    }
    if (wasLoaded != loaded())
        emit loadedChanged();
    update();
}

void BannerPicture::paint(QPainter *painter)
{
    if (!m_renderer->isValid())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    m_renderer->render(painter, QRectF(0, 0, width(), height()));
}
