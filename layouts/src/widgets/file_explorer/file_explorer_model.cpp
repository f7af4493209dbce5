/*
 * Turns a location, held as segments, into rows. A change of location updates the history,
 * publishes the hooks and ends in showCurrent(), which takes the folder from the cache or has a
 * worker list it through startListing() and finishListing(). Every path ends in show(), the one
 * place that replaces the rows. A change of source, sorting or filtering goes through
 * scheduleRefresh() instead, which empties the cache first. Cells are built when a view first asks
 * for them and are kept by row number. The worker gets copies and touches no member.
 */
#include "layouts/src/widgets/file_explorer/file_explorer_model.h"

#include "layouts/src/widgets/file_explorer/file_explorer_hooks.h"

#include <QFutureWatcher>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Gives plain text the shape that a source's cells() returns, so both are read alike. Empty text
// gives an empty segment list, not a segment with empty text.
QVariantMap textCell(const QString &text)
{
    QVariantList segments;
    if (!text.isEmpty())
        segments.append(QVariantMap{{QStringLiteral("text"), text}});
    return {{QStringLiteral("segments"), segments}, {QStringLiteral("separator"), QStringLiteral(", ")}};
}

} // namespace

// setSegments() runs a whole location change here, but at the virtual root no listing starts, and
// with no root folders yet the rows stay as they are, so the model is not reset.
FileExplorerModel::FileExplorerModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_lister(&file_explorer::listDirectory)
{
    // The virtual root is the first location and the first history entry.
    setSegments({Segment{QString(), m_rootLabel}});
}

FileExplorerModel::~FileExplorerModel()
{
    FileExplorerHooks::instance().release(this);
}

int FileExplorerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.directories.size() + m_shown.files.size());
}

// Rows number the folders first and the files after them. With 2 folders and 3 files, row 1 is the
// second folder, row 3 is the second file (3 - 2 = 1), and row 5 gives an empty path.
QString FileExplorerModel::pathAt(int row) const
{
    const qsizetype folders = m_shown.directories.size();
    if (row < 0)
        return {};
    if (row < folders)
        return m_shown.directories.at(row);
    if (row - folders < m_shown.files.size())
        return m_shown.files.at(row - folders);
    return {};
}

bool FileExplorerModel::isDirectoryAt(int row) const
{
    return row >= 0 && row < m_shown.directories.size();
}

QVariantList FileExplorerModel::cellsAt(int row) const
{
    // Checked before index(), which gives an invalid index outside the rows; data() would then
    // have checkIndex() log a warning.
    if (row < 0 || row >= rowCount())
        return {};
    return data(index(row), CellsRole).toList();
}

QString FileExplorerModel::leadingAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return data(index(row), LeadingRole).toString();
}

QVariant FileExplorerModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const QString path = pathAt(row);
    const bool directory = isDirectoryAt(row);
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return file_explorer::baseName(path);
    case KeyRole:
        return path;
    case DirectoryRole:
        return directory;
    case LeadingRole:
        return directory || !m_source ? QString() : m_source->leading(path);
    default:
        break;
    }
    if (role != CellsRole && (role < Cell0Role || role >= Cell0Role + kMaxCells))
        return {};
    // m_cells is keyed by row number and filled from this const method, so it holds only for the
    // rows in m_shown. Code that replaces the rows or their content must clear it.
    auto cached = m_cells.constFind(row);
    if (cached == m_cells.constEnd()) {
        QVariantList cells;
        // Folders never reach the source and so always take the name fallback below.
        if (!directory && m_source)
            cells = m_source->cells(path, m_viewType);
        // An entry without content of its own shows its name.
        if (cells.isEmpty())
            cells.append(textCell(file_explorer::baseName(path)));
        cached = m_cells.insert(row, cells);
    }
    if (role == CellsRole)
        return *cached;
    const int column = role - Cell0Role;
    // A column past the row's cells gives a cell without text, so the role's value keeps its
    // shape: with 2 cells, cell1 is the second and cell5 is blank.
    return column < cached->size() ? cached->at(column) : QVariant(textCell(QString()));
}

