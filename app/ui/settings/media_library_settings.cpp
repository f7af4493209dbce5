/*
 * Runs the settings actions of the media library section and supplies the values its pages show.
 * QML calls the wrappers at the end, which await the matching coroutine; those that change the
 * library first pass refuseWhileScanning, then open a dialog where one is needed. Folder changes
 * go through LibraryFolders and are reported by showOutcome, while other settings go through store
 * and are applied only after it succeeds. Errors are caught into a flag and shown after the
 * handler, because C++ does not allow co_await inside a catch block. The changed signal makes the
 * bound properties read again.
 */
#include "app/ui/settings/media_library_settings.h"

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/state/artist_image_notifier.h"
#include "app/ui/media_library/library_frame.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/rendering.h"
#include "medialibrary/library/folder_scan.h"
#include "platform/async.h"

#include <QLoggingCategory>
#include <QQmlEngine>

#include <algorithm>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcMediaLibrarySettings, "sonarell.settings.library")

using medialibrary::AlbumGroupingParameter;
using medialibrary::AlbumGroupingParameters;

// The size dialog answers with an index into this list, so the order here is the order of its
// entries. A size added here also wants a caption in fileSizeLabel, or it gets the generic one.
const QList<qint64> MediaLibrarySettings::kFileSizePresets = {0,       524288,   1048576, 2097152,
                                                              5242880, 10485760, 20971520};

namespace {

// Fetched on each call instead of being kept, so captions come from the localization as it is at
// that moment.
const Localization &texts()
{
    return Localization::instance();
}

// The tab's caption.
QString tabLabel(MediaLibraryTab tab)
{
    switch (tab) {
    case MediaLibraryTab::albums: return texts().ALBUMS;
    case MediaLibraryTab::tracks: return texts().TRACKS;
    case MediaLibraryTab::artists: return texts().ARTISTS;
    case MediaLibraryTab::genres: return texts().GENRES;
    case MediaLibraryTab::folders: return texts().FOLDERS;
    case MediaLibraryTab::playlists: return texts().PLAYLISTS;
    }
    // Reached only by a value cast from outside the enumerators; the switch has no default, which
    // lets the compiler point out a tab without a caption.
    return {};
}

// Gives the default order of the tabs. Its size is also the upper bound for tab numbers in
// applyVisibleTabs, which relies on the enum values running from 0 without gaps.
const QList<MediaLibraryTab> &allTabs()
{
    static const QList<MediaLibraryTab> tabs = {MediaLibraryTab::albums,  MediaLibraryTab::tracks,
                                                MediaLibraryTab::artists, MediaLibraryTab::genres,
                                                MediaLibraryTab::folders, MediaLibraryTab::playlists};
    return tabs;
}

} // namespace

MediaLibrarySettings::MediaLibrarySettings(QObject *parent, Configuration *configuration,
                                           ApplicationMediaLibrary *library)
    : QObject(parent), m_configuration(configuration), m_library(library)
{
    // The library is looked up once, here. For the singleton to get it, the application's library
    // must be initialized before the first call to instance(); otherwise the pointer stays null
    // and the getters fall back to empty values.
    if (!m_library && ApplicationMediaLibrary::isInitialized())
        m_library = &ApplicationMediaLibrary::instance();
    // The library's own changes are passed on as this object's changed signal, so the pages also
    // follow changes made elsewhere.
    if (m_library)
        connect(m_library, &ApplicationMediaLibrary::changed, this, &MediaLibrarySettings::changed);
}

MediaLibrarySettings &MediaLibrarySettings::instance()
{
    // Allocated once and not deleted, so it is not torn down during static destruction, when other
    // objects it uses may already be gone.
    static auto *settings = new MediaLibrarySettings(nullptr);
    return *settings;
}

MediaLibrarySettings *MediaLibrarySettings::create(QQmlEngine *, QJSEngine *)
{
    MediaLibrarySettings *settings = &instance();
    // Without this the QML engine would take ownership of the object the factory returns and
    // delete it with the engine, leaving instance() with a dangling reference.
    QQmlEngine::setObjectOwnership(settings, QQmlEngine::CppOwnership);
    return settings;
}

