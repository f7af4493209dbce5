#pragma once

#include "layouts/src/widgets/file_explorer/file_explorer_listing.h"
#include "layouts/src/widgets/file_explorer/file_explorer_source.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

// The folder browser's model: the current location as a list of segments
// from a virtual root (whose children are the caller's root folders) down
// through real folders, the browser's own back/forward history, and the
// current folder's listing as rows (its folders first, then its files).
//
// Each folder is listed once, on a worker thread: the listing itself, the
// caller's filter and the ordering all run there, so a slow or network
// folder never blocks the interface; the listing is cached until a refresh.
// A listing is stored only under the folder it was made for and only while
// no refresh has emptied the cache since it started; older ones are dropped.
//
// The model publishes the process-wide hooks (FileExplorerHooks) when it is
// made and whenever its location changes, and resets them when it goes away
// only while they are still its own.
class FileExplorerModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(FileExplorerSource *source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    Q_PROPERTY(QString rootLabel READ rootLabel WRITE setRootLabel NOTIFY segmentsChanged FINAL)
    Q_PROPERTY(QStringList rootDirectories READ rootDirectories WRITE setRootDirectories NOTIFY rootDirectoriesChanged FINAL)
    // 0 list, 1 grid: only handed to the source's cells().
    Q_PROPERTY(int viewType READ viewType WRITE setViewType NOTIFY viewTypeChanged FINAL)
    // Not interpreted; a change lists the folder again.
    Q_PROPERTY(int sortType READ sortType WRITE setSortType NOTIFY sortTypeChanged FINAL)
    Q_PROPERTY(bool sortAscending READ sortAscending WRITE setSortAscending NOTIFY sortAscendingChanged FINAL)
    Q_PROPERTY(bool showHiddenFiles READ showHiddenFiles WRITE setShowHiddenFiles NOTIFY showHiddenFilesChanged FINAL)
    // Any change lists the current folder again and forgets the others.
    Q_PROPERTY(double reloadToken READ reloadToken WRITE setReloadToken NOTIFY reloadTokenChanged FINAL)
    // The page that holds the browser is the one shown: history steps work
    // only then.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged FINAL)

    Q_PROPERTY(QStringList segmentLabels READ segmentLabels NOTIFY segmentsChanged FINAL)
    Q_PROPERTY(int segmentCount READ segmentCount NOTIFY segmentsChanged FINAL)
    // The current folder's path; empty at the virtual root.
    Q_PROPERTY(QString directory READ directory NOTIFY segmentsChanged FINAL)
    // The last move went up or back.
    Q_PROPERTY(bool reverse READ reverse NOTIFY segmentsChanged FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged FINAL)
    // The current folder could not be read.
    Q_PROPERTY(bool failed READ failed NOTIFY listingChanged FINAL)
    // The listing shown: folders and files, in display order.
    Q_PROPERTY(QStringList files READ files NOTIFY listingChanged FINAL)
    Q_PROPERTY(QStringList directories READ directories NOTIFY listingChanged FINAL)
    Q_PROPERTY(int fileCount READ fileCount NOTIFY listingChanged FINAL)
    Q_PROPERTY(int directoryCount READ directoryCount NOTIFY listingChanged FINAL)
    // Grows whenever the rows or their content change: views that read rows
    // through pathAt/cellsAt read them again.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged FINAL)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        DirectoryRole,
        LeadingRole,
        CellsRole,
        Cell0Role,
    };
    Q_ENUM(Role)
    // Column roles cell0 ... cell7.
    static constexpr int kMaxCells = 8;

    struct Segment
    {
        // "" for the virtual root, the root folder's path for the first real
        // segment, a folder name below.
        QString value;
        QString label;
        bool operator==(const Segment &other) const { return value == other.value; }
    };

    explicit FileExplorerModel(QObject *parent = nullptr);
    ~FileExplorerModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    FileExplorerSource *source() const { return m_source; }
    void setSource(FileExplorerSource *source);
    QString rootLabel() const { return m_rootLabel; }
    void setRootLabel(const QString &label);
    QStringList rootDirectories() const { return m_rootDirectories; }
    void setRootDirectories(const QStringList &directories);
    int viewType() const { return m_viewType; }
    void setViewType(int viewType);
    int sortType() const { return m_sortType; }
    void setSortType(int sortType);
    bool sortAscending() const { return m_sortAscending; }
    void setSortAscending(bool ascending);
    bool showHiddenFiles() const { return m_showHiddenFiles; }
    void setShowHiddenFiles(bool show);
    double reloadToken() const { return m_reloadToken; }
    void setReloadToken(double token);
    bool active() const { return m_active; }
    void setActive(bool active);

    // Lists folders with this instead of the file system (tests, benchmarks).
    void setLister(file_explorer::Lister lister);

    const QList<Segment> &segments() const { return m_segments; }
    QStringList segmentLabels() const;
    int segmentCount() const { return int(m_segments.size()); }
    QString directory() const;
    bool reverse() const { return m_reverse; }
    bool loading() const { return m_loading; }
    bool failed() const { return m_shown.failed; }
    QStringList files() const { return m_shown.files; }
    QStringList directories() const { return m_shown.directories; }
    int fileCount() const { return int(m_shown.files.size()); }
    int directoryCount() const { return int(m_shown.directories.size()); }
    const FileExplorerListing &listing() const { return m_shown; }
    int revision() const { return m_revision; }

    const QList<QList<Segment>> &history() const { return m_history; }
    qsizetype historyIndex() const { return m_historyIndex; }

    Q_INVOKABLE QString pathAt(int row) const;
    Q_INVOKABLE bool isDirectoryAt(int row) const;
    // The row's cells and picture, as the roles give them.
    Q_INVOKABLE QVariantList cellsAt(int row) const;
    Q_INVOKABLE QString leadingAt(int row) const;

    // Enters a folder of the current listing (its full path).
    Q_INVOKABLE void navigateToPath(const QString &path);
    // Goes up count folders. Nothing for a count of 0 or less; a count that
    // reaches past the first segment leaves the location as it is and emits
    // backRequested() (the page itself should go).
    Q_INVOKABLE void navigateUp(int count = 1);
    // The history's steps: true when they moved.
    Q_INVOKABLE bool historyNavigateBack();
    Q_INVOKABLE bool historyNavigateForward();
    // Lists the current folder again now and forgets all other listings.
    Q_INVOKABLE void refresh();

