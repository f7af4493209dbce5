#include "testing/test_support.h"

#include <QFile>
#include <QTest>

namespace testsupport {

QString fixturesDir()
{
    return qEnvironmentVariable("SONARELL_TEST_FIXTURES");
}

QString fixture(const QString &name)
{
    const QString path = QDir(fixturesDir()).filePath(name);
    if (fixturesDir().isEmpty() || !QFile::exists(path))
        qWarning("fixture %s is missing; run the test through ctest", qPrintable(name));
    return path;
}

QStringList audioFixtureNames()
{
    return {QStringLiteral("tone.flac"), QStringLiteral("tone.mp3"), QStringLiteral("tone.m4a"),
            QStringLiteral("tone.wav"),  QStringLiteral("tone.ogg"), QStringLiteral("tone.opus")};
}

QStringList copyFixtures(const QString &dir, const QStringList &names)
{
    QStringList copied;
    for (const QString &name : names.isEmpty() ? audioFixtureNames() : names) {
        const QString target = QDir(dir).filePath(name);
        QFile::remove(target);
        if (QFile::copy(fixture(name), target)) {
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            copied << target;
        }
    }
    return copied;
}

QString screenshotPath(const QString &name)
{
    const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

} // namespace testsupport
