/*
 * Turns player changes into a Discord activity. State changes, and tags read for an item without a
 * cover, lead to listener, which queues an update when connected and otherwise may try to connect.
 * An update holds the lock, compares the player's state with the m_presented fields, prepares a
 * cover for a new item and sends the activity only if something moved. Clearing those fields
 * forces a full rebuild, which is why the client's ready and disconnected signals both do it.
 * Without an application id there is no client and the rest stays idle.
 */
#include "app/core/media_player/discord_integration.h"

#include "app/core/configuration/configuration.h"
#include "app/core/media_player/actions.h"
#include "app/core/network/network_access.h"
#include "app/core/media_player/mpris_metadata_mappers.h"
#include "app/localization/localization.h"
#include "app/mappers/string_extensions.h"
#include "platform/async.h"
#include "platform/temp_file.h"

#include <QCoroFuture>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QUrl>
#include <QtConcurrent>

#include <cmath>
#include <stdexcept>

using namespace std::chrono;

namespace {

// An unset function and a blank text both give the fallback; any other text is returned untrimmed.
QString orDefault(const std::function<QString()> &text, const QString &fallback)
{
    const QString value = text ? text() : QString();
    return value.trimmed().isEmpty() ? fallback : value;
}

QStringList firstTwo(const QStringList &list)
{
    return list.mid(0, 2);
}

// The web search of the button. Discord refuses an activity whose button
// address is longer than kMaximumButtonUrl characters: a longer query is cut
// (at a character boundary) so that the presence is still shown.
QString searchUrl(QString query)
{
    const QString base = QStringLiteral("https://www.google.com/search?q=");
    // The limit applies to the encoded address, not to the query. The base takes 32 characters,
    // which leaves 480; a character of three UTF-8 bytes becomes nine characters, so only 53 of
    // those fit.
    QString url = base + QString::fromLatin1(QUrl::toPercentEncoding(query));
    while (url.size() > DiscordRpcIntegration::kMaximumButtonUrl && !query.isEmpty()) {
        // A character outside the basic plane is two QChars. Both go together, since half a pair
        // could not be encoded properly. The query shrinks on each pass, so the loop ends.
        query.chop(query.size() >= 2 && query.at(query.size() - 1).isLowSurrogate() ? 2 : 1);
        url = base + QString::fromLatin1(QUrl::toPercentEncoding(query));
    }
    return url;
}

} // namespace

DiscordRpcIntegration::Options DiscordRpcIntegration::defaultOptions(QNetworkAccessManager *network)
{
    Options options;
    options.applicationId = api::DiscordIpcClient::buildApplicationId();
    options.identifier = [] {
        return Configuration::isInitialized() ? Configuration::instance().identifier() : QString();
    };
    // The same cover file as the media-player service and the views.
    options.cover = [](QString uri) -> QCoro::Task<std::optional<QString>> {
        const PlayableMappers::CoverResolver resolve = PlayableMappers::defaultCoverResolver();
        QCoro::Task<std::optional<QUrl>> resolving = resolve(std::move(uri));
        const std::optional<QUrl> url = co_await std::move(resolving);
        // Only a local file is of use here, because encodeCover reads the picture from a path.
        if (!url || !url->isLocalFile())
            co_return std::nullopt;
        co_return url->toLocalFile();
    };
    options.network = network;
    options.webService = [] {
        api::WebServiceClient::Options service;
        if (Configuration::isInitialized()) {
            service.baseUrl = Configuration::instance().apiBaseUrl();
            service.apiKey = Configuration::instance().apiKey();
        }
        return service;
    };
    options.playingText = [] { return Localization::instance().PLAYING; };
    options.pausedText = [] { return Localization::instance().PAUSED; };
    options.findText = [] { return Localization::instance().FIND; };
    return options;
}

bool DiscordRpcIntegration::supported()
{
    return Configuration::isInitialized() && Configuration::instance().discordRpc();
}

MediaPlayer::Integration DiscordRpcIntegration::integration(QNetworkAccessManager *network)
{
    MediaPlayer::Integration integration;
    integration.name = QStringLiteral("DiscordRpc");
    // The manager may be gone by the time start runs. The pointer is then null and the constructor
    // makes a manager of its own.
    QPointer<QNetworkAccessManager> shared(network);
    integration.start = [shared](MediaPlayer &player) -> QCoro::Task<> {
        if (!supported())
            return []() -> QCoro::Task<> { co_return; }();
        // Being a direct child of the player is what lets of() find the object again for disposal,
        // and it ties its lifetime to the player's.
        auto *discord = new DiscordRpcIntegration(IntegrationSource::of(player), defaultOptions(shared), &player);
        return discord->ensureInitializedDiscordRpc();
    };
    integration.dispose = [](MediaPlayer &player) {
        if (DiscordRpcIntegration *discord = of(player))
            discord->disposeDiscordRpc();
    };
    return integration;
}

