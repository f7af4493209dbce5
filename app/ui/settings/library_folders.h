#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class Configuration;

namespace medialibrary {
class FileSystemMediaLibrary;
}

// The library's music folders as the user changes them: the library and the
// stored setting always end up holding the same folders. The library is
// asked first (it refuses while a scan runs, and then nothing changes); the
// setting follows what the library did.
namespace LibraryFolders {

enum class Outcome {
    done,
    // A scan runs: nothing changed.
    scanning,
    // The folder is one of the library's, or lies inside or around one.
    overlaps,
    // The library is changed, but the setting could not be stored.
    notStored,
    // The library could not take the change (printed); the setting was left
    // as the library is.
    failed,
};

// Whether the library refuses changes now (a scan or its reload runs).
bool busy(const medialibrary::FileSystemMediaLibrary &library);

// The first of folders that folder equals, lies inside or lies around
// (whole path components); empty when none.
QString overlapping(const QStringList &folders, const QString &folder);

// Adds the folder: refused while busy or when it overlaps a library folder;
// otherwise the library takes it (and scans), then the setting.
QCoro::Task<Outcome> add(Configuration &configuration, medialibrary::FileSystemMediaLibrary &library,
                         QString folder);
// Removes the folder: refused while busy; otherwise the library drops it
// (and scans again), then the setting.
QCoro::Task<Outcome> remove(Configuration &configuration, medialibrary::FileSystemMediaLibrary &library,
                            QString folder);

// Asks, each on a thread of its own, whether every folder can be read (the
// scanner's own check); folders that cannot, or that give no answer within
// bound (a dead network mount), are returned in the given order. Never
// blocks the caller's thread.
using ReadableCheck = std::function<bool(const QString &)>;
inline constexpr std::chrono::milliseconds kCheckBound{2000};
QCoro::Task<QStringList> missing(QStringList folders, std::chrono::milliseconds bound = kCheckBound,
                                 ReadableCheck readable = {});

} // namespace LibraryFolders
