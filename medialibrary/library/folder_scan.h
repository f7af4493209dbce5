#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace medialibrary {

// Extensions of the files a scan takes (audio and playlist formats),
// upper-case.
const QSet<QString> &supportedFileExtensions();

// Pictures looked for beside a track when it has no cached cover, in order,
// with exact letter case.
const QStringList &coverFallbackFileNames();

// The part of the file name after its last point, upper-cased; a name without
// a point is its own extension.
QString fileExtension(const QString &path);

// Absolute, cleaned path without a trailing slash ("/" stays "/").
QString normalizePath(const QString &path);

// Whether path lies inside folder, comparing whole path components:
// "/music/a.mp3" is inside "/music", "/music2/a.mp3" and "/musicals/a.mp3"
// are not. Both are taken as normalised.
bool isInsideFolder(const QString &path, const QString &folder);

// What listing the music folders found.
struct FolderListing
{
    QStringList files;             // taken files, in listing order
    QStringList unreadableFolders; // folders (configured or below) that could not be listed
    // Supported files whose names are not valid UTF-8, left out: such a name
    // does not survive the trip through text. Shown with the bad bytes as
    // \xNN.
    QStringList undecodableNames;
    // Folders below the listed ones that are the root of another file
    // system (a mounted disk).
    QStringList mountPoints;
};

// Lists every folder recursively without following symbolic links and takes
// the regular files whose extension is supported and for which known()
// answers false. Entries of one folder are taken in name order. Errors are
// printed and skipped; a folder that cannot be opened is reported in
// unreadableFolders. Blocking: run it on a worker thread.
FolderListing listFolders(const QStringList &folders, const std::function<bool(const QString &)> &known);


// Indexes of the tracks that the delete pass removes: those outside every
// folder, those whose file is gone, and those whose file is not larger than
// minimumFileSize. A track under a folder that is missing or cannot be read
// right now (a folder without permission), or whose file cannot be examined
// for another reason than its absence, is kept. So is a missing file whose
// nearest existing folder, within its configured folder, lists nothing and
// is the configured folder itself or a mount point (one of mountPoints, one
// the system's mount table or fstab names, or the root of another file
// system): that is what an unmounted disk leaves behind. A file whose folder
// was deleted while the folders above it are still there is gone. Blocking:
// run it on a worker thread.
QList<qsizetype> filesToDelete(const QStringList &uris, const QStringList &folders, qint64 minimumFileSize,
                               const QStringList &unreadableFolders, const QStringList &mountPoints = {});

// The mount points the system knows of now: the targets of its mount table
// and of /etc/fstab (an unmounted disk's folder is named there).
QSet<QString> systemMountPoints();

// Whether folder is the root of a file system other than its parent's.
bool isFileSystemRoot(const QString &folder);

// Whether a folder exists and can be listed now.
bool folderIsReadable(const QString &folder);

// Whether a folder lists nothing (or cannot be listed).
bool folderIsEmpty(const QString &folder);

} // namespace medialibrary
