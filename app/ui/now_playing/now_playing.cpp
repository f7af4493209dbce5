#include "app/ui/now_playing/now_playing.h"

#include "app/core/configuration/configuration.h"
#include "app/ui/now_playing/now_playing_rules.h"
#include "app/utils/rendering.h"
#include "layouts/src/theme/theme.h"

#include <QQmlEngine>
#include <QtDebug>

NowPlaying::NowPlaying()
{
    if (Configuration::hasInstance()) {
        const Configuration &configuration = Configuration::instance();
        m_colorPalette = configuration.desktopNowPlayingBarColorPalette();
        m_audioFormat = configuration.nowPlayingAudioFormat();
    }
}

NowPlaying &NowPlaying::instance()
{
    static NowPlaying nowPlaying;
    return nowPlaying;
}

NowPlaying *NowPlaying::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void NowPlaying::setDesktopNowPlayingBarColorPalette(bool value)
{
    if (m_colorPalette == value)
        return;
    m_colorPalette = value;
    emit settingsChanged();
}

void NowPlaying::setNowPlayingAudioFormat(bool value)
{
    if (m_audioFormat == value)
        return;
    m_audioFormat = value;
    emit settingsChanged();
}

double NowPlaying::barHeight(Theme *theme) const
{
    Q_UNUSED(theme) // read again through the root theme
    try {
        return nowplaying::barHeight(rendering::isDesktop(), rendering::isMobile(), rendering::materialStandard());
    } catch (const std::exception &error) {
        qWarning().noquote() << "NowPlayingBar.height:" << error.what();
        return 0;
    }
}

NowPlayingColors NowPlaying::barColors(Theme *theme, const QVariantList &palette) const
{
    const ThemeData &data = theme ? theme->data() : rendering::rootTheme().data();
    QList<QColor> colors;
    if (rendering::isMaterial2() && m_colorPalette) {
        for (const QVariant &value : palette) {
            const QColor color = value.value<QColor>();
            if (color.isValid())
                colors << color;
        }
    }
    return NowPlayingColors::fromPalette(data, rendering::isMobile(), colors);
}

NowPlayingColors NowPlaying::screenColors(Theme *theme) const
{
    return NowPlayingColors::of(theme ? theme->isDark() : rendering::rootTheme().isDark());
}

double NowPlaying::volumeAfterWheel(double volume, bool up) const
{
    return nowplaying::volumeAfterWheel(volume, up);
}

QString NowPlaying::volumeIcon(double volume) const
{
    return nowplaying::volumeIcon(volume);
}

qint64 NowPlaying::seekTarget(double value) const
{
    return nowplaying::seekTarget(value);
}

int NowPlaying::nextLoop(int loop) const
{
    return nowplaying::nextLoop(loop);
}

QString NowPlaying::distanceText(qint64 queueIndex, qint64 current) const
{
    return nowplaying::distanceText(queueIndex, current);
}

QString NowPlaying::durationLabel(qint64 milliseconds) const
{
    return nowplaying::durationLabel(milliseconds);
}

QVariantList NowPlaying::artistSegments(const QStringList &subtitle, bool emptyAsUnknown) const
{
    return nowplaying::artistText(subtitle, emptyAsUnknown).toVariant().value(QStringLiteral("segments")).toList();
}
