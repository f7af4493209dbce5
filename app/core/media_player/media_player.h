#pragma once

#include "app/core/media_player/media_player_queue_model.h"
#include "app/models/media_player_state.h"
#include "app/models/playback_state.h"
#include "medialibrary/src/models/track.h"
#include "platform/async_mutex.h"
#include "player/event_loop.h"
#include "player/models/player_stream.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace medialibrary {
class MediaLibrary;
}
namespace player {
class Player;
}
namespace tags {
class TagReader;
}

// Called (without waiting) once the engine has opened a queue.
using MediaPlayerOnOpen = std::function<void()>;

// The named arguments of MediaPlayer::open.
struct MediaPlayerOpenOptions
{
    qint64 index = 0;
    // Absent: the setting NOW_PLAYING_START_MIX_AFTER_ENDING decides.
    std::optional<bool> mix;
    // Absent: the hook actions::mediaPlayerOpenOnOpen. An empty function:
    // nothing is called.
    std::optional<MediaPlayerOnOpen> onOpen;
    bool play = true;
    bool shuffle = false;
    // Items the caller goes on to add after the opened ones (the rest of a
    // folder whose first file is opened): the stored queue holds them from
    // when the open plays, before they have all reached the player.
    QList<Playable> following;
};

// The application's playback coordinator: owns the engine player (a plain
// one, or a crossfading one while the crossfade duration is not zero), maps
// everything the engine reports into one immutable MediaPlayerState, and
// offers the queue and playback operations.
//
// C++ callers (launch requests, window lifecycle, the integrations) await the
// operations below; they fail with an exception (std::invalid_argument for a
// value that is not finite, std::out_of_range for an index outside the queue,
// std::runtime_error when no engine player becomes ready in time). QML
// calls the request...() invokables, which start the operation and print its
// failure; nothing ever throws into QML, and no getter throws.
//
// Change notification: every state change emits the signals of the fields
// that changed, then stateChanged(); a change of the tag-derived current item
// emits currentChanged() and stateChanged(). A position tick therefore emits
// only positionChanged() and stateChanged(), and the queue model is reset
// only when the queue itself changes.
//
// Published to QML as the singleton `MediaPlayer` of module
// Sonarell.MediaPlayer (the C++-owned instance()). Durations are
// milliseconds in QML and microseconds in C++.
class MediaPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(qint64 index READ index NOTIFY indexChanged FINAL)
    Q_PROPERTY(MediaPlayerQueueModel *playables READ queue CONSTANT FINAL)
    Q_PROPERTY(double rate READ rate NOTIFY rateChanged FINAL)
    Q_PROPERTY(double pitch READ pitch NOTIFY pitchChanged FINAL)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged FINAL)
    Q_PROPERTY(bool shuffle READ shuffle NOTIFY shuffleChanged FINAL)
    Q_PROPERTY(LoopMode loop READ loop NOTIFY loopChanged FINAL)
    Q_PROPERTY(bool exclusiveAudio READ exclusiveAudio NOTIFY exclusiveAudioChanged FINAL)
    Q_PROPERTY(ReplayGainMode replayGain READ replayGain NOTIFY replayGainChanged FINAL)
    Q_PROPERTY(double replayGainPreamp READ replayGainPreamp NOTIFY replayGainPreampChanged FINAL)
    Q_PROPERTY(qint64 crossfadeDuration READ crossfadeDurationMs NOTIFY crossfadeDurationChanged FINAL)
    Q_PROPERTY(qint64 position READ positionMs NOTIFY positionChanged FINAL)
    Q_PROPERTY(qint64 duration READ durationMs NOTIFY durationChanged FINAL)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged FINAL)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged FINAL)
    Q_PROPERTY(bool completed READ completed NOTIFY completedChanged FINAL)
    Q_PROPERTY(double audioBitrate READ audioBitrate NOTIFY audioBitrateChanged FINAL)
    // {format, sampleRate, channels, channelCount, hrChannels}; absent values
    // are left out.
    Q_PROPERTY(QVariantMap audioParams READ audioParams NOTIFY audioParamsChanged FINAL)
    // The number of the user's own items at the head of the queue while a mix
    // runs; undefined while it does not.
    Q_PROPERTY(QVariant mixOffset READ mixOffset NOTIFY mixOffsetChanged FINAL)

    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY currentChanged FINAL)
    // {uri, title, subtitle, description} of current(); empty without one.
    Q_PROPERTY(QVariantMap current READ currentMap NOTIFY currentChanged FINAL)
    Q_PROPERTY(bool isFirst READ isFirst NOTIFY edgesChanged FINAL)
    Q_PROPERTY(bool isLast READ isLast NOTIFY edgesChanged FINAL)
    Q_PROPERTY(QString audioFormatLabel READ audioFormatLabel NOTIFY audioFormatLabelChanged FINAL)

