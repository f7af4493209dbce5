/*
 * Shows the now-playing settings to QML and changes them. Getters read the configuration store in
 * use and fall back to fixed values when there is none. A setter builds a coroutine and hands it
 * to run(), which awaits it, emits changed() and reports a failure; the coroutine writes the store
 * first and then tells the now-playing state objects. Crossfade and mix go to the media player
 * instead. Lyrics sizes are the exception to writing at once: they sit in m_pendingSizes, which
 * the getters prefer, until a timer stores them. setParts() swaps the store and player that all of
 * this works on.
 */
#include "app/ui/settings/now_playing_settings.h"

#include "app/core/configuration/configuration.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/mappers/display_mappers.h"
#include "app/state/now_playing_color_palette_notifier.h"
#include "app/state/now_playing_visuals_notifier.h"
#include "app/ui/now_playing/now_playing.h"
#include "app/ui/now_playing/now_playing_rules.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/link_opener.h"
#include "platform/async.h"

#include <QDir>
#include <QFontDatabase>
#include <QJSEngine>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdlib>

// One category for this section, so its failures can be filtered by name in the log.
Q_LOGGING_CATEGORY(lcNowPlayingSettings, "sonarell.settings.now_playing")

namespace {

// The alignments offered, in this order.
const QList<LyricsTextAlign> kAlignments{LyricsTextAlign::start, LyricsTextAlign::center, LyricsTextAlign::end};

// Brings a size into 12 to 128: 5 becomes 12 and 200 becomes 128. It serves both the values coming
// from QML and those read from the store.
double clampSize(double size)
{
    // NaN compares false with everything, so std::clamp would hand it back unchanged. Infinity
    // ends here too and gives the minimum, not the maximum.
    if (!std::isfinite(size))
        return NowPlayingSettings::kMinimumFontSize;
    return std::clamp(size, NowPlayingSettings::kMinimumFontSize, NowPlayingSettings::kMaximumFontSize);
}

} // namespace

NowPlayingSettings &NowPlayingSettings::instance()
{
    // Allocated and never deleted, so no destructor runs during static teardown, when other
    // singletons it uses may be gone.
    static NowPlayingSettings *settings = new NowPlayingSettings(nullptr); // lives until the process ends
    return *settings;
}

// The factory QML calls for its singleton. Watching the player starts here and not in the
// constructor, so using instance() from C++ alone does not touch the media player.
NowPlayingSettings *NowPlayingSettings::create(QQmlEngine *, QJSEngine *)
{
    NowPlayingSettings *settings = &instance();
    settings->watchPlayer();
    // Without this the QML engine would take ownership of the returned object and delete it with
    // itself, while instance() still hands out the pointer.
    QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
    return settings;
}

NowPlayingSettings::NowPlayingSettings(QObject *parent)
    : QObject(parent)
{
    // Single shot together with the restart in setLyricsSizes() makes this a debounce: each new
    // size pushes the write back by the whole delay.
    m_sizesTimer.setSingleShot(true);
    m_sizesTimer.setInterval(kSizesDelay);
    connect(&m_sizesTimer, &QTimer::timeout, this,
            [this] { run(storeLyricsSizes(), QStringLiteral("Storing the lyrics sizes")); });
    // Some rows are stored by others (the mix by the coordinator's hook,
    // after the change it asked for has ended): redraw whenever the store
    // this section shows has written.
    connect(&ConfigurationNotifier::instance(), &ConfigurationNotifier::stored, this,
            [this](const Configuration *store) {
                // configuration() is asked when the signal comes, not when it is connected, so
                // after setParts() the new store is the one compared.
                if (store == configuration())
                    emit changed();
            });
}

NowPlayingSettings::~NowPlayingSettings() = default;

// Sizes still waiting were meant for the former store, so they are dropped with their timer and
// never written to the new one. The player watch has to move as well, and both notifications make
// QML read everything again.
void NowPlayingSettings::setParts(Configuration *configuration, MediaPlayer *player)
{
    m_configuration = configuration;
    m_player = player;
    m_pendingSizes.reset();
    m_sizesTimer.stop();
    watchPlayer();
    emit changed();
}

