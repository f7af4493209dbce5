#pragma once

#include "app/api/artist_image_get.h"
#include "app/api/web_service_client.h"
#include "medialibrary/src/models/artist.h"
#include "platform/async_semaphore.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Debouncer;
class QJSEngine;
class QNetworkAccessManager;
class QQmlEngine;

// The artist-picture cache: one file per artist in "ArtistImages" of the
// configuration directory, named by the SHA-256 of the lower-cased name
// ("<digest>.JPG"; 0 bytes: the web service has no picture; "<digest>.DEL":
// the user removed the picture), and the default picture "Artist.JPG".
//
// getFile() answers which file shows an artist and, when there is none yet,
// starts a download from the web service in the background: at most 10 at a
// time, one per artist, none while the web service is off (no address or
// key) or the setting is off, none for "Unknown Artist" or a blank name. Only
// a 404 records "no picture"; any other failure (a refused key, a rate limit,
// an outage, no connection) records nothing on disk and the artist waits a
// back-off period (doubling from one minute up to an hour, for this run)
// before it is asked for again. Only a picture found notifies.
//
// The user's edit, removal and refresh replace the picture whole: a chosen
// file must decode as a picture and be at most 16 MiB, and is written to a
// temporary sibling and renamed; a removal writes its marker first; a refresh
// downloads first and changes nothing when the download fails.
//
// Change notifications are throttled: one at once when the last one is more
// than 5 s old, and one more 5 s after the last call of a burst. `key`
// changes with each. The pictures themselves show as soon as they are found:
// the artist's image keys are reset in CoverResolver.
//
// Published to QML as the singleton `ArtistImageNotifier` of Sonarell.State.
class ArtistImageNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The time of the last change notification, in milliseconds.
    Q_PROPERTY(qint64 key READ key NOTIFY keyChanged FINAL)
    // The setting that turns artist pictures on.
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged FINAL)

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Options
    {
        // The cache folder ("ArtistImages" of the configuration directory).
        QString folder;
        // The setting; unset: on.
        std::function<bool()> enabled;
        // The web service's address and key, read at each download.
        std::function<api::WebServiceClient::Options()> client;
        QNetworkAccessManager *network = nullptr;
        // The picture written as "Artist.JPG" when that file is missing.
        QString defaultAsset = QStringLiteral(":/assets/images/default_artist.jpg");
        std::chrono::milliseconds throttle{5000};
        std::chrono::milliseconds firstBackoff{60000};
        std::chrono::milliseconds maximumBackoff{3600000};
        int poolSize = 10;
        std::chrono::milliseconds slotTimeout{10000};
    };

    // The outcome of an edit, removal or refresh.
    enum class Outcome {
        done,
        // The chosen file is not a picture (or cannot be read).
        notAnImage,
        // The chosen file is larger than the limit.
        tooLarge,
        // A file could not be written; nothing changed.
        failed,
        // The web service could not be asked or did not answer; nothing
        // changed.
        tryLater,
        // Artist pictures are off, or the name has no picture.
        off,
    };
    Q_ENUM(Outcome)

    static inline const QString kFolderName = QStringLiteral("ArtistImages");
    static inline const QString kDefaultFileName = QStringLiteral("Artist.JPG");
    static inline const QString kUnknownArtist = QStringLiteral("Unknown Artist");
    static constexpr qint64 kMaximumFileSize = api::ArtistImageGet::kMaximumImageSize;

    explicit ArtistImageNotifier(Options options, QObject *parent = nullptr);
    ~ArtistImageNotifier() override;

    // The process-wide notifier, made by ensureInitialized().
    static ArtistImageNotifier &instance();
    static bool isInitialized();
    static ArtistImageNotifier *create(QQmlEngine *, QJSEngine *);
    // Once per process.
    static void ensureInitialized(Options options);
    // The options of the application: the folder in the configuration
    // directory, the setting and the web service's settings.
    static Options applicationOptions(QNetworkAccessManager *network);

    void setClock(Clock clock);

    // The lower-case hexadecimal SHA-256 of the lower-cased name's UTF-8.
    static QString digest(const QString &name);
    QString pictureFile(const QString &name) const;
    QString markerFile(const QString &name) const;
    const QString &folder() const { return m_options.folder; }

    // The file that shows the artist, or none (then a download may start).
    QCoro::Task<std::optional<QString>> getFile(medialibrary::Artist artist);
    // "Artist.JPG", written from the asset when missing.
    QCoro::Task<QString> getDefaultFile();
    // Makes a copy of the file the artist's picture.
    QCoro::Task<Outcome> setFile(medialibrary::Artist artist, QString file);
    // Removes the artist's picture until an edit or a refresh.
    QCoro::Task<Outcome> removeFile(medialibrary::Artist artist);
    // Downloads the artist's picture again; replaces the cached state only
    // when the web service answered (a picture, or none).
    QCoro::Task<Outcome> refreshFile(medialibrary::Artist artist);

    qint64 key() const { return m_key; }
    bool enabled() const;
    // The throttled change notification.
    void notifyListeners();
    // Closes the pool: downloads waiting for a slot end; no new ones start.
    void dispose();
    // The setting changed: every picture is looked up again.
    Q_INVOKABLE void settingChanged();

    // Counters for tests and diagnostics.
    int requests() const { return m_requests; }
    int active() const { return m_active; }
    int maximumActive() const { return m_maximumActive; }
    int notifications() const { return m_notifications; }

signals:
    void keyChanged();
    void enabledChanged();

private:
    struct Backoff
    {
        int failures = 0;
        std::chrono::steady_clock::time_point retryAt;
    };

    std::chrono::steady_clock::time_point now() const;
    bool clientEnabled() const;
    api::WebServiceClient makeClient() const;
    void ensureFolder();
    void startDownload(const QString &query);
    QCoro::Task<> download(QString query);
    // Asks the service, writing a found picture into target.
    QCoro::Task<api::ArtistImageGet::Result> ask(QString query, QString target);
    void recordFailure(const QString &query);
    void remember(const medialibrary::Artist &artist);
    void forgetImages(const QString &query, const medialibrary::Artist *artist = nullptr);
    void throttledStep();

    Options m_options;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_lastNotification;
    qint64 m_key = 0;
    bool m_folderChecked = false;
    Debouncer *m_debouncer;
    // Shared with the downloads, whose permits may outlive the notifier.
    std::shared_ptr<platform::AsyncSemaphore> m_pool;
    QSet<QString> m_inFlight;
    QHash<QString, Backoff> m_backoff;
    // The image keys shown for each query, reset when its picture changes.
    QHash<QString, QSet<QString>> m_imageKeys;
    std::shared_ptr<bool> m_alive;
    int m_requests = 0;
    int m_active = 0;
    int m_maximumActive = 0;
    int m_notifications = 0;
};