Configuration &MediaLibrarySettings::configuration() const
{
    // A configuration passed to the constructor wins over the application's.
    return m_configuration ? *m_configuration : Configuration::instance();
}

ApplicationMediaLibrary *MediaLibrarySettings::library() const
{
    return m_library;
}

QStringList MediaLibrarySettings::folders() const
{
    return m_library ? m_library->directories() : QStringList();
}

bool MediaLibrarySettings::refreshUponStart() const
{
    // The condition groups as (hasInstance || m_configuration): with neither store present the
    // answer is false, and Configuration::instance() is not touched. The next two getters follow
    // the same pattern.
    return Configuration::hasInstance() || m_configuration ? configuration().mediaLibraryRefreshUponStart() : false;
}

bool MediaLibrarySettings::coverFallback() const
{
    return Configuration::hasInstance() || m_configuration ? configuration().mediaLibraryCoverFallback() : false;
}

bool MediaLibrarySettings::artistImages() const
{
    return Configuration::hasInstance() || m_configuration ? configuration().mediaLibraryArtistImages() : false;
}

QString MediaLibrarySettings::minimumFileSizeLabel() const
{
    // Without a library the size counts as 0 and reads "0 MB".
    return fileSizeLabel(m_library ? m_library->minimumFileSize() : 0);
}

QString MediaLibrarySettings::fileSizeLabel(qint64 bytes)
{
    // The cases are the values of kFileSizePresets. Other sizes are divided by 1048576, so 1572864
    // gives "1.5 MB".
    switch (bytes) {
    case 0: return QStringLiteral("0 MB");
    case 524288: return QStringLiteral("512 KB");
    case 1048576: return QStringLiteral("1 MB ") + texts().RECOMMENDED_HINT;
    case 2097152: return QStringLiteral("2 MB");
    case 5242880: return QStringLiteral("5 MB");
    case 10485760: return QStringLiteral("10 MB");
    case 20971520: return QStringLiteral("20 MB");
    default: return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    }
}

QVariant MediaLibrarySettings::progressValue(const QVariant &done, qint64 total)
{
    // An empty QVariant reaches QML as undefined, which lets a page tell "no count yet" from a
    // progress of 0.
    if (!done.isValid() || done.isNull())
        return {};
    // 50 of 200 gives 0.25. A total of 0 is replaced by 1 to avoid dividing by zero, so 3 of 0
    // gives 3.0, which the clamp brings down to 1.0.
    const double value = double(done.toLongLong()) / double(total == 0 ? 1 : total);
    return std::clamp(value, 0.0, 1.0);
}

QCoro::Task<bool> MediaLibrarySettings::refuseWhileScanning()
{
    // A missing library is treated like a busy one. Callers rely on this: after an answer of
    // false, m_library is not null and they use it without a further check.
    if (m_library && !LibraryFolders::busy(*m_library))
        co_return false;
    co_await Dialogs::instance().showMessage(texts().WARNING, texts().MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE);
    co_return true;
}

// what only names the operation in the log. Callers stop when the answer is false, so the library
// is not changed to a value that could not be stored.
QCoro::Task<bool> MediaLibrarySettings::store(QString what, ConfigurationChanges changes)
{
    bool stored = true;
    try {
        co_await configuration().set(std::move(changes));
    } catch (...) {
        platform::printError(lcMediaLibrarySettings(), what, std::current_exception());
        stored = false;
    }
    if (!stored)
        co_await showFailure(texts().SETTINGS_NOT_SAVED);
    co_return stored;
}

QCoro::Task<> MediaLibrarySettings::showFailure(QString text)
{
    co_await Dialogs::instance().showMessage(texts().ERROR, text);
}

