#pragma once

#include "app/ui/now_playing/now_playing_colors.h"
#include "app/ui/now_playing/now_playing_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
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
    // there and again when the settings page stores a change (tests set
    // them).
    Q_PROPERTY(bool desktopNowPlayingBarColorPalette READ desktopNowPlayingBarColorPalette
                   WRITE setDesktopNowPlayingBarColorPalette NOTIFY settingsChanged FINAL)
    Q_PROPERTY(bool nowPlayingAudioFormat READ nowPlayingAudioFormat WRITE setNowPlayingAudioFormat
                   NOTIFY settingsChanged FINAL)
    Q_PROPERTY(bool mobileNowPlayingRipple READ mobileNowPlayingRipple WRITE setMobileNowPlayingRipple
                   NOTIFY settingsChanged FINAL)
    // The application's dark theme, which the now-playing screens run under
    // whatever the theme mode; it follows the theme state once that exists
    // (null before; tests set it).
    Q_PROPERTY(int likeRevision READ likeRevision NOTIFY likesChanged FINAL)
    Q_PROPERTY(Theme *darkTheme READ darkTheme WRITE setDarkTheme NOTIFY darkThemeChanged FINAL)
    // The lyrics view's settings as they are stored now: {fontFamily,
    // focusedFontSize, focusedLineHeight, unfocusedFontSize,
    // unfocusedLineHeight, textAlign (a Text horizontal alignment)}. It
    // notifies when the settings page stores a change of them.
    Q_PROPERTY(QVariantMap lyricsViewSettings READ lyricsViewSettings NOTIFY lyricsViewSettingsChanged FINAL)

