/*
 * Builds the popup menu of a single track and runs the entry chosen from it. popupMenuItems lists
 * the visible actions by enum number; handlePopupMenuAction checks the number that comes back,
 * starts run as a detached coroutine and emits finished when it ends. run works on copies taken at
 * its start, so a provider that goes away or gets another track meanwhile doesn't disturb it.
 * Refresh and delete also ask the screen's pop condition, a C++ function or a wrapped QML one,
 * whether to return to the tabs.
 */
#include "app/ui/media_library/track_menu_provider.h"

#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/mappers/track_mappers.h"
#include "app/state/lyrics_notifier.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/router/router.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "platform/async.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QJSEngine>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <array>
#include <memory>

using medialibrary::Track;

namespace {
// Receives the outcome of a promise a pop condition answered with.
class PromiseOutcome : public QObject
{
    Q_OBJECT

public:
    // Only a real boolean true counts as yes: a promise resolved with 1 or a non-empty string
    // settles as false.
    Q_INVOKABLE void fulfil(const QJSValue &value) { emit settled(value.isBool() && value.toBool()); }
    Q_INVOKABLE void reject(const QJSValue &error)
    {
        qWarning().noquote() << "TrackMenuProvider: the pop condition failed:" << error.toString();
        emit settled(false);
    }

signals:
    void settled(bool answer);
};

// A condition answers true, false, or a promise of either (an asynchronous
// check, such as reading the album again): the promise is awaited. Anything
// else, an error or a rejected promise, is no.
QCoro::Task<bool> callCondition(QJSValue condition, QPointer<QJSEngine> engine)
{
    const QJSValue result = condition.call();
    if (result.isError()) {
        qWarning().noquote() << "TrackMenuProvider: the pop condition failed:" << result.toString();
        co_return false;
    }
    // An object with a callable then is taken for a promise; other results are answered at once,
    // so undefined, 1 or a plain object give false.
    if (!result.isObject() || !result.property(QStringLiteral("then")).isCallable())
        co_return result.isBool() && result.toBool();
    if (!engine) {
        qWarning().noquote() << "TrackMenuProvider: no engine to await the pop condition";
        co_return false;
    }
    std::unique_ptr<PromiseOutcome> outcome(new PromiseOutcome);
    // Must precede newQObject: a parentless QObject handed to the engine would otherwise belong to
    // the garbage collector, which could delete it while the unique_ptr still owns it.
    QJSEngine::setObjectOwnership(outcome.get(), QJSEngine::CppOwnership);
    const QJSValue handlers = engine->evaluate(QStringLiteral(
        "(function (outcome) { return [function (v) { outcome.fulfil(v) }, function (e) { outcome.reject(e) }] })"));
    const QJSValue pair = handlers.call({engine->newQObject(outcome.get())});
    // then needs the promise as its this value. A native promise runs its handlers later, not
    // inside this call, so the wait below is in place before settled is emitted.
    const QJSValue chained = result.property(QStringLiteral("then"))
                                 .callWithInstance(result, {pair.property(0), pair.property(1)});
    if (chained.isError()) {
        qWarning().noquote() << "TrackMenuProvider: the pop condition failed:" << chained.toString();
        co_return false;
    }
    const bool answer = co_await qCoro(outcome.get(), &PromiseOutcome::settled);
    // The coroutine may be resumed from within the receiver's own settled signal, so deleting the
    // object directly could destroy a sender that is still emitting.
    outcome.release()->deleteLater();
    co_return answer;
}

// Pops back to the library's tabs when the screen asks for it.
QCoro::Task<> popIfEmptied(TrackMenuProvider::PopCondition condition)
{
    if (!condition)
        co_return;
    const bool pop = co_await condition();
    if (pop)
        LibraryNavigation::recursivelyPopNavigator();
}

// Pushes the location and completes once it has left the stack.
QCoro::Task<> pushUntilPopped(QString location)
{
    Router &router = Router::instance();
    if (!router.push(location))
        co_return;
    // Read after the push, so it counts the new page. With depth 3, a further page on top (4)
    // keeps the loop waiting; it ends once the stack is down to 2 or fewer.
    const qsizetype depth = router.stack().size();
    // The stack may change several times in one turn (leaving the editor
    // also pops the pages under it): each change is no new resumption.
    while (router.stack().size() >= depth)
        co_await platform::nextEmission(&router, &Router::changed);
}

struct ActionInfo
{
    const char *icon;
    // A pointer to member rather than a text: the label is read from the current Localization on
    // each call, so the static table holds no wording.
    QString Values::*label;
};
// Indexed by the numeric value of Action, so a new action needs its row at the same position here
// and a matching actionCount. A missing row would still compile and leave null pointers at the
// end.
const std::array<ActionInfo, TrackMenuProvider::actionCount> &actions()
{
    static const std::array<ActionInfo, TrackMenuProvider::actionCount> table = {{
        {"playlist_play", &Values::PLAY_NEXT},
        {"playlist_add_check", &Values::ADD_TO_NOW_PLAYING},
        {"playlist_add", &Values::ADD_TO_PLAYLIST},
        {"album", &Values::SHOW_ALBUM},
        {"people", &Values::SHOW_ARTIST},
        {"abc", &Values::SET_LRC_FILE},
        {"share", &Values::SHARE},
        {"folder", &Values::SHOW_IN_FILE_MANAGER},
        {"info", &Values::FILE_INFORMATION},
        {"label", &Values::EDIT_TAGS},
        {"refresh", &Values::REFRESH},
        {"delete", &Values::DELETE},
    }};
    return table;
}
} // namespace