QHash<int, QByteArray> FileExplorerModel::roleNames() const
{
    QHash<int, QByteArray> names{{KeyRole, "key"},          {NameRole, "name"},   {DirectoryRole, "isDirectory"},
                                 {LeadingRole, "leading"},  {CellsRole, "cells"}};
    // The column roles are the numbers that follow Cell0Role, so it has to stay last in the enum;
    // a role added after it would collide with cell1.
    for (int i = 0; i < kMaxCells; ++i)
        names.insert(Cell0Role + i, QByteArray("cell") + QByteArray::number(i));
    return names;
}

void FileExplorerModel::setSource(FileExplorerSource *source)
{
    if (m_source == source)
        return;
    // Cuts every connection from the old source, whose contentChanged() would otherwise go on
    // clearing this model's cells.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &FileExplorerSource::contentChanged, this, &FileExplorerModel::contentChanged);
    emit sourceChanged();
    scheduleRefresh();
}

void FileExplorerModel::setRootLabel(const QString &label)
{
    if (m_rootLabel == label)
        return;
    m_rootLabel = label;
    if (!m_segments.isEmpty())
        m_segments.first().label = label;
    // History entries carry their own copies of the label, and a step back would bring the old one
    // up again. Segments compare by value alone, so relabelling makes no entry differ from the
    // current location.
    for (QList<Segment> &entry : m_history) {
        if (!entry.isEmpty())
            entry.first().label = label;
    }
    emit segmentsChanged();
}

void FileExplorerModel::setRootDirectories(const QStringList &directories)
{
    if (m_rootDirectories == directories)
        return;
    m_rootDirectories = directories;
    emit rootDirectoriesChanged();
    // Only the virtual root shows these folders. Elsewhere they wait for the next visit, which
    // reads m_rootDirectories directly since the root is never cached.
    if (directory().isEmpty())
        showCurrent();
}

void FileExplorerModel::setViewType(int viewType)
{
    if (m_viewType == viewType)
        return;
    m_viewType = viewType;
    emit viewTypeChanged();
    // The view type affects only what cells() returns, so the folder is not listed again.
    contentChanged();
}

void FileExplorerModel::setSortType(int sortType)
{
    if (m_sortType == sortType)
        return;
    m_sortType = sortType;
    emit sortTypeChanged();
    // The number itself goes no further; the refresh asks the source for a new filter(), and its
    // sortValue sets the order.
    scheduleRefresh();
}

void FileExplorerModel::setSortAscending(bool ascending)
{
    if (m_sortAscending == ascending)
        return;
    m_sortAscending = ascending;
    emit sortAscendingChanged();
    scheduleRefresh();
}

void FileExplorerModel::setShowHiddenFiles(bool show)
{
    if (m_showHiddenFiles == show)
        return;
    m_showHiddenFiles = show;
    emit showHiddenFilesChanged();
    scheduleRefresh();
}

void FileExplorerModel::setReloadToken(double token)
{
    if (m_reloadToken == token)
        return;
    m_reloadToken = token;
    emit reloadTokenChanged();
    scheduleRefresh();
}

void FileExplorerModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
}

void FileExplorerModel::setLister(file_explorer::Lister lister)
{
    // An empty function brings back the file system. Listings already running keep the lister they
    // copied, and cached ones stay until a refresh.
    m_lister = lister ? std::move(lister) : file_explorer::Lister(&file_explorer::listDirectory);
}

QStringList FileExplorerModel::segmentLabels() const
{
    QStringList labels;
    labels.reserve(m_segments.size());
    for (const Segment &segment : m_segments)
        labels.append(segment.label);
    return labels;
}

