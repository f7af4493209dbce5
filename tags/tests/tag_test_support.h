#pragma once

#include "testing/test_support.h"

#include "testing/wait_for.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace tagtest {

// Every fixture the tag code is tested on: the shared audio fixtures and
// the extra containers.
inline QStringList allFormats()
{
    return testsupport::audioFixtureNames()
        + QStringList{QStringLiteral("tone.aiff"), QStringLiteral("tone.wma"), QStringLiteral("tone.wv"),
                      QStringLiteral("tone.oga")};
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Process ids of this process' running tag helpers, from /proc.
inline QList<pid_t> helperPids()
{
    QList<pid_t> pids;
    const auto self = QString::number(::getpid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        // pid (comm) state ppid ...; comm holds at most 15 characters.
        const auto close = stat.lastIndexOf(')');
        if (close < 0 || !stat.contains("(sonarell-tag-h"))
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z" && fields[1] == self.toUtf8())
            pids.append(pid_t(pid));
    }
    return pids;
}

} // namespace tagtest
