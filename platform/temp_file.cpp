#include "platform/temp_file.h"

#include "platform/private_files.h"

#include <QDir>
#include <QUuid>

#include <stdexcept>

namespace platform {

QString createTempFile(const QString &dir, const QString &suffix)
{
    const QString folder = dir.isEmpty() ? QDir::tempPath() : dir;
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the folder " + folder.toStdString());
    if (suffix.contains(u'/'))
        throw std::invalid_argument("a temporary file suffix cannot contain '/'");

    // A clash of random version-4 UUIDs is practically impossible, but an
    // existing file is never reused: another name is drawn.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix);
        if (createFileExclusively(path, 0600))
            return path;
    }
    throw std::runtime_error("cannot find a free temporary file name in " + folder.toStdString());
}

} // namespace platform
