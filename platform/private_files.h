#pragma once

#include <QString>

namespace platform {

// Creates path as a new empty file with exactly the given mode (the umask
// does not widen or narrow it), never following or reusing an existing entry.
// Returns false when something exists at path; throws std::runtime_error for
// any other failure.
bool createFileExclusively(const QString &path, int mode = 0600);

// Creates the folder with mode 0700 (only its owner may enter it) and its
// missing parents with the default mode. An existing folder is left as it is.
// Throws std::runtime_error when it cannot be created.
void createPrivateDirectory(const QString &path);

} // namespace platform
