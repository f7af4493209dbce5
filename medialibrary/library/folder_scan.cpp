/*
 * Finds new music files below a set of folders and picks the stored ones that should leave the
 * library. listFolders walks the folders and collects supported files that the caller does not
 * know yet, along with the folders it could not read and the mount points it crossed.
 * filesToDelete accepts both of those lists, so that files on a failing or absent disk are not
 * mistaken for deleted ones. It returns indexes and deletes nothing itself. Paths are compared as
 * plain text, so they should be in the form normalizePath gives.
 */
#include "medialibrary/library/folder_scan.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace medialibrary {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file name for a log line: valid UTF-8 as it is, other bytes as \xNN.
QString escapedName(const QByteArray &name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size();) {
        // The longest valid UTF-8 sequence starting here (1 to 4 bytes).
        qsizetype length = 0;
        // For the bytes C3 A9 ("é"), one byte decodes to the replacement character and is refused;
        // two bytes survive the round trip, so length becomes 2. If no length fits, it stays 0 and
        // one byte is escaped.
        for (qsizetype n = 1; n <= 4 && i + n <= name.size() && !length; ++n) {
            const QByteArray part = name.mid(i, n);
            const QString decoded = QString::fromUtf8(part);
            if (!decoded.contains(QChar::ReplacementCharacter) && decoded.toUtf8() == part)
                length = n;
        }
        if (length) {
            shown += QString::fromUtf8(name.mid(i, length));
            i += length;
        } else {
            // The uchar cast keeps a byte such as E9 from being sign-extended where char is
            // signed: it prints as \xe9, not \xffffffe9.
            shown += QStringLiteral("\\x%1").arg(uint(uchar(name.at(i))), 2, 16, QLatin1Char('0'));
            ++i;
        }
    }
    return shown;
}

// Lists one folder and its sub-folders into listing, depth first.
void listFolder(const QByteArray &folder, const std::function<bool(const QString &)> &known, FolderListing &listing)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir) {
        // Saved at once, because the calls below may overwrite errno before it is printed.
        const int error = errno;
        const QString path = QFile::decodeName(folder);
        qWarning().noquote() << "MediaLibrary: cannot list" << path << ":" << errnoText(error);
        listing.unreadableFolders << path;
        return;
    }
    struct Entry
    {
        QByteArray name;
        bool folder;
    };
    // Entries are collected and the handle closed before any sub-folder is entered, so a deep tree
    // holds one open directory at a time rather than one per level.
    std::vector<Entry> entries;
    const int dirFd = ::dirfd(dir);
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) {
                qWarning().noquote() << "MediaLibrary: listing of" << QFile::decodeName(folder)
                                     << "ended early:" << errnoText(errno);
                // What was read before the error is still listed below, but the folder also counts
                // as unreadable, since a file absent from a partial listing is not proven gone.
                listing.unreadableFolders << QFile::decodeName(folder);
            }
            break;
        }
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        unsigned char type = entry->d_type;
        // Some file systems do not report the type in the directory entry, so it has to be looked
        // up. The look-up does not follow links, which keeps them skipped in this case too.
        if (type == DT_UNKNOWN) {
            struct stat info;
            if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                qWarning().noquote() << "MediaLibrary: cannot examine" << QFile::decodeName(folder + '/' + name)
                                     << ":" << errnoText(errno);
                continue;
            }
            // DT_LNK stands here for anything that is neither folder nor regular file: the
            // branches below ignore it.
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
        }
        // Symbolic links (to files or folders), sockets, pipes and devices
        // are skipped.
        if (type == DT_DIR)
            entries.push_back({QByteArray(name), true});
        else if (type == DT_REG)
            entries.push_back({QByteArray(name), false});
    }
    // A sub-folder on another device than its parent is where a disk is mounted. This must happen
    // before closedir, which makes dirFd invalid. When either look-up fails, the entry is simply
    // not marked.
    struct stat own {};
    const bool ownKnown = ::fstat(dirFd, &own) == 0;
    std::vector<bool> otherDevice(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        struct stat info {};
        if (entries[i].folder && ownKnown && ::fstatat(dirFd, entries[i].name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            otherDevice[i] = info.st_dev != own.st_dev;
    }
    ::closedir(dir);

    // Sorts indexes instead of the entries, so that otherDevice still matches by position. Names
    // compare by bytes: "B" comes before "a".
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return entries[a].name < entries[b].name; });
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    for (const std::size_t i : order) {
        const Entry &entry = entries[i];
        const QByteArray path = prefix + entry.name;
        if (entry.folder) {
            // A mount point is recorded and still descended into, so its files are listed like the
            // others.
            if (otherDevice[i])
                listing.mountPoints << QFile::decodeName(path);
            listFolder(path, known, listing);
            continue;
        }
        const QString file = QFile::decodeName(path);
        if (!supportedFileExtensions().contains(fileExtension(file)))
            continue;
        // A path whose bytes do not survive decoding could not be opened again from its QString.
        // The whole path is compared, so a bad folder name also rules out the files below it.
        if (QFile::encodeName(file) != path) {
            listing.undecodableNames << escapedName(path);
            continue;
        }
        if (!known(file))
            listing.files << file;
    }
}

