#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

// A window manager started for a test on the X server of DISPLAY, stopped
// when it goes out of scope. Started, it is waited for until it manages the
// screen: a window shown before that may never be mapped, or its first
// requests (maximised, full screen) go unanswered.
class WindowManager
{
public:
    WindowManager() { m_process.setProcessChannelMode(QProcess::ForwardedChannels); }
    ~WindowManager() { stop(); }
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // Whether openbox is installed.
    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(); }

    // Starts openbox and waits until it has started up, which it announces
    // by running the command it is given (a file made); false when it did
    // not within the time given. (Its names on the root window come
    // earlier, while it may still drop the requests of a window mapped
    // then.)
    bool start(int timeoutMs = 15000)
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty() || !m_dir.isValid())
            return false;
        const QString ready = m_dir.filePath(QStringLiteral("started"));
        QFile::remove(ready);
        m_process.start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                  QStringLiteral("touch '%1'").arg(ready)});
        if (!m_process.waitForStarted(5000))
            return false;
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (m_process.state() != QProcess::Running)
                return false;
            if (QFileInfo::exists(ready))
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

} // namespace testsupport
