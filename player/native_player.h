#pragma once

#include "player/native/mpv_api.h"
#include "player/platform_player.h"
#include "platform/async_mutex.h"

#include <QHash>
#include <QStringList>

#include <chrono>
#include <limits>
#include <optional>

#include <functional>
#include <memory>
#include <vector>

namespace player {

// The platform player that plays through one libmpv handle.
//
// Creation and every playback operation of every NativePlayer of the process
// run one at a time under one process-wide asynchronous lock (lock()). Code
// that already holds the lock calls the operations with synchronized=false.
// The raw access operations (setProperty, observeProperty, unobserveProperty,
// command) take no lock.
//
// Readiness: the player is ready once creation has finished and libmpv has
// reported "idle-active", and once the core has entered its idle loop (its
// idle event), or readyIdleEventWait after the report when that event does
// not come. Without any report within readyTimeout of creation, every
// operation fails with a LibraryError. Operations wait for readiness before
// they ask for the process-wide lock, never while holding it.
//
// Lifetime: await dispose() before deleting the object. dispose returns only
// when no event handling (hook, property listener) of the player runs any
// more. After dispose every operation fails with "[Player] has been
// disposed"; the libmpv instance is destroyed five seconds later by work that
// does not refer to this object, so the object may be deleted at once.
// Deleting a player whose creation has not finished releases the lock and
// stops its event delivery.
class NativePlayer : public PlatformPlayer
{
public:
    using PropertyListener = std::function<QCoro::Task<>(QString)>;
    using Hook = std::function<QCoro::Task<>()>;

    // Starts creation in the background. Throws the "Vivaplay.ensureInitialized
    // must be called ..." error when no libmpv was found yet.
    explicit NativePlayer(PlayerConfiguration configuration = {});
    ~NativePlayer() override;

    // The lock that serialises all native players of the process.
    static platform::AsyncMutex &lock();

    // Bit rates recorded per normalised address, shared by all players.
    static QHash<QString, double> &audioBitrateCache();

    // How long readiness waits for the core's idle event after the
    // "idle-active" report, and how long for readiness as a whole.
    static constexpr std::chrono::milliseconds readyIdleEventWait{2000};
    static constexpr std::chrono::milliseconds readyTimeout{10000};

    QCoro::Task<> dispose() override;
    QCoro::Task<> open(Playable playable, bool play = true) override;
    QCoro::Task<> stop() override;
    // notify: publish the reset; open: part of open (the playlist is kept).
    QCoro::Task<> stop(bool notify, bool open, bool synchronized);
    QCoro::Task<> play(bool synchronized = true) override;
    QCoro::Task<> pause(bool synchronized = true) override;
    QCoro::Task<> playOrPause() override;
    QCoro::Task<> add(Media media) override;
    QCoro::Task<> addAll(QList<Media> medias) override;
    QCoro::Task<> remove(int index) override;
    QCoro::Task<> next(bool synchronized = true) override;
    QCoro::Task<> previous(bool synchronized = true) override;
    QCoro::Task<> jump(int index) override;
    QCoro::Task<> move(int from, int to) override;
    QCoro::Task<> seek(Duration position, bool synchronized = true) override;
    QCoro::Task<> setPlaylistMode(PlaylistMode mode) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setRate(double rate) override;
    QCoro::Task<> setPitch(double pitch) override;
    QCoro::Task<> setShuffle(bool shuffle) override;

    // Raw access. setProperty writes synchronously and ignores libmpv's
    // answer; observeProperty calls the listener with the property's text
    // after each change; command completes when libmpv has answered (a
    // refusal becomes an error record on the log channel).
    QCoro::Task<> setProperty(QString name, QString value) override;
    QCoro::Task<> setProperty(QString name, QString value, bool waitForInitialization);
    QCoro::Task<> observeProperty(QString name, PropertyListener listener);
    QCoro::Task<> unobserveProperty(QString name);
    QCoro::Task<> command(QStringList words);

    // Listeners of observed properties, by name; open to the engine's own
    // components (see unobserveProperty).
    QHash<QString, PropertyListener> propertyListeners;
    // Run when libmpv starts loading / unloads an item; libmpv waits for them.
    std::vector<Hook> loadHooks;
    std::vector<Hook> unloadHooks;

    mpv_handle *handle() const { return m_handle; }
    bool isDisposed() const { return m_disposed; }
    // The player's queue. libmpv holds its first loadedCount() items.
    const QList<Media> &medias() const { return m_medias; }
    qsizetype loadedCount() const { return m_loaded; }

    // How much of a long queue libmpv is given: a queue of at most `whole`
    // items goes in whole; of a longer one libmpv holds the items up to
    // `ahead` past the current one, and more are given once the current
    // item comes within `margin` of the last one it holds. Each item costs
    // libmpv some hundred bytes, a hundred thousand of them tens of MiB.
    struct QueueWindow
    {
        qsizetype whole = 5000;
        qsizetype ahead = 2000;
        qsizetype margin = 1000;
    };
    // Read when the queue changes; tests make it small.
    static QueueWindow &queueWindow();
    // Completes when creation has finished (or rethrows its failure).
    QCoro::Task<> waitForCreation();
    // The text libmpv is handed for an address: local paths cleaned and
    // without a trailing "/", network addresses in canonical form.
    static QString sanitizeUri(const QString &uri);
    // The observation reply id of a property name.
    static quint64 observationId(const QString &name);

private:
    friend struct NativePlayerEventProbe; // feeds made-up events in tests

