/*
 * Answers the folder browser's questions about files by looking each path up in the library
 * snapshot it currently holds. refresh, driven by the library's signals, swaps that snapshot and
 * tells the browser to list again; filter hands the snapshot to callbacks that need nothing else
 * from the model. Cells, covers, menus and selection go through the same track lookup, so a file
 * that is no library track yields empty answers and ignored actions. Taps become playables, which
 * are opened in the player or through an injected function.
 */
#include "app/ui/media_library/folders/folders_model.h"

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/mappers/file_mappers.h"
#include "app/mappers/library_mappers.h"
#include "layouts/src/theme/layout_enums.h"
#include "app/mappers/track_mappers.h"
#include "app/state/selection.h"
#include "app/ui/media_library/folders/directory_menu_provider.h"
#include "app/ui/media_library/track_menu_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "medialibrary/library/folder_scan.h"
#include "platform/async.h"

#include <QDir>
#include <QPointer>

namespace {

// The menu providers name their caption "label" while the entries returned here carry it as
// "text"; value and icon pass through unchanged.
QVariantList toEntries(const QVariantList &items)
{
    QVariantList out;
    out.reserve(items.size());
    for (const QVariant &item : items) {
        const QVariantMap entry = item.toMap();
        out.append(QVariantMap{{QStringLiteral("value"), entry.value(QStringLiteral("value"))},
                               {QStringLiteral("text"), entry.value(QStringLiteral("label"))},
                               {QStringLiteral("icon"), entry.value(QStringLiteral("icon"))}});
    }
    return out;
}

} // namespace

FoldersModel::FoldersModel(QObject *parent)
    : FileExplorerSource(parent)
{
    // The selection is shared by the whole application, so a change made elsewhere must reach the
    // rows shown here too.
    connect(&Selection::instance(), &Selection::changed, this, &FileExplorerSource::selectionChanged);
    // A picture found later changes its address: shown rows ask again.
    connect(&CoverResolver::instance(), &CoverResolver::revisionChanged, this, &FileExplorerSource::contentChanged);
}

std::optional<medialibrary::Track> FoldersModel::getTrack(const medialibrary::LibrarySnapshot &snapshot,
                                                          const QString &path)
{
    // The cheap extension test comes first and spares other files the lookup.
    if (path.isEmpty() || !medialibrary::supportedFileExtensions().contains(medialibrary::fileExtension(path)))
        return std::nullopt;
    // The path is normalised before the lookup, so "/m/x/../a.mp3" finds the track stored under
    // "/m/a.mp3".
    const auto found = snapshot.trackLookup.constFind(medialibrary::TrackLookupKey{QDir::cleanPath(path)});
    if (found == snapshot.trackLookup.constEnd())
        return std::nullopt;
    return *found;
}

QString FoldersModel::countText(int directories, int files)
{
    const Localization &texts = Localization::instance();
    const QString d = QString::number(directories);
    const QString f = QString::number(files);
    // Zero or less on both sides gives an empty text. Singular forms have texts of their own, so 1
    // folder and 3 files uses ONE_FOLDER_AND_N_FILES with N = 3.
    if (directories <= 0 && files <= 0)
        return {};
    if (directories <= 0)
        return files == 1 ? texts.ONE_FILE : Localization::fillPlaceholders(texts.N_FILES, {{QStringLiteral("N"), f}});
    if (files <= 0)
        return directories == 1 ? texts.ONE_FOLDER
                                : Localization::fillPlaceholders(texts.N_FOLDERS, {{QStringLiteral("N"), d}});
    if (directories == 1) {
        return files == 1 ? texts.ONE_FOLDER_AND_ONE_FILE
                          : Localization::fillPlaceholders(texts.ONE_FOLDER_AND_N_FILES, {{QStringLiteral("N"), f}});
    }
    if (files == 1)
        return Localization::fillPlaceholders(texts.N_FOLDERS_AND_ONE_FILE, {{QStringLiteral("N"), d}});
    // Here M counts the folders and N the files, whereas in the folder texts above N is the folder
    // count: 2 folders and 5 files fills M = 2, N = 5.
    return Localization::fillPlaceholders(texts.M_FOLDERS_AND_N_FILES,
                                          {{QStringLiteral("M"), d}, {QStringLiteral("N"), f}});
}

void FoldersModel::setLibrary(ApplicationMediaLibrary *library)
{
    // The old library's connections are cut first; otherwise its signals would go on calling
    // refresh alongside those of the new one.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_library = library;
    // Forgetting the held snapshot makes refresh treat the library's present one as new, even when
    // the same library is set again.
    m_snapshot.reset();
    if (library) {
        m_connections << connect(library, &ApplicationMediaLibrary::snapshotGenerationChanged, this, &FoldersModel::refresh);
        m_connections << connect(library, &ApplicationMediaLibrary::changed, this, &FoldersModel::refresh);
    }
    refresh();
}