QCoro::Task<> MediaLibrarySettings::showOutcome(LibraryFolders::Outcome outcome, QString folder)
{
    // The switch picks the dialog; done shows none. The signal after it goes out for every
    // outcome, since even a failed change may have altered the folder list.
    switch (outcome) {
    case LibraryFolders::Outcome::done:
        break;
    case LibraryFolders::Outcome::scanning:
        co_await Dialogs::instance().showMessage(texts().WARNING, texts().MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE);
        break;
    case LibraryFolders::Outcome::overlaps: {
        // The Outcome does not say which folder was in the way, so it is searched for again in the
        // current list.
        const QString other = LibraryFolders::overlapping(folders(), folder);
        const QHash<QString, QString> values{{QStringLiteral("X"), folder}, {QStringLiteral("Y"), other}};
        const QString text = StringExtensions::fillPlaceholders(texts().FOLDER_OVERLAPS_X_Y, values);
        co_await Dialogs::instance().showMessage(texts().WARNING, text);
        break;
    }
    case LibraryFolders::Outcome::notStored:
        co_await showFailure(texts().SETTINGS_NOT_SAVED);
        break;
    case LibraryFolders::Outcome::failed:
        co_await showFailure(texts().LIBRARY_NOT_CHANGED);
        break;
    }
    emit changed();
}

QCoro::Task<> MediaLibrarySettings::addFolder()
{
    // The object may be deleted while a dialog or the library is awaited. The guarded pointer
    // turns null then, and it is tested before members are used again.
    QPointer<MediaLibrarySettings> self(this);
    if (co_await refuseWhileScanning())
        co_return;
    const std::optional<QString> chosen = co_await Dialogs::instance().pickDirectory();
    // A closed picker or an empty path ends the action without a message.
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    // A scan may have started while the picker was open: the operation asks
    // the library again and changes nothing when it refuses.
    const LibraryFolders::Outcome outcome = co_await LibraryFolders::add(configuration(), *m_library, *chosen);
    // The path is shown in the normalized form that LibraryFolders::add worked with.
    if (self)
        co_await showOutcome(outcome, medialibrary::normalizePath(*chosen));
}

QCoro::Task<> MediaLibrarySettings::removeFolder(QString folder)
{
    QPointer<MediaLibrarySettings> self(this);
    if (co_await refuseWhileScanning())
        co_return;
    // The library must keep at least one folder: with two, one may go; with one, the user gets a
    // warning and nothing changes.
    if (folders().size() <= 1) {
        co_await Dialogs::instance().showMessage(texts().WARNING, texts().LAST_DIRECTORY_REMOVED);
        co_return;
    }
    const LibraryFolders::Outcome outcome = co_await LibraryFolders::remove(configuration(), *m_library, folder);
    if (self)
        co_await showOutcome(outcome, folder);
}

QCoro::Task<> MediaLibrarySettings::refresh()
{
    if (co_await refuseWhileScanning())
        co_return;
    // Only a failure opens a dialog here; a refresh that succeeds ends silently.
    bool failed = false;
    try {
        co_await m_library->refresh();
    } catch (...) {
        platform::printError(lcMediaLibrarySettings(), QStringLiteral("refresh"), std::current_exception());
        failed = true;
    }
    if (failed)
        co_await showFailure(texts().LIBRARY_NOT_CHANGED);
}

QCoro::Task<> MediaLibrarySettings::reindex()
{
    if (co_await refuseWhileScanning())
        co_return;
    // The warning text has a placeholder for the refresh action; it is filled with that action's
    // label, in quotes, so that both stay the same in each language.
    const QString text = StringExtensions::fillPlaceholders(
        texts().REINDEX_WARNING,
        {{QStringLiteral("REFRESH"), QLatin1Char('"') + rendering::label(texts().REFRESH) + QLatin1Char('"')}});
    const bool confirmed = co_await Dialogs::instance().showConfirmation(
        texts().WARNING, text, rendering::label(texts().PROCEED), rendering::label(texts().CANCEL));
    if (!confirmed)
        co_return;
    // Asked a second time because the confirmation can stay open for long, and a scan may have
    // begun in the meantime.
    if (co_await refuseWhileScanning())
        co_return;
    bool failed = false;
    try {
        co_await m_library->reindex();
    } catch (...) {
        platform::printError(lcMediaLibrarySettings(), QStringLiteral("reindex"), std::current_exception());
        failed = true;
    }
    if (failed)
        co_await showFailure(texts().LIBRARY_NOT_CHANGED);
}

