#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The state of the folder picker page: the storages to start from, the stack
// of opened folders and the entries of the last one.
//
// The storages come from the host's storage controller; where it has none
// (on Linux it always fails) the failure is printed and the picker offers
// the home folder, the music folder and the mounted volumes under /media,
// /run/media and /mnt. With exactly one storage it opens at once.
//
// Opening a folder pushes a level whose entries are read on a worker; the
// answer is applied only to the level it was read for, while that level is
// still the last one (going up or elsewhere meanwhile drops it). Entries are
// folders first, then files, each group by lower-cased name; a folder that
// cannot be read lists as empty, and the error is printed.
class DirectoryPickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The storages' paths, in their order; empty until known.
    Q_PROPERTY(QStringList storages READ storages NOTIFY storagesChanged FINAL)
    Q_PROPERTY(bool storagesKnown READ storagesKnown NOTIFY storagesChanged FINAL)
    // The storages are the host's (phone, SD card); false for the local
    // places offered instead, which are shown by their paths.
    Q_PROPERTY(bool hostStorages READ hostStorages NOTIFY storagesChanged FINAL)
    // The opened levels' names: the first a storage's path, the others
    // folder names.
    Q_PROPERTY(QStringList levels READ levels NOTIFY levelsChanged FINAL)
    // The folder the levels make ("" on the storage list).
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY levelsChanged FINAL)
    // The last level's entries: {name, path, folder, icon}; empty while read.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY levelsChanged FINAL)
    // The last level's entries are being read.
    Q_PROPERTY(bool loading READ loading NOTIFY levelsChanged FINAL)

public:
    struct Entry
    {
        QString name;
        bool folder = false;
    };
    // Reads a folder's entries (on a worker thread); throws on failure.
    using Lister = std::function<QList<Entry>(const QString &path)>;
    using StorageLookup = std::function<QCoro::Task<QStringList>()>;

    explicit DirectoryPickerModel(QObject *parent = nullptr);
    ~DirectoryPickerModel() override;

    // Test seams; the defaults read the file system and ask the host.
    void setLister(Lister lister);
    void setStorageLookup(StorageLookup lookup);

    // The local places offered when the host names no storages.
    static QStringList localStorages();
    // Folders, then files, each group by lower-cased name.
    static QList<Entry> sorted(QList<Entry> entries);
    // The icon of an entry: "folder", "audiotrack" for an audio or playlist
    // file by its extension, else "insert_drive_file".
    Q_INVOKABLE static QString iconFor(const QString &name, bool folder);
    // The entries of a folder from the file system: folders and files only.
    static QList<Entry> listFolder(const QString &path);

    QStringList storages() const { return m_storages; }
    bool storagesKnown() const { return m_storagesKnown; }
    bool hostStorages() const { return m_hostStorages; }
    QStringList levels() const;
    QString currentPath() const;
    QVariantList entries() const;
    bool loading() const;

    // Asks for the storages (once).
    Q_INVOKABLE void start();
    // Opens a storage (its path) on the storage list, or a folder (its name)
    // of the last level.
    Q_INVOKABLE void open(const QString &name);
    // Closes the last level.
    Q_INVOKABLE void up();
    // A back request without a result: true when it went up a level (back
    // to the storage list from a first level when there are several
    // storages), false when the page should close.
    Q_INVOKABLE bool back();

signals:
    void storagesChanged();
    void levelsChanged();

private:
    struct Level
    {
        QString name;
        QList<Entry> entries;
        bool read = false;
        quint64 serial = 0;
    };
    QCoro::Task<> lookUpStorages();
    QCoro::Task<> read(quint64 serial, QString path);

    QStringList m_storages;
    bool m_storagesKnown = false;
    bool m_hostStorages = false;
    bool m_started = false;
    QList<Level> m_levels;
    quint64 m_serial = 0;
    Lister m_lister;
    StorageLookup m_lookup;
};
