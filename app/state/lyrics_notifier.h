#pragma once

#include "app/models/lyric.h"
#include "app/models/media_player_state.h"
#include "app/models/playable.h"
#include "app/state/lyrics_source.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QNetworkAccessManager;
class QQmlEngine;

// What the lyrics state reads of the playback coordinator at one moment.
struct LyricsPlayerSnapshot
{
    MediaPlayerState state;
    std::optional<Playable> current;
};

// Everything the lyrics state reads or calls outside itself, so that tests
// can put fakes in place of the coordinator, the library, the settings and
// the web service.
struct LyricsNotifierServices
{
    // The lyrics cache folder (created by the caller).
    QString directory;
    // The coordinator's state and current item now.
    std::function<LyricsPlayerSnapshot()> player;
    // The lyrics tag of the library track with this address; empty when the
    // library holds no such track.
    std::function<QString(const QString &uri)> tagLyrics;
    // The setting LRC_FROM_DIRECTORY.
    std::function<bool()> lrcFromDirectory;
    // Stores MOBILE_NOTIFICATION_LYRICS_HIDDEN.
    std::function<QCoro::Task<>(bool)> setLyricsHidden;
    // The web look-up; none: the web step is skipped.
    std::shared_ptr<LyricsSource> web;
};

// The timed lyrics of the item that plays now and the index of the line
// the playback position has reached. It follows the coordinator: once a new
// item's position has passed zero the lines are emptied and looked up again
// (its own cache, the library track's lyrics tag, an LRC file beside a local
// audio file, the web service; the first source giving timed lines wins),
// and every later change of the coordinator only moves `index`.
//
// Changes of the coordinator never queue up: while a run (which may wait for
// the web service, at most its time-out) is in progress, any number of
// further changes leave one pending run, which reads the newest state.
//
// The cache ("Lyrics" in the configuration directory) holds one file per
// item, named by the SHA-256 of its address and ".LRC": an LRC file the user
// picked, or the lines of the web service kept as JSON so that they read back
// exactly as they came (LRC would lose a leading "[...]", line breaks and
// white space). It is only ever written whole (a temporary sibling renamed
// over the old file).
//
// Published to QML as the singleton `LyricsNotifier` of module
// Sonarell.State; `lyrics` and `index` notify separately, so a position tick
// that reaches no new line notifies nothing.
class LyricsNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(int index READ index NOTIFY indexChanged FINAL)
    // [{timestamp, text}] of the lines.
    Q_PROPERTY(QVariantList lyrics READ lyricsList NOTIFY lyricsChanged FINAL)
    // The texts of the lines, for the lyrics view.
    Q_PROPERTY(QStringList lines READ lines NOTIFY lyricsChanged FINAL)

public:
    // The most of a file that is read as lyrics (sidecar files, the cache, a
    // file the user adds).
    static constexpr qint64 kMaximumFileSize = 1024 * 1024;
    // The most lines kept of one item's lyrics (a file under the size limit
    // may hold 100,000); the rest are dropped with a log line.
    static constexpr qsizetype kMaximumLines = 2000;

    // Runs once per process (a later call returns at once): creates the cache
    // folder "Lyrics" in the configuration directory, creates the instance
    // and makes it follow the coordinator. Needs the settings, the media
    // library and the coordinator ready; network is the process-wide access
    // manager used for the web look-ups (none: no web look-ups).
    static QCoro::Task<> ensureInitialized(QNetworkAccessManager *network);
    // Whether the instance exists.
    static bool isInitialized();
    // The instance; throws std::logic_error before ensureInitialized().
    static LyricsNotifier &instance();
    // The QML singleton factory: hands out the C++-owned instance. Before
    // ensureInitialized() it hands out an empty notifier that never changes.
    static LyricsNotifier *create(QQmlEngine *, QJSEngine *);

    explicit LyricsNotifier(LyricsNotifierServices services, QObject *parent = nullptr);
    ~LyricsNotifier() override;

    int index() const { return m_index; }
    const QList<Lyric> &lyrics() const { return m_lyrics; }
    QVariantList lyricsList() const;
    QStringList lines() const;
    const std::optional<Playable> &current() const { return m_current; }
    const QString &directory() const { return m_services.directory; }

    // Call on every change of the coordinator (connected to its stateChanged
    // by ensureInitialized()).
    void playerChanged();
    // Whether a run is in progress or pending.
    bool isBusy() const { return m_running; }

    // Puts the user's LRC file into the cache for the item: true when the
    // file is a local regular file of at most kMaximumFileSize bytes holding
    // LRC text and it was written whole in place of the old cache file;
    // false otherwise (the old cache file stays).
    QCoro::Task<bool> add(Playable playable, QString file);
    // Deletes the item's cache file.
    QCoro::Task<> remove(Playable playable);
    // Whether the item has a cache file.
    bool contains(const Playable &playable) const;
    Q_INVOKABLE bool contains(const QString &uri) const;
    // The cache file of an address (need not exist).
    QString uriToLRCFile(const QString &uri) const;

    // The local files that may hold the lyrics of an address beside it
    // ("Song.lrc", then "Song.LRC" for ".../Song.flac"); none for a network
    // address.
    static QStringList sidecarCandidates(const QString &uri);
    // Reads a local regular file of at most maximum bytes on a worker thread
    // without blocking on special files; none when it does not exist, is no
    // regular file, is larger, or cannot be read.
    static QCoro::Task<std::optional<QByteArray>> readSmallFile(QString path, qint64 maximum = kMaximumFileSize);

signals:
    void indexChanged();
    void lyricsChanged();

private:
    QCoro::Task<> runLoop();
    QCoro::Task<> runOnce();
    QCoro::Task<> retrieve();
    void setLyrics(QList<Lyric> lyrics);
    void writeCache(const QString &uri, const QList<Lyric> &lyrics);

    LyricsNotifierServices m_services;
    int m_index = 0;
    QList<Lyric> m_lyrics;
    QMap<qint64, int> m_timestamps;
    std::optional<Playable> m_current;
    std::optional<std::chrono::microseconds> m_duration;
    bool m_running = false;
    bool m_pending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