public:
    enum LoopMode { LoopOff, LoopOne, LoopAll };
    Q_ENUM(LoopMode)
    enum ReplayGainMode { ReplayGainOff, ReplayGainTrack, ReplayGainAlbum };
    Q_ENUM(ReplayGainMode)

    using OnOpen = MediaPlayerOnOpen;

    using OpenOptions = MediaPlayerOpenOptions;

    // An integration (D-Bus service, history, scrobbling, presence): started
    // by ensureInitialized() in registration order, disposed by dispose().
    struct Integration
    {
        QString name;
        std::function<QCoro::Task<>(MediaPlayer &)> start;
        std::function<void(MediaPlayer &)> dispose;
    };

    // Value ranges of the settings operations.
    static constexpr double kMinimumVolume = 0.0;
    static constexpr double kMaximumVolume = 200.0; // the volume boost
    static constexpr double kMinimumRate = 0.25;
    static constexpr double kMaximumRate = 4.0;
    static constexpr double kMinimumReplayGainPreamp = -150.0;
    static constexpr double kMaximumReplayGainPreamp = 150.0;
    // A queue of this many items or more is never mixed.
    static constexpr qsizetype kMixLimit = 100;
    // How long an operation waits for the engine player before it fails.
    static constexpr std::chrono::milliseconds kPlayerWaitTimeout{15000};
    static constexpr std::chrono::seconds kTagReadTimeout{60};

    // The one coordinator, created on first use: default state, no engine
    // player (setPlaybackState() builds the first one).
    static MediaPlayer &instance();
    // The QML singleton factory: hands out instance(), owned by C++.
    static MediaPlayer *create(QQmlEngine *, QJSEngine *);

    // Registers an integration; call before ensureInitialized().
    static void addIntegration(Integration integration);
    // Starts the registered integrations at once and waits for all of them;
    // one that fails is printed and skipped. Only the first call does
    // anything.
    static QCoro::Task<> ensureInitialized();

    // No default argument: QML (Qt 6.4) would construct a default-constructible
    // singleton itself instead of calling create().
    explicit MediaPlayer(QObject *parent);
    ~MediaPlayer() override;

    // --- State -----------------------------------------------------------
    const MediaPlayerState &state() const { return m_state; }
    // The tag-derived item of the current address once read, else the queue
    // item at the index; none with an empty queue or an index outside it.
    std::optional<Playable> current() const;
    bool hasCurrent() const;
    // The engine player; null before the first one is built and while a
    // crossfade change rebuilds it.
    player::Player *player() const;
    bool isPlayerReady() const;
    // An open that asked to play has not shown yet that it plays: the
    // player has not loaded or decoded any of its items (they may all fail,
    // however long that takes to tell: an address that never answers, a
    // slow mount), or the queue before it is being brought back after they
    // did. What is current meanwhile may be an item the player rejects; the
    // media-player service, the History and the stored state keep to what
    // was there before (stateChanged() follows when this ends).
    bool isOpenUnproven() const
    {
        return (m_openOnTrial && m_openTrialPlays && !m_openTrialStarted) || m_queueComingBack.has_value();
    }
    // The engine has come to the end of the current item and goes on by
    // itself with the next one of its queue, or it plays while the state
    // (its reports are on their way) shows it paused or at an end: a moment
    // between two items that plays on, no pause and no stop.
    bool isBetweenItems() const;
    // The queue an open replaced, while that open is unproven, or the one
    // being brought back after it failed.
    struct QueueBefore
    {
        QList<Playable> playables;
        qint64 index = 0;
        std::chrono::microseconds position{0};
        bool playing = false;
        std::optional<qint64> mixOffset;
    };
    // The queue that stands for the state's own while isOpenUnproven(): the
    // one before the open (or coming back after it); none otherwise.
    std::optional<QueueBefore> queueHeldBack() const;
    // The number of the latest open (each open counts one), and whether that
    // open failed: every item it opened failed, and the queue before it is
    // back or coming back (openFailed() told so).
    quint64 latestOpen() const { return m_openTrial; }
    bool openFailedAt(quint64 open) const { return m_failedOpenTrial == open && open != 0; }
    // Whether a queue is being brought back after a failed open.
    bool isQueueComingBack() const { return m_queueComingBack.has_value(); }
    // The queue to store while the latest open that plays is still being
    // filled (OpenOptions::following): its opened items, the items still to
    // come, then the rest of what the state holds after them (a mix). None
    // once they are all in the state, or when the state no longer begins
    // with the opened items (a newer open, an edit).
    std::optional<QList<Playable>> queueBeingFilled() const;

    // --- Engine set-up -----------------------------------------------------
    // Disposes the engine player (if any) and builds a new one for the
    // crossfade duration (zero: a plain player; else a crossfading one),
    // then applies "audio-stream-silence", "sub-auto", "volume-max" and the
    // MPV_OPTIONS setting. Operations issued meanwhile wait for it.
    QCoro::Task<> ensureInitializedPlayer(std::chrono::microseconds crossfadeDuration);
    QCoro::Task<> enablePlayerPlaylistUpdates();
    QCoro::Task<> disablePlayerPlaylistUpdates();
    // Reads the tags of the current item (once per new address).
    QCoro::Task<> updateCurrent();
    // Drops the listeners, starts disposing the engine player, the tag
    // reader and the integrations; waits for nothing.
    void dispose();

    // --- Queue -------------------------------------------------------------
    QCoro::Task<> open(QList<Playable> playables, OpenOptions options = {});
    QCoro::Task<> add(QList<Playable> playables);
    // The same for the items of the open numbered `open` (latestOpen()): once
    // a newer open began or that one failed, nothing more is added.
    QCoro::Task<> add(QList<Playable> playables, quint64 open);
    QCoro::Task<> insert(qint64 index, Playable playable);
    QCoro::Task<> remove(qint64 index);
    QCoro::Task<> move(qint64 from, qint64 to);
    // The same, and while a mix runs the item ends among the mixed tail when
    // intoMix is true and among the user's own items when false. Inserting
    // right at the mix offset can mean either side; (from, to) alone cannot
    // tell them apart.
    QCoro::Task<> move(qint64 from, qint64 to, std::optional<bool> intoMix);
    QCoro::Task<> jump(qint64 index);
    QCoro::Task<> next();
    QCoro::Task<> previous();
    // With an empty queue there is nothing to play: play (and playOrPause
    // while nothing plays) does nothing.
    QCoro::Task<> play();
    QCoro::Task<> pause();
    QCoro::Task<> playOrPause();
    QCoro::Task<> seek(std::chrono::microseconds position);
    QCoro::Task<> setMix(bool value);
    QCoro::Task<> mixOrUnmix();

    // --- Playback settings -------------------------------------------------
    QCoro::Task<> setVolume(double volume);
    QCoro::Task<> setMute(bool mute);
    QCoro::Task<> muteOrUnmute();
    QCoro::Task<> setRate(double rate);
    QCoro::Task<> setPitch(double pitch);
    QCoro::Task<> setLoop(Loop loop);
    QCoro::Task<> setShuffle(bool shuffle);
    QCoro::Task<> shuffleOrUnshuffle();
    QCoro::Task<> setExclusiveAudio(bool exclusiveAudio);
    QCoro::Task<> setReplayGain(ReplayGain replayGain);
    QCoro::Task<> setReplayGainPreamp(double preamp);
    QCoro::Task<> setCrossfadeDuration(std::chrono::microseconds duration);
    // Restores a saved state at start-up: builds the engine player, applies
    // the saved settings and, when onOpen is given, reopens the saved queue
    // paused at its index (without a new mix).
    QCoro::Task<> setPlaybackState(PlaybackState playbackState, std::optional<OnOpen> onOpen = std::nullopt);

    // How often the user has emptied the queue: removed its last item from
    // the queue on screen (requestRemove). Nothing else empties it on
    // purpose (a restore that failed or a launch that opened nothing leaves
    // it empty without the user asking), so the store keeps the user's
    // queue until this moves.
    quint64 queueEmptied() const { return m_queueEmptied; }

    // The library whose tracks a mix appends; by default the application's
    // library once it is initialised.
    void setMixLibrary(medialibrary::MediaLibrary *library);
    // How long operations wait for the engine player (tests shorten it).
    void setPlayerWaitTimeout(std::chrono::milliseconds timeout) { m_playerWaitTimeout = timeout; }
    // Writes one libmpv property of an engine player while it is built; by
    // default straight to the player. Tests put a failing one in its place.
    using PropertyWriter = std::function<QCoro::Task<>(std::shared_ptr<player::Player> player, QString name, QString value)>;
    void setPropertyWriter(PropertyWriter writer) { m_writeProperty = std::move(writer); }
    // Tests only: the engine's reports that an item failed are taken up this
    // much later, as on a slow mount or a busy machine.
    void setFailureDelay(std::chrono::milliseconds delay) { m_failureDelay = delay; }

    // --- QML -----------------------------------------------------------------
    qint64 index() const { return m_state.index; }
    MediaPlayerQueueModel *queue() const { return m_queue; }
    double rate() const { return m_state.rate; }
    double pitch() const { return m_state.pitch; }
    double volume() const { return m_state.volume; }
    bool shuffle() const { return m_state.shuffle; }
    LoopMode loop() const { return LoopMode(int(m_state.loop)); }
    bool exclusiveAudio() const { return m_state.exclusiveAudio; }
    ReplayGainMode replayGain() const { return ReplayGainMode(int(m_state.replayGain)); }
    double replayGainPreamp() const { return m_state.replayGainPreamp; }
    qint64 crossfadeDurationMs() const;
    qint64 positionMs() const;
    qint64 durationMs() const;
    bool playing() const { return m_state.playing; }
    bool buffering() const { return m_state.buffering; }
    bool completed() const { return m_state.completed; }
    double audioBitrate() const { return m_state.audioBitrate; }
    QVariantMap audioParams() const;
    QVariant mixOffset() const;
    QVariantMap currentMap() const;
    bool isFirst() const;
    bool isLast() const;
    QString audioFormatLabel() const { return m_audioFormatLabel; }

    // Each starts the operation of the same name without waiting; a failure
    // is printed. Playables are maps {uri, title, subtitle, description}.
    Q_INVOKABLE void requestOpen(const QVariantList &playables, int index = 0, bool shuffle = false);
    Q_INVOKABLE void requestAdd(const QVariantList &playables);
    Q_INVOKABLE void requestInsert(int index, const QVariantMap &playable);
    Q_INVOKABLE void requestRemove(int index);
    Q_INVOKABLE void requestMove(int from, int to);
    Q_INVOKABLE void requestMoveBeside(int from, int to, bool intoMix);
    Q_INVOKABLE void requestJump(int index);
    Q_INVOKABLE void requestNext();
    Q_INVOKABLE void requestPrevious();
    Q_INVOKABLE void requestPlay();
    Q_INVOKABLE void requestPause();
    Q_INVOKABLE void requestPlayOrPause();
    Q_INVOKABLE void requestSeek(qint64 positionMs);
    Q_INVOKABLE void requestSetMix(bool value);
    Q_INVOKABLE void requestMixOrUnmix();
    Q_INVOKABLE void requestSetVolume(double volume);
    Q_INVOKABLE void requestSetMute(bool mute);
    Q_INVOKABLE void requestMuteOrUnmute();
    Q_INVOKABLE void requestSetRate(double rate);
    Q_INVOKABLE void requestSetPitch(double pitch);
    Q_INVOKABLE void requestSetLoop(LoopMode loop);
    Q_INVOKABLE void requestSetShuffle(bool shuffle);
    Q_INVOKABLE void requestShuffleOrUnshuffle();
    Q_INVOKABLE void requestSetExclusiveAudio(bool exclusiveAudio);
    Q_INVOKABLE void requestSetReplayGain(ReplayGainMode replayGain);
    Q_INVOKABLE void requestSetReplayGainPreamp(double preamp);
    Q_INVOKABLE void requestSetCrossfadeDuration(qint64 durationMs);

