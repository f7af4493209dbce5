/*
 * Keeps the logo's SVG text and a renderer loaded from it in step with the theme properties. A
 * change to one of those properties emits a signal that rereads the asset, recolours it if asked,
 * reloads the renderer and schedules a repaint.
 */
#include "app/ui/about/project_logo.h"

#include "app/mappers/display_mappers.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

ProjectLogo::ProjectLogo(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_renderer(new QSvgRenderer(this))
{
    connect(this, &ProjectLogo::changed, this, &ProjectLogo::reload);
    // No property has changed yet, so the first load has to be asked for.
    reload();
}

ProjectLogo::~ProjectLogo() = default;

QString ProjectLogo::recolor(QString svg, const QColor &foreground0, const QColor &foreground1)
{
    // The match is case-sensitive and covers the whole text, not just colour attributes.
    svg.replace(QStringLiteral("white"), ColorMappers::toHex(foreground0));
    svg.replace(QStringLiteral("#B388FF"), ColorMappers::toHex(foreground1));
    return svg;
}

bool ProjectLogo::loaded() const
{
    return m_renderer->isValid();
}

void ProjectLogo::reload()
{
    QFile file(assetPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "ProjectLogo: cannot read" << assetPath;
        m_svg.clear();
    } else {
        m_svg = QString::fromUtf8(file.readAll());
        if (m_material3)
            m_svg = recolor(m_svg, m_foreground0, m_foreground1);
    }
    // After a failed read the text is empty, which leaves the renderer invalid: loaded turns false
    // and paint draws nothing.
    m_renderer->load(m_svg.toUtf8());
    emit loadedChanged();
    update();
}

void ProjectLogo::paint(QPainter *painter)
{
    if (!m_renderer->isValid())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    m_renderer->render(painter, QRectF(0, 0, width(), height()));
}