TrackMenuProvider::TrackMenuProvider(QObject *parent)
    : QObject(parent)
{
}

void TrackMenuProvider::setTrack(Track track)
{
    m_track = std::move(track);
    emit trackChanged();
}

void TrackMenuProvider::setUri(const QString &uri)
{
    if (!ApplicationMediaLibrary::isInitialized())
        return;
    // A location the library doesn't know leaves the previous track in place and emits nothing.
    if (auto found = ApplicationMediaLibrary::instance().lookupTrack({uri}))
        setTrack(*found);
}

bool TrackMenuProvider::visible(int action)
{
    if (action < 0 || action >= actionCount || Action(action) == Action::share)
        return false;
    if (Action(action) == Action::setOrClearLrcFile)
        return LyricsNotifier::isInitialized();
    return true;
}

QString TrackMenuProvider::icon(int action)
{
    return action >= 0 && action < actionCount ? QString::fromLatin1(actions()[action].icon) : QString();
}

QString TrackMenuProvider::label(int action) const
{
    // run makes the same lookup to choose between removing and adding, so the text matches what a
    // click will do. An empty uri skips the lookup and gets the ordinary label.
    if (action >= 0 && action < actionCount && Action(action) == Action::setOrClearLrcFile
        && LyricsNotifier::isInitialized() && !m_track.uri().isEmpty()
        && LyricsNotifier::instance().contains(TrackMappers::toPlayable(m_track)))
        return Localization::instance().CLEAR_LRC_FILE;
    return action >= 0 && action < actionCount ? Localization::instance().*(actions()[action].label) : QString();
}

QVariantList TrackMenuProvider::popupMenuItems() const
{
    QVariantList items;
    // The value is the enum number, not the position in the list: share (6) is left out, so 5 is
    // followed by 7. Callers must hand back the value itself.
    for (int action = 0; action < actionCount; ++action) {
        if (visible(action))
            items << QVariantMap{{QStringLiteral("value"), action},
                                 {QStringLiteral("icon"), icon(action)},
                                 {QStringLiteral("label"), label(action)}};
    }
    return items;
}

void TrackMenuProvider::handlePopupMenuAction(const QVariant &action)
{
    bool ok = false;
    const int index = action.toInt(&ok);
    // A rejected value returns without emitting finished, so a caller that waits for that signal
    // has to check the value itself, as TracksModel::menuAction does.
    if (!action.isValid() || action.isNull() || !ok || !visible(index))
        return;
    // The lambda captures nothing and takes its data as parameters: a coroutine's parameters are
    // copied into its frame, while captures would die with the lambda object when this method
    // returns.
    auto task = [](QPointer<TrackMenuProvider> self, int index) -> QCoro::Task<> {
        // Finished whether the action succeeded or failed.
        try {
            // self is still set here, because the task starts running at once; the provider can be
            // gone only after a wait inside run, hence the checks on self below.
            co_await self->run(index);
        } catch (...) {
            if (self)
                emit self->finished(index);
            throw;
        }
        if (self)
            emit self->finished(index);
    };
    platform::runDetached(task(QPointer<TrackMenuProvider>(this), index), QStringLiteral("TrackMenuProvider"));
}

