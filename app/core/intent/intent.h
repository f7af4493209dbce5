#pragma once

#include "app/core/intent/intent_actions.h"
#include "app/models/playback_state.h"
#include "platform/async_mutex.h"
#include "player/event_loop.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class MediaPlayer;
class QJSEngine;
class QQmlEngine;

// Requests to play something from outside the library screens: a local file,
// a local folder or a network address, given on the command line, handed
// over by a later launch, opened from the interface or over D-Bus. Also
// applies the saved playback state once, after the root view's first frame,
// so that a launch request replaces the restored queue instead of racing it.
class Intent : public QObject
{
    Q_OBJECT

public:
    // What a request names, as play() acts on it.
    struct Request
    {
        enum class Kind { File, Folder, Network, Refused };
        Kind kind = Kind::Refused;
        QString path;   // File, Folder: the local path
        QUrl url;       // Network
        QString reason; // Refused: why
        // File, Folder: the path's very bytes.
        QByteArray localPath;
        // File, Folder: path is a "file:" address that names it by bytes
        // that are not UTF-8; a file goes to the player as it is.
        bool rawAddress = false;
    };

    // Extensions (upper case) of the files taken from a folder: those of the
    // library scan.
    static const QStringList &folderExtensions();

    // The one instance, over MediaPlayer::instance(), made on first use.
    static Intent &instance();
    // Once per process (a later call returns at once): the first argument,
    // made absolute against the working folder, becomes the pending request;
    // none without arguments. Later arguments are ignored.
    static QCoro::Task<> ensureInitialized(QStringList arguments);

    explicit Intent(MediaPlayer &mediaPlayer, QObject *parent = nullptr);

    // What ensureInitialized does to this instance.
    void takeArguments(const QStringList &arguments);

    // Called once, by the root view after its first frame, with the saved
    // playback state: applies it (reopening the saved queue paused only when
    // no request is pending) and plays the pending request.
    QCoro::Task<> notify(PlaybackState playbackState);

    // Plays one request. A newer request stops a folder that is still being
    // queued; requests play in the order they arrive. Before notify() has
    // applied the saved state, a request becomes the pending one instead, so
    // the restore does not replace it. Errors of a network address reach the
    // caller; all others are printed.
    QCoro::Task<> play(QString request);
    // The same, and what became of the request by the time it returns: the
    // failure reported while it was being opened (nothing there, refused, a
    // folder without audio or whose every file failed, a player that
    // refused it at once), or none. What the player reports later (a file
    // that stops playing) only the window tells.
    QCoro::Task<std::optional<actions::IntentFailure>> playReporting(QString request);

    // The program closes: requests that come from now on are not played. A
    // request still on trial (none of its files has opened yet) stops; a
    // folder that has opened one of its files queues the others at once, so
    // that the queue stored at the close holds them all. Completes once no
    // request is being opened any more, or after bound. What is left of a
    // request's work once the player has gone ends without a word.
    QCoro::Task<> close(std::chrono::milliseconds bound);

    std::optional<QString> pendingRequest() const { return m_pending; }
    std::optional<QString> currentRequest() const { return m_current; }
    // The saved playback state has been taken up (true from notify() on).
    bool restored() const { return m_restored; }

