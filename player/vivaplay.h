#pragma once

#include <QString>

#include <optional>

namespace player {

// The player engine's entry point: finds libmpv once per process.
class Vivaplay
{
public:
    // Runs the libmpv search with the optional explicit path. A second call
    // after a successful one does nothing. On failure prints a help block to
    // the standard output and throws the search's error.
    static void ensureInitialized(const std::optional<QString> &libmpv = std::nullopt);
    static bool isInitialized();
};

} // namespace player
