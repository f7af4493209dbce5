#pragma once

#include <QString>

namespace platform {

// Creates an empty file named by a random version-4 UUID in dir (the system's
// temporary folder when empty), exclusively and with mode 0600, and returns
// its path. Throws std::runtime_error when it cannot be created.
QString createTempFile(const QString &dir = {}, const QString &suffix = {});

} // namespace platform
