// Two real launches: the second hands its relative path over and ends at
// once; the running one plays it, made absolute against the second launch's
// working folder.

#include "testing/test_support.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One run of the probe program. It starts in the constructor and is ended by the destructor at the
// latest, so a check that fails half-way leaves no process behind.
class Launch
{
public:
    Launch(const QString &runtime, const QStringList &arguments, const QString &workingDirectory)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Both launches get the same runtime folder, and it belongs to this test alone.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setWorkingDirectory(workingDirectory);
        m_process.start(QStringLiteral(INTENT_PROBE), arguments);
    }
    ~Launch()
    {
        // A process that already ended is left alone. A running one is asked to quit and killed
        // after 10 seconds; the second wait collects it before QProcess is destroyed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QProcess &process() { return m_process; }

    // Waits for a line equal to, or (with a trailing space) starting with, what.
    std::optional<QString> waitFor(const QString &what, int timeout = 20000)
    {
        QDeadlineTimer deadline(timeout);
        while (true) {
            // Output is kept for the object's life and searched from its start, so a line that
            // came before this call is found too. Reading comes before the state check, so the
            // last lines of an ended process still count.
            m_output += m_process.readAllStandardOutput();
            for (const QByteArray &raw : m_output.split('\n')) {
                const QString line = QString::fromUtf8(raw);
                if (what.endsWith(u' ') ? line.startsWith(what) : line == what)
                    return line;
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            m_process.waitForReadyRead(50);
        }
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

class TestIntentHandover : public QObject
{
    Q_OBJECT

private slots:
    void secondLaunchPlaysItsRelativePathInTheFirst()
    {
        // Declared before the launches, so the folders are removed only after both processes have
        // ended.
        QTemporaryDir runtime;
        QTemporaryDir first;
        QTemporaryDir second;
        const QString song = second.filePath(QStringLiteral("song.mp3"));
        QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("tone.mp3")), song));

        Launch running(runtime.path(), {}, first.path());
        // The second launch must find the first one running, hence the wait.
        QVERIFY(running.waitFor(QStringLiteral("ready")));

        Launch later(runtime.path(), {QStringLiteral("song.mp3")}, second.path());
        QVERIFY(later.process().waitForFinished(10000));
        QCOMPARE(later.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(later.process().exitCode(), 0);

        // The song exists only in the second folder; resolved against the first, the path would
        // differ from this line.
        const QString expected =
            QStringLiteral("queue ") + QString::fromUtf8(QJsonDocument(QJsonArray{song}).toJson(QJsonDocument::Compact));
        QCOMPARE(running.waitFor(expected), std::optional<QString>(expected));
    }
};

QTEST_GUILESS_MAIN(TestIntentHandover)
#include "tst_intent_handover.moc"
