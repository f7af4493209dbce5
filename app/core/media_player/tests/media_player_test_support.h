#pragma once

// The set-up the media player tests share: libmpv on the null output, the
// settings store and the application library in a temporary folder, a
// library scanned from the generated fixtures.

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/actions.h"
#include "app/core/media_player/media_player.h"
#include "app/mappers/track_mappers.h"
#include "player/player.h"
#include "player/vivaplay.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace mediaplayertest {

inline constexpr int kTimeout = 20000;

// Files in the music folder by letter: A tone.flac (1 s), B tone.mp3 (2 s),
// C tone.m4a (3 s), D tone.wav (4 s), E tone.ogg (5 s).
struct Environment
{
    QTemporaryDir dir;
    QString music;
    QMap<QChar, QString> files;

    // Call from initTestCase.
    void setUp()
    {
        qputenv("SONARELL_MPV_AO", "null");
        player::Vivaplay::ensureInitialized();
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config));
        qputenv("SONARELL_CACHE_DIRECTORY", config.toUtf8());
        testsupport::waitFor(Configuration::ensureInitialized());

        music = dir.filePath(QStringLiteral("Music"));
        QVERIFY(QDir().mkpath(music));
        const QStringList names{QStringLiteral("tone.flac"), QStringLiteral("tone.mp3"), QStringLiteral("tone.m4a"),
                                QStringLiteral("tone.wav"), QStringLiteral("tone.ogg")};
        for (int i = 0; i < names.size(); ++i) {
            const QChar letter(char16_t(u'A' + i));
            const QString target = QDir(music).filePath(QString(letter).toLower() + QLatin1Char('.')
                                                        + QFileInfo(names[i]).suffix());
            QVERIFY(QFile::copy(testsupport::fixture(names[i]), target));
            files.insert(letter, target);
        }
        ApplicationMediaLibrary::Options options;
        options.cache = config;
        options.directories = {music};
        testsupport::waitFor(ApplicationMediaLibrary::ensureInitialized(options));
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QDeadlineTimer deadline(60000);
        while ((library.scanning() || library.refreshing()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCOMPARE(library.tracks().size(), names.size());
    }

    Playable playable(QChar letter) const { return Playable{files.value(letter), QString(letter), {}, {}}; }
    QList<Playable> playables(const QString &letters) const
    {
        QList<Playable> list;
        for (QChar letter : letters)
            list << playable(letter);
        return list;
    }
};

// A coordinator of its own with a plain engine player. Coordinators are
// disposed, never deleted: detached work may still refer to them.
inline MediaPlayer *makePlayer(std::chrono::microseconds crossfade = std::chrono::microseconds(0))
{
    auto *player = new MediaPlayer(nullptr);
    testsupport::waitFor(player->ensureInitializedPlayer(crossfade));
    return player;
}

inline QStringList uris(const QList<Playable> &playables)
{
    QStringList list;
    for (const Playable &playable : playables)
        list << playable.uri;
    return list;
}

inline QString titles(const QList<Playable> &playables)
{
    QString text;
    for (const Playable &playable : playables)
        text += playable.title;
    return text;
}

// Silences the hooks and counts their calls.
struct HookCounter
{
    int open = 0, reset = 0, crossfadeError = 0, exclusiveError = 0, updateCurrent = 0;
    QList<bool> mix;

    HookCounter()
    {
        actions::mediaPlayerOpenOnOpen = [this] { ++open; };
        actions::mediaPlayerSetCrossfadeDurationPlayerReset = [this] { ++reset; };
        actions::mediaPlayerSetCrossfadeDurationOnError = [this] { ++crossfadeError; };
        actions::mediaPlayerSetExclusiveAudioOnError = [this] { ++exclusiveError; };
        actions::mediaPlayerUpdateCurrentOnUpdateCurrent = [this](QString) { ++updateCurrent; };
        actions::mediaPlayerSetMixOnMix = [this](bool value) { mix << value; };
    }
    ~HookCounter()
    {
        actions::mediaPlayerOpenOnOpen = [] {};
        actions::mediaPlayerSetCrossfadeDurationPlayerReset = [] {};
        actions::mediaPlayerSetCrossfadeDurationOnError = [] {};
        actions::mediaPlayerSetExclusiveAudioOnError = [] {};
        actions::mediaPlayerUpdateCurrentOnUpdateCurrent = [](QString) {};
        actions::mediaPlayerSetMixOnMix = [](bool) {};
    }
};

} // namespace mediaplayertest
