#pragma once

#include "app/api/activity_set.h"
#include "app/api/discord_ipc_client.h"
#include "app/api/web_service_client.h"
#include "app/core/media_player/integration_source.h"
#include "app/core/media_player/media_player.h"
#include "platform/async_mutex.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QSize>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Shows the current item as a "listening" activity in the locally running
// Discord application, with a small JPEG of its cover (uploaded to the web
// service, whose answer names the image; "cover_default" otherwise) as the
// large image. Updates run one at a time under its own lock: the presence is
// sent when the item or the playing flag changes and when the position moved
// by more than 10 s since the last one taken over. Without Discord it stays
// idle and tries to connect again, at most every 30 s, when notified; the
// presence is cleared when the integration is disposed. Exists only while the
// setting DISCORD_RPC is on at start-up and an application id was given at
// build time. Lives as a child of its coordinator.
class DiscordRpcIntegration : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kPositionStep{10};
    static constexpr std::chrono::seconds kRetryInterval{30};
    // The cover sent: this wide, nearest-neighbour, JPEG of this quality.
    static constexpr int kCoverWidth = 256;
    static constexpr int kCoverQuality = 85;
    // A cover whose decoded picture would take more than this is refused
    // before it is decoded.
    static constexpr qint64 kCoverAllocationLimit = 64 * 1024 * 1024;
    static inline const QString kDefaultImage = QStringLiteral("cover_default");
    // The longest button address Discord takes.
    static constexpr qsizetype kMaximumButtonUrl = 512;

    // The cover file of an address, if there is one.
    using CoverResolver = std::function<QCoro::Task<std::optional<QString>>(QString uri)>;

    struct Options
    {
        // Empty: no presence.
        QString applicationId;
        // The setting IDENTIFIER.
        std::function<QString()> identifier;
        CoverResolver cover;
        // The process's HTTP client; null: one made by the process's factory.
        QNetworkAccessManager *network = nullptr;
        // Where the cover goes, read for every upload (the settings
        // API_BASE_URL and API_KEY may change while the program runs).
        std::function<api::WebServiceClient::Options()> webService;
        IntegrationClock clock = systemIntegrationClock();
        // The localised PLAYING, PAUSED and FIND.
        std::function<QString()> playingText, pausedText, findText;
    };

    // The options of the running application: the build's application id,
    // the settings, the library's covers, the localised texts.
    static Options defaultOptions(QNetworkAccessManager *network = nullptr);
    // The DISCORD_RPC setting.
    static bool supported();
    static MediaPlayer::Integration integration(QNetworkAccessManager *network = nullptr);
    static DiscordRpcIntegration *of(MediaPlayer &player);

    DiscordRpcIntegration(IntegrationSource source, Options options, QObject *parent = nullptr);
    ~DiscordRpcIntegration() override;

    // Start-up: makes the client and starts connecting (not waiting for it).
    QCoro::Task<> ensureInitializedDiscordRpc();
    // Disposal: clears the presence and drops the client.
    void disposeDiscordRpc();
    // Forgets the presented item: the next update builds the presence and
    // uploads the cover again.
    void resetFlagsDiscordRpc();
    // The current item's tags (and with them its cover) were read: when the
    // presence of that address shows the fallback image, it is built again.
    // The coordinator's current-item hook calls it.
    void currentItemRead(const QString &uri);
    // The change listener: queues one update while connected, else tries to
    // connect (at most every 30 s); returns at once.
    void listener();

    bool isBusy() const { return m_lock.isLocked() || m_lock.waiting() > 0; }
    api::DiscordIpcClient *client() const { return m_client; }

    // The activity of an item and a state at a time.
    struct Texts
    {
        QString playing, paused, find;
    };
    static QJsonObject buildActivity(const Playable &item, const MediaPlayerState &state, const QDateTime &now,
                                     const QString &largeImageKey, const Texts &texts);
    // Decodes the picture (refusing one too large to decode), scales it to
    // kCoverWidth wide with nearest-neighbour sampling and writes it as JPEG
    // to target. Throws std::runtime_error on failure. Runs on any thread.
    static void encodeCover(const QString &source, const QString &target);
    // The image key of an item: the uploaded cover's, or none.
    QCoro::Task<std::optional<QString>> getFileUrl(Playable playable, std::optional<QString> coverFile);

private:
    QCoro::Task<> update();
    void queueUpdate();
    Texts texts() const;

    IntegrationSource m_source;
    Options m_options;
    api::DiscordIpcClient *m_client = nullptr;
    platform::AsyncMutex m_lock;
    std::optional<QDateTime> m_lastAttempt;

    std::optional<Playable> m_presentedItem;
    std::optional<bool> m_presentedPlaying;
    std::optional<std::chrono::microseconds> m_presentedPosition;
    QString m_largeImageKey;
};
