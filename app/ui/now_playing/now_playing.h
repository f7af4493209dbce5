#pragma once

#include "app/ui/now_playing/now_playing_colors.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
#include "layouts/src/theme/theme.h"

// The QML singleton `NowPlaying` of module Sonarell.NowPlaying: the
// now-playing views' colours, heights and small rules. Functions take the
// theme they depend on, so a binding that calls them follows a new theme.
class NowPlaying : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The settings the bar reads; filled from the configuration when it is
    // there (tests set them).
    Q_PROPERTY(bool desktopNowPlayingBarColorPalette READ desktopNowPlayingBarColorPalette
                   WRITE setDesktopNowPlayingBarColorPalette NOTIFY settingsChanged FINAL)
    Q_PROPERTY(bool nowPlayingAudioFormat READ nowPlayingAudioFormat WRITE setNowPlayingAudioFormat
                   NOTIFY settingsChanged FINAL)

public:
    static NowPlaying &instance();
    static NowPlaying *create(QQmlEngine *, QJSEngine *);

    bool desktopNowPlayingBarColorPalette() const { return m_colorPalette; }
    void setDesktopNowPlayingBarColorPalette(bool value);
    bool nowPlayingAudioFormat() const { return m_audioFormat; }
    void setNowPlayingAudioFormat(bool value);

    // The bar's height under the theme; a layout without one prints the
    // programming error and gives 0.
    Q_INVOKABLE double barHeight(Theme *theme) const;
    // The bar's colours: from the palette only under Material 2 with the
    // setting on, else from the theme.
    Q_INVOKABLE NowPlayingColors barColors(Theme *theme, const QVariantList &palette) const;
    // The colours of the now-playing screen.
    Q_INVOKABLE NowPlayingColors screenColors(Theme *theme) const;

    Q_INVOKABLE double volumeAfterWheel(double volume, bool up) const;
    Q_INVOKABLE QString volumeIcon(double volume) const;
    Q_INVOKABLE qint64 seekTarget(double value) const;
    Q_INVOKABLE int nextLoop(int loop) const;
    Q_INVOKABLE QString distanceText(qint64 queueIndex, qint64 current) const;
    Q_INVOKABLE QString durationLabel(qint64 milliseconds) const;
    // The segments of an artist line for TappableText: [{text, link}].
    Q_INVOKABLE QVariantList artistSegments(const QStringList &subtitle, bool emptyAsUnknown) const;

signals:
    void settingsChanged();

private:
    NowPlaying();

    bool m_colorPalette = false;
    bool m_audioFormat = false;
};
