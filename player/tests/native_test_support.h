#pragma once

// Helpers shared by the native player tests: fixtures by letter, libmpv's
// view of a player, and a player on the null audio output.

#include "player/native/mpv_api.h"
#include "player/native_player.h"
#include "testing/wait_for.h"
#include "testing/test_support.h"

#include <QStringList>

#include <memory>

namespace nativetest {

using namespace player;

inline constexpr int kTimeout = 15000;

// Fixture addresses by letter: A tone.flac (1 s), B tone.mp3 (2 s),
// C tone.m4a (3 s), D tone.wav (4 s), E tone.ogg, F tone.opus.
inline QString fixtureOf(QChar letter)
{
    static const QStringList names = testsupport::audioFixtureNames();
    return testsupport::fixture(names[letter.unicode() - 'A']);
}

inline QList<Media> mediasOf(const QString &letters)
{
    QList<Media> medias;
    for (QChar letter : letters)
        medias << Media(fixtureOf(letter), {.extras = QVariantMap{{QStringLiteral("letter"), QString(letter)}}});
    return medias;
}

inline QString lettersOf(const QList<Media> &medias)
{
    QString letters;
    for (const Media &media : medias)
        letters += media.extras() ? media.extras()->value(QStringLiteral("letter")).toString() : QStringLiteral("?");
    return letters;
}

inline QString mpvProperty(NativePlayer &player, const char *name)
{
    const auto mpv = MpvApi::current();
    char *text = mpv->get_property_string(player.handle(), name);
    if (!text)
        return {};
    const QString value = QString::fromUtf8(text);
    mpv->free(text);
    return value;
}

// libmpv's own playlist, as the addresses it holds.
inline QStringList mpvPlaylist(NativePlayer &player)
{
    QStringList names;
    const int count = mpvProperty(player, "playlist-count").toInt();
    for (int i = 0; i < count; ++i)
        names << mpvProperty(player, QStringLiteral("playlist/%1/filename").arg(i).toUtf8().constData());
    return names;
}

inline QStringList sanitized(const QList<Media> &medias)
{
    QStringList names;
    for (const Media &media : medias)
        names << NativePlayer::sanitizeUri(media.uri());
    return names;
}

// libmpv 0.35 does not know the creation property "subs-fallback": its
// refusal is the one error record every player logs.
inline bool isExpectedCreationRefusal(const PlayerLog &log)
{
    return log.text.endsWith(QLatin1String("_setProperty(subs-fallback, 1)"));
}

// A native player on the null audio output, initialised, with its error
// records collected (but for the expected refusal above).
struct TestPlayer
{
    std::unique_ptr<NativePlayer> player;
    QStringList errors;

    explicit TestPlayer(PlayerConfiguration configuration = {}, bool untimed = false)
        : player(std::make_unique<NativePlayer>(std::move(configuration)))
    {
        player->channels().log.stream(false).listen([this](const PlayerLog &log) {
            if (log.level == QLatin1String("error") && !isExpectedCreationRefusal(log))
                errors << log.prefix + QStringLiteral(": ") + log.text;
        });
        testsupport::waitFor(player->setProperty(QStringLiteral("ao"), QStringLiteral("null")));
        testsupport::waitFor(player->setProperty(QStringLiteral("ao-null-untimed"), untimed ? QStringLiteral("yes")
                                                                                      : QStringLiteral("no")));
    }
    ~TestPlayer()
    {
        if (player && !player->isDisposed())
            testsupport::waitFor(player->dispose());
    }
    NativePlayer *operator->() const { return player.get(); }
    NativePlayer &operator*() const { return *player; }
};

// The current indexes a player goes through (each once in a row), and
// whether it has reported the end of its queue. Declared after the player.
// Its reports come later than the player's state changes: a test that waits
// for the end reads both from here (the state may already be at the last
// item while the end of the one before, which libmpv reports on its way, is
// the latest report here).
struct PlayThrough
{
    QList<int> indexes;
    bool completed = false;
    // Every report in order, for a failure's message.
    QStringList reports;

    explicit PlayThrough(NativePlayer &player)
    {
        m_subscriptions << player.stream().playlist.listen([this](const Playlist &playlist) {
            if (indexes.isEmpty() || indexes.last() != playlist.index)
                indexes << playlist.index;
            reports << QStringLiteral("index %1").arg(playlist.index);
        });
        m_subscriptions << player.stream().completed.listen([this](const bool &value) {
            completed = value;
            reports << QStringLiteral("completed %1").arg(value);
        });
        m_subscriptions << player.stream().playing.listen(
            [this](const bool &value) { reports << QStringLiteral("playing %1").arg(value); });
    }
    // The end of the queue has been reported after the item at index had
    // been reported playing.
    bool endedAt(int index) const { return completed && !indexes.isEmpty() && indexes.last() == index; }
    // Reports still on their way when the test ends (after a failure, while
    // the player is disposed) no longer reach it.
    ~PlayThrough()
    {
        for (Subscription &subscription : m_subscriptions)
            subscription.cancel();
    }
    PlayThrough(const PlayThrough &) = delete;
    PlayThrough &operator=(const PlayThrough &) = delete;

private:
    QList<Subscription> m_subscriptions;
};

// How much of a long queue libmpv holds, for the life of this object.
struct ScopedQueueWindow
{
    NativePlayer::QueueWindow saved = NativePlayer::queueWindow();
    explicit ScopedQueueWindow(NativePlayer::QueueWindow window) { NativePlayer::queueWindow() = window; }
    ~ScopedQueueWindow() { NativePlayer::queueWindow() = saved; }
};

template<typename Fn>
inline QString errorOf(Fn fn)
{
    try {
        fn();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace nativetest