signals:
    // The change notification: the state or the current item changed.
    void stateChanged();
    // The engine reported an error while the item at uri was current (an
    // address that does not answer, a file it cannot play). Repeats for
    // further lines of the same failure.
    void playbackFailed(const QString &uri, const QString &error);
    // Every item the open numbered `open` opened failed: the queue before it
    // comes back.
    void openFailed(quint64 open);
    void currentChanged();

    void indexChanged();
    void playablesChanged();
    void rateChanged();
    void pitchChanged();
    void volumeChanged();
    void shuffleChanged();
    void loopChanged();
    void exclusiveAudioChanged();
    void replayGainChanged();
    void replayGainPreampChanged();
    void crossfadeDurationChanged();
    void positionChanged();
    void durationChanged();
    void playingChanged();
    void bufferingChanged();
    void completedChanged();
    void audioBitrateChanged();
    void audioParamsChanged();
    void mixOffsetChanged();
    void edgesChanged();
    void audioFormatLabelChanged();

private:
    class RebuildScope;
    friend class RebuildScope;
    class QueueChangeScope;
    friend class QueueChangeScope;

    // The mix offset that goes with one engine playlist: the state takes
    // both in one change, when that playlist is applied.
    struct PendingMixOffset
    {
        QList<player::Media> medias;
        std::optional<qint64> offset;
        // A step inside one operation whose playlist is not published.
        bool intermediate = false;
        // Completed once the state holds the playlist, or when it never will.
        player::Completer<bool> settled;
    };
    // Notes the offset for the engine's current playlist.
    std::shared_ptr<PendingMixOffset> expectMixOffset(const player::Player &engine, std::optional<qint64> offset,
                                                      bool intermediate = false);
    // The mix offset once every noted playlist has been applied.
    std::optional<qint64> expectedMixOffset() const;
    // The noted offset that goes with these items, or null; index set to its place.
    std::shared_ptr<PendingMixOffset> pendingMixOffsetFor(const QList<player::Media> &medias, qsizetype &index) const;
    void settlePendingMixOffsets(qsizetype count);
    QCoro::Task<> waitUntilSettled(std::shared_ptr<PendingMixOffset> pending);

    // The state setter: no-op for an equal state; otherwise stores it,
    // notifies and starts updateCurrent.
    void setState(MediaPlayerState state);
    void notifyCurrent();

    // The engine player, waiting (bounded) while none is ready.
    QCoro::Task<std::shared_ptr<player::Player>> engine();
    QCoro::Task<> buildPlayer(std::chrono::microseconds crossfadeDuration);
    void subscribe(player::Player &player, quint64 generation);
    bool accepts(quint64 generation) const
    {
        return generation == m_generation && !m_disposed && !m_suppressPlayerEvents;
    }
    // Takes up a failure report of the engine: at once, or after the delay
    // tests set.
    // (open: the open whose queue the engine held when it made the report,
    // 0 for a queue it replaced; see receiveReport().)
    template<typename Report>
    void takeReport(void (MediaPlayer::*take)(const Report &, quint64, quint64), const Report &report,
                    quint64 generation, quint64 open);
    // Takes up a report of the engine about an item of its queue, or holds
    // it while the queue it is about is not known yet.
    template<typename Report>
    void receiveReport(void (MediaPlayer::*take)(const Report &, quint64, quint64), const Report &report,
                       quint64 generation);
    // The engine's playlist event, as it arrives: once the opened queue
    // comes through, the reports held before it are known to be of the
    // queue it replaced.
    void noteEnginePlaylist(const player::Playlist &playlist);
    void settleHeldReports(bool ofTheOpenedQueue);
    // What the engine's reports do, once taken up.
    void takeItemFailure(const player::ItemFailure &failure, quint64 generation, quint64 open);
    void takePlayerError(const QString &error, quint64 generation, quint64 open);
    void takeItemError(const player::ItemFailure &failure, quint64 generation, quint64 open);
    void takeItemLoaded(const player::ItemLoaded &loaded, quint64 generation, quint64 open);
    QCoro::Task<> onPlayerPlaylist(player::Playlist playlist, quint64 generation);
    QCoro::Task<> applyPlayerPlaylistToState(player::Playlist playlist, quint64 generation);

    // (restoring: the failed open whose queue before this brings back; a
    // later open begun meanwhile takes its place.)
    QCoro::Task<> openOn(std::shared_ptr<player::Player> player, QList<Playable> playables, OpenOptions options,
                         std::optional<std::optional<qint64>> mixOffset = std::nullopt, quint64 restoring = 0);
    QCoro::Task<> setLibmpvProperty(player::Player &player, QString name, QString value);
    QCoro::Task<> switchCrossfade(std::chrono::microseconds duration);
    bool startMixAfterEnding() const;
    qint64 queueSize() const { return m_state.playables.size(); }
    void checkIndex(const char *operation, qint64 index) const;

    void detach(QCoro::Task<> task, const char *operation);

    // An open is on trial until one of its items has played: when every
    // opened item fails first, the queue it replaced comes back, and its mix
    // (the library after the opened items) is appended only once one played.
    // Called by a new open (not a restore) before its state is set.
    void beginOpenTrial(std::optional<QList<medialibrary::Track>> deferredMix, bool plays);
    // The opened queue is in the state: what plays from now on counts.
    void armOpenTrial();
    // The engine loaded an item of the queue it holds now: one of the
    // opened items proves the open (it is shown and stored from now on).
    void openedItemLoaded(const player::ItemLoaded &loaded);
    // Whether the state shows an opened item playing long enough, or to its end.
    void checkOpenTrial(const MediaPlayerState &now);
    // An item the engine could not play: the last of the opened ones ends
    // the trial with the queue before it.
    void openedItemFailed(qsizetype index);
    // An error while an opened item plays (one the engine decodes only into
    // errors never ends): unless it plays on soon, the trial fails too.
    void openedItemErrored();
    QCoro::Task<> restoreQueueBefore(quint64 trial);
    // Called whenever isOpenUnproven() may have changed: once it turns
    // false, the listeners look again (after the change being notified).
    void openProven();
    QCoro::Task<> appendDeferredMix(quint64 trial);

    MediaPlayerState m_state;
    MediaPlayerQueueModel *m_queue = nullptr;
    QString m_audioFormatLabel;

    std::shared_ptr<player::Player> m_player;
    quint64 m_generation = 0;
    int m_rebuilding = 0;
    player::Completer<bool> m_playerReady;
    // Mix offsets waiting for their engine playlists, oldest first.
    QList<std::shared_ptr<PendingMixOffset>> m_pendingMixOffsets;
    // Queue operations between their first engine call and noting their
    // offset; playlist events wait for them to know theirs.
    int m_queueChanges = 0;
    player::Completer<bool> m_queueChangesDone;
    QList<player::Subscription> m_subscriptions;
    std::chrono::milliseconds m_playerWaitTimeout = kPlayerWaitTimeout;
    PropertyWriter m_writeProperty;

    std::unique_ptr<tags::TagReader> m_tagReader;
    std::optional<Playable> m_current;
    std::optional<QString> m_currentUri;
    bool m_playerPlaylistUpdatesDisabled = false;
    // While a crossfade change carries the queue over to the new player.
    bool m_suppressPlayerEvents = false;
    double m_volumeBeforeMute = 100.0;
    // The engine items and queue of the last applied playlist event: an
    // event over the same shared list skips the comparison.
    QList<player::Media> m_appliedMedias;
    QList<Playable> m_appliedPlayables;
    // The engine items of the last open with their queue items.
    QList<player::Media> m_openedMedias;
    QList<Playable> m_openedPlayables;
    QPointer<medialibrary::MediaLibrary> m_mixLibrary;
    bool m_mixLibrarySet = false;
    bool m_disposed = false;
    quint64 m_queueEmptied = 0;
    // Since the last open: one of the user's own items (those before the
    // mix) has played, or failed to. A mix starts only after a queue of
    // which something played.
    bool m_userItemPlayed = false;
    bool m_userItemFailed = false;
    // The open on trial (beginOpenTrial): counted, so that work for an
    // earlier one does nothing; armed once its queue is in the state.
    quint64 m_openTrial = 0;
    bool m_openOnTrial = false;
    bool m_openTrialArmed = false;
    // The open on trial asked to play (a restore opens paused), and the
    // engine has loaded one of its items.
    bool m_openTrialPlays = false;
    bool m_openTrialStarted = false;
    // Reports of the engine about the queue it holds, taken before the
    // opened queue was in the state: looked at once it is.
    std::optional<player::ItemLoaded> m_loadedBeforeArmed;
    bool m_erroredBeforeArmed = false;
    // The engine's reports come in the order it made them, its playlist
    // events among them. Those about an item that arrive after an open
    // began, before its queue came through, may be of the queue it
    // replaces: held (in order) until that is known.
    bool m_openedQueueReported = false;
    QList<std::function<void(bool)>> m_heldReports;
    // isOpenUnproven() was true when last looked at (openProven()).
    bool m_heldBack = false;
    // The last open whose items all failed.
    quint64 m_failedOpenTrial = 0;
    // Since arming: a position near the start was seen (reports of the item
    // played before the open may still come in first), and when it armed.
    bool m_openTrialStartSeen = false;
    std::chrono::steady_clock::time_point m_openTrialArmedAt;
    // The engine reported errors during the trial (a file it decodes only
    // into errors): reaching its end then proves nothing.
    bool m_openTrialErrored = false;
    std::optional<QueueBefore> m_queueBefore;
    // The saved queue that the state shows but the engine was not given (a
    // launch request at start-up replaces it), and where its item was: an
    // open that fails brings it back there.
    QList<Playable> m_savedShown;
    std::chrono::microseconds m_savedShownPosition{0};
    // The open numbered m_filledOpen, and the items its caller adds after
    // them (queueBeingFilled()).
    quint64 m_filledOpen = 0;
    QList<Playable> m_filledOpened;
    QList<Playable> m_filledFollowing;
    // The queue restoreQueueBefore() brings back, as it was, until its item
    // is at its place and set playing (or left paused); the trial it follows.
    std::optional<QueueBefore> m_queueComingBack;
    quint64 m_queueComingBackTrial = 0;
    // The queue coming back is in the state: from then on the engine's
    // playlists are applied again. (Before, a playlist of the failed open,
    // a file of a folder added on the way, must not become the queue.)
    bool m_comingBackInState = false;
    // ... and has been set in it (what the state showed before may be an
    // item of the failed open, with the length and the playing of the item
    // played before it).
    bool m_comingBackShown = false;
    // Tests only: how late the engine's failures are taken up.
    std::chrono::milliseconds m_failureDelay{0};
    std::optional<QList<medialibrary::Track>> m_deferredMix;

    platform::AsyncMutex m_playlistLock;
    platform::AsyncMutex m_updateCurrentLock;
    platform::AsyncMutex m_mixLock;
    platform::AsyncMutex m_playerLock;
};