void NowPlayingSettings::watchPlayer()
{
    // Dropping the old connection first keeps repeated calls from notifying twice and stops a
    // replaced player from being followed. On the first call the handle is empty and this does
    // nothing.
    disconnect(m_crossfadeWatch);
    m_crossfadeWatch = connect(player(), &MediaPlayer::crossfadeDurationChanged, this,
                               &NowPlayingSettings::crossfadeDurationChanged);
    // The new player may have another duration than the one last shown, and it sends no change of
    // its own for that.
    emit crossfadeDurationChanged();
}

qint64 NowPlayingSettings::crossfadeDuration() const
{
    return player()->crossfadeDurationMs();
}

Configuration *NowPlayingSettings::configuration() const
{
    // A store given by setParts() wins. Otherwise the process's store is used only if it already
    // exists; the null result is why each caller checks before reading or writing.
    if (m_configuration)
        return m_configuration;
    return Configuration::hasInstance() ? &Configuration::instance() : nullptr;
}

MediaPlayer *NowPlayingSettings::player() const
{
    return m_player ? m_player : &MediaPlayer::instance();
}

// Runs a task without a waiting caller. Whether it succeeds or fails, changed() follows, so a
// control that QML already moved goes back to the stored value after a failure. The context names
// the operation in the log and in the dialog.
void NowPlayingSettings::run(QCoro::Task<> task, const QString &context)
{
    const QPointer<NowPlayingSettings> self(this);
    // The lambda captures nothing and takes its state as parameters, because parameters are copied
    // into the coroutine frame. Captures would live in the temporary lambda, which is gone while
    // the task is still suspended.
    platform::runDetached(
        [](QCoro::Task<> task, QPointer<NowPlayingSettings> self, QString context) -> QCoro::Task<> {
            QString failure;
            try {
                co_await std::move(task);
            } catch (const std::exception &error) {
                platform::printError(lcNowPlayingSettings(), context, error);
                failure = QString::fromUtf8(error.what());
            }
            // The object may have been destroyed during the await; the QPointer is null then and
            // no signal may be sent through it.
            if (!self)
                co_return;
            emit self->changed();
            if (!failure.isEmpty()) {
                emit self->failed(failure);
                const QString text = context + QLatin1String(": ") + failure;
                co_await Dialogs::instance().showMessage(Localization::instance().ERROR, text);
            }
        }(std::move(task), self, context),
        context);
}

double NowPlayingSettings::unfocusedFontSize() const
{
    // Waiting sizes come before the stored ones, so a slider does not jump back between its move
    // and the write.
    if (m_pendingSizes)
        return m_pendingSizes->first;
    const Configuration *store = configuration();
    return clampSize(store ? store->lyricsViewUnfocusedFontSize() : 28.0);
}

double NowPlayingSettings::focusedFontSize() const
{
    if (m_pendingSizes)
        return m_pendingSizes->second;
    const Configuration *store = configuration();
    return clampSize(store ? store->lyricsViewFocusedFontSize() : 64.0);
}

int NowPlayingSettings::textAlign() const
{
    // The number of LyricsTextAlign goes out as it is. The label and icon getters cast it to
    // TextAlign, so both enums must keep the same numbers.
    const Configuration *store = configuration();
    return int(store ? store->lyricsViewTextAlign() : LyricsTextAlign::start);
}

QString NowPlayingSettings::textAlignLabel() const
{
    return TextAlignMappers::toLabel(TextAlign(textAlign()));
}

QString NowPlayingSettings::textAlignIcon() const
{
    return TextAlignMappers::toIcon(TextAlign(textAlign()));
}

QString NowPlayingSettings::fontFamily() const
{
    const Configuration *store = configuration();
    return store ? store->lyricsViewFontFamily() : QString();
}

// Each use defines one getter that reads a field of the store, with the last argument as the value
// when no store exists.
#define SONARELL_NOW_PLAYING_FLAG(getter, field, fallback) \
    bool NowPlayingSettings::getter() const \
    { \
        const Configuration *store = configuration(); \
        return store ? store->field() : fallback; \
    }