// What examining one track's file found.
struct FileCheck
{
    // The verdicts filesToDelete acts on: keep leaves the track alone, outside means in none of
    // the library folders, missing still needs the check for an absent disk, and present is judged
    // by size.
    enum State : quint8 { keep, outside, missing, present };
    State state = keep;
    qint64 size = 0;
};

// Runs work(i) for every i below count, on up to eight threads when there
// are many (each index once; work must be safe to run concurrently).
void forEachIndex(qsizetype count, const std::function<void(qsizetype)> &work)
{
    constexpr qsizetype perThread = 2048;
    // 5000 items give 5000 / 2048 = 2 threads, if the machine has them; 100000 give 48, cut to at
    // most 8. Below 4096 items the work stays on the calling thread.
    const int threads = int(std::clamp<qsizetype>(count / perThread, 1, std::clamp(QThread::idealThreadCount(), 1, 8)));
    if (threads == 1) {
        for (qsizetype i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<qsizetype> next{0};
    constexpr qsizetype chunk = 256;
    const auto run = [&] {
        // fetch_add hands each block of 256 to exactly one thread. With a count of 5000 the last
        // block starts at 4864 and std::min ends it at 5000.
        for (qsizetype start = next.fetch_add(chunk); start < count; start = next.fetch_add(chunk)) {
            for (qsizetype i = start; i < std::min(count, start + chunk); ++i)
                work(i);
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(run);
    // The calling thread takes its share too, hence one helper fewer than threads.
    run();
    // The helpers use next and work by reference, so they must end before this function returns.
    // Joining also makes their results visible to the caller.
    for (auto &helper : helpers)
        helper.join();
}

} // namespace

// Upper case without the point, the form fileExtension returns. Playlist formats (M3U, WPL, ZPL)
// are included beside the audio ones.
const QSet<QString> &supportedFileExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("AAC"),  QStringLiteral("AC3"),  QStringLiteral("ADT"),  QStringLiteral("ADTS"),
        QStringLiteral("AIFF"), QStringLiteral("AMR"),  QStringLiteral("EC3"),  QStringLiteral("FLAC"),
        QStringLiteral("M3U"),  QStringLiteral("M4A"),  QStringLiteral("M4R"),  QStringLiteral("MP3"),
        QStringLiteral("OGA"),  QStringLiteral("OGG"),  QStringLiteral("OGX"),  QStringLiteral("OPUS"),
        QStringLiteral("WAV"),  QStringLiteral("WMA"),  QStringLiteral("WPL"),  QStringLiteral("ZPL"),
    };
    return extensions;
}

const QStringList &coverFallbackFileNames()
{
    static const QStringList names{
        QStringLiteral("albumart.jpg"), QStringLiteral("AlbumArt.jpg"), QStringLiteral("AlbumArtSmall.jpg"),
        QStringLiteral("cover.jpg"),    QStringLiteral("cover.png"),    QStringLiteral("Folder.jpg"),
        QStringLiteral("Folder.png"),   QStringLiteral("front.jpg"),    QStringLiteral("front.png"),
        QStringLiteral("thumb.jpg"),
    };
    return names;
}

// "/a.b/Song.flac" gives "FLAC". Cutting at the last slash first keeps a point in a folder name
// from counting. A name without a point is returned whole: "/a.b/song" gives "SONG".
QString fileExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const qsizetype point = name.lastIndexOf(QLatin1Char('.'));
    return (point < 0 ? name : name.mid(point + 1)).toUpper();
}

