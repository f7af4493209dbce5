/*
 * Provides what the media library's tabs show, such as sort choices, counts and grid sizes, and
 * carries out the commands given there. Everything rests on the dependencies set beforehand: the
 * library, the configuration and several callbacks; only the sort of the folders tab comes from
 * FileExplorerNotifier. Commands run as coroutines that are started detached, work on their own
 * copy of what they need and check that this object still exists before touching it again. A
 * finished change raises a revision number and signals it, so that readers can ask for the values
 * again. Errors caught in the coroutines are printed and signalled in short form.
 */
#include "app/utils/library_chrome/library_chrome.h"

#include "app/state/file_explorer_notifier.h"

#include "app/core/configuration/configuration.h"
#include "app/localization/localization.h"
#include "medialibrary/library/media_library.h"
#include "platform/async.h"

#include <QHash>
#include <QJSEngine>
#include <QPointer>

#include <algorithm>

using medialibrary::AlbumSortType;
using medialibrary::ArtistSortType;
using medialibrary::GenreSortType;
using medialibrary::TrackSortType;

namespace {

const QString kAlbums = QStringLiteral("albums");
const QString kTracks = QStringLiteral("tracks");
const QString kArtists = QStringLiteral("artists");
const QString kGenres = QStringLiteral("genres");
const QString kFolders = QStringLiteral("folders");

} // namespace

const QStringList &LibraryChrome::headerTabs()
{
    static const QStringList tabs = {kAlbums, kTracks, kArtists, kGenres, kFolders};
    return tabs;
}

QStringList LibraryChrome::sortLabels(const QString &tab)
{
    // The position of a label is its sort index: setSortType casts it to the tab's enum and
    // sortIndex casts back, so the order must follow the enum values. For albums, index 3 is
    // ALBUM_ARTIST.
    if (tab == kAlbums)
        return {QStringLiteral("A_TO_Z"), QStringLiteral("DATE_ADDED"), QStringLiteral("YEAR"), QStringLiteral("ALBUM_ARTIST")};
    if (tab == kTracks)
        return {QStringLiteral("A_TO_Z"), QStringLiteral("DATE_ADDED"), QStringLiteral("YEAR")};
    if (tab == kArtists || tab == kGenres || tab == kFolders)
        return {QStringLiteral("A_TO_Z"), QStringLiteral("DATE_ADDED")};
    // An unknown tab has no labels, which makes setSortType refuse every index for it.
    return {};
}

QStringList LibraryChrome::mobileSortLabels(const QString &tab, int current)
{
    QStringList labels = sortLabels(tab);
    const qsizetype albumArtist = labels.indexOf(QStringLiteral("ALBUM_ARTIST"));
    // ALBUM_ARTIST is last, so removing it leaves indexes 0 to 2 as they were. It stays while it
    // is the current choice: current 3 keeps four labels, current 1 leaves three.
    if (tab == kAlbums && albumArtist >= 0 && current != albumArtist)
        labels.removeAt(albumArtist);
    return labels;
}

bool LibraryChrome::navigationLabelsShown(const QStringList &labels)
{
    // One label of 11 or more UTF-16 units is enough to hide them all; 10 still fits. An empty
    // list gives true.
    return std::none_of(labels.cbegin(), labels.cend(), [](const QString &label) { return label.size() > 10; });
}

QStringList LibraryChrome::audioFileTypes()
{
    return {QStringLiteral("AAC"), QStringLiteral("AC3"), QStringLiteral("ADT"), QStringLiteral("ADTS"),
            QStringLiteral("AIFF"), QStringLiteral("AMR"), QStringLiteral("EC3"), QStringLiteral("FLAC"),
            QStringLiteral("M4A"), QStringLiteral("M4R"), QStringLiteral("MP3"), QStringLiteral("OGA"),
            QStringLiteral("OGG"), QStringLiteral("OGX"), QStringLiteral("OPUS"), QStringLiteral("WAV"),
            QStringLiteral("WMA")};
}