DiscordRpcIntegration *DiscordRpcIntegration::of(MediaPlayer &player)
{
    return player.findChild<DiscordRpcIntegration *>(QString(), Qt::FindDirectChildrenOnly);
}

DiscordRpcIntegration::DiscordRpcIntegration(IntegrationSource source, Options options, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_options(std::move(options))
{
    // A caller can pass an empty function over the default clock, and listener calls the clock
    // without checking it.
    if (!m_options.clock)
        m_options.clock = systemIntegrationClock();
    if (!m_options.network)
        m_options.network = NetworkAccessManagerFactory::make(this);
}

DiscordRpcIntegration::~DiscordRpcIntegration() = default;

QCoro::Task<> DiscordRpcIntegration::ensureInitializedDiscordRpc()
{
    if (m_options.applicationId.trimmed().isEmpty()) {
        qCInfo(lcApi) << "DiscordRpc: no Discord application id was given at build time; no presence";
        co_return;
    }
    // Created only once the id is known to be present; listener and update take a null client as
    // "no presence".
    m_client = new api::DiscordIpcClient(m_options.applicationId, this);
    // The new connection has not been sent anything yet. Without the reset, an update for an
    // unchanged item would find no difference and send nothing.
    connect(m_client, &api::DiscordIpcClient::ready, this, [this] {
        resetFlagsDiscordRpc();
        queueUpdate();
    });
    connect(m_client, &api::DiscordIpcClient::disconnected, this, &DiscordRpcIntegration::resetFlagsDiscordRpc);
    // With a parent that is not a MediaPlayer, or with none, state changes are not connected and
    // listener has to be called by the owner.
    if (MediaPlayer *player = qobject_cast<MediaPlayer *>(parent()))
        connect(player, &MediaPlayer::stateChanged, this, &DiscordRpcIntegration::listener);
    // The current-item hook: a cover found with the tags replaces the
    // fallback image.
    QPointer<DiscordRpcIntegration> self(this);
    // The slot holds a single function, so the earlier reaction is kept and called first. The
    // wrapper can outlive this object; self is null from then on and only the earlier reaction
    // runs.
    auto previous = actions::mediaPlayerUpdateCurrentOnUpdateCurrent;
    actions::mediaPlayerUpdateCurrentOnUpdateCurrent = [previous, self](QString uri) {
        if (previous)
            previous(uri);
        if (self)
            self->currentItemRead(uri);
    };
    // The first connection counts as an attempt, so listener waits the full interval before trying
    // again.
    m_lastAttempt = m_options.clock();
    m_client->connectToDiscord();
}

void DiscordRpcIntegration::currentItemRead(const QString &uri)
{
    // An item that already has an uploaded cover is left alone, so reading its tags does not cause
    // a second upload.
    if (!m_presentedItem || m_presentedItem->uri != uri || m_largeImageKey != kDefaultImage)
        return;
    resetFlagsDiscordRpc();
    listener();
}

void DiscordRpcIntegration::disposeDiscordRpc()
{
    // The member is emptied first, so anything that runs during the closing already sees no
    // client, and a second disposal does nothing. The client is deleted later because this may be
    // running inside one of its own signals.
    if (api::DiscordIpcClient *client = std::exchange(m_client, nullptr)) {
        client->clearAndClose();
        client->disconnect(this);
        client->deleteLater();
    }
}

void DiscordRpcIntegration::resetFlagsDiscordRpc()
{
    // An empty optional differs from every value, so the next update treats item and playing flag
    // as changed. The image key stays until that update replaces it.
    m_presentedItem.reset();
    m_presentedPlaying.reset();
    m_presentedPosition.reset();
}

void DiscordRpcIntegration::listener()
{
    if (!m_client)
        return;
    if (m_client->isConnected()) {
        queueUpdate();
        return;
    }
    if (m_client->isConnecting())
        return;
    const QDateTime now = m_options.clock();
    // With an attempt at 12:00:00, a notification at 12:00:20 gives 20000 ms, below 30000, and is
    // dropped; one at 12:00:30 connects. No timer is involved, so a retry needs a notification.
    if (m_lastAttempt && m_lastAttempt->msecsTo(now) < duration_cast<milliseconds>(kRetryInterval).count())
        return;
    m_lastAttempt = now;
    m_client->connectToDiscord();
}

void DiscordRpcIntegration::queueUpdate()
{
    // The object is passed as a parameter, not captured: parameters are copied into the
    // coroutine's frame, while captures would vanish with the lambda when this method returns.
    // Each update reads the state only after it has the lock, so one that waited works with the
    // newest values and often finds nothing to do.
    auto locked = [](DiscordRpcIntegration *self) -> QCoro::Task<> {
        auto guard = co_await self->m_lock.lock();
        co_await self->update();
    };
    platform::runDetached(locked(this), QStringLiteral("DiscordRpc"));
}

DiscordRpcIntegration::Texts DiscordRpcIntegration::texts() const
{
    return Texts{orDefault(m_options.playingText, QStringLiteral("Playing")),
                 orDefault(m_options.pausedText, QStringLiteral("Paused")),
                 orDefault(m_options.findText, QStringLiteral("Find"))};
}

QJsonObject DiscordRpcIntegration::buildActivity(const Playable &item, const MediaPlayerState &state,
                                                 const QDateTime &now, const QString &largeImageKey,
                                                 const Texts &texts)
{
    QJsonObject activity;
    activity.insert(QStringLiteral("type"), 2); // listening
    if (StringExtensions::nullIfBlank(item.title))
        activity.insert(QStringLiteral("details"), StringExtensions::ellipsis(item.title));
    const QString artists = firstTwo(item.subtitle).join(QStringLiteral(", "));
    if (StringExtensions::nullIfBlank(artists))
        activity.insert(QStringLiteral("state"), StringExtensions::ellipsis(artists));
    // Start and end are wall-clock milliseconds. At 1000000 with position 30 s and duration 200 s
    // they are 970000 and 1170000, and Discord moves the progress by itself. While paused they are
    // left out, as the progress would otherwise run on.
    if (state.playing) {
        const qint64 start = now.toMSecsSinceEpoch() - duration_cast<milliseconds>(state.position).count();
        const qint64 end = start + duration_cast<milliseconds>(state.duration).count();
        activity.insert(QStringLiteral("timestamps"),
                        QJsonObject{{QStringLiteral("start"), start}, {QStringLiteral("end"), end}});
    }
    QJsonObject assets;
    assets.insert(QStringLiteral("large_image"), largeImageKey);
    const QString description = item.description.join(QStringLiteral(" • "));
    if (StringExtensions::nullIfBlank(description))
        assets.insert(QStringLiteral("large_text"), StringExtensions::ellipsis(description));
    assets.insert(QStringLiteral("small_image"), state.playing ? QStringLiteral("play") : QStringLiteral("pause"));
    assets.insert(QStringLiteral("small_text"), state.playing ? texts.playing : texts.paused);
    activity.insert(QStringLiteral("assets"), assets);

    QStringList terms;
    // Empty parts are skipped so that the joined query has no doubled spaces.
    for (const QString &text : QStringList{item.title} + firstTwo(item.subtitle)) {
        if (!text.isEmpty())
            terms << text;
    }
    const QString url = searchUrl(terms.join(QLatin1Char(' ')));
    activity.insert(QStringLiteral("buttons"),
                    QJsonArray{QJsonObject{{QStringLiteral("label"), texts.find}, {QStringLiteral("url"), url}}});
    return activity;
}

QCoro::Task<> DiscordRpcIntegration::update()
{
    const MediaPlayerState state = m_source.state();
    const std::optional<Playable> current = m_source.current();
    if (state.playables.isEmpty() || !current)
        co_return;
    bool changed = false;
    if (current != m_presentedItem) {
        // Recorded before the cover is awaited. If the cover fails, later notifications for the
        // same item do not repeat the attempt; it takes a reset to do so.
        m_presentedItem = current;
        std::optional<QString> key;
        // A failed cover is logged and costs only the picture: the key stays empty and the
        // fallback image is sent.
        try {
            std::optional<QString> coverFile;
            if (m_options.cover)
                coverFile = co_await m_options.cover(current->uri);
            key = co_await getFileUrl(*current, coverFile);
        } catch (...) {
            platform::printError(lcApi(), QStringLiteral("DiscordRpc: cover"), std::current_exception());
        }
        m_largeImageKey = key.value_or(kDefaultImage);
        changed = true;
    }
    if (state.playing != m_presentedPlaying) {
        m_presentedPlaying = state.playing;
        changed = true;
    }
    // With 40 s taken over, 47 s sends nothing and 51 s does; exactly 10 s is not enough. The
    // distance is absolute, so seeking back counts too. A change of item or playing flag is sent
    // even when the position is within the step, and the old position then stays as the reference.
    const microseconds presented = m_presentedPosition.value_or(microseconds(0));
    if (std::chrono::abs(presented - state.position) > kPositionStep)
        m_presentedPosition = state.position;
    else if (!changed)
        co_return;

    // Checked after the awaits, because the connection may have dropped during an upload. Nothing
    // is lost: the ready signal clears the fields and queues a new update.
    if (!m_client || !m_client->isConnected())
        co_return;
    // The state as it is now: the cover may have taken a while.
    const MediaPlayerState now = m_source.state();
    const QJsonObject activity = buildActivity(*current, now, m_options.clock(), m_largeImageKey, texts());
    co_await m_client->setActivity(activity);
}

void DiscordRpcIntegration::encodeCover(const QString &source, const QString &target)
{
    QImageReader reader(source);
    reader.setAutoTransform(true);
    // The size is asked for before the pixels are decoded, so an oversized picture is refused
    // without allocating it. A picture whose size cannot be told in advance is refused as well.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        throw std::runtime_error(("the cover cannot be read: " + reader.errorString()).toStdString());
    // Four bytes per pixel, computed in 64 bits so that large sides cannot overflow. A picture of
    // 4096x4096 is exactly at the limit and passes.
    if (qint64(size.width()) * qint64(size.height()) * 4 > kCoverAllocationLimit)
        throw std::runtime_error(QStringLiteral("the cover of %1x%2 pixels is too large to decode")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .toStdString());
    const QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error(("the cover cannot be decoded: " + reader.errorString()).toStdString());
    // The height follows the decoded image, whose sides may have been swapped by the orientation.
    // 1000x1500 gives 384; a strip of 3000x1 would round to 0 and is raised to 1.
    const int height = std::max(1, int(std::lround(double(kCoverWidth) * image.height() / image.width())));
    const QImage scaled =
        image.scaled(kCoverWidth, height, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32);
    // The format is named outright, so it does not depend on the target's file name.
    QImageWriter writer(target, "jpeg");
    writer.setQuality(kCoverQuality);
    if (!writer.write(scaled))
        throw std::runtime_error(("the cover cannot be written: " + writer.errorString()).toStdString());
}

QCoro::Task<std::optional<QString>> DiscordRpcIntegration::getFileUrl(Playable playable,
                                                                      std::optional<QString> coverFile)
{
    api::WebServiceClient webService(m_options.network, m_options.webService ? m_options.webService()
                                                                                   : api::WebServiceClient::Options{});
    if (!coverFile || coverFile->isEmpty() || !webService.isEnabled())
        co_return std::nullopt; // nothing to upload, or nowhere to upload it
    // Made only after the early return, so every path from here on reaches the removal below.
    const QString temporary = platform::createTempFile();
    std::optional<QString> key;
    std::exception_ptr failure;
    try {
        const QString identifier = m_options.identifier ? m_options.identifier() : QString();
        if (identifier.isEmpty())
            throw std::runtime_error("DiscordRpc: the setting IDENTIFIER is absent");
        const QString source = *coverFile;
        // Decoding and scaling run on a worker to keep the event loop free. The paths are captured
        // by value, and a failure comes back as the result: an empty string means success.
        QFuture<QString> job = QtConcurrent::run([source, temporary]() -> QString {
            try {
                encodeCover(source, temporary);
                return {};
            } catch (const std::exception &error) {
                return QString::fromStdString(error.what());
            }
        });
        const QString error = co_await job;
        if (!error.isEmpty())
            throw std::runtime_error(("DiscordRpc: " + error).toStdString());
        api::ActivitySet activitySet(webService);
        key = co_await activitySet.call(identifier, playable, temporary);
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure was only stored above, so the temporary file is removed in both cases before the
    // exception goes on to update, which logs it.
    QFile::remove(temporary);
    if (failure)
        std::rethrow_exception(failure);
    co_return key;
}
