#pragma once

// The throw-away home of a test that starts the whole program, inside its own
// process or as a process of its own.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <utility>

namespace programrun {

// "home", "music", "config" (the program's files) and a private "runtime"
// folder below `dir`, and the variables that name them to the program, sound
// sent nowhere. Without `musicFolder` the user's music folder is left as the
// environment has it.
inline QList<std::pair<QString, QString>> throwAwayHome(const QTemporaryDir &dir, bool musicFolder = true)
{
    for (const char *folder : {"home", "music", "config", "runtime"})
        QDir().mkpath(dir.filePath(QString::fromLatin1(folder)));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QList<std::pair<QString, QString>> variables{
        {QStringLiteral("HOME"), dir.filePath(QStringLiteral("home"))},
        {QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime"))},
        {QStringLiteral("SONARELL_CACHE_DIRECTORY"), dir.filePath(QStringLiteral("config"))},
        {QStringLiteral("SONARELL_MPV_AO"), QStringLiteral("null")}};
    if (musicFolder)
        variables.append({QStringLiteral("XDG_MUSIC_DIR"), dir.filePath(QStringLiteral("music"))});
    return variables;
}

// The throw-away home for the program started inside this process.
inline bool useThrowAwayHome(const QTemporaryDir &dir, bool musicFolder = true)
{
    for (const auto &[name, value] : throwAwayHome(dir, musicFolder))
        qputenv(name.toLatin1().constData(), value.toUtf8());
    return QFileInfo(dir.filePath(QStringLiteral("runtime"))).isDir();
}

// The environment of the program started as a process of its own, over the
// throw-away home.
inline QProcessEnvironment throwAwayEnvironment(const QTemporaryDir &dir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : throwAwayHome(dir))
        environment.insert(name, value);
    return environment;
}

} // namespace programrun
