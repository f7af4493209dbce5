#pragma once

#include <QString>

#include <optional>

namespace player {

// Finds a loadable libmpv: an explicit path, else LIBMPV_LIBRARY_PATH, else
// the usual file names. Remembers the path that loaded.
class NativeLibrary
{
public:
    // Records the path of the first candidate that loads, or throws.
    static void ensureInitialized(const std::optional<QString> &path = std::nullopt);
    // The recorded path; empty until a search succeeded.
    static QString path();
    // The recorded path; throws LibraryError "Vivaplay.ensureInitialized must
    // be called before using any API from sonarell_player." when empty.
    static QString requirePath();
    // The file names tried after the environment variable, in order.
    static QStringList candidates();
};

} // namespace player
