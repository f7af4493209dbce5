/*
 * Drives the folder picker as a stack of levels, whose joined names give the current path.
 * Starting it looks up the storages once, with local places as the fallback, and opening a name
 * pushes a level and starts a detached read for it. The listing itself runs on a worker thread,
 * while the model's own fields are touched only before the worker starts and after the coroutine
 * resumes. A serial number ties each answer to its level, and a guarded pointer covers the model
 * being destroyed during a wait.
 */
#include "app/ui/directory_picker/directory_picker_model.h"

#include "app/utils/window/platform_channels.h"
#include "platform/async.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDirectoryPicker, "sonarell.directorypicker")

namespace {

// Extensions are kept in upper case without the dot, the form iconFor compares with; a new one
// must follow it.
const QStringList &audioExtensions()
{
    static const QStringList extensions = {
        QStringLiteral("AAC"),  QStringLiteral("AC3"),  QStringLiteral("ADT"),  QStringLiteral("ADTS"),
        QStringLiteral("AIFF"), QStringLiteral("AMR"),  QStringLiteral("EC3"),  QStringLiteral("FLAC"),
        QStringLiteral("M3U"),  QStringLiteral("M4A"),  QStringLiteral("M4R"),  QStringLiteral("MP3"),
        QStringLiteral("OGA"),  QStringLiteral("OGG"),  QStringLiteral("OGX"),  QStringLiteral("OPUS"),
        QStringLiteral("WAV"),  QStringLiteral("WMA"),  QStringLiteral("WPL"),  QStringLiteral("ZPL")};
    return extensions;
}

} // namespace

DirectoryPickerModel::DirectoryPickerModel(QObject *parent)
    : QObject(parent)
    , m_lister(&DirectoryPickerModel::listFolder)
    , m_lookup([]() { return AndroidStorageController::instance().getStorageDirectories(); })
{
}

DirectoryPickerModel::~DirectoryPickerModel() = default;

void DirectoryPickerModel::setLister(Lister lister)
{
    m_lister = std::move(lister);
}

void DirectoryPickerModel::setStorageLookup(StorageLookup lookup)
{
    m_lookup = std::move(lookup);
}

QStringList DirectoryPickerModel::localStorages()
{
    QStringList places;
    const auto add = [&places](const QString &path) {
        const QString clean = QDir::cleanPath(path);
        // Comparing cleaned paths keeps duplicates out: "/home/u/" and "/home/u" give one place.
        // Paths that are not existing folders are dropped.
        if (!path.isEmpty() && QFileInfo(clean).isDir() && !places.contains(clean))
            places.append(clean);
    };
    add(QDir::homePath());
    add(QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    QStringList volumes;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (!volume.isValid() || !volume.isReady())
            continue;
        // The trailing slash restricts the match to what lies below these folders: "/mnt/disk"
        // passes, "/mnt" itself does not.
        if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/"))
            || root.startsWith(QLatin1String("/mnt/")))
            volumes.append(root);
    }
    // Only the volumes are sorted, so the home and music folders stay in front.
    volumes.sort();
    for (const QString &volume : std::as_const(volumes))
        add(volume);
    return places;
}

QList<DirectoryPickerModel::Entry> DirectoryPickerModel::sorted(QList<Entry> entries)
{
    // The folder "Zoo" and the files "b.mp3" and "A.mp3" come out as Zoo, A.mp3, b.mp3. The sort
    // is stable, so names that differ only in case keep the order they were listed in.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.folder != b.folder)
            return a.folder;
        return a.name.toLower() < b.name.toLower();
    });
    return entries;
}

QString DirectoryPickerModel::iconFor(const QString &name, bool folder)
{
    if (folder)
        return QStringLiteral("folder");
    // Only the part after the last dot counts: "song.flac" gives "FLAC" and the audio icon,
    // "a.tar.gz" gives "GZ" and the plain one. A name without a dot has an empty extension, which
    // is not in the list.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? name.mid(dot + 1).toUpper() : QString();
    return audioExtensions().contains(extension) ? QStringLiteral("audiotrack") : QStringLiteral("insert_drive_file");
}

QList<DirectoryPickerModel::Entry> DirectoryPickerModel::listFolder(const QString &path)
{
    const QDir dir(path);
    // Throwing lets the caller tell an unreadable folder from an empty one; read() turns the
    // exception into a logged message.
    if (!QFileInfo(path).isDir() || !QFileInfo(path).isReadable() || !dir.isReadable())
        throw std::runtime_error(QStringLiteral("The folder %1 cannot be read").arg(path).toStdString());
    QList<Entry> entries;
    // Hidden entries are included and symbolic links are left out.
    const QFileInfoList infos =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo &info : infos) {
        if (info.isDir() || info.isFile())
            entries.append(Entry{info.fileName(), info.isDir()});
    }
    return entries;
}

QStringList DirectoryPickerModel::levels() const
{
    QStringList names;
    for (const Level &level : m_levels)
        names.append(level.name);
    return names;
}