void FoldersModel::followApplicationLibrary()
{
    // Does nothing before the application's library exists, so a call made too early has to be
    // repeated.
    if (ApplicationMediaLibrary::isInitialized())
        setLibrary(&ApplicationMediaLibrary::instance());
}

void FoldersModel::refresh()
{
    if (!m_library)
        return;
    const QStringList directories = m_library->directories();
    // The folders are compared on their own, because they can change while the snapshot stays the
    // same.
    if (directories != m_rootDirectories) {
        m_rootDirectories = directories;
        emit rootDirectoriesChanged();
    }
    auto snapshot = m_library->snapshot();
    // Snapshots are compared by pointer, not by content. Two library signals lead here, and when
    // both report one change the second call stops at this test instead of causing another
    // listing.
    if (snapshot == m_snapshot)
        return;
    // The new snapshot is in place before the signals go out, so that listeners asking back at
    // once get answers from it.
    m_snapshot = std::move(snapshot);
    ++m_reloads;
    emit reloadTokenChanged();
    emit contentChanged();
}

void FoldersModel::setSortType(int sortType)
{
    if (m_sortType == sortType)
        return;
    // A filter handed out earlier keeps the order it was made with; the new value takes effect
    // with the next call of filter.
    m_sortType = sortType;
    emit sortTypeChanged();
}

void FoldersModel::setMobile(bool mobile)
{
    if (m_mobile == mobile)
        return;
    m_mobile = mobile;
    emit mobileChanged();
    // cells depends on this flag, so rows already shown must ask for their cells again.
    emit contentChanged();
}

std::optional<medialibrary::Track> FoldersModel::track(const QString &path) const
{
    if (!m_snapshot)
        return std::nullopt;
    return getTrack(*m_snapshot, path);
}

FileExplorerFilter FoldersModel::filter() const
{
    FileExplorerFilter filter;
    // The snapshot never changes once made: the worker reads it freely.
    const std::shared_ptr<const medialibrary::LibrarySnapshot> snapshot =
        m_snapshot ? m_snapshot : std::make_shared<const medialibrary::LibrarySnapshot>();
    // The sort is read here and captured as a plain value, and neither callback captures the
    // model, so a worker never reads a member that the interface may be changing. Without a
    // snapshot an empty one stands in: folders pass and every file is refused.
    const bool byTime = m_sortType == int(FileExplorerSortType::timestamp);
    filter.accept = [snapshot](const QString &path, bool isDirectory) {
        return isDirectory || getTrack(*snapshot, path).has_value();
    };
    filter.sortValue = [snapshot, byTime](const QString &path) -> QVariant {
        const std::optional<medialibrary::Track> track = getTrack(*snapshot, path);
        if (!track)
            return {};
        // Milliseconds are a number, so times sort by value and not as text.
        if (byTime)
            return QVariant::fromValue(track->timestamp().toMSecsSinceEpoch());
        return track->title();
    };
    return filter;
}

QVariantList FoldersModel::cells(const QString &path, int viewType) const
{
    const std::optional<medialibrary::Track> found = track(path);
    if (!found)
        return {};
    const medialibrary::Track &t = *found;
    QVariantList out{TrackMappers::toTitleTappableText(t).toVariant()};
    // The number of cells depends on the view: three for view type 1, whatever the mobile flag
    // says, else two on mobile and five in the full list. The title comes first in each.
    if (viewType == 1) {
        out << TrackMappers::toFileExplorerGridSubtitle0TappableText(t).toVariant()
            << TrackMappers::toFileExplorerGridSubtitle1TappableText(t).toVariant();
    } else if (m_mobile) {
        out << TrackMappers::toSubtitleTappableText(t).toVariant();
    } else {
        out << TrackMappers::toArtistsTappableText(t).toVariant() << TrackMappers::toAlbumTappableText(t).toVariant()
            << TrackMappers::toGenresTappableText(t).toVariant() << TrackMappers::toYearTappableText(t).toVariant();
    }
    return out;
}

QString FoldersModel::leading(const QString &path) const
{
    if (!m_snapshot)
        return {};
    // The lookup is repeated here because getTrack returns a copy, while cover is given the
    // address of the track: it has to point at the snapshot's own element, not at a local that
    // ends with this call. getTrack is still asked, for its extension test.
    const auto found = m_snapshot->trackLookup.constFind(medialibrary::TrackLookupKey{QDir::cleanPath(path)});
    if (found == m_snapshot->trackLookup.constEnd() || !getTrack(*m_snapshot, path))
        return {};
    // The snapshot holds the track for as long as it is shown.
    return CoverResolver::instance().cover(&found.value());
}

