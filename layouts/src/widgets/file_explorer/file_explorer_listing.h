#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// One folder's listing as the folder browser shows it: its folders (always
// by name) and its files in the chosen order.
struct FileExplorerListing
{
    QStringList files;
    QStringList directories;
    // The folder could not be read; both lists are empty.
    bool failed = false;

    bool operator==(const FileExplorerListing &) const = default;
};

// What the caller decides about the entries of a folder. Both functions run
// on a worker thread, so they may only read data that no one changes (an
// immutable snapshot captured by value). Absent functions keep every entry
// and give no sort value.
struct FileExplorerFilter
{
    // Whether the entry (a folder when isDirectory) is listed at all.
    std::function<bool(const QString &path, bool isDirectory)> accept;
    // The sort value of a file; an invalid QVariant when it has none.
    std::function<QVariant(const QString &path)> sortValue;
};

namespace file_explorer {

struct Entry
{
    QString path;
    bool isDirectory = false;
};

// A folder's entries as the file system gives them, in its own order.
struct RawListing
{
    QList<Entry> entries;
    bool failed = false;
};

// Lists a folder: a test or a benchmark may put a slow one in.
using Lister = std::function<RawListing(const QString &directory)>;

// The immediate entries of the folder, not recursively: folders and files by
// the kind of what they name (a link counts as its target); other kinds and
// broken links are left out. A folder that cannot be opened fails (printed).
RawListing listDirectory(const QString &directory);

// The last path component of a path.
QString baseName(const QString &path);

// The order of two entries without sort values: their last path components,
// lower-cased, by UTF-16 code unit. Negative, zero or positive.
int compareBaseNames(const QString &a, const QString &b);

// The order of files a and b in ascending order: files with a sort value come
// first, by value (text ignoring letter case first, then with it; numbers and
// times by their natural order), files without one follow by name. Ties go
// by name and then by path, so the order is total.
int compareSortValues(const QString &a, const QString &b, const QHash<QString, QVariant> &values);

// Filters (caller's filter, then the hidden-file rule: a name that begins
// with "." is left out unless showHidden), then orders: folders always
// ascending by name, files by compareSortValues in the direction asked
// (descending is the exact reverse of ascending). Pure; runs on a worker.
FileExplorerListing order(const RawListing &raw, const FileExplorerFilter &filter, bool showHidden, bool ascending);

} // namespace file_explorer
