#include "tags/player_reader/vivaplay_tag_reader.h"

#include "tags/tag_reader.h"

#include "platform/address.h"
#include "platform/async.h"
#include "platform/async_mutex.h"
#include "player/event_loop.h"
#include "player/native/mpv_api.h"
#include "player/native_player.h"
#include "player/player.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <QCoroTimer>

#include <functional>

namespace tags {

namespace {

// Written to the hidden player, in this order, before it is used. The first
// six keep it to the one file it is given: no user or built-in scripts, no
// external downloader for network addresses, no following of references
// inside a file (playlists, ordered chapters, nested streams).
const std::pair<const char *, const char *> kSettings[] = {
    {"load-scripts", "no"},
    {"load-stats-overlay", "no"},
    {"load-osd-console", "no"},
    {"load-auto-profiles", "no"},
    {"ytdl", "no"},
    {"access-references", "no"},
    {"vo", "null"},
    {"ao", "null"},
    {"vid", "auto"},                          // an embedded cover becomes the video frame
    {"aid", "auto"},
    {"osc", "no"},
    {"idle", "yes"},
    {"pause", "yes"},
    {"hwdec", "no"},
    {"cache", "no"},
    {"cache-secs", "0"},
    {"autoload-files", "no"},
    {"demuxer-readahead-secs", "10"},
    {"demuxer-max-bytes", "1024"},
    {"demuxer-max-back-bytes", "1024"},
    {"audio-display", "embedded-first"},
    {"cover-art-auto", "no"},
};

// The native player's own observations that the hidden player has no use
// for; "duration" and "audio-bitrate" stay.
const char *const kReleasedObservations[] = {
    "pause",         "time-pos",          "playlist-playing-pos", "volume",        "speed",
    "core-idle",     "paused-for-cache",  "demuxer-cache-time",   "cache-buffering-state",
    "audio-params",  "audio-device",      "audio-device-list",    "video-out-params",
    "track-list",    "eof-reached",       "idle-active",          "sub-text",      "secondary-sub-text",
};

QCoro::Task<> done()
{
    co_return;
}

QCoro::Task<TagMap> awaitMetadata(player::Completer<TagMap> pending)
{
    co_return co_await pending;
}

// The protocols the demuxer may open by itself: local files, and the network
// schemes allowed with their transports.
QStringList protocolWhitelist(const QStringList &networkSchemes)
{
    QStringList protocols{QStringLiteral("file")};
    if (!networkSchemes.isEmpty()) {
        protocols += networkSchemes;
        protocols += QStringList{QStringLiteral("tcp"), QStringLiteral("tls"), QStringLiteral("crypto"),
                                 QStringLiteral("udp"), QStringLiteral("rtp")};
    }
    protocols.removeDuplicates();
    return protocols;
}

} // namespace

// What one request waits for. The metadata listener reaches it through the
// core; the error listener holds its own request, so a late error can only
// touch the request it belongs to.
struct MetadataRequest
{
    QString target; // the text given to "loadfile"
    player::Completer<TagMap> pending;
};

// Reads a property's text straight from libmpv. A synchronous call that
// awaits no reply, so it is safe inside the player's event handling.
std::optional<QString> readProperty(player::NativePlayer &native, const char *name)
{
    if (native.isDisposed() || !native.handle())
        return std::nullopt;
    const auto mpv = player::MpvApi::current();
    char *text = mpv->get_property_string(native.handle(), name);
    if (!text)
        return std::nullopt;
    const QString value = QString::fromUtf8(text);
    mpv->free(text);
    return value;
}

struct VivaplayTagReader::Core
{
    QStringList networkSchemes;
    platform::AsyncMutex lock;
    std::unique_ptr<player::Player> player;
    std::shared_ptr<MetadataRequest> request;

    player::NativePlayer *native() const { return dynamic_cast<player::NativePlayer *>(player->platformPlayer()); }
    player::NativePlayer &requireNative() const
    {
        auto *native = this->native();
        if (!native)
            throw std::logic_error("[VivaplayTagReader] the hidden player is not a native player");
        return *native;
    }

    // The text handed to the player's "loadfile": a cleaned absolute local
    // path, or an allowed network address. Refuses everything else.
    QString loadTarget(const QString &uri) const
    {
        const platform::ClassifiedAddress address = platform::classifyAddress(uri);
        switch (address.kind) {
        case platform::AddressKind::File:
        case platform::AddressKind::Folder:
            return cleanLocalPath(address.path);
        case platform::AddressKind::Network:
            if (networkSchemes.contains(address.url.scheme().toLower()))
                return address.url.toString(QUrl::FullyEncoded);
            break;
        case platform::AddressKind::Other: {
            // A relative path is taken from the working folder; any other
            // scheme (the player's own ones among them) is refused.
            const QString text = uri.trimmed();
            if (!text.isEmpty() && QUrl(text).scheme().isEmpty())
                return cleanLocalPath(QFileInfo(text).absoluteFilePath());
            break;
        }
        }
        throw FormatError(QStringLiteral("[VivaplayTagReader] the address may not be loaded: %1").arg(uri));
    }