QList<int> MediaLibrarySettings::albumParameters() const
{
    AlbumGroupingParameters parameters = m_library ? m_library->albumGroupingParameters() : AlbumGroupingParameters{};
    // An empty grouping means all three parameters, both here and in applyAlbumParameters, so the
    // dialog does not start with nothing selected.
    if (parameters.isEmpty())
        parameters = {AlbumGroupingParameter::album, AlbumGroupingParameter::albumArtist, AlbumGroupingParameter::year};
    QList<int> result;
    // Walking a fixed list makes the order of the result independent of how the grouping container
    // is ordered.
    for (AlbumGroupingParameter parameter :
         {AlbumGroupingParameter::album, AlbumGroupingParameter::albumArtist, AlbumGroupingParameter::year}) {
        if (parameters.contains(parameter))
            result << int(parameter);
    }
    return result;
}

QCoro::Task<> MediaLibrarySettings::applyAlbumParameters(QList<int> parameters)
{
    if (co_await refuseWhileScanning())
        co_return;
    AlbumGroupingParameters chosen;
    for (int value : parameters) {
        // Numbers come from QML, so they are checked before the cast; year is taken as the highest
        // enumerator. A list of just 99 ends up empty and is then replaced by all three.
        if (value >= 0 && value <= int(AlbumGroupingParameter::year))
            chosen.insert(AlbumGroupingParameter(value));
    }
    if (chosen.isEmpty())
        chosen = {AlbumGroupingParameter::album, AlbumGroupingParameter::albumArtist, AlbumGroupingParameter::year};
    ConfigurationChanges changes;
    changes.mediaLibraryAlbumGroupingParameters = chosen;
    // If storing fails, the library keeps its old grouping; store has already shown the error.
    if (!co_await store(QStringLiteral("storing the album grouping"), std::move(changes))) {
        co_return;
    }
    bool failed = false;
    try {
        // When this throws, the setting is already stored and stays so; the user is told that the
        // library did not take it.
        co_await m_library->setAlbumGroupingParameters(chosen);
    } catch (...) {
        platform::printError(lcMediaLibrarySettings(), QStringLiteral("applying the album grouping"), std::current_exception());
        failed = true;
    }
    if (failed)
        co_await showFailure(texts().LIBRARY_NOT_CHANGED);
    emit changed();
}

QCoro::Task<> MediaLibrarySettings::editMinimumFileSize()
{
    QPointer<MediaLibrarySettings> self(this);
    if (co_await refuseWhileScanning())
        co_return;
    QStringList captions;
    for (qint64 size : kFileSizePresets)
        captions << fileSizeLabel(size);
    // indexOf gives -1 for a size that is not a preset, and the dialog then opens without a
    // preselected entry.
    const qsizetype current = kFileSizePresets.indexOf(m_library->minimumFileSize());
    const std::optional<int> chosen = co_await Dialogs::instance().showSelection(
        texts().EDIT_MINIMUM_FILE_SIZE, captions, current >= 0 ? std::optional<int>(int(current)) : std::nullopt);
    // The index is checked before it is used on the preset list. Entry 3, for example, stands for
    // 2097152 bytes, captioned "2 MB".
    if (!self || !chosen || *chosen < 0 || *chosen >= kFileSizePresets.size())
        co_return;
    // The selection dialog was open for an unknown time, so the scan check is repeated before
    // anything is stored.
    if (co_await refuseWhileScanning())
        co_return;
    const qint64 size = kFileSizePresets.at(*chosen);
    // Both steps are awaited: the stored and the applied size never differ
    // without the user being told.
    ConfigurationChanges changes;
    changes.mediaLibraryMinimumFileSize = size;
    if (!co_await store(QStringLiteral("storing the minimum file size"), std::move(changes))) {
        co_return;
    }
    bool failed = false;
    try {
        co_await m_library->setMinimumFileSize(size);
    } catch (...) {
        platform::printError(lcMediaLibrarySettings(), QStringLiteral("applying the minimum file size"), std::current_exception());
        failed = true;
    }
    if (failed)
        co_await showFailure(texts().LIBRARY_NOT_CHANGED);
    if (self)
        emit changed();
}

