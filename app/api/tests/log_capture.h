/*
 * Collects log messages in one text by replacing Qt's process-wide message handler and filter
 * rules for the lifetime of an object. The handler is a plain function and finds that object
 * through a single static pointer, so two captures must not overlap.
 */
#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace fakes {

// Captures every message of every category (debug included) while it
// lives, and passes them on to the previous handler.
class LogCapture
{
public:
    LogCapture()
    {
        // The later rule wins, which keeps the debug output of Qt's own categories out.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.*.debug=false"));
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    QString text() const
    {
        QMutexLocker locker(&m_mutex);
        return m_lines.join(QLatin1Char('\n'));
    }
    void append(const QString &line)
    {
        // Messages may come from any thread, hence the lock here and in text().
        QMutexLocker locker(&m_mutex);
        m_lines << line;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (LogCapture *capture = s_current) {
            capture->append(QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") + message);
            // Debug messages are only recorded; the previous handler gets the rest.
            if (capture->m_previous && type != QtDebugMsg)
                capture->m_previous(type, context, message);
        }
    }

    static inline LogCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace fakes