LibraryChrome &LibraryChrome::instance()
{
    static LibraryChrome *chrome = new LibraryChrome(nullptr); // lives until the process ends
    return *chrome;
}

LibraryChrome *LibraryChrome::create(QQmlEngine *, QJSEngine *)
{
    LibraryChrome *chrome = &instance();
    // The object belongs to the static pointer in instance(), so the QML engine must not delete
    // it.
    QJSEngine::setObjectOwnership(chrome, QJSEngine::CppOwnership);
    return chrome;
}

LibraryChrome::LibraryChrome(QObject *parent)
    : QObject(parent)
{
}

void LibraryChrome::setDependencies(Dependencies dependencies)
{
    m_dependencies = std::move(dependencies);
    // The folders tab's sort belongs to its notifier: this only passes the
    // choice on, and follows its changes.
    FileExplorerNotifier &folders = FileExplorerNotifier::instance();
    // A missing configuration leaves the notifier with the one it had.
    if (m_dependencies.configuration)
        folders.setConfiguration(m_dependencies.configuration);
    // Dependencies can be set again; the flag keeps the connections single, since a second pair
    // would bump twice for each change.
    if (!m_followsFolders) {
        m_followsFolders = true;
        connect(&folders, &FileExplorerNotifier::sortTypeChanged, this, &LibraryChrome::bump);
        connect(&folders, &FileExplorerNotifier::sortAscendingChanged, this, &LibraryChrome::bump);
    }
    bump();
}

void LibraryChrome::bump()
{
    // Raised before the signal, so a receiver that reads the revision already sees the new number.
    ++m_revision;
    emit revisionChanged();
}

void LibraryChrome::libraryChanged()
{
    bump();
}

bool LibraryChrome::canPlayAll() const
{
    return m_dependencies.library && !m_dependencies.library->tracks().isEmpty();
}

bool LibraryChrome::refreshAvailable() const
{
    // The own flag covers the whole task started by refresh(), including any moment in which the
    // library does not yet, or no longer, report that it is refreshing.
    return m_dependencies.library && !m_dependencies.library->refreshing() && !m_refreshRequested;
}

int LibraryChrome::sortIndex(const QString &tab) const
{
    const auto *library = m_dependencies.library;
    // Answered before the library is checked, because the folders tab works without one.
    if (tab == kFolders)
        return FileExplorerNotifier::instance().sortTypeIndex();
    // Without a library a known tab points at its first label, and an unknown one gives -1.
    if (!library)
        return sortLabels(tab).isEmpty() ? -1 : 0;
    if (tab == kAlbums)
        return int(library->albumSortType());
    if (tab == kTracks)
        return int(library->trackSortType());
    if (tab == kArtists)
        return int(library->artistSortType());
    if (tab == kGenres)
        return int(library->genreSortType());
    return -1;
}

bool LibraryChrome::sortAscending(const QString &tab) const
{
    const auto *library = m_dependencies.library;
    if (tab == kFolders)
        return FileExplorerNotifier::instance().sortAscending();
    // False stands for descending as well as for a missing library or, further down, an unknown
    // tab; callers cannot tell these apart.
    if (!library)
        return false;
    if (tab == kAlbums)
        return library->albumSortAscending();
    if (tab == kTracks)
        return library->trackSortAscending();
    if (tab == kArtists)
        return library->artistSortAscending();
    if (tab == kGenres)
        return library->genreSortAscending();
    return false;
}