QVariantList MediaLibrarySettings::visibleTabRows() const
{
    MediaLibraryTabs visible = configuration().mediaLibraryVisibleTabs();
    // An empty stored list stands for all tabs visible, so every row is then selected.
    if (visible.isEmpty())
        visible = allTabs();
    // First the stored tabs without duplicates, then the rest. Stored tracks, albums, tracks gives
    // tracks, albums, artists, genres, folders, playlists, with only the first two selected.
    QList<MediaLibraryTab> order;
    for (MediaLibraryTab tab : std::as_const(visible)) {
        if (!order.contains(tab))
            order << tab;
    }
    for (MediaLibraryTab tab : allTabs()) {
        if (!order.contains(tab))
            order << tab;
    }
    QVariantList rows;
    for (MediaLibraryTab tab : std::as_const(order)) {
        // These keys are the contract with QML: applyVisibleTabs reads "tab" and "selected" back
        // from the same maps.
        rows << QVariantMap{{QStringLiteral("tab"), int(tab)},
                            {QStringLiteral("label"), tabLabel(tab)},
                            {QStringLiteral("selected"), visible.contains(tab)}};
    }
    return rows;
}

QVariantList MediaLibrarySettings::moveRow(const QVariantList &rows, int from, int to)
{
    QVariantList result = rows;
    // An index outside the list, or a move onto itself, gives the rows back unchanged. Otherwise
    // moving 0 to 2 in A, B, C, D gives B, C, A, D.
    if (from < 0 || from >= result.size() || to < 0 || to >= result.size() || from == to)
        return result;
    // to is the row's index after the move (Qt's convention), not a gap.
    result.move(from, to);
    return result;
}

QCoro::Task<> MediaLibrarySettings::applyVisibleTabs(QVariantList rows)
{
    // If no row is selected, the stored list is empty, which visibleTabRows reads as all tabs
    // visible.
    MediaLibraryTabs tabs;
    for (const QVariant &row : std::as_const(rows)) {
        const QVariantMap map = row.toMap();
        // A row without a "tab" entry becomes -1 and is dropped by the range check, as are numbers
        // from allTabs().size() upward. A repeated tab is kept only at its first place.
        const int tab = map.value(QStringLiteral("tab"), -1).toInt();
        if (map.value(QStringLiteral("selected")).toBool() && tab >= 0 && tab < allTabs().size()
            && !tabs.contains(MediaLibraryTab(tab)))
            tabs << MediaLibraryTab(tab);
    }
    ConfigurationChanges changes;
    changes.mediaLibraryVisibleTabs = tabs;
    if (!co_await store(QStringLiteral("storing the visible tabs"), std::move(changes))) {
        co_return;
    }
    // Runs only after a successful store, so that the frame can build its tabs from the new
    // setting.
    LibraryFrame::instance().reloadTabs();
}

QCoro::Task<> MediaLibrarySettings::setRefreshUponStart(bool value)
{
    // Only the configuration changes here, not the library, so this and the next two setters work
    // during a scan as well.
    ConfigurationChanges changes;
    changes.mediaLibraryRefreshUponStart = value;
    if (!co_await store(QStringLiteral("storing the start-up scan"), std::move(changes))) {
        co_return;
    }
    emit changed();
}

QCoro::Task<> MediaLibrarySettings::setCoverFallback(bool value)
{
    ConfigurationChanges changes;
    changes.mediaLibraryCoverFallback = value;
    if (!co_await store(QStringLiteral("storing the cover fallback"), std::move(changes))) {
        co_return;
    }
    emit changed();
}

