#include "app/core/configuration/configuration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include "testing/wait_for.h"

// Configuration::ensureInitialized() runs once per process, so this program
// holds the one start that fails.
class ConfigurationOnceTest : public QObject
{
    Q_OBJECT

private slots:
    void failedStartStaysFailed()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString directory = QDir(root.path()).filePath(QStringLiteral(".Sonarell"));
        QVERIFY(QDir().mkpath(directory));
        const QString file = QDir(directory).filePath(QStringLiteral("Configuration.DB"));
        {
            // Written by a newer version: a sound file that this program
            // leaves untouched and cannot start with (a damaged one would be
            // kept aside and replaced).
            sqlite3 *newer = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &newer), SQLITE_OK);
            QCOMPARE(sqlite3_exec(newer, "PRAGMA user_version = 1000000", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(newer);
        }
        qputenv("SONARELL_CACHE_DIRECTORY", QFile::encodeName(directory));

        const auto failure = [] {
            try {
                testsupport::waitFor(Configuration::ensureInitialized());
            } catch (const std::exception &error) {
                return QString::fromUtf8(error.what());
            }
            return QString();
        };
        const QString first = failure();
        QVERIFY2(first.contains(file), qPrintable(first));
        QVERIFY(!Configuration::hasInstance());

        // A second call neither succeeds nor hands out a store whose
        // settings were never read.
        QCOMPARE(failure(), first);
        QVERIFY(!Configuration::hasInstance());
    }
};

QTEST_GUILESS_MAIN(ConfigurationOnceTest)
#include "configuration_once_test.moc"