SONARELL_NOW_PLAYING_FLAG(colorPalette, desktopNowPlayingBarColorPalette, true)
SONARELL_NOW_PLAYING_FLAG(ripple, mobileNowPlayingRipple, true)
SONARELL_NOW_PLAYING_FLAG(displayUponPlay, nowPlayingDisplayUponPlay, true)
SONARELL_NOW_PLAYING_FLAG(audioFormat, nowPlayingAudioFormat, true)
SONARELL_NOW_PLAYING_FLAG(startMixAfterEnding, nowPlayingStartMixAfterEnding, true)
SONARELL_NOW_PLAYING_FLAG(addPlaylistToNowPlaying, mediaLibraryAddPlaylistToNowPlaying, false)
#undef SONARELL_NOW_PLAYING_FLAG

std::optional<qint64> NowPlayingSettings::crossfadeAfterWheel(qint64 currentMs, int steps)
{
    // No notch gives no value, so the caller leaves the crossfade alone instead of rounding it to
    // a whole second.
    if (steps == 0)
        return std::nullopt;
    // The control panel's wheel rule, one notch at a time, on whole seconds.
    qint64 milliseconds = (std::max<qint64>(currentMs, 0) + 500) / 1000 * 1000;
    // The cap of 30 notches is enough to cross the whole range of 2 to 30 seconds and bounds the
    // loop for a huge step count. For example 4600 ms is first rounded to 5000, and two notches up
    // give 7 seconds.
    for (int notch = 0; notch < std::min(std::abs(steps), 30); ++notch)
        milliseconds = nowplaying::crossfadeAfterWheel(milliseconds, steps > 0);
    return milliseconds / 1000;
}