QCoro::Task<> MediaLibrarySettings::setArtistImages(bool value)
{
    ConfigurationChanges changes;
    changes.mediaLibraryArtistImages = value;
    if (!co_await store(QStringLiteral("storing the artist pictures"), std::move(changes))) {
        // Nothing was stored, but the signal still goes out so that a switch bound to artistImages
        // reads the unchanged value again.
        emit changed();
        co_return;
    }
    // Every picture is looked up again: artist pictures appear, or give way
    // to the default picture, at once.
    if (ArtistImageNotifier::isInitialized())
        ArtistImageNotifier::instance().settingChanged();
    else
        CoverResolver::instance().clear();
    emit changed();
}

QCoro::QmlTask MediaLibrarySettings::add()
{
    // The lambda captures nothing on purpose: it is gone when this function returns, while its
    // coroutine may still be suspended. Parameters are copied into the coroutine's frame and stay
    // valid, which captures would not. The wrappers below are built the same way.
    return [](MediaLibrarySettings *self) -> QCoro::Task<QVariant> {
        co_await self->addFolder();
        co_return QVariant();
    }(this);
}

QCoro::QmlTask MediaLibrarySettings::remove(const QString &folder)
{
    // folder is taken by value, because the caller's string behind the const reference may be gone
    // before the coroutine resumes.
    return [](MediaLibrarySettings *self, QString folder) -> QCoro::Task<QVariant> {
        co_await self->removeFolder(folder);
        co_return QVariant();
    }(this, folder);
}

QCoro::QmlTask MediaLibrarySettings::rescan()
{
    return [](MediaLibrarySettings *self) -> QCoro::Task<QVariant> {
        co_await self->refresh();
        co_return QVariant();
    }(this);
}

QCoro::QmlTask MediaLibrarySettings::rebuild()
{
    // The returned task finishes only after the confirmation and the reindexing, so QML can wait
    // for it before enabling its controls again.
    return [](MediaLibrarySettings *self) -> QCoro::Task<QVariant> {
        co_await self->reindex();
        co_return QVariant();
    }(this);
}

QCoro::QmlTask MediaLibrarySettings::storeAlbumParameters(const QList<int> &parameters)
{
    // The list is copied into the frame for the same reason as the folder in remove.
    return [](MediaLibrarySettings *self, QList<int> parameters) -> QCoro::Task<QVariant> {
        co_await self->applyAlbumParameters(parameters);
        co_return QVariant();
    }(this, parameters);
}

QCoro::QmlTask MediaLibrarySettings::chooseMinimumFileSize()
{
    return [](MediaLibrarySettings *self) -> QCoro::Task<QVariant> {
        co_await self->editMinimumFileSize();
        co_return QVariant();
    }(this);
}

QCoro::QmlTask MediaLibrarySettings::storeVisibleTabs(const QVariantList &rows)
{
    // The rows are a copy, so edits QML makes to its list while the store is awaited do not affect
    // what is saved.
    return [](MediaLibrarySettings *self, QVariantList rows) -> QCoro::Task<QVariant> {
        co_await self->applyVisibleTabs(rows);
        co_return QVariant();
    }(this, rows);
}

QCoro::QmlTask MediaLibrarySettings::storeSwitch(const QString &name, bool value)
{
    // The names match the boolean properties of this class. An unknown name is logged and changes
    // nothing, and the task still completes normally, so QML gets no error from a misspelled
    // switch.
    return [](MediaLibrarySettings *self, QString name, bool value) -> QCoro::Task<QVariant> {
        if (name == QLatin1String("refreshUponStart"))
            co_await self->setRefreshUponStart(value);
        else if (name == QLatin1String("coverFallback"))
            co_await self->setCoverFallback(value);
        else if (name == QLatin1String("artistImages"))
            co_await self->setArtistImages(value);
        else
            qCWarning(lcMediaLibrarySettings) << "no such switch:" << name;
        co_return QVariant();
    }(this, name, value);
}
