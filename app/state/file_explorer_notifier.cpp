/*
 * Keeps four view settings in memory for QML and mirrors them to a Configuration. read() pulls
 * values from the store into the fields, and the set methods push the other way: field first, then
 * signal, then store. The choose methods are the QML entry points, which check indices and start
 * the matching setter without waiting for it. All of them find the store through configuration(),
 * and with no store the fields still work but nothing is saved.
 */
#include "app/state/file_explorer_notifier.h"

#include "app/core/configuration/configuration.h"
#include "platform/async.h"

#include <QQmlEngine>

FileExplorerNotifier::FileExplorerNotifier(QObject *parent)
    : QObject(parent)
{
}

FileExplorerNotifier &FileExplorerNotifier::instance()
{
    // Made on the first call and never deleted. The values are read before the first caller gets
    // the object, provided a store exists by then.
    static FileExplorerNotifier *notifier = [] {
        auto *made = new FileExplorerNotifier(nullptr);
        made->read();
        return made;
    }();
    return *notifier;
}

FileExplorerNotifier *FileExplorerNotifier::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine could take ownership and delete an object that C++ code still
    // uses.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

// A store that was set explicitly wins over the application's. The check of hasInstance() lets the
// notifier be used before there is a Configuration, and callers must handle null.
Configuration *FileExplorerNotifier::configuration() const
{
    if (m_configuration)
        return m_configuration;
    return Configuration::hasInstance() ? &Configuration::instance() : nullptr;
}

void FileExplorerNotifier::setConfiguration(Configuration *configuration)
{
    // Passing null goes back to the application's store, if there is one.
    m_configuration = configuration;
    read();
}

void FileExplorerNotifier::read()
{
    const Configuration *store = configuration();
    if (!store)
        return;
    // The four values are fetched before the first signal goes out, so a handler that writes to
    // the store cannot mix old and new values in this pass.
    const auto viewType = store->mediaLibraryFolderFileExplorerViewType();
    const auto sortType = store->mediaLibraryFolderFileExplorerSortType();
    const bool ascending = store->mediaLibraryFolderFileExplorerSortAscending();
    const bool hidden = store->mediaLibraryFolderFileExplorerShowHiddenFiles();
    if (viewType != m_viewType) {
        m_viewType = viewType;
        emit viewTypeChanged();
    }
    if (sortType != m_sortType) {
        m_sortType = sortType;
        emit sortTypeChanged();
    }
    if (ascending != m_sortAscending) {
        m_sortAscending = ascending;
        emit sortAscendingChanged();
    }
    if (hidden != m_showHiddenFiles) {
        m_showHiddenFiles = hidden;
        emit showHiddenFilesChanged();
    }
}

// A QCoro task starts running at the call, so the field and the signal are up to date before the
// caller gets the task back. The other setters work the same way.
QCoro::Task<> FileExplorerNotifier::setViewType(FileExplorerViewType viewType)
{
    if (viewType != m_viewType) {
        m_viewType = viewType;
        emit viewTypeChanged();
    }
    // The value is stored even when the field already held it, so choosing it again repeats a
    // write that failed.
    Configuration *store = configuration();
    if (!store)
        co_return;
    ConfigurationChanges changes;
    changes.mediaLibraryFolderFileExplorerViewType = viewType;
    co_await store->set(std::move(changes));
}

QCoro::Task<> FileExplorerNotifier::setSortType(FileExplorerSortType sortType)
{
    if (sortType != m_sortType) {
        m_sortType = sortType;
        emit sortTypeChanged();
    }
    Configuration *store = configuration();
    if (!store)
        co_return;
    ConfigurationChanges changes;
    changes.mediaLibraryFolderFileExplorerSortType = sortType;
    co_await store->set(std::move(changes));
}

QCoro::Task<> FileExplorerNotifier::setSortAscending(bool ascending)
{
    if (ascending != m_sortAscending) {
        m_sortAscending = ascending;
        emit sortAscendingChanged();
    }
    Configuration *store = configuration();
    if (!store)
        co_return;
    ConfigurationChanges changes;
    changes.mediaLibraryFolderFileExplorerSortAscending = ascending;
    co_await store->set(std::move(changes));
}

QCoro::Task<> FileExplorerNotifier::setShowHiddenFiles(bool show)
{
    if (show != m_showHiddenFiles) {
        m_showHiddenFiles = show;
        emit showHiddenFilesChanged();
    }
    Configuration *store = configuration();
    if (!store)
        co_return;
    ConfigurationChanges changes;
    changes.mediaLibraryFolderFileExplorerShowHiddenFiles = show;
    co_await store->set(std::move(changes));
}

void FileExplorerNotifier::chooseViewType(int viewType)
{
    // The cast below does not check its input, so an index such as 2 or -1 must stop here. The
    // bound names the last enumerator and has to move if another is added after it.
    if (viewType < 0 || viewType > int(FileExplorerViewType::grid))
        return;
    platform::runDetached(setViewType(FileExplorerViewType(viewType)), QStringLiteral("storing the folders view type"));
}

void FileExplorerNotifier::chooseSortType(int sortType)
{
    if (sortType < 0 || sortType > int(FileExplorerSortType::timestamp))
        return;
    platform::runDetached(setSortType(FileExplorerSortType(sortType)), QStringLiteral("storing the folders sort"));
}

void FileExplorerNotifier::chooseSortAscending(bool ascending)
{
    platform::runDetached(setSortAscending(ascending), QStringLiteral("storing the folders sort direction"));
}

void FileExplorerNotifier::chooseShowHiddenFiles(bool show)
{
    platform::runDetached(setShowHiddenFiles(show), QStringLiteral("storing the folders hidden-file choice"));
}