QCoro::Task<> TrackMenuProvider::run(int action)
{
    // Everything needed from the provider is copied before the first co_await. Past one, the
    // members may belong to a destroyed object or to another track, so the cases below must use
    // these locals.
    const Track track = m_track;
    const QList<Track> one{track};
    const PopCondition condition = m_popCondition;
    switch (Action(action)) {
    case Action::playNext:
        co_await TrackMenus::playNext(MediaPlayer::instance(), one);
        break;
    case Action::addToNowPlaying:
        co_await TrackMenus::addToNowPlaying(MediaPlayer::instance(), one);
        break;
    case Action::addToPlaylist:
        TrackMenus::addToPlaylist(one);
        break;
    case Action::showAlbum:
        if (ApplicationMediaLibrary::isInitialized()) {
            medialibrary::AlbumLookupKey key(track.album(), track.albumArtist(), track.year());
            co_await LibraryNavigation::navigateToAlbum(ApplicationMediaLibrary::instance(), std::move(key));
        }
        break;
    case Action::showArtists: {
        // No artist: the library's entry of the empty name; one: that one;
        // more: the user picks one (a dismissed choice does nothing).
        const QStringList artists = track.artists();
        QString artist = artists.value(0);
        if (artists.size() > 1) {
            const QString title = Localization::instance().ARTISTS;
            const std::optional<int> none;
            const std::optional<int> chosen
                = co_await Dialogs::instance().showSelection(title, artists, none, false, false);
            if (!chosen || *chosen < 0 || *chosen >= artists.size())
                break;
            artist = artists.at(*chosen);
        }
        if (!ApplicationMediaLibrary::isInitialized())
            break;
        medialibrary::ArtistLookupKey key{artist};
        co_await LibraryNavigation::navigateToArtist(ApplicationMediaLibrary::instance(), std::move(key));
        break;
    }
    case Action::setOrClearLrcFile: {
        if (!LyricsNotifier::isInitialized() || track.uri().isEmpty())
            break;
        LyricsNotifier &lyrics = LyricsNotifier::instance();
        const Playable playable = TrackMappers::toPlayable(track);
        if (lyrics.contains(playable)) {
            co_await lyrics.remove(playable);
            break;
        }
        const QStringList extensions{QStringLiteral("LRC")};
        // The chooser opens beside the track, where its lyrics usually are.
        const QString folder = QFileInfo(track.uri()).absolutePath();
        const std::optional<QString> file = co_await Dialogs::instance().pickFile(extensions, folder);
        if (!file)
            break;
        const bool added = co_await lyrics.add(playable, *file);
        if (!added) {
            const Localization &texts = Localization::instance();
            const QString title = texts.ERROR;
            const QString text = texts.CORRUPT_LRC_FILE;
            co_await Dialogs::instance().showMessage(title, text);
        }
        break;
    }
    case Action::share:
        break;
    case Action::showInFileManager:
        showInFileManager(track.uri());
        break;
    case Action::fileInformation:
        // The uri is percent-encoded because characters such as & or # in a file name would end
        // the resource value early: /a&b becomes %2Fa%26b. The action lasts until the page has
        // been left.
        co_await pushUntilPopped(QStringLiteral("/file-info?resource=")
                                 + QString::fromLatin1(QUrl::toPercentEncoding(track.uri())));
        break;
    case Action::editTags:
        co_await pushUntilPopped(QStringLiteral("/tag-editor?resource=")
                                 + QString::fromLatin1(QUrl::toPercentEncoding(track.uri())));
        break;
    case Action::refresh: {
        if (!ApplicationMediaLibrary::isInitialized())
            break;
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        if (co_await TrackMenus::refuseWhileScanning(library))
            break;
        // The order matters: the condition is asked while the track is out of the library, since
        // after add the screen might no longer count as empty. The uri to add again comes from the
        // local copy.
        co_await library.remove(one, false);
        co_await popIfEmptied(condition);
        co_await library.add(track.uri());
        co_await library.populate();
        break;
    }
    case Action::delete_: {
        if (!ApplicationMediaLibrary::isInitialized())
            break;
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        if (co_await TrackMenus::refuseWhileScanning(library))
            break;
        if (!co_await TrackMenus::confirmDeletion(one))
            break;
        co_await TrackMenus::deleteTracks(library, one);
        co_await popIfEmptied(condition);
        break;
    }
    }
}

void TrackMenuProvider::showArtist(const QString &artist)
{
    if (!ApplicationMediaLibrary::isInitialized())
        return;
    platform::runDetached(LibraryNavigation::navigateToArtist(ApplicationMediaLibrary::instance(), {artist}),
                          QStringLiteral("TrackMenuProvider: artist"));
}

void TrackMenuProvider::setPopCondition(const QJSValue &condition)
{
    m_popConditionValue = condition;
    // A value that isn't callable clears the condition, though the property still reads it back.
    // qjsEngine returns null for an object without an engine; a condition that answers directly
    // still works then, but a promise counts as no.
    if (condition.isCallable())
        m_popCondition = [condition, engine = QPointer<QJSEngine>(qjsEngine(this))] {
            return callCondition(condition, engine);
        };
    else
        m_popCondition = {};
    emit popConditionChanged();
}

void TrackMenuProvider::setRecursivelyPopNavigatorOnDeleteIf(PopCondition condition)
{
    // Cleared because the property would otherwise report a QML function that is no longer the one
    // asked.
    m_popConditionValue = QJSValue();
    m_popCondition = std::move(condition);
    emit popConditionChanged();
}

void TrackMenuProvider::showInFileManager(const QString &file)
{
    const QString url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{url} << QString();
    // The watcher has no parent and is the context of its own connection, so it lives until the
    // reply arrives, independent of any provider.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, file] {
        // Deletion waits for the event loop, so error() can still be read below, and this one call
        // covers both outcomes.
        watcher->deleteLater();
        if (!watcher->isError())
            return;
        qDebug().noquote() << "TrackMenuProvider: no file manager on the bus:" << watcher->error().message();
        const QString folder = QFileInfo(file).absolutePath();
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        // The user is told, whatever the desktop's opener made of the folder
        // (with no opener nothing at all would show).
        const Localization &texts = Localization::instance();
        platform::runDetached(Dialogs::instance().showMessage(texts.SHOW_IN_FILE_MANAGER,
                                                              texts.NO_FILE_MANAGER + u'\n' + folder),
                              QStringLiteral("TrackMenuProvider: no file manager"));
    });
}

#include "track_menu_provider.moc"