    QCoro::Task<> create(std::shared_ptr<bool> alive);
    QCoro::Task<> prologue();
    QCoro::Task<platform::AsyncMutex::Guard> acquire(bool synchronized);
    // Waits for readiness (outside the lock), then takes the lock when
    // synchronized and runs the common prologue.
    QCoro::Task<platform::AsyncMutex::Guard> begin(bool synchronized);
    QCoro::Task<> dispatch(mpv_event *event);
    QCoro::Task<> handler(mpv_event *event);
    void completeInitialization();

    // Requests, each awaiting libmpv's reply; a negative status is logged.
    QCoro::Task<> setPropertyAsync(QString name, mpv_format format, void *data);
    QCoro::Task<> setPropertyString(QString name, QString value);
    QCoro::Task<> setPropertyFlag(QString name, bool value);
    QCoro::Task<> setPropertyDouble(QString name, double value);
    QCoro::Task<> setPropertyInt64(QString name, qint64 value);
    QCoro::Task<> commandAsync(QStringList words);
    void logError(int code, const QString &message);

    // Operation bodies shared by the locked and unlocked forms.
    QCoro::Task<> stopUnlocked(bool notify, bool open);
    void resetAfterStop(bool notify, bool open);
    // Starts playing; after the end of the queue, from the start of the item
    // at restartIndex.
    QCoro::Task<> playUnlocked(int restartIndex = 0);
    QCoro::Task<> restartUnlocked(int index);
    QCoro::Task<> seekUnlocked(Duration position);
    QCoro::Task<> loadItems(QStringList uris);
    // The end of the part of the queue that libmpv is to hold while the
    // item at `index` is current.
    qsizetype windowEnd(qsizetype index) const;
    // Gives libmpv the queue's items before `end` that it does not hold yet.
    QCoro::Task<> loadUpTo(qsizetype end);
    // Whether libmpv should be given more of the queue while the item at
    // `index` is current: it is within the window's margin of the last item
    // libmpv holds, and the queue goes on past it.
    bool wantsMoreAhead(qsizetype index) const;
    // Gives libmpv more of the queue when wantsMoreAhead for the current item.
    QCoro::Task<> keepAhead();
    // keepAhead under the lock, started when libmpv moves on by itself.
    QCoro::Task<> extendWindow(std::shared_ptr<bool> alive);
    void refuseOutOfRange(const char *name, int index, int size) const;

    // Event handling parts.
    void handlePropertyChange(mpv_event_property *property);
    // The playlist position of libmpv's entry, -1 when it is gone.
    int playlistIndexOfEntry(qint64 entry) const;
    void handlePlayingPosition(qint64 index);
    void handleFileLoaded();
    // A log message: passed on at the level asked for. The line written as
    // libmpv loads an item says whom the error lines after it are about.
    void handleLogMessage(const QString &prefix, const QString &level, const QString &text);
    // Notes the first entry of the queue held now, once libmpv holds one.
    void noteFirstEntry();
    // Whether libmpv's entry belongs to the queue held now.
    bool holdsEntry(qint64 entry) const { return entry >= m_firstEntry; }
    // Called when libmpv's queue is emptied or about to be replaced.
    void forgetEntries();
    QCoro::Task<> handleDuration(Duration duration);
    void handleAudioBitrate(double value);
    void handleTrackList(const mpv_node &node);
    void handleVideoParams(const mpv_node &node);
    QCoro::Task<> runHooks(const std::vector<Hook> &hooks, const char *context);
    void setHookProperty(const char *hook, const char *name, const QByteArray &value);
    QCoro::Task<> onLoad(quint64 hookId);
    QCoro::Task<> onUnload(quint64 hookId);
    // Lets the seeks held since an unload go on.
    void releaseHeldSeeks();

    template<typename T>
    void publish(Channel<T> &channel, T value)
    {
        if (!channel.isClosed())
            channel.add(std::move(value));
    }
    void update(const PlayerState::Changes &changes) { setState(state().copyWith(changes)); }

    std::shared_ptr<const MpvApi> m_mpv;
    mpv_handle *m_handle = nullptr;
    qint64 m_nextRequestId = 0;
    QHash<qint64, Completer<int>> m_pendingPropertyReplies;
    QHash<qint64, Completer<int>> m_pendingCommandReplies;
    Completer<bool> m_creation;
    bool m_disposed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    platform::AsyncMutex::Guard m_creationGuard;
    bool m_idleReported = false;      // idle-active reported
    bool m_idleEntered = false;       // the core entered its idle loop
    bool m_idleWaitStarted = false;   // waiting for the idle event
    bool m_idleWaitExpired = false;   // ... and gave up
    int m_handlersRunning = 0;        // events being handled
    std::optional<Completer<bool>> m_handlerDone; // completed when it ends
    // Set from an item's unload until libmpv starts the next item or goes
    // idle; completed then.
    std::optional<Completer<bool>> m_unloading;
    bool m_shuffleEnabled = false;
    bool m_isPlayingStateChangeAllowed = false;
    bool m_isBufferingStateChangeAllowed = true;
    bool m_isPlaylistStateChangeAllowed = true;
    QList<Media> m_medias;
    // libmpv holds m_medias[0, m_loaded) once its commands so far are done.
    qsizetype m_loaded = 0;
    bool m_extending = false; // an extendWindow is under way
    // The first libmpv entry of the queue held now. libmpv numbers its
    // entries in the order they are added, so an entry below it belongs to
    // a queue replaced since; none while the queue is being replaced.
    static constexpr qint64 kNoEntry = std::numeric_limits<qint64>::max();
    qint64 m_firstEntry = kNoEntry;
    // The entry of libmpv's last start of an item.
    qint64 m_startedEntry = -1;
    // The entry the log's lines are about now (-1: none known).
    qint64 m_logEntry = -1;
};

} // namespace player
