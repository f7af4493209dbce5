/*
 * Creates files and folders through POSIX calls, so that the access mode is given at the moment of
 * creation and errno tells an existing entry apart from other failures.
 */
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool createFileExclusively(const QString &path, int mode)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode_t(mode));
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw std::runtime_error("cannot create " + path.toStdString() + ": " + std::strerror(errno));
    }
    // The umask can only take bits away; make the mode exactly the one asked for.
    const int chmodResult = ::fchmod(fd, mode_t(mode));
    // close() and unlink() may overwrite errno, so the reason fchmod failed is saved first.
    const int savedErrno = errno;
    ::close(fd);
    if (chmodResult != 0) {
        ::unlink(native.constData());
        throw std::runtime_error("cannot set the mode of " + path.toStdString() + ": " + std::strerror(savedErrno));
    }
    return true;
}

void createPrivateDirectory(const QString &path)
{
    if (QFileInfo(path).isDir())
        return;
    // Without cleanPath, "a/b/" would give the parent "a/b", and mkpath would then create the
    // private folder itself with the default mode.
    const QString parent = QFileInfo(QDir::cleanPath(path)).path();
    if (!QDir().mkpath(parent))
        throw std::runtime_error("cannot create " + parent.toStdString());
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + path.toStdString() + ": " + std::strerror(errno));
}

} // namespace platform