public:
    static NowPlaying &instance();
    static NowPlaying *create(QQmlEngine *, QJSEngine *);

    bool desktopNowPlayingBarColorPalette() const { return m_colorPalette; }
    void setDesktopNowPlayingBarColorPalette(bool value);
    bool nowPlayingAudioFormat() const { return m_audioFormat; }
    void setNowPlayingAudioFormat(bool value);
    bool mobileNowPlayingRipple() const { return m_ripple; }
    void setMobileNowPlayingRipple(bool value);
    Theme *darkTheme() const { return m_darkTheme; }
    void setDarkTheme(Theme *theme);

    // The bar's height under the theme; a layout without one prints the
    // programming error and gives 0.
    Q_INVOKABLE double barHeight(Theme *theme) const;
    // The bar's colours: from the palette only under Material 2 with the
    // setting on, else from the theme.
    Q_INVOKABLE NowPlayingColors barColors(Theme *theme, const QVariantList &palette) const;
    // The colours of the now-playing screen.
    Q_INVOKABLE NowPlayingColors screenColors(Theme *theme) const;
    // The mobile bars' colours: the Material 2 bar's from the cover palette
    // while mobileNowPlayingRipple is on, the Material 3 bar's always from
    // the theme.
    Q_INVOKABLE NowPlayingColors mobileBarColors(Theme *theme, const QVariantList &palette, bool material3) const;

    Q_INVOKABLE double volumeAfterWheel(double volume, bool up) const;
    Q_INVOKABLE QString volumeIcon(double volume) const;
    Q_INVOKABLE qint64 seekTarget(double value) const;
    Q_INVOKABLE int nextLoop(int loop) const;
    Q_INVOKABLE QString distanceText(qint64 queueIndex, qint64 current) const;
    Q_INVOKABLE QString durationLabel(qint64 milliseconds) const;
    // The segments of an artist line for TappableText: [{text, link}].
    Q_INVOKABLE QVariantList artistSegments(const QStringList &subtitle, bool emptyAsUnknown) const;
    // The artist line of a page of the now-playing screen (subtitle, then
    // the description after " • "); empty for no line.
    Q_INVOKABLE QVariantList screenArtistSegments(const QStringList &subtitle, const QStringList &description) const;

    // The now-playing screen's stored background index and lyrics flag, as
    // the settings hold them now; the setters store them (not awaited).
    Q_INVOKABLE int storedCarousel() const;
    Q_INVOKABLE void storeCarousel(int index);
    Q_INVOKABLE bool storedLyrics() const;
    Q_INVOKABLE void storeLyrics(bool lyrics);
    QVariantMap lyricsViewSettings() const;
    // The settings page stored a change: the switches above are read again
    // and the lyrics panes are told.
    void settingsStored();
    // The installed font family of that name (letter case aside), or the
    // empty text when none is installed.
    Q_INVOKABLE QString loadFontFamily(const QString &name) const;

    // The background carousel: the four gradient colours of a palette (each
    // darkened as the plain colour is, so the lyrics read on any blend of
    // them), the number of backgrounds, the page of a stored index, and what a page
    // shows ({kind: "gradient" | "colour" | "asset" | "file" | "empty",
    // position}).
    Q_INVOKABLE QVariantList backgroundColors(const QVariantList &palette) const;
    Q_INVOKABLE int carouselItemCount(int assets, int files) const;
    Q_INVOKABLE int carouselPage(double index, int count) const;
    Q_INVOKABLE QVariantMap carouselPageOf(int page, int assets, int files) const;
    // The address of a background picture: one of the program's ("qrc:/"
    // + the name) or a local file.
    Q_INVOKABLE QUrl visualUrl(const QString &path, bool asset) const;

    // The control panel's fields ("speed", "pitch", "volume", "preamp"):
    // their texts, what typing keeps, and the value a commit applies
    // (undefined for none).
    Q_INVOKABLE QString decimalField(double value) const;
    Q_INVOKABLE QString volumeField(double value) const;
    Q_INVOKABLE QString filterField(const QString &field, const QString &text) const;
    Q_INVOKABLE QVariant commitField(const QString &field, const QString &text) const;
    Q_INVOKABLE double crossfadeAfterWheel(double milliseconds, bool up) const;
    Q_INVOKABLE QString crossfadeLabel(const QString &caption, double milliseconds) const;
    Q_INVOKABLE QString crossfadeSliderLabel(double seconds) const;
    Q_INVOKABLE int nextReplayGain(int mode) const;

    // The Material 3 surface tinted for an elevation (the mobile bar's queue
    // panel lies at 3).
    Q_INVOKABLE QColor surfaceTintAt(const QColor &surface, const QColor &tint, double elevation) const;
    // The opacity of the lyrics lines around the current one: white at it
    // reaches 4.5:1 on black.
    static constexpr double unfocusedLyricsOpacity = 0.5;
    Q_PROPERTY(double unfocusedLyricsOpacity READ unfocusedLyricsOpacityValue CONSTANT FINAL)
    double unfocusedLyricsOpacityValue() const { return unfocusedLyricsOpacity; }
    // A background colour under the lyrics, darkened until their dimmed
    // lines reach 4.5:1 on it, with room for the screen's 8-bit rounding of
    // the colour, of the text over it and of the gradient's blends.
    Q_INVOKABLE QColor lyricsBackdrop(const QColor &color) const;
    static constexpr double lyricsBackdropContrast = 4.6;
    // Whether the library's liked playlist holds the address; read it
    // together with likeRevision, which changes with the library.
    Q_INVOKABLE bool isLiked(const QString &uri);
    // Likes the address, or unlikes a liked one. Only tracks of the library
    // can be liked: another address shows a message instead.
    Q_INVOKABLE void toggleLike(const QString &uri);
    int likeRevision() const { return m_likeRevision; }

    // Opens the add-to-playlist dialog for a queue item ({uri, title,
    // subtitle, description}); nothing for an empty one.
    Q_INVOKABLE void addToPlaylist(const QVariantMap &playable) const;

signals:
    void settingsChanged();
    void likesChanged();
    void darkThemeChanged();
    void lyricsViewSettingsChanged();

private:
    NowPlaying();

    bool m_colorPalette = false;
    bool m_audioFormat = false;
    bool m_ripple = true;
    QPointer<Theme> m_darkTheme;
    // Used while there is no configuration (tests without one).
    int m_carousel = 0;
    bool m_lyrics = true;
    int m_likeRevision = 0;
    bool m_watchingLibrary = false;
    QCoro::Task<> like(QString uri);
    void watchLibrary();
};

// The double tap of the now-playing screen: tap(timestamp) answers whether
// that tap toggles full screen (the previous one came less than 200 ms
// before it). The timestamps are the pointer events' own, in milliseconds.
class NowPlayingDoubleTap : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DoubleTap)

public:
    explicit NowPlayingDoubleTap(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE bool tap(double timestampMs);
    Q_INVOKABLE void reset();

private:
    nowplaying::DoubleTapRule m_rule;
};