QString FileExplorerModel::directory() const
{
    QStringList parts;
    for (const Segment &segment : m_segments) {
        if (!segment.value.isEmpty())
            parts.append(segment.value);
    }
    if (parts.isEmpty())
        return {};
    QString path = parts.takeFirst();
    for (const QString &part : std::as_const(parts)) {
        // A first segment such as "/" already ends in a slash: "/" and "home" give "/home", not
        // "//home", while "/data" and "music" give "/data/music".
        if (!path.endsWith(QLatin1Char('/')))
            path.append(QLatin1Char('/'));
        path.append(part);
    }
    return path;
}

void FileExplorerModel::navigateToPath(const QString &path)
{
    if (path.isEmpty())
        return;
    m_reverse = false;
    // From the virtual root the whole path becomes the segment, since a root folder may lie
    // anywhere. Below it only the last component is kept and directory() joins it on: in "/data",
    // "/data/music" adds "music". The path must therefore be a direct child of the current folder.
    const QString value = directory().isEmpty() ? path : file_explorer::baseName(path);
    QList<Segment> segments = m_segments;
    segments.append(Segment{value, file_explorer::baseName(value)});
    setSegments(std::move(segments));
}

void FileExplorerModel::navigateUp(int count)
{
    if (count <= 0)
        return;
    m_reverse = true;
    // At least the virtual root must remain. With 3 segments, a count of 1 or 2 shortens the list
    // and 3 asks for the page to be left.
    if (count < m_segments.size()) {
        setSegments(m_segments.mid(0, m_segments.size() - count));
        return;
    }
    // The location is unchanged, but m_reverse may not be, and this is its notify signal.
    emit segmentsChanged();
    emit backRequested();
}

bool FileExplorerModel::historyNavigateBack()
{
    if (m_historyIndex <= 0 || !m_active)
        return false;
    --m_historyIndex;
    // Makes onSegmentsChanged() leave the history alone, so the entries after the index survive
    // for a step forward. It is used up by the next location change, so it must be set right
    // before setSegments().
    m_skipHistory = true;
    m_reverse = true;
    setSegments(m_history.at(m_historyIndex));
    return true;
}

bool FileExplorerModel::historyNavigateForward()
{
    if (m_historyIndex >= m_history.size() - 1 || !m_active)
        return false;
    ++m_historyIndex;
    m_skipHistory = true;
    m_reverse = false;
    setSegments(m_history.at(m_historyIndex));
    return true;
}

void FileExplorerModel::setSegments(QList<Segment> segments)
{
    m_segments = std::move(segments);
    onSegmentsChanged();
}

void FileExplorerModel::onSegmentsChanged()
{
    if (m_skipHistory) {
        m_skipHistory = false;
    } else if (m_history.isEmpty() || m_historyIndex < 0 || m_history.at(m_historyIndex) != m_segments) {
        // A new location drops the entries ahead of the index, as in a web browser: with root, A,
        // B and the index on A, entering C leaves root, A, C and index 2. At the start the index
        // is -1 and nothing is erased.
        m_history.erase(m_history.begin() + (m_historyIndex + 1), m_history.end());
        m_history.append(m_segments);
        m_historyIndex = m_history.size() - 1;
    }
    publishHooks();
    emit segmentsChanged();
    showCurrent();
}

void FileExplorerModel::publishHooks()
{
    // The hooks are process-wide and may be called after this model is gone; the guarded pointer
    // then makes them return false.
    QPointer<FileExplorerModel> self(this);
    FileExplorerHooks::instance().publish(
        this, m_segments.size() > 1, [self] { return self && self->historyNavigateBack(); },
        [self] { return self && self->historyNavigateForward(); });
}

void FileExplorerModel::scheduleRefresh()
{
    // Property changes made together (a rebuild of the browser) give one
    // listing, made once they are all in.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    // With this as its context, the queued call is dropped if the model is destroyed first. The
    // flag is cleared before refresh(), so a change made by a listener during the refresh
    // schedules another one.
    QMetaObject::invokeMethod(this, [this] {
        m_refreshScheduled = false;
        refresh();
    }, Qt::QueuedConnection);
}