QString DirectoryPickerModel::currentPath() const
{
    QString path;
    for (const Level &level : m_levels) {
        // The slash is added only where it is missing: "/media/usb" and "Music" give
        // "/media/usb/Music", while "/" and "home" give "/home" rather than "//home".
        if (path.isEmpty())
            path = level.name;
        else
            path = path.endsWith(QLatin1Char('/')) ? path + level.name : path + QLatin1Char('/') + level.name;
    }
    return path;
}

QVariantList DirectoryPickerModel::entries() const
{
    QVariantList list;
    if (m_levels.isEmpty())
        return list;
    const QString base = currentPath();
    for (const Entry &entry : m_levels.last().entries) {
        list.append(QVariantMap{{QStringLiteral("name"), entry.name},
                                {QStringLiteral("path"), base.endsWith(QLatin1Char('/')) ? base + entry.name
                                                                                         : base + QLatin1Char('/') + entry.name},
                                {QStringLiteral("folder"), entry.folder},
                                {QStringLiteral("icon"), iconFor(entry.name, entry.folder)}});
    }
    return list;
}

bool DirectoryPickerModel::loading() const
{
    return !m_levels.isEmpty() && !m_levels.last().read;
}

void DirectoryPickerModel::start()
{
    if (m_started)
        return;
    // This is never reset, so later calls do nothing, even when the first look-up failed.
    m_started = true;
    platform::runDetached(lookUpStorages(), QStringLiteral("Directory picker storages"));
}

QCoro::Task<> DirectoryPickerModel::lookUpStorages()
{
    QPointer<DirectoryPickerModel> self(this);
    QStringList storages;
    try {
        if (m_lookup) {
            QCoro::Task<QStringList> lookup = m_lookup();
            storages = co_await lookup;
        }
    } catch (...) {
        platform::printError(lcDirectoryPicker(), QStringLiteral("Asking for the storages"), std::current_exception());
    }
    // The model may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    // This has to be decided before the fallback fills the list, or the local places would pass
    // for the host's.
    m_hostStorages = !storages.isEmpty();
    if (storages.isEmpty())
        storages = localStorages();
    m_storages = storages;
    m_storagesKnown = true;
    emit storagesChanged();
    // A level opened while the look-up was running is left alone.
    if (m_storages.size() == 1 && m_levels.isEmpty())
        open(m_storages.first());
}

void DirectoryPickerModel::open(const QString &name)
{
    if (name.isEmpty())
        return;
    Level level;
    level.name = name;
    // A name cannot identify a level, since the same folder can be opened again: if "Music" is
    // opened as 2, closed and reopened as 3, the late answer for 2 no longer matches.
    level.serial = ++m_serial;
    m_levels.append(level);
    emit levelsChanged();
    // The path is taken after the push, so it includes the new level, and is passed by value
    // because the stack may change during the read.
    const QString path = currentPath();
    platform::runDetached(read(level.serial, path), QStringLiteral("Directory picker listing"));
}

QCoro::Task<> DirectoryPickerModel::read(quint64 serial, QString path)
{
    QPointer<DirectoryPickerModel> self(this);
    // The worker gets its own copy of the lister and never reaches into the model, which may be
    // gone before it finishes.
    const Lister lister = m_lister;
    // The worker answers the entries, or the error's text.
    struct Listing
    {
        QList<Entry> entries;
        QString error;
    };
    // The worker is started outside the co_await: GCC 12 destroys the
    // temporaries of a co_await expression (the lambda and its copy of the
    // path) twice.
    QFuture<Listing> future = QtConcurrent::run([lister, path] {
        Listing result;
        try {
            result.entries = lister(path);
        } catch (const std::exception &error) {
            result.error = QString::fromStdString(error.what());
        } catch (...) {
            result.error = QStringLiteral("unknown error");
        }
        return result;
    });
    Listing listing = co_await future;
    // A failed listing still goes on as an empty one, so the level is marked read and loading
    // ends.
    if (!listing.error.isEmpty()) {
        qCWarning(lcDirectoryPicker).noquote() << "Listing" << path << "failed:" << listing.error;
        listing.entries.clear();
    }
    // Only the level it was read for, while it is still the last one.
    if (!self || self->m_levels.isEmpty() || self->m_levels.last().serial != serial)
        co_return;
    Level &level = self->m_levels.last();
    level.entries = sorted(std::move(listing.entries));
    // Both fields are set before the signal, because its handlers read entries and loading again.
    level.read = true;
    emit self->levelsChanged();
}

void DirectoryPickerModel::up()
{
    if (m_levels.isEmpty())
        return;
    m_levels.removeLast();
    // A level shown again after going up keeps the entries it had.
    emit levelsChanged();
}

bool DirectoryPickerModel::back()
{
    if (m_levels.isEmpty())
        return false;
    // With one storage at "/home/u", a request from that level returns false, while one from its
    // folder "Music" goes up. With two storages, the first level also goes up, to the storage
    // list.
    if (m_levels.size() == 1 && m_storages.size() <= 1)
        return false;
    up();
    return true;
}
