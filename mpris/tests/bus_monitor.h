#pragma once

// A client of the media-player service that reads it as other programs do:
// gdbus monitor on the bus, the service's PropertiesChanged signals taken in
// the order they come.

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace bustest {

// Notes what the service shows after each change of its status or of its
// item: the status, a blank and the item's address ("Playing file:///...").
class ServiceMonitor
{
public:
    // On the bus at address; the session bus when it is empty.
    explicit ServiceMonitor(const QString &address = QString())
    {
        QObject::connect(&m_monitor, &QProcess::readyReadStandardOutput, &m_monitor, [this] { read(); });
        QStringList arguments{QStringLiteral("monitor")};
        if (address.isEmpty())
            arguments << QStringLiteral("--session");
        else
            arguments << QStringLiteral("--address") << address;
        arguments << QStringLiteral("--dest") << QStringLiteral("org.mpris.MediaPlayer2.sonarell");
        m_monitor.start(QStringLiteral("gdbus"), arguments);
    }
    ~ServiceMonitor()
    {
        m_monitor.kill();
        m_monitor.waitForFinished(5000);
    }
    ServiceMonitor(const ServiceMonitor &) = delete;
    ServiceMonitor &operator=(const ServiceMonitor &) = delete;

    bool started() { return m_monitor.waitForStarted(10000); }
    // The service is on the bus, and its signals are followed.
    bool following() const { return m_following; }
    const QStringList &shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

private:
    void read()
    {
        m_text += m_monitor.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = m_text.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_text.left(end));
            m_text.remove(0, end + 1);
            if (line.contains(QLatin1String("is owned by")))
                m_following = true;
            if (!line.contains(QLatin1String(".PropertiesChanged ('org.mpris.MediaPlayer2.Player'")))
                continue;
            static const QRegularExpression status(QStringLiteral("'PlaybackStatus': <'(\\w+)'>"));
            static const QRegularExpression url(QStringLiteral("'xesam:url': <'([^']*)'>"));
            const QRegularExpressionMatch statusMatch = status.match(line);
            const bool metadata = line.contains(QLatin1String("'Metadata': <"));
            if (statusMatch.hasMatch())
                m_status = statusMatch.captured(1);
            if (metadata)
                m_url = url.match(line).captured(1);
            if (statusMatch.hasMatch() || metadata)
                m_shown << m_status + QLatin1Char(' ') + m_url;
        }
    }

    QProcess m_monitor;
    QByteArray m_text;
    bool m_following = false;
    QString m_status;
    QString m_url;
    QStringList m_shown;
};

} // namespace bustest