void FileExplorerModel::refresh()
{
    // Both steps come before showCurrent(), so the new listing carries the new generation.
    // Listings still running are not stopped; finishListing() drops their results.
    ++m_generation;
    m_cache.clear();
    showCurrent();
}

void FileExplorerModel::showCurrent()
{
    const QString path = directory();
    if (path.isEmpty()) {
        // The virtual root: the caller's folders as given.
        FileExplorerListing root;
        root.directories = m_rootDirectories;
        show(path, root, false);
        return;
    }
    const auto cached = m_cache.constFind(path);
    if (cached != m_cache.constEnd() && cached->finished) {
        show(path, cached->listing, false);
        return;
    }
    // An unfinished entry means a worker is already on this folder, so leaving and coming back
    // starts no second one. startListing() inserts into m_cache, so cached must not be read after
    // this.
    if (cached == m_cache.constEnd())
        startListing(path);
    // A new folder shows nothing until its listing is in; the folder shown
    // keeps its rows while it is listed again.
    if (m_shownPath != path)
        show(path, {}, true);
    else
        setLoading(true);
}

void FileExplorerModel::startListing(const QString &path)
{
    // The path and the generation are taken now: the result belongs to this
    // folder and this state of the cache, wherever the user is when it ends.
    const quint64 generation = m_generation;
    m_cache.insert(path, CacheEntry{generation, false, {}});
    // The filter and the settings are copied on the model's thread, because the source and the
    // members may change while the worker runs.
    const FileExplorerFilter filter = m_source ? m_source->filter() : FileExplorerFilter{};
    const file_explorer::Lister lister = m_lister;
    const bool showHidden = m_showHiddenFiles;
    const bool ascending = m_sortAscending;
    auto *watcher = new QFutureWatcher<FileExplorerListing>(this);
    // Connected before setFuture(), so that even a listing that ends at once is noticed. The
    // watcher is a child of the model: if the model goes first, the result reaches no one.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, generation] {
        watcher->deleteLater();
        finishListing(path, generation, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([lister, path, filter, showHidden, ascending] {
        return file_explorer::order(lister(path), filter, showHidden, ascending);
    }));
}

void FileExplorerModel::finishListing(const QString &path, quint64 generation, const FileExplorerListing &listing)
{
    const auto entry = m_cache.find(path);
    // The cache was emptied since this listing started (a refresh): a newer
    // listing of the folder is on its way, or will be made on the next visit.
    if (entry == m_cache.end() || entry->generation != generation || entry->finished)
        return;
    // Kept even when the user has moved on, so the next visit finds it. A failed listing is kept
    // as well, and the folder is tried again only after a refresh.
    entry->finished = true;
    entry->listing = listing;
    if (directory() == path)
        show(path, listing, false);
}

void FileExplorerModel::show(const QString &path, const FileExplorerListing &listing, bool loading)
{
    // An equal listing of the same folder causes no reset, so after a refresh that found nothing
    // new the views keep their state.
    if (m_shownPath != path || m_shown != listing) {
        beginResetModel();
        m_shownPath = path;
        m_shown = listing;
        m_cells.clear();
        endResetModel();
        ++m_revision;
        emit listingChanged();
        emit revisionChanged();
    }
    // Comes after the rows, so whoever reacts to the end of loading already finds them in place.
    setLoading(loading);
}

void FileExplorerModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void FileExplorerModel::contentChanged()
{
    m_cells.clear();
    const int rows = rowCount();
    // The rows stay, so no reset is needed; without a list of roles the signal covers all of them.
    // An empty model has no valid index to report.
    if (rows > 0)
        emit dataChanged(index(0), index(rows - 1));
    ++m_revision;
    emit revisionChanged();
}
