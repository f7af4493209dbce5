/*
 * Reads a directory from disk and turns the result into sorted lists of folders and files.
 * listDirectory() does the disk access and keeps the system's order; order() then filters and
 * sorts those entries without listing again, so one raw listing can serve several filters or sort
 * directions. The comparison functions fall back from sort value to base name to full path.
 */
#include "layouts/src/widgets/file_explorer/file_explorer_listing.h"

#include <QDebug>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcFileExplorer, "sonarell.layouts.file_explorer")

namespace file_explorer {

RawListing listDirectory(const QString &directory)
{
    RawListing out;
    const QByteArray encoded = QFile::encodeName(directory);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir) {
        // Saved at once, because the logging calls may overwrite errno.
        const int error = errno;
        qCWarning(lcFileExplorer).noquote() << "Cannot list" << directory << ":" << QString::fromLocal8Bit(std::strerror(error));
        out.failed = true;
        return out;
    }
    const int fd = ::dirfd(dir);
    QString prefix = directory;
    // The root already ends in a slash; adding another would give paths such as "//etc".
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix.append(QLatin1Char('/'));
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info;
        // A link counts as what it names; a broken link is left out.
        if (::fstatat(fd, name, &info, 0) != 0)
            continue;
        const bool isDirectory = S_ISDIR(info.st_mode);
        // Sockets, pipes and devices are left out.
        if (!isDirectory && !S_ISREG(info.st_mode))
            continue;
        out.entries.append({prefix + QFile::decodeName(name), isDirectory});
    }
    ::closedir(dir);
    return out;
}

QString baseName(const QString &path)
{
    QStringView view(path);
    // "/music/rock/" gives "rock". The size test stops at a lone "/", whose base name is then
    // empty.
    while (view.size() > 1 && view.endsWith(QLatin1Char('/')))
        view.chop(1);
    const qsizetype slash = view.lastIndexOf(QLatin1Char('/'));
    return (slash < 0 ? view : view.mid(slash + 1)).toString();
}

int compareBaseNames(const QString &a, const QString &b)
{
    // Names that differ only in case compare as equal here, so callers that sort need a tie-break
    // of their own.
    return baseName(a).toLower().compare(baseName(b).toLower(), Qt::CaseSensitive);
}

namespace {

int compareValues(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
        const QString x = a.toString();
        const QString y = b.toString();
        const int folded = x.compare(y, Qt::CaseInsensitive);
        // Case decides only between strings that are otherwise equal, so different strings do not
        // tie.
        return folded != 0 ? folded : x.compare(y, Qt::CaseSensitive);
    }
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    return 0;
}

} // namespace

int compareSortValues(const QString &a, const QString &b, const QHash<QString, QVariant> &values)
{
    const auto ia = values.constFind(a);
    const auto ib = values.constFind(b);
    const bool hasA = ia != values.constEnd();
    const bool hasB = ib != values.constEnd();
    int result = 0;
    if (hasA && hasB)
        result = compareValues(*ia, *ib);
    else if (hasA != hasB)
        return hasA ? -1 : 1;
    if (result == 0)
        result = compareBaseNames(a, b);
    if (result == 0)
        result = a.compare(b);
    return result;
}

FileExplorerListing order(const RawListing &raw, const FileExplorerFilter &filter, bool showHidden, bool ascending)
{
    FileExplorerListing out;
    out.failed = raw.failed;
    QHash<QString, QVariant> values;
    for (const Entry &entry : raw.entries) {
        // The filter sees folders as well as files, and hidden entries too, since it runs before
        // the hidden check.
        if (filter.accept && !filter.accept(entry.path, entry.isDirectory))
            continue;
        if (!showHidden && baseName(entry.path).startsWith(QLatin1Char('.')))
            continue;
        if (entry.isDirectory) {
            out.directories.append(entry.path);
            continue;
        }
        out.files.append(entry.path);
        if (filter.sortValue) {
            QVariant value = filter.sortValue(entry.path);
            // An empty value is not stored, so the file sorts as one without a value.
            if (value.isValid() && !value.isNull())
                values.insert(entry.path, std::move(value));
        }
    }
    // Folders are sorted by name upwards even when `ascending` is false; the full path settles
    // equal names.
    std::sort(out.directories.begin(), out.directories.end(), [](const QString &a, const QString &b) {
        const int result = compareBaseNames(a, b);
        return result != 0 ? result < 0 : a < b;
    });
    std::sort(out.files.begin(), out.files.end(), [&values, ascending](const QString &a, const QString &b) {
        // Descending swaps the arguments instead of negating the result, because std::sort needs
        // equal elements to compare as not less. The swap reverses the whole order, so files
        // without a sort value then come first.
        return ascending ? compareSortValues(a, b, values) < 0 : compareSortValues(b, a, values) < 0;
    });
    return out;
}

} // namespace file_explorer