    static QString cleanLocalPath(const QString &path)
    {
        // Repeated separators collapsed, "." and ".." resolved, no trailing "/".
        QString clean = QDir::cleanPath(path);
        while (clean.size() > 1 && clean.endsWith(u'/'))
            clean.chop(1);
        return clean;
    }

    void onMetadata()
    {
        if (!request || request->pending.isCompleted())
            return;
        // A report can be late: it may have been raised for the file of an
        // earlier, abandoned request. Take the tags only while this
        // request's file is the one loaded, before and after reading them.
        player::NativePlayer *native = this->native();
        if (!native || readProperty(*native, "path") != request->target)
            return;
        const std::optional<QString> metadata = readProperty(*native, "metadata");
        if (!metadata || readProperty(*native, "path") != request->target)
            return;
        const QString &text = *metadata;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw FormatError(QStringLiteral("[VivaplayTagReader] metadata is not a JSON object: %1").arg(text));
        const QJsonObject object = document.object();
        TagMap map;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isString())
                throw FormatError(QStringLiteral("[VivaplayTagReader] metadata value of %1 is not a text").arg(it.key()));
            map.insert(it.key(), it.value().toString());
        }
        request->pending.complete(std::move(map));
    }
};

namespace {

QCoro::Task<> setUp(std::shared_ptr<VivaplayTagReader::Core> core)
{
    auto guard = co_await core->lock.lock();
    player::NativePlayer *native = core->native();
    if (!native)
        co_return;
    for (const auto &[name, value] : kSettings)
        co_await native->setProperty(QString::fromLatin1(name), QString::fromLatin1(value));

    // The listeners run inside the player's event handling: they must never
    // wait for the player, only take note and return.
    VivaplayTagReader::Core *raw = core.get(); // the player, and so its listeners, live in the core
    player::NativePlayer::PropertyListener observer = [raw](QString) {
        raw->onMetadata();
        return done();
    };
    co_await native->observeProperty(QStringLiteral("metadata"), std::move(observer));

    for (const char *name : kReleasedObservations)
        native->propertyListeners.insert(QString::fromLatin1(name), [](QString) { return done(); });
    for (const char *name : kReleasedObservations)
        co_await native->unobserveProperty(QString::fromLatin1(name));
}

// Waits, for a bounded time, until the player has unloaded the file of the
// request that just ended, so that the next request starts on an idle player.
QCoro::Task<> untilIdle(player::NativePlayer &native)
{
    constexpr auto step = std::chrono::milliseconds(5);
    constexpr auto limit = std::chrono::seconds(2);
    for (auto waited = std::chrono::milliseconds(0); waited < limit; waited += step) {
        const std::optional<QString> idle = readProperty(native, "idle-active");
        if (!idle || *idle == QLatin1String("yes"))
            co_return;
        co_await QCoro::sleepFor(step);
    }
}

QCoro::Task<TagMap> runRequest(std::shared_ptr<VivaplayTagReader::Core> core, QString uri,
                               std::optional<QString> coverFile, std::chrono::milliseconds timeout)
{
    player::NativePlayer &native = core->requireNative();
    const QString target = core->loadTarget(uri);

    auto request = std::make_shared<MetadataRequest>();
    request->target = target;
    core->request = request;
    player::Subscription errors = core->player->stream().error.listen([request](const QString &text) {
        if (!request->pending.isCompleted() && !text.contains(QLatin1String("screenshot")))
            request->pending.fail(std::make_exception_ptr(FormatError(text)));
    });

    std::exception_ptr failure;
    TagMap map;
    try {
        QStringList load{QStringLiteral("loadfile"), target, QStringLiteral("replace")};
        co_await native.command(std::move(load));
        auto wait = platform::withTimeout(awaitMetadata(request->pending), timeout);
        map = co_await std::move(wait);
        if (coverFile) {
            // libmpv writes the current video frame, the embedded picture, in
            // the format the file name's extension names. Without a picture
            // the command fails, which is only logged.
            const QString path = QFileInfo(*coverFile).absoluteFilePath();
            QStringList screenshot{QStringLiteral("screenshot-to-file"), path};
            co_await native.command(std::move(screenshot));
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // Ends the wait of a timed-out request, so nothing of it stays behind.
    request->pending.fail(std::make_exception_ptr(platform::TimeoutError()));
    errors.cancel();
    try {
        QStringList stop{QStringLiteral("stop")};
        co_await native.command(std::move(stop));
    } catch (...) {
        if (!failure)
            platform::printError(QStringLiteral("VivaplayTagReader.metadata: stop"), std::current_exception());
    }
    if (core->request == request)
        core->request.reset();
    co_await untilIdle(native);
    if (failure)
        std::rethrow_exception(failure);
    co_return map;
}

QCoro::Task<TagMap> lockedRequest(std::shared_ptr<VivaplayTagReader::Core> core, QString uri,
                                  std::optional<QString> coverFile, std::chrono::milliseconds timeout)
{
    auto guard = co_await core->lock.lock();
    co_return co_await runRequest(core, std::move(uri), std::move(coverFile), timeout);
}

QCoro::Task<> lockedDispose(std::shared_ptr<VivaplayTagReader::Core> core)
{
    auto guard = co_await core->lock.lock();
    co_await core->player->dispose();
}

} // namespace

VivaplayTagReader::VivaplayTagReader(TagReaderConfiguration configuration, QStringList networkSchemes)
    : PlatformTagReader(std::move(configuration)), m_core(std::make_shared<Core>())
{
    for (QString &scheme : networkSchemes)
        scheme = scheme.toLower();
    networkSchemes.removeDuplicates();
    m_core->networkSchemes = networkSchemes;
    player::PlayerConfiguration playerConfiguration;
    playerConfiguration.protocolWhitelist = protocolWhitelist(networkSchemes);
    m_core->player = std::make_unique<player::Player>(std::move(playerConfiguration));
    platform::runDetached(setUp(m_core), QStringLiteral("VivaplayTagReader set-up"));
}

VivaplayTagReader::~VivaplayTagReader() = default;

const QStringList &VivaplayTagReader::networkSchemes() const
{
    return m_core->networkSchemes;
}

player::Player &VivaplayTagReader::player() const
{
    return *m_core->player;
}

QCoro::Task<TagMap> VivaplayTagReader::metadata(QString uri, std::optional<QString> coverFile,
                                                std::chrono::milliseconds timeout)
{
    co_return co_await lockedRequest(m_core, std::move(uri), std::move(coverFile), timeout);
}

QCoro::Task<> VivaplayTagReader::dispose()
{
    co_await lockedDispose(m_core);
}

Tags VivaplayTagReader::serialize(const QString &uri, const TagMap &raw) const
{
    TagMap map;
    for (const auto &[key, value] : raw)
        map.insert(key.toLower(), value);
    const auto get = [&map](const char *key) { return map.value(QLatin1String(key)); };
    const auto has = [&map](const char *key) { return map.contains(QLatin1String(key)); };

    // Each field on its own: a failure leaves that field at its fallback.
    const auto field = [](auto fallback, auto compute) {
        try {
            return compute();
        } catch (const std::exception &e) {
            platform::printError(QStringLiteral("VivaplayTagReader.serialize"), e);
            return fallback;
        }
    };

    Tags tags;
    tags.uri = uri;
    tags.title = field(baseName(uri), [&] { return get("title").value_or(baseName(uri)); });
    tags.album = field(QString(), [&] { return get("album").value_or(QString()); });
    tags.albumArtist = field(QString(), [&] {
        std::optional<QString> text = get("album_artist");
        if (!text)
            text = get("albumartist");
        if (!text) {
            const QStringList artists = splitTagValue(get("artist"));
            if (!artists.isEmpty())
                text = artists.first();
        }
        return splitTagValue(text).join(QStringLiteral(", "));
    });
    tags.discNumber = field(qint64(0), [&] {
        return parseInteger(get("disc")).value_or(parseInteger(get("discnumber")).value_or(0));
    });
    tags.trackNumber = field(qint64(0), [&] {
        return parseInteger(get("track")).value_or(parseInteger(get("tracknumber")).value_or(0));
    });
    tags.albumLength = field(qint64(0), [&]() -> qint64 {
        if (has("tracktotal"))
            return parseInteger(get("tracktotal")).value_or(0);
        const auto track = get("track");
        if (track && track->contains(u'/'))
            return parseInteger(track->mid(track->lastIndexOf(u'/') + 1)).value_or(0);
        return 0;
    });
    tags.year = field(qint64(0), [&] {
        return parseInteger(get("year")).value_or(parseInteger(splitDateTagValue(get("date"))).value_or(0));
    });
    tags.lyrics = field(QString(), [&] {
        if (const auto lyrics = get("lyrics"))
            return *lyrics;
        for (const auto &[key, value] : map) {
            if (key.contains(QLatin1String("lyrics")))
                return value;
        }
        return QString();
    });
    tags.duration = field(qint64(0), [&] { return parseInteger(get("duration")).value_or(0); });
    tags.bitrate = field(qint64(0), [&] { return parseInteger(get("bitrate")).value_or(0); });
    tags.timestamp = field(QDateTime::currentDateTime(),
                           [&] { return modificationTime(uri).value_or(QDateTime::currentDateTime()); });
    tags.artists = field(QStringList(), [&] { return splitTagValue(has("artists") ? get("artists") : get("artist")); });
    tags.genres = field(QStringList(), [&] { return splitTagValue(has("genres") ? get("genres") : get("genre")); });
    return tags;
}

void installVivaplayTagReaderFallback(QStringList networkSchemes)
{
    setFallbackPlatformTagReaderFactory([networkSchemes](const TagReaderConfiguration &configuration) {
        return std::make_shared<VivaplayTagReader>(configuration, networkSchemes);
    });
}

} // namespace tags