QVariantList FoldersModel::fileMenuItems(const QString &path)
{
    const std::optional<medialibrary::Track> found = track(path);
    if (!found)
        return {};
    // Made on first use and then reused, with the model as parent to free it. It builds the
    // entries alone; a chosen action runs on a separate menu in fileMenuSelected.
    if (!m_menu)
        m_menu = new TrackMenuProvider(this);
    m_menu->setTrack(*found);
    return toEntries(m_menu->popupMenuItems());
}

QVariantList FoldersModel::directoryMenuItems(const QString &)
{
    return toEntries(DirectoryMenuProvider::popupMenuItems());
}

void FoldersModel::fileMenuSelected(const QString &path, const QVariant &value)
{
    const std::optional<medialibrary::Track> found = track(path);
    if (!found)
        return;
    // A menu of its own, parentless: the choice (and the questions it asks)
    // outlives a tab that goes away meanwhile, and keeps its track.
    auto *menu = new TrackMenuProvider;
    menu->setTrack(*found);
    // Connected before the action starts, since a task that never has to wait could finish within
    // the call below.
    QObject::connect(menu, &TrackMenuProvider::finished, menu, &QObject::deleteLater);
    bool ok = false;
    const int action = value.toInt(&ok);
    const bool known = value.isValid() && !value.isNull() && ok && TrackMenuProvider::visible(action);
    menu->handlePopupMenuAction(value);
    if (!known)
        menu->deleteLater();
}

void FoldersModel::directoryMenuSelected(const QString &path, const QVariant &value)
{
    // Parentless like the file menu, so the action can outlast this model; it is deleted when
    // finished arrives.
    auto *menu = new DirectoryMenuProvider;
    menu->setDirectory(path);
    QObject::connect(menu, &DirectoryMenuProvider::finished, menu, &QObject::deleteLater);
    bool ok = false;
    const int action = value.toInt(&ok);
    // Repeats the test in handlePopupMenuAction, which returns without emitting finished for a
    // value it refuses. With 5 actions, a value of 5 is unknown, and the menu must be deleted here
    // or it would leak.
    const bool known = value.isValid() && !value.isNull() && ok && action >= 0
                       && action < DirectoryMenuProvider::actionCount;
    menu->handlePopupMenuAction(value);
    if (!known)
        menu->deleteLater();
}

// The list is taken by value because the coroutine may outlive the caller's copy. Members are used
// up to the first wait and not after it.
QCoro::Task<> FoldersModel::openFiles(QStringList files, qint64 index, bool addAll)
{
    if (index < 0 || index >= files.size())
        co_return;
    QList<Playable> playables;
    const auto toPlayable = [this](const QString &path) {
        if (m_library)
            return FileMappers::toPlayable(path, *m_library);
        return FileMappers::toPlayable(path);
    };
    if (addAll) {
        playables.reserve(files.size());
        for (const QString &file : std::as_const(files))
            playables.append(toPlayable(file));
    } else {
        playables.append(toPlayable(files.at(index)));
        // The list now holds one entry, so the position must follow: a tap on file 4 of 10 without
        // addAll opens one playable at index 0.
        index = 0;
    }
    if (m_open) {
        co_await m_open(std::move(playables), index);
        co_return;
    }
    MediaPlayer::OpenOptions options;
    options.index = index;
    co_await MediaPlayer::instance().open(std::move(playables), options);
}

void FoldersModel::fileTapped(const QStringList &files, int index)
{
    // An injected provider wins over the setting. With neither a provider nor a configuration the
    // result is false, and the tapped file opens alone.
    const bool addAll = m_addAll ? m_addAll()
                                 : Configuration::hasInstance()
                                       && Configuration::instance().mediaLibraryAddPlaylistToNowPlaying();
    platform::runDetached(openFiles(files, index, addAll), QStringLiteral("opening a file of the folders tab"));
}

bool FoldersModel::isFileSelectable(const QString &path) const
{
    return track(path).has_value();
}

bool FoldersModel::isFileSelected(const QString &path) const
{
    const std::optional<medialibrary::Track> found = track(path);
    // The selection is keyed by the track's own uri, not by the path the browser passed, which may
    // be spelled differently. setFileSelected uses the same key to unselect.
    return found && Selection::instance().contains(found->uri());
}

void FoldersModel::setFileSelected(const QString &path, bool selected)
{
    const std::optional<medialibrary::Track> found = track(path);
    if (!found)
        return;
    if (selected)
        Selection::instance().select(*found);
    else
        Selection::instance().unselect(found->uri());
}
