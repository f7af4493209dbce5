#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class Configuration;
class MediaPlayer;
class QJSEngine;
class QQmlEngine;

// What the now-playing settings section reads and changes: the lyrics sizes,
// alignment and font, the background pictures' folder, the switches of the
// now-playing bar and screen, the mix after the queue and crossfading. Each
// change is stored first and then applied where a state object needs it.
// Crossfading follows the media player's state: the mouse wheel changes the
// crossfade by a second within 2 to 30 (so it switches crossfading on from
// off, never off), and a drag of the slider is applied once, when it is let
// go. Published to QML as the
// singleton NowPlayingSettings; failures are printed and reported by
// failed(), never thrown into QML.
class NowPlayingSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double unfocusedFontSize READ unfocusedFontSize NOTIFY changed FINAL)
    Q_PROPERTY(double focusedFontSize READ focusedFontSize NOTIFY changed FINAL)
    // LyricsTextAlign as its number (start 4, center 2, end 5).
    Q_PROPERTY(int textAlign READ textAlign NOTIFY changed FINAL)
    Q_PROPERTY(QString textAlignLabel READ textAlignLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString textAlignIcon READ textAlignIcon NOTIFY changed FINAL)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY changed FINAL)
    Q_PROPERTY(bool colorPalette READ colorPalette NOTIFY changed FINAL)
    Q_PROPERTY(bool ripple READ ripple NOTIFY changed FINAL)
    Q_PROPERTY(bool displayUponPlay READ displayUponPlay NOTIFY changed FINAL)
    Q_PROPERTY(bool audioFormat READ audioFormat NOTIFY changed FINAL)
    Q_PROPERTY(bool startMixAfterEnding READ startMixAfterEnding NOTIFY changed FINAL)
    Q_PROPERTY(bool addPlaylistToNowPlaying READ addPlaylistToNowPlaying NOTIFY changed FINAL)
    // The media player's crossfade duration in milliseconds (0: off).
    Q_PROPERTY(qint64 crossfadeDuration READ crossfadeDuration NOTIFY crossfadeDurationChanged FINAL)

public:
    // The range of the lyrics sizes and of a running crossfade, in seconds.
    static constexpr double kMinimumFontSize = 12;
    static constexpr double kMaximumFontSize = 128;
    static constexpr qint64 kMinimumCrossfadeSeconds = 2;
    static constexpr qint64 kMaximumCrossfadeSeconds = 30;
    // The crossfade the switch turns on.
    static constexpr qint64 kDefaultCrossfadeSeconds = 5;
    // How long the lyrics sizes wait for the slider to rest before they are
    // stored.
    static constexpr std::chrono::milliseconds kSizesDelay{300};

    static NowPlayingSettings &instance();
    static NowPlayingSettings *create(QQmlEngine *, QJSEngine *);
    // No default constructor: QML (Qt 6.4) would build its own singleton.
    explicit NowPlayingSettings(QObject *parent);
    ~NowPlayingSettings() override;

    // Other parts than the process's (tests); null: the instances.
    void setParts(Configuration *configuration, MediaPlayer *player);

    double unfocusedFontSize() const;
    double focusedFontSize() const;
    int textAlign() const;
    QString textAlignLabel() const;
    QString textAlignIcon() const;
    QString fontFamily() const;
    bool colorPalette() const;
    bool ripple() const;
    bool displayUponPlay() const;
    bool audioFormat() const;
    bool startMixAfterEnding() const;
    bool addPlaylistToNowPlaying() const;
    qint64 crossfadeDuration() const;

    // The crossfade, in whole seconds, after the wheel turned by steps
    // notches (up positive) over the slider while it is currentMs: one
    // second more or less per notch within 2 to 30 seconds, as the control
    // panel's wheel does, so that off (0) becomes 2 either way and the wheel
    // never turns crossfading off; none for no notch.
    static std::optional<qint64> crossfadeAfterWheel(qint64 currentMs, int steps);
    // The font list of the font choice: the empty text (the default font)
    // first, then every installed family, by lower-cased name.
    static QStringList fontChoices();

    // The lyrics sizes: shown at once, stored when the slider rests (both
    // in one change); the unfocused size stays at or below the focused one.
    Q_INVOKABLE void setLyricsSizes(double unfocused, double focused);
    // Stores the sizes waiting for the delay now.
    QCoro::Task<> storeLyricsSizes();
    Q_INVOKABLE void chooseTextAlign();
    Q_INVOKABLE void chooseFontFamily();
    // Creates the background pictures' folder when missing and opens it in
    // the file manager.
    Q_INVOKABLE bool openBackgroundFolder();
    Q_INVOKABLE void setColorPalette(bool value);
    Q_INVOKABLE void setRipple(bool value);
    Q_INVOKABLE void setDisplayUponPlay(bool value);
    Q_INVOKABLE void setAudioFormat(bool value);
    Q_INVOKABLE void setAddPlaylistToNowPlaying(bool value);
    // The switch: the mix on or off; the row: on when the queue has none,
    // else off. The coordinator's hook stores the setting.
    Q_INVOKABLE void setMix(bool value);
    Q_INVOKABLE void mixOrUnmix();
    // The crossfade slider let go at a value in seconds; the wheel; the
    // switch (5 s or off).
    Q_INVOKABLE void applyCrossfadeSeconds(double seconds);
    Q_INVOKABLE void wheelCrossfade(int steps);
    Q_INVOKABLE void setCrossfadeEnabled(bool value);

    // The same operations, awaitable.
    QCoro::Task<> store(QString key, bool value);
    QCoro::Task<> setCrossfade(qint64 seconds);

signals:
    void changed();
    void crossfadeDurationChanged();
    void failed(const QString &message);

private:
    Configuration *configuration() const;
    MediaPlayer *player() const;
    QCoro::Task<> chooseTextAlignTask();
    QCoro::Task<> chooseFontFamilyTask();
    void run(QCoro::Task<> task, const QString &context);
    // Follows the crossfade of player().
    void watchPlayer();

    QMetaObject::Connection m_crossfadeWatch;

    Configuration *m_configuration = nullptr;
    MediaPlayer *m_player = nullptr;
    // Sizes shown while they wait to be stored.
    std::optional<std::pair<double, double>> m_pendingSizes;
    QTimer m_sizesTimer;
};
