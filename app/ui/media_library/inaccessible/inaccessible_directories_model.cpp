/*
 * Finds library folders that cannot be read and drives the page listing them. At start
 * showIfRequired() pushes the route with the missing folders in its extra, and setExtra() turns
 * them into rows. From then on runCheck() refreshes the rows, and runRemove() drops a folder and
 * ends in a check. The file-wide s_scanPending links the two phases: it is set when the page is
 * pushed and cleared by the check that finds every folder back. The coroutines hold a QPointer to
 * the model because the page can close while they wait.
 */
#include "inaccessible_directories_model.h"

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/ui/settings/library_folders.h"
#include "app/utils/dialogs/dialogs.h"
#include "platform/async.h"

#include <QLoggingCategory>
#include <QSharedPointer>

Q_LOGGING_CATEGORY(lcInaccessible, "sonarell.inaccessible")

namespace {

// Set when start-up skipped its scan because folders were missing.
bool s_scanPending = false;

} // namespace

InaccessibleDirectoriesModel::InaccessibleDirectoriesModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

bool InaccessibleDirectoriesModel::scanPending()
{
    return s_scanPending;
}

QCoro::Task<bool> InaccessibleDirectoriesModel::showIfRequired(bool scanWhenBack, std::chrono::milliseconds bound)
{
    if (!ApplicationMediaLibrary::isInitialized())
        co_return false;
    const QStringList folders = ApplicationMediaLibrary::instance().directories();
    const QStringList missing = co_await LibraryFolders::missing(folders, bound);
    if (missing.isEmpty())
        co_return false;
    qCInfo(lcInaccessible).noquote() << "Library folders that cannot be read:" << missing.join(QStringLiteral(", "));
    auto extra = QSharedPointer<InaccessibleDirectoriesPathExtra>::create();
    extra->directories = missing;
    if (!Router::instance().push(QStringLiteral("/inaccessible-directories"), extra))
        co_return false;
    // Set only once the page is pushed, because it is the page's check that later starts the scan.
    s_scanPending = scanWhenBack;
    co_return true;
}

void InaccessibleDirectoriesModel::setExtra(QObject *extra)
{
    if (m_extra == extra)
        return;
    m_extra = extra;
    // A null extra or one of another type is stored, but the rows stay as they were.
    if (auto *directories = qobject_cast<InaccessibleDirectoriesPathExtra *>(extra))
        setDirectories(directories->directories);
    emit extraChanged();
}

void InaccessibleDirectoriesModel::setDirectories(const QStringList &directories)
{
    // A check that finds the same folders causes no model reset, so views keep their rows.
    if (m_directories == directories)
        return;
    beginResetModel();
    m_directories = directories;
    endResetModel();
    // Also the notify signal of count, which reads rowCount().
    emit directoriesChanged();
}

void InaccessibleDirectoriesModel::setRefreshing(bool value)
{
    if (m_refreshing == value)
        return;
    m_refreshing = value;
    emit refreshingChanged();
}

void InaccessibleDirectoriesModel::setRemoving(bool value)
{
    if (m_removing == value)
        return;
    m_removing = value;
    emit removingChanged();
}

int InaccessibleDirectoriesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_directories.size());
}

QVariant InaccessibleDirectoriesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_directories.size())
        return {};
    switch (role) {
    // The key is the position, not the folder: once row 0 goes, the former row 1 has key "0".
    case KeyRole: return QString::number(index.row());
    case FolderRole:
    case ActionRole:
    case Qt::DisplayRole: return m_directories.at(index.row());
    default: return {};
    }
}

QHash<int, QByteArray> InaccessibleDirectoriesModel::roleNames() const
{
    return {{KeyRole, "key"}, {FolderRole, "folder"}, {ActionRole, "action"}};
}

void InaccessibleDirectoriesModel::check()
{
    platform::runDetached(runCheck(), QStringLiteral("missing folders: check"));
}

void InaccessibleDirectoriesModel::remove(const QString &folder)
{
    platform::runDetached(runRemove(folder), QStringLiteral("missing folders: remove"));
}

QCoro::Task<> InaccessibleDirectoriesModel::runCheck()
{
    // The flag is set before the first wait, so an overlapping call returns here.
    if (m_refreshing || !ApplicationMediaLibrary::isInitialized())
        co_return;
    QPointer<InaccessibleDirectoriesModel> self(this);
    setRefreshing(true);
    QStringList missing;
    try {
        missing = co_await LibraryFolders::missing(ApplicationMediaLibrary::instance().directories());
    } catch (...) {
        // The rows keep their last known state, and clearing the flag lets a later check start.
        platform::printError(lcInaccessible(), QStringLiteral("check"), std::current_exception());
        if (self)
            setRefreshing(false);
        co_return;
    }
    if (!self)
        co_return;
    // Rows first, then the flag: whoever waits for refreshing to end sees the new list.
    setDirectories(missing);
    setRefreshing(false);
    if (!missing.isEmpty())
        co_return;
    // Every folder is back: the scan start-up skipped runs now.
    if (s_scanPending) {
        // Cleared before the scan starts, so a further check cannot start it twice.
        s_scanPending = false;
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        if (!LibraryFolders::busy(library))
            platform::runDetached(library.refresh(), QStringLiteral("scan once the folders are back"));
    }
    // Comes last, as the page may leave in response; no member is touched afterwards.
    emit allFound();
}

// The folder is taken by value, since the coroutine outlives the reference given to remove().
QCoro::Task<> InaccessibleDirectoriesModel::runRemove(QString folder)
{
    if (m_removing || !ApplicationMediaLibrary::isInitialized() || !Configuration::hasInstance())
        co_return;
    QPointer<InaccessibleDirectoriesModel> self(this);
    setRemoving(true);
    // Texts and dialogs belong to singletons, so a message can still appear after the page has
    // closed.
    const Localization &texts = Localization::instance();
    const LibraryFolders::Outcome outcome =
        co_await LibraryFolders::remove(Configuration::instance(), ApplicationMediaLibrary::instance(), folder);
    // A finished removal and an overlap go on silently; the other outcomes wait until their
    // message is dismissed.
    switch (outcome) {
    case LibraryFolders::Outcome::done:
    case LibraryFolders::Outcome::overlaps:
        break;
    case LibraryFolders::Outcome::scanning:
        co_await Dialogs::instance().showMessage(texts.WARNING, texts.MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE);
        break;
    case LibraryFolders::Outcome::notStored:
        co_await Dialogs::instance().showMessage(texts.ERROR, texts.SETTINGS_NOT_SAVED);
        break;
    case LibraryFolders::Outcome::failed:
        co_await Dialogs::instance().showMessage(texts.ERROR, texts.LIBRARY_NOT_CHANGED);
        break;
    }
    if (!self)
        co_return;
    // Runs after every outcome, with m_removing still set so that no second removal starts
    // meanwhile. The check may close the page, hence the test of self after it.
    co_await runCheck();
    if (self)
        setRemoving(false);
}
