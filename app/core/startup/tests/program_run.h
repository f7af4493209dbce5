#pragma once

// What the tests that start the whole program inside their own process
// share: a throw-away home for it, its close in order, the program's own
// start, and a look along the window's visual tree.

#include "testing/wait_for.h"
#include "window/framewright.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace programrun {

// "home", "music", "config" (the program's files) and a private "runtime"
// folder below `dir`, named by the variables the program reads; sound is
// sent nowhere. Without `musicFolder` the user's music folder is left as the
// environment has it.
inline bool useThrowAwayHome(const QTemporaryDir &dir, bool musicFolder = true)
{
    for (const char *folder : {"home", "music", "config", "runtime"}) {
        if (!QDir().mkpath(dir.filePath(QString::fromLatin1(folder))))
            return false;
    }
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
    if (musicFolder)
        qputenv("XDG_MUSIC_DIR", dir.filePath(QStringLiteral("music")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("runtime")).toUtf8());
    qputenv("SONARELL_CACHE_DIRECTORY", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("SONARELL_MPV_AO", "null");
    return true;
}

// Closes the program's window as the user does, without asking; whether it
// is gone.
inline bool closeProgram()
{
    PlatformWindow *window = Framewright::instance();
    if (!window)
        return false;
    testsupport::waitFor(window->requestClose(false));
    return window->isDestroyed();
}

// Runs `Test` inside an application named and styled as the program starts
// itself.
template<typename Test>
int runAsTheProgram(int argc, char **argv)
{
    QGuiApplication::setApplicationName(QStringLiteral("Sonarell"));
    QGuiApplication::setOrganizationName(QStringLiteral("Sonarell"));
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// The visible items along the visual tree (delegates of views have no
// object parent), depth first, that pass `test`.
inline void collectVisible(QQuickItem *from, const std::function<bool(QQuickItem *)> &test, QList<QQuickItem *> &out)
{
    if (!from || !from->isVisible() || from->opacity() <= 0)
        return;
    if (test(from))
        out << from;
    for (QQuickItem *child : from->childItems())
        collectVisible(child, test, out);
}

inline QQuickItem *firstVisible(QQuickItem *from, const std::function<bool(QQuickItem *)> &test)
{
    QList<QQuickItem *> found;
    collectVisible(from, test, found);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace programrun