    // What the text names (platform::locateAddress): tried as given on the
    // file system first (a back-slash may be part of a file name), then
    // through the address classifier; an existing file or folder is what the
    // file system says. Only local files and folders and addresses of the
    // network schemes play; anything else is refused with a reason.
    static Request classify(const QString &text);
    // The folder's own files (not its subfolders; links followed) with a
    // folder extension, in the natural order of their paths (numbers by
    // value, case aside). A folder that cannot be listed gives none. The
    // folder and the files are named as classify() names them: a path, or
    // a "file:" address of bytes that are not UTF-8.
    static QStringList folderFiles(const QString &folder);
    // The entries of a playlist file (M3U): each line that is not empty and
    // no comment names a file or a folder (absolute, or relative to the
    // playlist's folder), a "file:" address or a network address; a
    // playlist file named in it is read in its place (once: a list named
    // again while it is being read, by whatever spelling of its path, is
    // skipped), a folder as its files, as folderFiles() lists them. A .m3u
    // that is not UTF-8 is in the legacy 8-bit encoding (Windows-1252, a
    // superset of Latin-1); a .m3u8 is UTF-8. In a relative entry a
    // back-slash separates folders, as on Windows, unless a file or folder
    // of that very name is there. Local entries that are not there (or
    // neither a regular file nor a folder, or a path of a Windows drive)
    // go to missing, folders without audio files to silentFolders, as
    // written; the others are named as classify() names them. A playlist
    // of a live stream's segments (lines of "#EXT-X-") is no list of
    // tracks: it reads as none.
    struct PlaylistEntries
    {
        QStringList entries;
        QStringList missing;
        QStringList silentFolders;
        bool segments = false;
    };
    static PlaylistEntries playlistEntries(const QByteArray &playlistPath);
    // Whether the local path names a playlist file the program reads into
    // its entries (M3U, M3U8).
    static bool isPlaylistFile(const QByteArray &localPath);
    // Negative, zero or positive as a sorts before, with or after b: runs of
    // digits by their value, letters without regard to case.
    static int naturalCompare(const QString &a, const QString &b);

    // How long the first file of a folder plays before the playlist updates
    // go off (tests shorten it).
    void setFolderSettleDelay(std::chrono::milliseconds delay) { m_folderSettleDelay = delay; }

private:
    // What became of one request: taken is completed once the request has
    // opened (a folder: its first file, while the others are still being
    // queued) or has ended; failure is what it reported meanwhile.
    struct Outcome
    {
        player::Completer<bool> taken;
        std::optional<actions::IntentFailure> failure;
    };
    // The body of play(), which notify() waits for only until it is taken.
    QCoro::Task<> run(QString request, std::shared_ptr<Outcome> outcome);

    QCoro::Task<> playFile(QString path, QString request);
    QCoro::Task<> playFolder(QString path, QString request);
    QCoro::Task<> playNetwork(QUrl url, QString request);
    // A playlist file: its entries as the queue, those that are not there
    // left out and reported. (libmpv would otherwise expand the file into
    // entries the queue does not know.)
    QCoro::Task<> playPlaylistFile(QString path, QByteArray localPath, QString request);
    // After a request at start-up that opened nothing: the saved queue, which
    // the state shows but the player was not given, is opened paused at its
    // place, as a start without a request opens it.
    QCoro::Task<> reopenSavedQueue(PlaybackState saved);
    // Tells the user why request plays nothing (actions::intentPlayOnFailure),
    // and prints it unless it was printed already.
    void report(actions::IntentFailure::Kind kind, const QString &request, const QString &detail, bool print = true);
    // Until the item at uri plays, a failure the player reports for it is
    // reported as the request's.
    void watchOpen(const QString &uri, const QString &request);
    // Once open is reported failed (all its items failed as they came to
    // play), reports request as failed with detail.
    void reportWhenOpenFails(quint64 open, const QString &request, const QString &detail);
    void stopWatching();

    QString m_watchedUri;
    QString m_watchedRequest;
    QElapsedTimer m_watchStarted;
    QList<QMetaObject::Connection> m_watching;

    MediaPlayer &m_mediaPlayer;
    // The outcome of the request whose body runs now.
    std::shared_ptr<Outcome> m_outcome;
    bool m_closing = false;
    std::optional<QString> m_pending;
    std::optional<QString> m_current;
    bool m_restored = false;
    // False until notify() has applied the saved state.
    bool m_acceptingPlays = false;
    bool m_cancel = false;
    platform::AsyncMutex m_notifyLock;
    platform::AsyncMutex m_playLock;
    std::chrono::milliseconds m_folderSettleDelay{1000};
};

// `Intent` in QML (module Sonarell.Intent): Intent.play(text) starts a request
// and prints its failure; nothing is thrown into QML.
class IntentQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Intent)
    QML_SINGLETON

public:
    static IntentQml *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void play(const QString &request);

private:
    IntentQml() = default;
};
