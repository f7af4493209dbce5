/*
 * Changes the music folders in the library and in the configuration together, and probes which
 * folders can be read. add and remove normalize the path, turn down a busy library, await the
 * change, then look at the library's directory list to decide whether the configuration is
 * written. Exceptions from the two awaited changes are caught and turned into an Outcome. missing
 * stands apart: it works on the list it is given, with one detached thread per folder writing into
 * a shared answer list that the coroutine polls.
 */
#include "app/ui/settings/library_folders.h"

#include "app/core/configuration/configuration.h"
#include "medialibrary/library/file_system_media_library.h"
#include "medialibrary/library/folder_scan.h"
#include "platform/async.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

Q_LOGGING_CATEGORY(lcLibraryFolders, "sonarell.settings.folders")

using medialibrary::FileSystemMediaLibrary;

namespace LibraryFolders {

namespace {

bool isRefusal(const std::logic_error &error)
{
    // The message text is what tells a refusal from other logic errors, so it has to match
    // refreshingError exactly; a different text counts as a real failure.
    return QString::fromUtf8(error.what()) == FileSystemMediaLibrary::refreshingError;
}

} // namespace

bool busy(const FileSystemMediaLibrary &library)
{
    return library.refreshing() || library.scanning();
}

QString overlapping(const QStringList &folders, const QString &folder)
{
    const QString path = medialibrary::normalizePath(folder);
    for (const QString &existing : folders) {
        const QString other = medialibrary::normalizePath(existing);
        // Both directions are tested, so with "/music" in the list both "/music/rock" and "/" are
        // caught. The entry is returned as it was passed in, not normalized.
        if (other == path || medialibrary::isInsideFolder(path, other) || medialibrary::isInsideFolder(other, path))
            return existing;
    }
    return {};
}

QCoro::Task<Outcome> add(Configuration &configuration, FileSystemMediaLibrary &library, QString folder)
{
    // The library is given this normalized form, and the contains() test after the change compares
    // against the same string.
    const QString path = medialibrary::normalizePath(folder);
    if (busy(library))
        co_return Outcome::scanning;
    if (!overlapping(library.directories(), path).isEmpty())
        co_return Outcome::overlaps;
    bool refused = false;
    bool failed = false;
    try {
        const QStringList added{path};
        co_await library.addDirectories(added);
    } catch (const std::logic_error &error) {
        // A refusal is an expected answer, so it is neither printed nor counted as a failure.
        refused = isRefusal(error);
        failed = !refused;
        if (failed)
            platform::printError(lcLibraryFolders(), QStringLiteral("adding %1").arg(path), error);
    } catch (...) {
        failed = true;
        platform::printError(lcLibraryFolders(), QStringLiteral("adding %1").arg(path), std::current_exception());
    }
    // The setting follows what the library holds now.
    if (!library.directories().contains(path))
        co_return refused ? Outcome::scanning : Outcome::failed;
    try {
        co_await configuration.addMediaLibraryDirectory(path);
    } catch (...) {
        platform::printError(lcLibraryFolders(), QStringLiteral("storing the folder %1").arg(path),
                             std::current_exception());
        co_return Outcome::notStored;
    }
    // failed can still be set here: the library threw but holds the folder. The setting is stored
    // even so, to keep both in step, and the caller still learns of the error.
    co_return failed ? Outcome::failed : Outcome::done;
}

QCoro::Task<Outcome> remove(Configuration &configuration, FileSystemMediaLibrary &library, QString folder)
{
    const QString path = medialibrary::normalizePath(folder);
    if (busy(library))
        co_return Outcome::scanning;
    bool refused = false;
    bool failed = false;
    try {
        const QStringList removed{path};
        co_await library.removeDirectories(removed);
    } catch (const std::logic_error &error) {
        refused = isRefusal(error);
        failed = !refused;
        if (failed)
            platform::printError(lcLibraryFolders(), QStringLiteral("removing %1").arg(path), error);
    } catch (...) {
        failed = true;
        platform::printError(lcLibraryFolders(), QStringLiteral("removing %1").arg(path), std::current_exception());
    }
    // The test is the reverse of the one in add: a path still listed was not dropped. A folder the
    // library did not hold passes, even after a refusal, and is taken out of the setting too.
    if (library.directories().contains(path))
        co_return refused ? Outcome::scanning : Outcome::failed;
    try {
        co_await configuration.removeMediaLibraryDirectory(path);
    } catch (...) {
        platform::printError(lcLibraryFolders(), QStringLiteral("storing the removal of %1").arg(path),
                             std::current_exception());
        co_return Outcome::notStored;
    }
    co_return failed ? Outcome::failed : Outcome::done;
}

QCoro::Task<QStringList> missing(QStringList folders, std::chrono::milliseconds bound, ReadableCheck readable)
{
    if (!readable)
        readable = &medialibrary::folderIsReadable;
    // Answers: -1 none yet, 0 unreadable, 1 readable. A thread that never
    // returns (a hung mount) keeps the answers alive and is left behind.
    struct Answers
    {
        std::mutex mutex;
        QList<int> values;
    };
    // Each thread shares ownership, so a late answer still has valid memory to write to after this
    // coroutine has ended.
    auto answers = std::make_shared<Answers>();
    answers->values.fill(-1, folders.size());
    for (qsizetype i = 0; i < folders.size(); ++i) {
        // Everything is captured by value because a detached thread can outlive the coroutine.
        // readable runs on several threads at once, so a custom check must allow that.
        std::thread([answers, i, folder = folders.at(i), readable] {
            bool ok = false;
            // An exception leaving a thread's function would end the process, so a check that
            // throws counts as unreadable.
            try {
                ok = readable(folder);
            } catch (...) {
                ok = false;
            }
            const std::lock_guard lock(answers->mutex);
            answers->values[i] = ok ? 1 : 0;
        }).detach();
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        {
            // The lock is confined to this block: held across the sleep below, it would keep the
            // threads from storing their answers.
            const std::lock_guard lock(answers->mutex);
            if (!answers->values.contains(-1))
                break;
        }
        // Time is looked at after the answers, so a bound of 0 still gets one look. An empty
        // folder list has no -1 and leaves the loop at once.
        if (clock.elapsed() >= bound.count())
            break;
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    }
    QStringList result;
    // Late threads may still be writing, so the answers are read under the lock.
    const std::lock_guard lock(answers->mutex);
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (answers->values.at(i) != 1) {
            if (answers->values.at(i) < 0)
                qCWarning(lcLibraryFolders).noquote() << "No answer in time from" << folders.at(i)
                                                      << "- it counts as missing.";
            result << folders.at(i);
        }
    }
    co_return result;
}

} // namespace LibraryFolders