// Works on the text only: "/music/../a//b/" becomes "/a/b", and symbolic links are not resolved. A
// relative path depends on the current directory at the time of the call.
QString normalizePath(const QString &path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

// A folder is not inside itself, "/" excepted. The slash check keeps "/music2/a" out of "/music".
// The folder must come without a trailing slash, or the character tested is the one after it.
bool isInsideFolder(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path.size() > folder.size() && path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/');
}

// Folders are walked in the given order and known is called on the calling thread. A file below
// two of the given folders is listed once for each.
FolderListing listFolders(const QStringList &folders, const std::function<bool(const QString &)> &known)
{
    FolderListing listing;
    for (const QString &folder : folders)
        listFolder(QFile::encodeName(folder), known, listing);
    return listing;
}

bool folderIsReadable(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

bool folderIsEmpty(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    // One that cannot be listed counts as unavailable, like an empty one.
    if (!dir)
        return true;
    bool empty = true;
    while (const dirent *entry = ::readdir(dir)) {
        // Hidden files count as content; the first real entry settles the answer.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

namespace {

// The unescaped text of a mount table or fstab field ("\040" is a blank).
QString mountField(const QByteArray &field)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // "My\040Disk" becomes "My Disk": octal 040 is 32, a blank. toInt gives 0 for text that is
        // not octal, so such a backslash is copied as it stands. Unescaping happens on bytes,
        // before decoding, as one character may span several escapes.
        if (field.at(i) == '\\' && i + 3 < field.size() && field.mid(i + 1, 3).toInt(nullptr, 8) > 0) {
            bytes.append(char(field.mid(i + 1, 3).toInt(nullptr, 8)));
            i += 3;
        } else {
            bytes.append(field.at(i));
        }
    }
    return QDir::cleanPath(QFile::decodeName(bytes));
}

} // namespace

// The first table names what is mounted now, the second also disks that are configured but
// currently away. A table that cannot be opened adds nothing.
QSet<QString> systemMountPoints()
{
    QSet<QString> points;
    // /proc/self/mounts and /etc/fstab: target is the second field.
    for (const char *table : {"/proc/self/mounts", "/etc/fstab"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith('#'))
                continue;
            // Runs of blanks and tabs become one blank, so the target is always field 1. Blanks
            // within a target are still escaped here and do not split it.
            const QList<QByteArray> fields = trimmed.simplified().split(' ');
            if (fields.size() >= 2 && fields.at(1).startsWith('/'))
                points.insert(mountField(fields.at(1)));
        }
    }
    return points;
}

// A mounted folder has another device than its parent. "/" is its own parent, so there the inode
// is equal instead. False when either look-up fails.
bool isFileSystemRoot(const QString &folder)
{
    struct stat own {};
    struct stat parent {};
    const QByteArray path = QFile::encodeName(folder);
    if (::stat(path.constData(), &own) != 0 || ::stat((path + "/..").constData(), &parent) != 0)
        return false;
    return own.st_dev != parent.st_dev || own.st_ino == parent.st_ino;
}

// Returns ascending indexes into uris. When in doubt a track stays: under an unreadable folder,
// after a failed look-up, or where a disk seems to be away.
QList<qsizetype> filesToDelete(const QStringList &uris, const QStringList &folders, qint64 minimumFileSize,
                               const QStringList &unreadableFolders, const QStringList &mountPoints)
{
    // The caller's mount points are added because a disk that is unmounted and not in fstab
    // appears in neither system table.
    QSet<QString> knownMountPoints = systemMountPoints();
    for (const QString &point : mountPoints)
        knownMountPoints.insert(point);
    QStringList unavailable = unreadableFolders;
    for (const QString &folder : folders) {
        if (!folderIsReadable(folder))
            unavailable << folder;
    }
    const auto insideAny = [](const QString &path, const QStringList &list) {
        return std::any_of(list.begin(), list.end(),
                           [&](const QString &folder) { return isInsideFolder(path, folder); });
    };

    // Whether the nearest existing folder above a missing file, within the
    // configured folder that holds it, lists nothing and is where a disk is
    // mounted (the configured folder itself, or a mount point below it):
    // the disk is away, its tracks stay. An emptied folder that no disk is
    // mounted on was emptied by deleting what it held. (Answers are kept
    // per folder.)
    QHash<QString, bool> emptyFolders;
    // Say "/music" is configured and the disk at "/music/usb" is away. For "/music/usb/A/1.mp3",
    // "/music/usb/A" does not exist, so the search climbs; "/music/usb" exists, is empty and is a
    // known mount point, so the answer is true. Had it held anything, the answer would be false.
    const auto underEmptyFolder = [&](const QString &path) {
        QString folder = path;
        for (;;) {
            const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
            if (slash < 0)
                return false;
            folder = slash == 0 ? QStringLiteral("/") : folder.left(slash);
            const bool configured = folders.contains(folder);
            // The climb has left the configured folders without finding a sign of an absent disk.
            if (!configured && !insideAny(folder, folders))
                return false;
            const auto known = emptyFolders.constFind(folder);
            if (known != emptyFolders.constEnd())
                return *known;
            struct stat info;
            if (::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
                const bool away = folderIsEmpty(folder)
                                  && (configured || knownMountPoints.contains(folder) || isFileSystemRoot(folder));
                emptyFolders.insert(folder, away);
                return away;
            }
            // A disk's folder that went with the disk (as the desktop's
            // mounter removes it) is away too.
            if (knownMountPoints.contains(folder)) {
                emptyFolders.insert(folder, true);
                return true;
            }
            if (configured || folder == QLatin1String("/"))
                return false;
        }
    };

    // The files are examined on several threads at once (a large library
    // waits on the disk and the kernel, not on one core); the verdicts are
    // then taken in order on this thread.
    std::vector<FileCheck> checks(std::size_t(uris.size()));
    // Runs concurrently: it only reads the shared lists and writes its own element of checks, so
    // no lock is needed. underEmptyFolder changes emptyFolders and is therefore left to the loop
    // afterwards.
    const auto examine = [&](qsizetype i) {
        const QString &uri = uris.at(i);
        FileCheck &check = checks[std::size_t(i)];
        // Must come first: a file in an unavailable folder usually lies inside a library folder
        // too, and its look-up could report it as missing.
        if (insideAny(uri, unavailable)) {
            check.state = FileCheck::keep;
            return;
        }
        if (!insideAny(uri, folders)) {
            check.state = FileCheck::outside;
            return;
        }
        struct stat info;
        if (::stat(QFile::encodeName(uri).constData(), &info) != 0) {
            // Gone for certain only when the path or a folder on it is
            // missing; a denied or failing look-up leaves the track alone.
            check.state = errno == ENOENT || errno == ENOTDIR ? FileCheck::missing : FileCheck::keep;
            return;
        }
        check.state = FileCheck::present;
        check.size = qint64(info.st_size);
    };
    forEachIndex(uris.size(), examine);

    QList<qsizetype> doomed;
    for (qsizetype i = 0; i < uris.size(); ++i) {
        const FileCheck &check = checks[std::size_t(i)];
        switch (check.state) {
        case FileCheck::keep:
            break;
        case FileCheck::outside:
            doomed << i;
            break;
        case FileCheck::missing:
            if (!underEmptyFolder(uris.at(i)))
                doomed << i;
            break;
        case FileCheck::present:
            // The limit itself is too small: with a minimum of 1000, a file of 1000 bytes goes and
            // one of 1001 stays. With 0, empty files go.
            if (check.size <= minimumFileSize)
                doomed << i;
            break;
        }
    }
    return doomed;
}

} // namespace medialibrary