QString LibraryChrome::countText(const QString &tab) const
{
    const auto *library = m_dependencies.library;
    if (!library)
        return {};
    const Localization &texts = Localization::instance();
    qsizetype count = 0;
    QString one;
    QString many;
    if (tab == kAlbums) {
        count = library->albums().size();
        one = texts.ONE_ALBUM;
        many = texts.N_ALBUMS;
    } else if (tab == kTracks) {
        count = library->tracks().size();
        one = texts.ONE_TRACK;
        many = texts.N_TRACKS;
    } else if (tab == kArtists) {
        count = library->artists().size();
        one = texts.ONE_ARTIST;
        many = texts.N_ARTISTS;
    } else if (tab == kGenres) {
        count = library->genres().size();
        one = texts.ONE_GENRE;
        many = texts.N_GENRES;
    } else {
        // The folders tab has no count and gets an empty text, just like an unknown tab.
        return {};
    }
    // Only exactly 1 takes the singular text. Zero uses the plural, with N filled in as "0".
    if (count == 1)
        return one;
    return StringExtensions::fillPlaceholders(many, {{QStringLiteral("N"), QString::number(count)}});
}

void LibraryChrome::report(const QString &context, std::exception_ptr error)
{
    platform::printError(context, error);
    // Only the text before the first line break is signalled; printError gets the whole exception.
    emit failed(platform::describeError(error).section(QLatin1Char('\n'), 0, 0));
}

QCoro::Task<> LibraryChrome::setSortType(QString tab, int index)
{
    // This object may be destroyed while the coroutine waits. The QPointer then becomes null, and
    // the copied dependencies let the rest run without reading members.
    QPointer<LibraryChrome> self(this);
    const auto dependencies = m_dependencies;
    // The label list sets the range: albums accept 0 to 3, tracks 0 to 2, the other tabs 0 to 1.
    // Folders need a configuration but no library.
    if (index < 0 || index >= sortLabels(tab).size() || !dependencies.configuration
        || (tab != kFolders && !dependencies.library))
        co_return;
    try {
        medialibrary::SortChanges sort;
        ConfigurationChanges setting;
        if (tab == kAlbums) {
            sort.albumSortType = AlbumSortType(index);
            setting.mediaLibraryAlbumSortType = AlbumSortType(index);
        } else if (tab == kTracks) {
            sort.trackSortType = TrackSortType(index);
            setting.mediaLibraryTrackSortType = TrackSortType(index);
        } else if (tab == kArtists) {
            sort.artistSortType = ArtistSortType(index);
            setting.mediaLibraryArtistSortType = ArtistSortType(index);
        } else if (tab == kGenres) {
            sort.genreSortType = GenreSortType(index);
            setting.mediaLibraryGenreSortType = GenreSortType(index);
        } else {
            // Only folders can get here, as an unknown tab has already failed the range check.
            co_await FileExplorerNotifier::instance().setSortType(FileExplorerSortType(index));
        }
        if (tab != kFolders) {
            // The library is sorted first and the choice stored afterwards, so a sort that throws
            // is not written to the configuration.
            co_await dependencies.library->populate(sort);
            co_await dependencies.configuration->set(setting);
        }
    } catch (...) {
        if (self)
            self->report(QStringLiteral("Changing the sort of %1").arg(tab), std::current_exception());
        co_return;
    }
    if (self)
        self->bump();
}

QCoro::Task<> LibraryChrome::setSortAscending(QString tab, bool ascending)
{
    QPointer<LibraryChrome> self(this);
    const auto dependencies = m_dependencies;
    // There is no index to check here, so this test is what keeps an unknown tab from falling into
    // the folders branch below.
    if (!headerTabs().contains(tab) || !dependencies.configuration || (tab != kFolders && !dependencies.library))
        co_return;
    try {
        medialibrary::SortChanges sort;
        ConfigurationChanges setting;
        if (tab == kAlbums) {
            sort.albumSortAscending = ascending;
            setting.mediaLibraryAlbumSortAscending = ascending;
        } else if (tab == kTracks) {
            sort.trackSortAscending = ascending;
            setting.mediaLibraryTrackSortAscending = ascending;
        } else if (tab == kArtists) {
            sort.artistSortAscending = ascending;
            setting.mediaLibraryArtistSortAscending = ascending;
        } else if (tab == kGenres) {
            sort.genreSortAscending = ascending;
            setting.mediaLibraryGenreSortAscending = ascending;
        } else {
            co_await FileExplorerNotifier::instance().setSortAscending(ascending);
        }
        if (tab != kFolders) {
            // Same order as in setSortType: a failing populate leaves the stored direction
            // unchanged.
            co_await dependencies.library->populate(sort);
            co_await dependencies.configuration->set(setting);
        }
    } catch (...) {
        if (self)
            self->report(QStringLiteral("Changing the sort direction of %1").arg(tab), std::current_exception());
        co_return;
    }
    if (self)
        self->bump();
}

