#include "platform/temp_file.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString createTempFile(const QString &dir, const QString &suffix)
{
    const QString folder = dir.isEmpty() ? QDir::tempPath() : dir;
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the folder " + folder.toStdString());
    if (suffix.contains(u'/'))
        throw std::invalid_argument("a temporary file suffix cannot contain '/'");

    // A clash of random version-4 UUIDs is practically impossible, but an
    // existing file is never reused: O_EXCL fails and another name is drawn.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix);
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw std::runtime_error("cannot create " + path.toStdString() + ": " + std::strerror(errno));
        }
        // The umask can only take bits away; make the mode exactly 0600.
        const int chmodResult = ::fchmod(fd, 0600);
        const int savedErrno = errno;
        ::close(fd);
        if (chmodResult != 0) {
            ::unlink(native.constData());
            throw std::runtime_error("cannot set the mode of " + path.toStdString() + ": " + std::strerror(savedErrno));
        }
        return path;
    }
    throw std::runtime_error("cannot find a free temporary file name in " + folder.toStdString());
}

} // namespace platform
