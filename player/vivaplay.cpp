/*
 * Runs the libmpv search until one succeeds and records that in a flag shared by the whole
 * process.
 */
#include "player/vivaplay.h"

#include "player/native/native_library.h"

#include <cstdio>

namespace player {

namespace {
bool initialized = false;
}

void Vivaplay::ensureInitialized(const std::optional<QString> &libmpv)
{
    if (initialized)
        return;
    try {
        NativeLibrary::ensureInitialized(libmpv);
        // Reached only when the search did not throw, so after a failure the next call searches
        // again.
        initialized = true;
    } catch (...) {
        const QByteArray rule(80, '-');
        std::printf("\n%s\nvivaplay: ERROR: Vivaplay.ensureInitialized\n"
                    "This indicates that one or more required dependencies could not be located.\n\n"
                    "Install libmpv (on Debian: apt install libmpv2) or set the libmpv path in the settings.\n"
                    "%s\n\n",
                    rule.constData(), rule.constData());
        // Flushed before the rethrow, so the help text is out even if the exception ends the
        // process.
        std::fflush(stdout);
        throw;
    }
}

bool Vivaplay::isInitialized()
{
    return initialized;
}

} // namespace player
