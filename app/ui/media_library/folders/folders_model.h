#pragma once

#include "app/models/playable.h"
#include "layouts/src/widgets/file_explorer/file_explorer_source.h"
#include "medialibrary/library/media_library.h"
#include "medialibrary/src/models/track.h"

#include <QCoroTask>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class ApplicationMediaLibrary;
class TrackMenuProvider;

// What the folders tab shows in the folder browser: every folder, and only
// the files that are tracks of the library, with the track's cells, cover,
// menu and selection; folders get the folder menu. Everything is decided
// against the library's snapshot, so the browser's worker can filter and
// sort without touching the library. A new snapshot (a scan, a reload)
// changes reloadToken, which lists the shown folder again.
class FoldersModel : public FileExplorerSource
{
    Q_OBJECT
    QML_ELEMENT
    // Changes with every new library snapshot.
    Q_PROPERTY(double reloadToken READ reloadToken NOTIFY reloadTokenChanged FINAL)
    // The library's folders, the browser's root.
    Q_PROPERTY(QStringList rootDirectories READ rootDirectories NOTIFY rootDirectoriesChanged FINAL)
    // The sort the browser orders files by: 0 title, 1 time added.
    Q_PROPERTY(int sortType READ sortType WRITE setSortType NOTIFY sortTypeChanged FINAL)
    // Rows with one subtitle instead of the four data columns (mobile list).
    Q_PROPERTY(bool mobile READ mobile WRITE setMobile NOTIFY mobileChanged FINAL)

public:
    using OpenFunction = std::function<QCoro::Task<>(QList<Playable>, qint64 index)>;

    explicit FoldersModel(QObject *parent = nullptr);

    // The library track of a file: only a file whose upper-cased extension is
    // one the library scans, looked up under its normalised path.
    static std::optional<medialibrary::Track> getTrack(const medialibrary::LibrarySnapshot &snapshot,
                                                       const QString &path);
    // The mobile header's count of the listing shown.
    Q_INVOKABLE static QString countText(int directories, int files);

    // Follows this library (its reloads included) instead of the
    // application's; opens through this function instead of the coordinator;
    // reads the setting through this instead of the settings.
    void setLibrary(ApplicationMediaLibrary *library);
    void setOpen(OpenFunction open) { m_open = std::move(open); }
    void setAddAllProvider(std::function<bool()> addAll) { m_addAll = std::move(addAll); }
    // Follows the application's library.
    Q_INVOKABLE void followApplicationLibrary();

    double reloadToken() const { return double(m_reloads); }
    QStringList rootDirectories() const { return m_rootDirectories; }
    int sortType() const { return m_sortType; }
    void setSortType(int sortType);
    bool mobile() const { return m_mobile; }
    void setMobile(bool mobile);

    std::optional<medialibrary::Track> track(const QString &path) const;

    FileExplorerFilter filter() const override;
    QVariantList cells(const QString &path, int viewType) const override;
    QString leading(const QString &path) const override;
    QVariantList fileMenuItems(const QString &path) override;
    QVariantList directoryMenuItems(const QString &path) override;
    void fileMenuSelected(const QString &path, const QVariant &value) override;
    void directoryMenuSelected(const QString &path, const QVariant &value) override;
    void fileTapped(const QStringList &files, int index) override;
    bool isFileSelectable(const QString &path) const override;
    bool isFileSelected(const QString &path) const override;
    void setFileSelected(const QString &path, bool selected) override;

    // A tap on file `index` of `files`: the whole list opened at the index
    // when addAll, else the one file. Each file becomes the library's
    // playable for it. An index outside the list does nothing.
    QCoro::Task<> openFiles(QStringList files, qint64 index, bool addAll);

signals:
    void reloadTokenChanged();
    void rootDirectoriesChanged();
    void sortTypeChanged();
    void mobileChanged();

private:
    void refresh();

    QPointer<ApplicationMediaLibrary> m_library;
    QList<QMetaObject::Connection> m_connections;
    std::shared_ptr<const medialibrary::LibrarySnapshot> m_snapshot;
    QStringList m_rootDirectories;
    quint64 m_reloads = 0;
    int m_sortType = 0;
    bool m_mobile = false;
    OpenFunction m_open;
    std::function<bool()> m_addAll;
    TrackMenuProvider *m_menu = nullptr;
};