signals:
    void sourceChanged();
    void rootDirectoriesChanged();
    void viewTypeChanged();
    void sortTypeChanged();
    void sortAscendingChanged();
    void showHiddenFilesChanged();
    void reloadTokenChanged();
    void activeChanged();
    void segmentsChanged();
    void loadingChanged();
    void listingChanged();
    void revisionChanged();
    // navigateUp went past the virtual root: the page should be left.
    void backRequested();

private:
    struct CacheEntry
    {
        quint64 generation = 0;
        bool finished = false;
        FileExplorerListing listing;
    };

    void setSegments(QList<Segment> segments);
    void onSegmentsChanged();
    void publishHooks();
    void scheduleRefresh();
    void showCurrent();
    void startListing(const QString &path);
    void finishListing(const QString &path, quint64 generation, const FileExplorerListing &listing);
    void show(const QString &path, const FileExplorerListing &listing, bool loading);
    void setLoading(bool loading);
    void contentChanged();

    QPointer<FileExplorerSource> m_source;
    QString m_rootLabel;
    QStringList m_rootDirectories;
    int m_viewType = 1;
    int m_sortType = 0;
    bool m_sortAscending = true;
    bool m_showHiddenFiles = false;
    double m_reloadToken = 0;
    bool m_active = true;
    file_explorer::Lister m_lister;

    QList<Segment> m_segments;
    QList<QList<Segment>> m_history;
    qsizetype m_historyIndex = -1;
    bool m_skipHistory = false;
    bool m_reverse = false;

    QHash<QString, CacheEntry> m_cache;
    quint64 m_generation = 0;
    bool m_refreshScheduled = false;
    QString m_shownPath;
    FileExplorerListing m_shown;
    bool m_loading = false;
    mutable QHash<int, QVariantList> m_cells;
    int m_revision = 0;
};
