/*
 * Chooses the libmpv for the process by trying to load candidates through MpvApi::load and
 * recording the first path that works. ensureInitialized has to succeed before requirePath, from
 * which MpvApi::current gets the path of its table.
 */
#include "player/native/native_library.h"

#include "player/errors.h"
#include "player/native/mpv_api.h"

#include <QStringList>

namespace player {

namespace {
QString &recordedPath()
{
    static QString value;
    return value;
}
} // namespace

QStringList NativeLibrary::candidates()
{
    // Bare names without a slash make the dynamic loader search its own directories; the
    // unversioned name goes first.
    return {QStringLiteral("libmpv.so"), QStringLiteral("libmpv.so.2"), QStringLiteral("libmpv.so.1")};
}

void NativeLibrary::ensureInitialized(const std::optional<QString> &path)
{
    if (path) {
        // An explicit path is the only one tried; its failure is the result.
        MpvApi::load(*path);
        // Recorded only once the load has returned, so a failure leaves an earlier path in place.
        recordedPath() = *path;
        return;
    }
    const QString fromEnvironment = qEnvironmentVariable("LIBMPV_LIBRARY_PATH");
    if (!fromEnvironment.isEmpty()) {
        try {
            MpvApi::load(fromEnvironment);
            recordedPath() = fromEnvironment;
            return;
        } catch (const std::exception &) {
            // A broken variable is not reported; the usual names follow.
        }
    }
    for (const QString &candidate : candidates()) {
        try {
            // A failure just leads to the next name; its message is dropped, and the general error
            // below follows the last one.
            MpvApi::load(candidate);
            recordedPath() = candidate;
            return;
        } catch (const std::exception &) {
        }
    }
    throw LibraryError(QStringLiteral(
        "Cannot find libmpv at the usual places. Depending upon your distribution, you can install the libmpv "
        "package to make shared library available globally. On Debian or Ubuntu based systems, you can install "
        "it with: apt install libmpv-dev"));
}

QString NativeLibrary::path()
{
    return recordedPath();
}

QString NativeLibrary::requirePath()
{
    if (recordedPath().isEmpty())
        throw LibraryError(QStringLiteral(
            "Vivaplay.ensureInitialized must be called before using any API from sonarell_player."));
    return recordedPath();
}

} // namespace player