int LibraryChrome::gridSpan(const QString &tab) const
{
    const Configuration *settings = m_dependencies.configuration;
    // -1 means that there is no span to give: no configuration, or a tab without a grid setting,
    // such as tracks or folders.
    if (!settings)
        return -1;
    if (tab == kAlbums)
        return settings->mobileMediaLibraryAlbumGridSpan();
    if (tab == kArtists)
        return settings->mobileMediaLibraryArtistGridSpan();
    if (tab == kGenres)
        return settings->mobileMediaLibraryGenreGridSpan();
    return -1;
}

QCoro::Task<> LibraryChrome::setGridSpan(QString tab, int span)
{
    QPointer<LibraryChrome> self(this);
    const auto dependencies = m_dependencies;
    // Spans 0 to 4 are accepted; 5 or -1 ends the task without an error or a signal.
    if (span < 0 || span > 4 || !dependencies.configuration)
        co_return;
    // Just one field is filled in, for the chosen tab. A tab without a grid setting returns before
    // anything is stored.
    ConfigurationChanges setting;
    if (tab == kAlbums)
        setting.mobileMediaLibraryAlbumGridSpan = span;
    else if (tab == kArtists)
        setting.mobileMediaLibraryArtistGridSpan = span;
    else if (tab == kGenres)
        setting.mobileMediaLibraryGenreGridSpan = span;
    else
        co_return;
    try {
        co_await dependencies.configuration->set(setting);
    } catch (...) {
        if (self)
            self->report(QStringLiteral("Storing the grid size of %1").arg(tab), std::current_exception());
        co_return;
    }
    // The span is stored by now; if this object is gone, the readers are not told.
    if (!self)
        co_return;
    self->bump();
    // The library is optional here: without one the span is still stored and the revision raised.
    if (dependencies.library)
        co_await dependencies.library->notify();
}

void LibraryChrome::chooseGridSpan(const QString &tab, int span)
{
    // The coroutine takes its tab by value, so the text lives on in its frame after the caller's
    // reference has ended. The caller gets no result; the same holds for the other choose and
    // request functions.
    platform::runDetached(setGridSpan(tab, span), QStringLiteral("grid size"));
}

void LibraryChrome::chooseSortType(const QString &tab, int index)
{
    platform::runDetached(setSortType(tab, index), QStringLiteral("sort type"));
}

void LibraryChrome::chooseSortAscending(const QString &tab, bool ascending)
{
    platform::runDetached(setSortAscending(tab, ascending), QStringLiteral("sort direction"));
}

QList<Playable> LibraryChrome::toPlayables(const QList<medialibrary::Track> &tracks)
{
    // TrackMappers::toPlayable for each track, with one shared text per
    // distinct year: a large library has few years and many tracks.
    QList<Playable> playables;
    playables.reserve(tracks.size());
    QHash<qint64, QString> years;
    for (const auto &track : tracks) {
        // Holds the album, then the year, leaving out an empty album or a year of 0. Album "Blue"
        // with year 1999 gives "Blue", "1999"; a track with neither gives an empty list.
        QStringList description;
        if (!track.album().isEmpty())
            description.append(track.album());
        if (const qint64 year = track.year(); year != 0) {
            // The number is turned into text on first sight only. Later tracks of that year append
            // the same QString, whose data is implicitly shared.
            auto it = years.find(year);
            if (it == years.end())
                it = years.insert(year, QString::number(year));
            description.append(*it);
        }
        playables.append(Playable{.uri = track.uri(), .title = track.title(), .subtitle = track.artists(),
                                  .description = std::move(description)});
    }
    return playables;
}

