#pragma once

// Clients of the session bus for the tests of the media-player service: the
// command-line programs gdbus and playerctl, run without blocking the event
// loop (the service under test answers on it), and an in-process client.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace bustest {

struct Output
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end (at most timeoutMs) while the event loop runs.
inline Output run(const QString &program, const QStringList &arguments, int timeoutMs = 20000)
{
    QProcess process;
    process.start(program, arguments);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
    }
    Output output;
    output.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    output.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    output.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return output;
}

inline const QString kName = QStringLiteral("org.mpris.MediaPlayer2.sonarell");
inline const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

// gdbus call on the service: interface.member with the arguments in GVariant
// text form.
inline Output gdbusCall(const QString &method, const QStringList &arguments = {})
{
    QStringList all{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), kName,
                    QStringLiteral("--object-path"), kPath, QStringLiteral("--method"), method};
    all << arguments;
    return run(QStringLiteral("gdbus"), all);
}

inline Output playerctl(const QStringList &arguments)
{
    return run(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), QStringLiteral("sonarell")} + arguments);
}

// A call through this process's own session-bus connection, answered while
// the event loop runs.
inline QDBusMessage call(const QDBusMessage &message, int timeoutMs = 20000)
{
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, timeoutMs);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!pending.isFinished())
        loop.exec();
    return pending.reply();
}

inline QDBusMessage method(const QString &interface, const QString &member, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kName, kPath, interface, member);
    message.setArguments(arguments);
    return message;
}

} // namespace bustest
