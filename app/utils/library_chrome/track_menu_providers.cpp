/*
 * Carries out the track menu actions: tracks are converted to playables and handed to the player,
 * or passed to the playlist dialog or the library's removal. TracksMenuProvider offers these
 * actions to QML as numbered items and runs the chosen one as a detached coroutine that reports
 * its end with a signal. The item number ties the Action enum, the table of icons and labels and
 * the switch in run() together, so the three must keep the same order. The coroutines take their
 * lists by value because they outlive the caller's arguments, while players and libraries are
 * references that must live until the task ends.
 */
#include "app/utils/library_chrome/track_menu_providers.h"

#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/mappers/track_mappers.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/state/selection.h"
#include "platform/async.h"

#include <QDebug>
#include <QPointer>
#include <QVariantMap>

#include <array>

using medialibrary::Track;

namespace TrackMenus {

namespace {
// The presenter is created on first use and returned by reference, so setMessagePresenter can
// assign to it. It is empty until one is installed.
MessagePresenter &presenter()
{
    static MessagePresenter value;
    return value;
}

// Converts one to one: order and duplicates are kept, and an empty list gives an empty list.
QList<Playable> playables(const QList<Track> &tracks)
{
    QList<Playable> result;
    result.reserve(tracks.size());
    for (const Track &track : tracks)
        result << TrackMappers::toPlayable(track);
    return result;
}
} // namespace

void setMessagePresenter(MessagePresenter value)
{
    presenter() = std::move(value);
}

// Without an installed presenter the message goes to the log and the task completes at once, so
// callers need not check for one.
QCoro::Task<> showMessage(QString title, QString text)
{
    if (!presenter()) {
        qWarning().noquote() << title << ":" << text;
        co_return;
    }
    co_await presenter()(std::move(title), std::move(text));
}

QCoro::Task<> play(MediaPlayer &player, QList<Track> tracks)
{
    QList<Playable> items = playables(tracks);
    co_await player.open(std::move(items));
}

QCoro::Task<> shuffle(MediaPlayer &player, QList<Track> tracks)
{
    MediaPlayer::OpenOptions options;
    options.shuffle = true;
    QList<Playable> items = playables(tracks);
    co_await player.open(std::move(items), options);
}

QCoro::Task<> playNext(MediaPlayer &player, QList<Track> tracks)
{
    QList<Playable> items = playables(tracks);
    co_await playNextPlayables(player, std::move(items));
}

// Expects updates to be enabled on entry and leaves them enabled, also after a failure. Items
// inserted before a failure stay in the queue.
QCoro::Task<> playNextPlayables(MediaPlayer &player, QList<Playable> items)
{
    if (items.isEmpty())
        co_return;
    // Nothing to play after: the items become the queue and play.
    if (player.state().playables.isEmpty()) {
        co_await player.open(std::move(items));
        co_return;
    }
    // From here until updates are enabled again, the inserts do not publish the queue one by one.
    // Each way out below must therefore pass through the enabling call.
    co_await player.disablePlayerPlaylistUpdates();
    // C++ does not allow co_await inside a catch handler, so the exception is stored, the updates
    // are enabled outside the handler, and only then is it thrown again.
    std::exception_ptr failure;
    try {
        // Each insert lands right after the current item, so going backwards yields the given
        // order: with X current in X Y, adding P Q gives X Q Y, then X P Q Y. The index is read
        // anew each time because the player may move on between two awaits.
        for (qsizetype i = items.size() - 1; i >= 0; --i) {
            Playable item = items.at(i);
            co_await player.insert(player.state().index, std::move(item));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await player.enablePlayerPlaylistUpdates();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> addToNowPlaying(MediaPlayer &player, QList<Track> tracks)
{
    QList<Playable> items = playables(tracks);
    co_await addPlayablesToNowPlaying(player, std::move(items));
}

// The place of the items, at the end or before a running mix, is decided by the player's add();
// this function only brackets it so that the queue is published once.
QCoro::Task<> addPlayablesToNowPlaying(MediaPlayer &player, QList<Playable> items)
{
    if (items.isEmpty())
        co_return;
    // Nothing to append to: the items become the queue, as with playNext.
    if (player.state().playables.isEmpty()) {
        co_await player.open(std::move(items));
        co_return;
    }
    co_await player.disablePlayerPlaylistUpdates();
    std::exception_ptr failure;
    try {
        co_await player.add(std::move(items));
    } catch (...) {
        // Stored for the same reason as in playNextPlayables: updates must be enabled again before
        // the error reaches the caller.
        failure = std::current_exception();
    }
    co_await player.enablePlayerPlaylistUpdates();
    if (failure)
        std::rethrow_exception(failure);
}

void addToPlaylist(QList<Track> tracks)
{
    // Without tracks no dialog is opened at all.
    if (tracks.isEmpty())
        return;
    platform::runDetached(Dialogs::instance().showAddToPlaylistDialog(std::nullopt, std::nullopt, std::move(tracks)),
                          QStringLiteral("add to playlist"));
}

QCoro::Task<bool> refuseWhileScanning(const ApplicationMediaLibrary &library)
{
    // Either flag alone is enough to refuse. The task yields true only after the message has been
    // closed.
    if (!library.refreshing() && !library.scanning())
        co_return false;
    const Localization &texts = Localization::instance();
    co_await showMessage(texts.WARNING, texts.MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE);
    co_return true;
}

QString deleteConfirmationText(const QList<Track> &tracks)
{
    const Localization &texts = Localization::instance();
    // One track is named, several are counted: a track titled Song fills NAME with Song, three
    // tracks fill N with 3.
    if (tracks.size() < 2) {
        if (tracks.isEmpty())
            return {};
        return StringExtensions::fillPlaceholders(texts.TRACK_DELETE_DIALOG_SUBTITLE,
                                                  {{QStringLiteral("NAME"), tracks.first().title()}});
    }
    return StringExtensions::fillPlaceholders(texts.TRACKS_DELETE_DIALOG_SUBTITLE,
                                              {{QStringLiteral("N"), QString::number(tracks.size())}});
}

QCoro::Task<QList<Track>> deleteTracks(ApplicationMediaLibrary &library, QList<Track> tracks)
{
    // On refusal the list comes back unchanged, meaning that all tracks were kept.
    if (co_await refuseWhileScanning(library))
        co_return tracks;
    // The second argument asks for the files to go to the trash as well; what comes back are the
    // tracks that could not be removed.
    QList<Track> kept = co_await library.remove(std::move(tracks), true);
    if (!kept.isEmpty()) {
        QStringList files;
        for (const Track &track : std::as_const(kept))
            files << track.uri();
        // One message lists all remaining paths, one per line, and the result is yielded only
        // after it is closed.
        co_await showMessage(Localization::instance().ERROR, files.join(QLatin1Char('\n')));
    }
    co_return kept;
}

// Asks only and deletes nothing. An empty list would give a question without text, so run() leaves
// before calling this.
QCoro::Task<bool> confirmDeletion(QList<Track> tracks)
{
    const QString title = Localization::instance().DELETE;
    const QString text = deleteConfirmationText(tracks);
    const bool confirmed = co_await Dialogs::instance().showConfirmation(title, text);
    co_return confirmed;
}

void pruneSelectionOnChange(ApplicationMediaLibrary &library, Selection &selection)
{
    // The selection is the context object, so the connection ends when either object is destroyed
    // and the captured references are not used after that.
    QObject::connect(&library, &ApplicationMediaLibrary::changed, &selection, [&library, &selection] {
        if (selection.empty())
            return;
        // The predicate returns true for tracks to keep. The lookup goes by uri.
        selection.prune([&library](const Track &track) {
            return library.lookupTrack(medialibrary::TrackLookupKey{track.uri()}).has_value();
        });
    });
}

} // namespace TrackMenus

namespace {
// The label is a pointer to a member, not a text: it is read from the Localization instance on
// each call and so follows the texts loaded at that time.
struct ActionInfo
{
    const char *icon;
    QString Values::*label;
};
// Indexed by the value of Action. A new action needs its row at the same position and a higher
// actionCount; a missing row would still compile and leave null pointers at the end.
const std::array<ActionInfo, TracksMenuProvider::actionCount> &actionInfos()
{
    static const std::array<ActionInfo, TracksMenuProvider::actionCount> table = {{
        {"play_arrow", &Values::PLAY_ALL},
        {"shuffle", &Values::SHUFFLE},
        {"playlist_play", &Values::PLAY_NEXT},
        {"playlist_add_check", &Values::ADD_TO_NOW_PLAYING},
        {"playlist_add", &Values::ADD_TO_PLAYLIST},
        {"delete", &Values::DELETE},
    }};
    return table;
}
} // namespace

TracksMenuProvider::TracksMenuProvider(QObject *parent)
    : QObject(parent)
{
}

void TracksMenuProvider::setFromSelection(bool value)
{
    if (value == m_fromSelection)
        return;
    m_fromSelection = value;
    emit fromSelectionChanged();
}

// The list is kept but not used while fromSelection is set, and no signal is sent.
void TracksMenuProvider::setTracks(QList<Track> tracks)
{
    m_tracks = std::move(tracks);
}

// The selection is read at the time of the call, so an action works on what is selected when it
// starts, not when the menu was opened.
QList<Track> TracksMenuProvider::tracks() const
{
    return m_fromSelection ? Selection::instance().tracks() : m_tracks;
}

QString TracksMenuProvider::icon(int action)
{
    // An index outside 0 to 5 gives an empty string instead of reading past the table.
    if (action < 0 || action >= actionCount)
        return {};
    return QString::fromLatin1(actionInfos()[action].icon);
}

QString TracksMenuProvider::label(int action)
{
    if (action < 0 || action >= actionCount)
        return {};
    return Localization::instance().*(actionInfos()[action].label);
}

QVariantList TracksMenuProvider::popupMenuItems()
{
    QVariantList items;
    for (int action = 0; action < actionCount; ++action)
        items << QVariantMap{{QStringLiteral("value"), action},
                             {QStringLiteral("icon"), icon(action)},
                             {QStringLiteral("label"), label(action)}};
    return items;
}

void TracksMenuProvider::handlePopupMenuAction(const QVariant &action)
{
    bool ok = false;
    const int index = action.toInt(&ok);
    // QML's undefined arrives as an invalid variant, text that is no number clears ok, and 6 is
    // already past the last action. These cases return without emitting finished.
    if (!action.isValid() || action.isNull() || !ok || index < 0 || index >= actionCount)
        return;
    QPointer<TracksMenuProvider> self(this);
    // The lambda captures nothing and gets its values as parameters: parameters are copied into
    // the coroutine, whereas captures would vanish with the lambda when this function returns. The
    // QPointer becomes null if the provider is deleted while the action waits, which is why it is
    // tested before each signal.
    auto task = [](QPointer<TracksMenuProvider> self, int index) -> QCoro::Task<> {
        // Finished whether the action succeeded or failed: whoever keeps the
        // provider until then (an album tile's menu) lets it go either way.
        try {
            co_await self->run(index);
        } catch (...) {
            if (self)
                emit self->finished(index);
            // Thrown again so that runDetached, which was given the name to report under, still
            // sees the failure.
            throw;
        }
        if (self)
            emit self->finished(index);
    };
    platform::runDetached(task(self, index), QStringLiteral("TracksMenuProvider"));
}

// Emits no finished signal, unlike handlePopupMenuAction, and does nothing for a number without a
// case.
QCoro::Task<> TracksMenuProvider::run(int action)
{
    // The list is copied before the first wait, and the code below uses just this copy and the
    // shared instances. Keep it so: the provider may be gone by the time a wait ends.
    const QList<Track> list = tracks();
    switch (Action(action)) {
    case Action::playAll:
        co_await TrackMenus::play(MediaPlayer::instance(), list);
        break;
    case Action::shuffle:
        co_await TrackMenus::shuffle(MediaPlayer::instance(), list);
        break;
    case Action::playNext:
        co_await TrackMenus::playNext(MediaPlayer::instance(), list);
        break;
    case Action::addToNowPlaying:
        co_await TrackMenus::addToNowPlaying(MediaPlayer::instance(), list);
        break;
    case Action::addToPlaylist:
        // Returns as soon as the dialog has been requested, so finished does not mean that the
        // tracks are in a playlist.
        TrackMenus::addToPlaylist(list);
        break;
    case Action::delete_: {
        if (!ApplicationMediaLibrary::isInitialized() || list.isEmpty())
            break;
        // Checked before asking, so the user is not asked about a deletion that would be refused.
        // deleteTracks checks again, since a scan may start while the question is open.
        if (co_await TrackMenus::refuseWhileScanning(ApplicationMediaLibrary::instance()))
            break;
        if (!co_await TrackMenus::confirmDeletion(list))
            break;
        co_await TrackMenus::deleteTracks(ApplicationMediaLibrary::instance(), list);
        break;
    }
    }
}