bool LibraryChrome::playAll(bool shuffle)
{
    // canPlayAll() also rules out a null library, which the access below relies on.
    if (!canPlayAll() || !m_dependencies.open)
        return false;
    const QList<Playable> playables = toPlayables(m_dependencies.library->tracks());
    // The function is kept in the task's frame for as long as the task runs.
    auto run = [](std::function<QCoro::Task<>(QList<Playable>, bool)> open, QList<Playable> items,
                  bool shuffled) -> QCoro::Task<> { co_await open(std::move(items), shuffled); };
    // The lambda captures nothing and gets everything as parameters, which are kept in the
    // coroutine frame. Captures would live in the local lambda object, which is gone once this
    // function returns.
    auto task = run(m_dependencies.open, std::move(playables), shuffle);
    platform::runDetached(std::move(task), QStringLiteral("Play all"));
    // True means that playing was started; a later failure of open does not change it.
    return true;
}

bool LibraryChrome::refresh()
{
    if (!refreshAvailable())
        return false;
    // Set before the task starts, so a second call in the meantime returns false. The bump lets
    // readers see at once that refreshing is unavailable.
    m_refreshRequested = true;
    bump();
    QPointer<LibraryChrome> self(this);
    auto *library = m_dependencies.library;
    // As in playAll, the pointers are passed as parameters instead of being captured. The library
    // is held by a plain pointer and must outlive the task.
    auto run = [](QPointer<LibraryChrome> self, medialibrary::MediaLibrary *library) -> QCoro::Task<> {
        try {
            co_await library->refresh();
        } catch (...) {
            if (self)
                self->report(QStringLiteral("Refreshing the library"), std::current_exception());
        }
        // Reached after success and after a reported error alike, so a failed refresh can be tried
        // again.
        if (self) {
            self->m_refreshRequested = false;
            self->bump();
        }
    };
    auto task = run(self, library);
    platform::runDetached(std::move(task), QStringLiteral("Refresh"));
    return true;
}

QCoro::Task<> LibraryChrome::playFileOrUrl(QString title)
{
    QPointer<LibraryChrome> self(this);
    const auto dependencies = m_dependencies;
    // Both callbacks are checked before the first is used, so nobody is asked for a resource that
    // could not be played afterwards.
    if (!dependencies.pickResource || !dependencies.play)
        co_return;
    try {
        const std::optional<QString> resource = co_await dependencies.pickResource(title);
        // No answer and blank text both end the task quietly. Trimming serves the test only: "
        // a.mp3" is passed on with its leading space.
        if (!resource || resource->trimmed().isEmpty())
            co_return;
        co_await dependencies.play(*resource);
    } catch (...) {
        if (self)
            self->report(QStringLiteral("Playing a file or address"), std::current_exception());
    }
}

QCoro::Task<> LibraryChrome::editTags()
{
    QPointer<LibraryChrome> self(this);
    const auto dependencies = m_dependencies;
    if (!dependencies.pickFile || !dependencies.push)
        co_return;
    try {
        const std::optional<QString> file = co_await dependencies.pickFile(audioFileTypes());
        // A missing or empty choice counts as cancelled and opens nothing.
        if (!file || file->isEmpty())
            co_return;
        // The call stays inside the try block, so an exception thrown by push is reported like one
        // from the file picker.
        dependencies.push(QStringLiteral("/tag-editor"), {{QStringLiteral("resource"), *file}});
    } catch (...) {
        if (self)
            self->report(QStringLiteral("Opening the tag editor"), std::current_exception());
    }
}

void LibraryChrome::requestPlayFileOrUrl(const QString &title)
{
    platform::runDetached(playFileOrUrl(title), QStringLiteral("Play file or address"));
}

void LibraryChrome::requestEditTags()
{
    platform::runDetached(editTags(), QStringLiteral("Edit tags"));
}
