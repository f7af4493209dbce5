#include "player/native_player.h"

#include "player/errors.h"
#include "player/native/initializer.h"
#include "player/native/local_address.h"
#include "platform/async.h"

#include <QDebug>
#include <QDir>
#include <QTimer>

#include <algorithm>
#include <array>

namespace player {

namespace {

// The properties observed at creation, with the format of their reports.
constexpr std::pair<const char *, mpv_format> kObserved[] = {
    {"pause", MPV_FORMAT_FLAG},
    {"time-pos", MPV_FORMAT_DOUBLE},
    {"duration", MPV_FORMAT_DOUBLE},
    {"playlist-playing-pos", MPV_FORMAT_INT64},
    {"volume", MPV_FORMAT_DOUBLE},
    {"speed", MPV_FORMAT_DOUBLE},
    {"core-idle", MPV_FORMAT_FLAG},
    {"paused-for-cache", MPV_FORMAT_FLAG},
    {"demuxer-cache-time", MPV_FORMAT_DOUBLE},
    {"cache-buffering-state", MPV_FORMAT_DOUBLE},
    {"audio-params", MPV_FORMAT_NODE},
    {"audio-bitrate", MPV_FORMAT_DOUBLE},
    {"audio-device", MPV_FORMAT_NODE},
    {"audio-device-list", MPV_FORMAT_NODE},
    {"video-params", MPV_FORMAT_NODE},
    {"track-list", MPV_FORMAT_NODE},
    {"eof-reached", MPV_FORMAT_FLAG},
    {"idle-active", MPV_FORMAT_FLAG},
    {"sub-text", MPV_FORMAT_NODE},
    {"secondary-sub-text", MPV_FORMAT_NODE},
};

constexpr int kCommandSlots = 128; // the last slot always stays null

} // namespace

platform::AsyncMutex &NativePlayer::lock()
{
    static platform::AsyncMutex instance;
    return instance;
}

QHash<QString, double> &NativePlayer::audioBitrateCache()
{
    static QHash<QString, double> cache;
    return cache;
}

quint64 NativePlayer::observationId(const QString &name)
{
    // FNV-1a over the UTF-8 bytes: the same number for a name every time.
    quint64 hash = 0xcbf29ce484222325ull;
    for (const char c : name.toUtf8()) {
        hash ^= quint8(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

QString NativePlayer::sanitizeUri(const QString &uri)
{
    QString text = uri;
    const platform::ClassifiedAddress address = classifyPlayerAddress(uri);
    switch (address.kind) {
    case platform::AddressKind::File:
    case platform::AddressKind::Folder: {
        QString path = QDir::cleanPath(address.path);
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        text = path;
        break;
    }
    case platform::AddressKind::Network:
        text = address.url.toString(QUrl::FullyEncoded);
        break;
    case platform::AddressKind::Other:
        break;
    }
    // libmpv takes C texts: a NUL would cut the address (loading another
    // file) or, in a list file, make libmpv refuse the whole list. No file
    // name holds one, so the address names nothing libmpv can open and is
    // reported as a failed item in its place.
    text.replace(QChar(u'\0'), QChar(0xFFFD));
    return text;
}

NativePlayer::NativePlayer(PlayerConfiguration configuration)
    : PlatformPlayer(std::move(configuration)), m_mpv(MpvApi::current())
{
    platform::runDetached(create(m_alive), QStringLiteral("NativePlayer creation"));
}

namespace {
// Destroys a libmpv instance five seconds from now: a worker that did not
// stop at once is killed after two seconds, and must be gone by then.
void destroyLater(std::shared_ptr<const MpvApi> mpv, mpv_handle *handle)
{
    if (!QCoreApplication::instance()) {
        mpv->terminate_destroy(handle);
        return;
    }
    QTimer::singleShot(5000, QCoreApplication::instance(), [mpv, handle] { mpv->terminate_destroy(handle); });
}
} // namespace

NativePlayer::~NativePlayer()
{
    *m_alive = false;
    // Normally dispose() has run and the delayed destruction owns the handle.
    // Deleted before that (for example while creation still runs): stop the
    // events; a creation that waits for libmpv's replies is never resumed,
    // and the lock it held is released with m_creationGuard.
    if (m_handle && !m_disposed) {
        Initializer::dispose(m_handle);
        destroyLater(m_mpv, m_handle);
    }
    m_creationGuard.unlock();
}

QCoro::Task<> NativePlayer::waitForCreation()
{
    co_await m_creation;
}

QCoro::Task<> NativePlayer::create(std::shared_ptr<bool> alive)
{
    try {
        auto guard = co_await lock().lock();
        if (!*alive)
            co_return; // deleted while waiting: the guard lets the next one in
        m_creationGuard = std::move(guard);
        Initializer::Options options{{QStringLiteral("vid"), QStringLiteral("no")}};
        // The test harness runs every player on libmpv's null audio output.
        const QString ao = qEnvironmentVariable("SONARELL_MPV_AO");
        if (!ao.isEmpty())
            options.append({QStringLiteral("ao"), ao});
        m_handle = Initializer::create(
            m_mpv, [this](mpv_event *event) { return dispatch(event); }, options);

        const PlayerConfiguration &c = configuration();
        const QString buffer = QString::number(c.bufferSize);
        const QString lavf = QStringList{QStringLiteral("seg_max_retry=5"), QStringLiteral("strict=experimental"),
                                         QStringLiteral("allowed_extensions=ALL"),
                                         QStringLiteral("protocol_whitelist=[%1]").arg(c.protocolWhitelist.join(QLatin1Char(',')))}
                                 .join(QLatin1Char(','));
        const std::pair<const char *, QString> properties[] = {
            {"idle", QStringLiteral("yes")},
            {"pause", QStringLiteral("yes")},
            {"keep-open", QStringLiteral("yes")},
            {"audio-display", QStringLiteral("no")},
            {"network-timeout", QStringLiteral("5")},
            {"scale", QStringLiteral("bilinear")},
            {"dscale", QStringLiteral("bilinear")},
            {"dither", QStringLiteral("no")},
            {"cache", QStringLiteral("yes")},
            // libmpv 0.35 has no default folder for its disk cache; its files
            // are unlinked as soon as they are created.
            {"cache-dir", QDir::tempPath()},
            {"cache-on-disk", QStringLiteral("yes")},
            {"hr-seek", QStringLiteral("yes")},
            {"hr-seek-framedrop", QStringLiteral("no")},
            {"correct-downscaling", QStringLiteral("no")},
            {"linear-downscaling", QStringLiteral("no")},
            {"sigmoid-upscaling", QStringLiteral("no")},
            {"hdr-compute-peak", QStringLiteral("no")},
            // Unknown to libmpv 0.35: refused with one error record.
            {"subs-fallback", QStringLiteral("yes")},
            {"subs-with-matching-audio", QStringLiteral("yes")},
            {"osc", QStringLiteral("no")},
            {"osd-level", QStringLiteral("0")},
            {"title", c.title},
            {"demuxer-max-bytes", buffer},
            {"demuxer-max-back-bytes", buffer},
            {"vo", c.vo},
            {"demuxer-lavf-o", lavf},
            {"sub-ass", QStringLiteral("no")},
            {"sub-visibility", QStringLiteral("no")},
            {"secondary-sub-visibility", QStringLiteral("no")},
        };
        // Issued together, then awaited together.
        std::vector<QCoro::Task<>> writes;
        writes.reserve(std::size(properties));
        for (const auto &[name, value] : properties)
            writes.push_back(setPropertyString(QString::fromLatin1(name), value));
        for (auto &write : writes)
            co_await std::move(write);

        for (const auto &[name, format] : kObserved)
            m_mpv->observe_property(m_handle, observationId(QString::fromLatin1(name)), name, format);
        // At least the lines that name each item libmpv starts (information
        // level); those below the level asked for are not passed on.
        const MPVLogLevel requested = std::max(c.logLevel, MPVLogLevel::info);
        m_mpv->request_log_messages(m_handle, mpvName(requested).toUtf8().constData());
        m_mpv->hook_add(m_handle, 0, "on_load", 0);
        m_mpv->hook_add(m_handle, 0, "on_unload", 0);
        m_creation.complete(true);
        m_creationGuard.unlock();
        completeInitialization(); // idle-active may have come meanwhile
        QTimer::singleShot(readyTimeout, QCoreApplication::instance(), [this, alive] {
            if (*alive && !m_initialized.isCompleted()) {
                m_initialized.fail(std::make_exception_ptr(LibraryError(
                    QStringLiteral("libmpv did not report itself ready within %1 s of its creation")
                        .arg(readyTimeout.count() / 1000))));
            }
        });
    } catch (...) {
        // Operations waiting for initialisation fail instead of waiting for ever.
        m_creation.fail(std::current_exception());
        m_initialized.fail(std::current_exception());
        m_creationGuard.unlock();
        throw;
    }
}

QCoro::Task<> NativePlayer::prologue()
{
    if (m_disposed)
        throw AssertionError(QStringLiteral("[Player] has been disposed"));
    co_await m_initialized;
    co_await yieldToEventLoop();
    if (m_disposed)
        throw AssertionError(QStringLiteral("[Player] has been disposed"));
}

QCoro::Task<platform::AsyncMutex::Guard> NativePlayer::acquire(bool synchronized)
{
    if (!synchronized)
        co_return platform::AsyncMutex::Guard();
    co_return co_await lock().lock();
}

QCoro::Task<platform::AsyncMutex::Guard> NativePlayer::begin(bool synchronized)
{
    if (m_disposed)
        throw AssertionError(QStringLiteral("[Player] has been disposed"));
    // Never wait for readiness while holding the lock: a player that does not
    // become ready must not stall every other player of the process.
    co_await m_initialized;
    auto guard = co_await acquire(synchronized);
    co_await prologue();
    co_return guard;
}

// --- requests ---------------------------------------------------------------

void NativePlayer::logError(int code, const QString &message)
{
    if (code >= 0)
        return;
    const QString text = QStringLiteral("error: %1 %2").arg(m_mpv->errorText(code), message);
    qWarning().noquote() << "vivaplay:" << text;
    if (channels().log.isClosed())
        return;
    channels().log.add(PlayerLog{QStringLiteral("vivaplay"), QStringLiteral("error"), text});
}

QCoro::Task<> NativePlayer::setPropertyAsync(QString name, mpv_format format, void *data)
{
    const qint64 id = m_nextRequestId++;
    Completer<int> reply;
    m_pendingPropertyReplies.insert(id, reply);
    const QByteArray nativeName = name.toUtf8();
    const int status = m_mpv->set_property_async(m_handle, quint64(id), nativeName.constData(), format, data);
    const QString message = QStringLiteral("_setProperty(%1, %2)").arg(name).arg(int(format));
    if (status < 0) {
        m_pendingPropertyReplies.remove(id);
        logError(status, message);
        co_return;
    }
    const int answer = co_await reply;
    logError(answer, message);
}

QCoro::Task<> NativePlayer::setPropertyString(QString name, QString value)
{
    const QByteArray text = value.toUtf8();
    const char *cell = text.constData();
    co_await setPropertyAsync(std::move(name), MPV_FORMAT_STRING, &cell);
}

QCoro::Task<> NativePlayer::setPropertyFlag(QString name, bool value)
{
    int cell = value ? 1 : 0;
    co_await setPropertyAsync(std::move(name), MPV_FORMAT_FLAG, &cell);
}

QCoro::Task<> NativePlayer::setPropertyDouble(QString name, double value)
{
    double cell = value;
    co_await setPropertyAsync(std::move(name), MPV_FORMAT_DOUBLE, &cell);
}

QCoro::Task<> NativePlayer::setPropertyInt64(QString name, qint64 value)
{
    int64_t cell = value;
    co_await setPropertyAsync(std::move(name), MPV_FORMAT_INT64, &cell);
}

QCoro::Task<> NativePlayer::commandAsync(QStringList words)
{
    if (words.isEmpty() || words.size() >= kCommandSlots)
        throw ArgumentError(QStringLiteral("command"),
                            QStringLiteral("Must hold 1 to %1 words").arg(kCommandSlots - 1),
                            QString::number(words.size()));
    std::vector<QByteArray> nativeWords;
    nativeWords.reserve(size_t(words.size()));
    std::array<const char *, kCommandSlots> args{};
    for (qsizetype i = 0; i < words.size(); ++i) {
        nativeWords.push_back(words[i].toUtf8());
        args[size_t(i)] = nativeWords.back().constData();
    }
    const qint64 id = m_nextRequestId++;
    Completer<int> reply;
    m_pendingCommandReplies.insert(id, reply);
    const int status = m_mpv->command_async(m_handle, quint64(id), args.data());
    const QString message = QStringLiteral("_command(%1)").arg(words.join(QStringLiteral(", ")));
    if (status < 0) {
        m_pendingCommandReplies.remove(id);
        logError(status, message);
        co_return;
    }
    const int answer = co_await reply;
    logError(answer, message);
}

// --- raw access -------------------------------------------------------------

QCoro::Task<> NativePlayer::setProperty(QString name, QString value)
{
    co_await setProperty(std::move(name), std::move(value), true);
}

QCoro::Task<> NativePlayer::setProperty(QString name, QString value, bool waitForInitialization)
{
    if (m_disposed)
        throw AssertionError(QStringLiteral("[Player] has been disposed"));
    if (waitForInitialization)
        co_await prologue();
    else
        co_await m_creation; // the handle must exist
    m_mpv->set_property_string(m_handle, name.toUtf8().constData(), value.toUtf8().constData());
}

QCoro::Task<> NativePlayer::observeProperty(QString name, PropertyListener listener)
{
    co_await prologue();
    if (propertyListeners.contains(name))
        throw ArgumentError(QStringLiteral("property"), QStringLiteral("Already observed"), name);
    propertyListeners.insert(name, std::move(listener));
    m_mpv->observe_property(m_handle, observationId(name), name.toUtf8().constData(), MPV_FORMAT_NONE);
}

QCoro::Task<> NativePlayer::unobserveProperty(QString name)
{
    co_await prologue();
    if (!propertyListeners.contains(name))
        throw ArgumentError(QStringLiteral("property"), QStringLiteral("Not observed"), name);
    propertyListeners.remove(name);
    m_mpv->unobserve_property(m_handle, observationId(name));
}

QCoro::Task<> NativePlayer::command(QStringList words)
{
    co_await prologue();
    co_await commandAsync(std::move(words));
}

// --- disposal ---------------------------------------------------------------

QCoro::Task<> NativePlayer::dispose()
{
    auto guard = co_await begin(true);
    co_await stopUnlocked(false, false);
    m_disposed = true;
    co_await PlatformPlayer::dispose();
    Initializer::dispose(m_handle);
    // Requests still waiting (raw commands, also those of a hook or listener
    // that runs now) will get no reply now.
    const auto propertyReplies = std::exchange(m_pendingPropertyReplies, {});
    const auto commandReplies = std::exchange(m_pendingCommandReplies, {});
    for (auto reply : propertyReplies)
        reply.complete(MPV_ERROR_UNINITIALIZED);
    for (auto reply : commandReplies)
        reply.complete(MPV_ERROR_UNINITIALIZED);
    co_await yieldToEventLoop();
    guard.unlock();
    // An event whose handling is still under way (a hook or a listener that
    // waits for something) finishes before the object may go; its hook is
    // continued while the libmpv instance still exists.
    if (m_handlersRunning > 0) {
        if (!m_handlerDone)
            m_handlerDone = Completer<bool>();
        const Completer<bool> done = *m_handlerDone;
        co_await done;
    }
    // libmpv's instance lives on for a while; the delayed work holds the
    // function table and the handle, not this object.
    destroyLater(m_mpv, m_handle);
}

} // namespace player