QStringList NowPlayingSettings::fontChoices()
{
    QStringList families = QFontDatabase::families();
    // The empty name is taken out of the installed families and put back once at the front, so
    // index 0 is the default font and nothing else. chooseFontFamilyTask() relies on that.
    families.removeAll(QString());
    families.removeDuplicates();
    std::stable_sort(families.begin(), families.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    families.prepend(QString());
    return families;
}

void NowPlayingSettings::setLyricsSizes(double unfocused, double focused)
{
    unfocused = clampSize(unfocused);
    focused = clampSize(focused);
    // Swapped after clamping, so both stay in range: 70 and 40 become 40 unfocused and 70 focused.
    if (unfocused > focused)
        std::swap(unfocused, focused);
    m_pendingSizes = std::pair{unfocused, focused};
    m_sizesTimer.start();
    emit changed();
}

QCoro::Task<> NowPlayingSettings::storeLyricsSizes()
{
    // A direct call may come before the delay has passed; stopping the timer keeps the same sizes
    // from being stored a second time.
    m_sizesTimer.stop();
    if (!m_pendingSizes)
        co_return;
    // Copied, because setLyricsSizes() may replace the pending pair while the write is awaited.
    // The copy is later compared with the member to tell whether it is still the same pair.
    const auto [unfocused, focused] = *m_pendingSizes;
    Configuration *store = configuration();
    if (!store) {
        m_pendingSizes.reset();
        co_return;
    }
    ConfigurationChanges changes;
    changes.lyricsViewUnfocusedFontSize = unfocused;
    changes.lyricsViewFocusedFontSize = focused;
    const QPointer<NowPlayingSettings> self(this);
    try {
        co_await store->set(std::move(changes));
    } catch (...) {
        // After a failed write the pending pair goes, so the getters show the stored sizes again.
        // A newer pair is kept, since its own timer is running. The exception travels on to run().
        if (self && m_pendingSizes == std::pair{unfocused, focused})
            m_pendingSizes.reset();
        throw;
    }
    // Newer sizes may have come meanwhile: they wait for their own turn.
    if (self && m_pendingSizes == std::pair{unfocused, focused})
        m_pendingSizes.reset();
    NowPlaying::instance().settingsStored();
}

QCoro::Task<> NowPlayingSettings::chooseTextAlignTask()
{
    Localization &texts = Localization::instance();
    QStringList captions;
    for (const LyricsTextAlign align : kAlignments)
        captions << TextAlignMappers::toLabel(TextAlign(int(align)));
    const LyricsTextAlign current = LyricsTextAlign(textAlign());
    // A stored alignment outside the list gives -1, and the dialog then opens with no entry
    // marked.
    const qsizetype marked = kAlignments.indexOf(current);
    const std::optional<int> chosen = co_await Dialogs::instance().showSelection(
        texts.LYRICS_ALIGNMENT, captions, marked >= 0 ? std::optional<int>(int(marked)) : std::nullopt);
    // No choice means the dialog was dismissed. The index is checked before it is used on the
    // list.
    if (!chosen || *chosen < 0 || *chosen >= kAlignments.size())
        co_return;
    Configuration *store = configuration();
    if (!store)
        co_return;
    ConfigurationChanges changes;
    changes.lyricsViewTextAlign = kAlignments[*chosen];
    co_await store->set(std::move(changes));
    NowPlaying::instance().settingsStored();
}

QCoro::Task<> NowPlayingSettings::chooseFontFamilyTask()
{
    Localization &texts = Localization::instance();
    const QStringList families = fontChoices();
    QStringList captions;
    for (const QString &family : families)
        captions << (family.trimmed().isEmpty() ? texts.DEFAULT : family);
    const QString current = fontFamily();
    // A blank name marks the default entry at index 0. A stored font that is no longer installed
    // is not found, and no entry is marked.
    qsizetype marked = current.trimmed().isEmpty() ? 0 : families.indexOf(current);
    const std::optional<int> chosen = co_await Dialogs::instance().showSelection(
        texts.LYRICS_FONT_FAMILY, captions, marked >= 0 ? std::optional<int>(int(marked)) : std::nullopt);
    if (!chosen || *chosen < 0 || *chosen >= families.size())
        co_return;
    Configuration *store = configuration();
    if (!store)
        co_return;
    ConfigurationChanges changes;
    changes.lyricsViewFontFamily = families[*chosen];
    co_await store->set(std::move(changes));
    NowPlaying::instance().settingsStored();
}

void NowPlayingSettings::chooseTextAlign()
{
    run(chooseTextAlignTask(), QStringLiteral("Lyrics alignment"));
}

void NowPlayingSettings::chooseFontFamily()
{
    run(chooseFontFamilyTask(), QStringLiteral("Lyrics font"));
}

bool NowPlayingSettings::openBackgroundFolder()
{
    // The folder of the visuals notifier comes first; only when it has none is one derived below
    // the store's directory. With neither, nothing is opened and the result is false.
    QString folder = NowPlayingVisualsNotifier::instance().directory();
    if (folder.isEmpty()) {
        if (const Configuration *store = configuration())
            folder = QDir(store->directory()).filePath(QStringLiteral("NowPlayingVisuals"));
    }
    if (folder.isEmpty())
        return false;
    // mkpath() also succeeds when the folder is already there. This method does not go through
    // run(), so it has to log and emit failed() itself.
    if (!QDir().mkpath(folder)) {
        qCWarning(lcNowPlayingSettings).noquote() << "Cannot create" << folder;
        emit failed(QStringLiteral("cannot create ") + folder);
        return false;
    }
    return LinkOpener::instance().openLocal(folder);
}

// Writes one switch, chosen by its key. The key is taken by value because it is read again after
// the await, when a caller's string could be gone. An unknown key throws before anything is
// written.
QCoro::Task<> NowPlayingSettings::store(QString key, bool value)
{
    Configuration *settings = configuration();
    if (!settings)
        co_return;
    ConfigurationChanges changes;
    if (key == u"DESKTOP_NOW_PLAYING_BAR_COLOR_PALETTE")
        changes.desktopNowPlayingBarColorPalette = value;
    else if (key == u"MOBILE_NOW_PLAYING_RIPPLE")
        changes.mobileNowPlayingRipple = value;
    else if (key == u"NOW_PLAYING_DISPLAY_UPON_PLAY")
        changes.nowPlayingDisplayUponPlay = value;
    else if (key == u"NOW_PLAYING_AUDIO_FORMAT")
        changes.nowPlayingAudioFormat = value;
    else if (key == u"MEDIA_LIBRARY_ADD_PLAYLIST_TO_NOW_PLAYING")
        changes.mediaLibraryAddPlaylistToNowPlaying = value;
    else
        throw std::invalid_argument("not a now-playing switch: " + key.toStdString());
    const QPointer<NowPlayingSettings> self(this);
    co_await settings->set(std::move(changes));
    NowPlaying::instance().settingsStored();
    if (!self)
        co_return;
    // The palette is touched only after the write has succeeded, since a failed set() leaves by
    // exception before this point.
    if (key == u"DESKTOP_NOW_PLAYING_BAR_COLOR_PALETTE")
        NowPlayingColorPaletteNotifier::instance().clear();
    else if (key == u"MOBILE_NOW_PLAYING_RIPPLE" || key == u"NOW_PLAYING_AUDIO_FORMAT")
        NowPlayingColorPaletteNotifier::instance().resetCurrent();
}

void NowPlayingSettings::setColorPalette(bool value)
{
    run(store(QStringLiteral("DESKTOP_NOW_PLAYING_BAR_COLOR_PALETTE"), value), QStringLiteral("Colour palette"));
}

void NowPlayingSettings::setRipple(bool value)
{
    run(store(QStringLiteral("MOBILE_NOW_PLAYING_RIPPLE"), value), QStringLiteral("Colour palette"));
}

void NowPlayingSettings::setDisplayUponPlay(bool value)
{
    run(store(QStringLiteral("NOW_PLAYING_DISPLAY_UPON_PLAY"), value), QStringLiteral("Display upon playback"));
}

void NowPlayingSettings::setAudioFormat(bool value)
{
    run(store(QStringLiteral("NOW_PLAYING_AUDIO_FORMAT"), value), QStringLiteral("Audio format"));
}

void NowPlayingSettings::setAddPlaylistToNowPlaying(bool value)
{
    run(store(QStringLiteral("MEDIA_LIBRARY_ADD_PLAYLIST_TO_NOW_PLAYING"), value),
        QStringLiteral("Add playlist to now playing"));
}

void NowPlayingSettings::setMix(bool value)
{
    run(player()->setMix(value), QStringLiteral("Mix"));
}

void NowPlayingSettings::mixOrUnmix()
{
    run(player()->mixOrUnmix(), QStringLiteral("Mix"));
}

QCoro::Task<> NowPlayingSettings::setCrossfade(qint64 seconds)
{
    // Zero and below mean off; anything else is drawn into 2 to 30. So 1 becomes 2, 45 becomes 30
    // and -3 becomes 0.
    seconds = seconds <= 0 ? 0 : std::clamp(seconds, kMinimumCrossfadeSeconds, kMaximumCrossfadeSeconds);
    MediaPlayer *media = player();
    // An unchanged duration is not sent to the player again.
    if (media->crossfadeDurationMs() == seconds * 1000)
        co_return;
    co_await media->setCrossfadeDuration(std::chrono::seconds(seconds));
}

void NowPlayingSettings::applyCrossfadeSeconds(double seconds)
{
    // Rounding NaN or infinity to an integer has no defined result, so such a value is ignored.
    // Otherwise 0.4 rounds to 0 and switches off, while 0.6 rounds to 1 and is raised to 2
    // seconds.
    if (!std::isfinite(seconds))
        return;
    run(setCrossfade(std::llround(seconds)), QStringLiteral("Crossfade"));
}

void NowPlayingSettings::wheelCrossfade(int steps)
{
    const std::optional<qint64> seconds = crossfadeAfterWheel(player()->crossfadeDurationMs(), steps);
    if (!seconds)
        return;
    run(setCrossfade(*seconds), QStringLiteral("Crossfade"));
}

void NowPlayingSettings::setCrossfadeEnabled(bool value)
{
    // Switching on sets 5 seconds whatever the duration was before; an earlier choice is not
    // remembered here.
    run(setCrossfade(value ? kDefaultCrossfadeSeconds : 0), QStringLiteral("Crossfade"));
}
