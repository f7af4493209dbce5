/*
 * Supplies files for tests to work on: paths to audio fixtures, writable copies of them, generated
 * silent WAV files, screenshot paths and damaged database files. The fixture folder and the
 * screenshot folder come from environment variables, read anew on each call. The damage names
 * handed out as table rows by addDatabaseDamageRows() are the ones damageDatabaseFile() branches
 * on, so the two must change together.
 */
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
    // An empty folder name makes QDir use the working folder, where a file of that name might
    // happen to exist; hence the separate check for it below.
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

bool writeSilentWav(const QString &path, int seconds)
{
    constexpr quint32 rate = 8000;
    // Two bytes per mono sample: one second takes 8000 * 2 = 16000 bytes.
    const quint32 dataSize = rate * 2 * quint32(seconds);
    QByteArray header;
    // WAV numbers are little-endian, lowest byte first: 8000 is 0x1F40 and is written as 40 1F 00
    // 00.
    auto u32 = [&header](quint32 v) { for (int i = 0; i < 4; ++i) header.append(char((v >> (8 * i)) & 0xff)); };
    auto u16 = [&header](quint16 v) { for (int i = 0; i < 2; ++i) header.append(char((v >> (8 * i)) & 0xff)); };
    header.append("RIFF");
    // Counts what follows this field: 36 more header bytes and the samples, so 16036 for one
    // second.
    u32(36 + dataSize);
    header.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    header.append("data");
    u32(dataSize);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(header) == header.size() && file.write(QByteArray(qsizetype(dataSize), '\0')) == dataSize;
}

QStringList copyFixtures(const QString &dir, const QStringList &names)
{
    QStringList copied;
    for (const QString &name : names.isEmpty() ? audioFixtureNames() : names) {
        const QString target = QDir(dir).filePath(name);
        // QFile::copy() does not overwrite, so a copy left by an earlier test has to go first.
        QFile::remove(target);
        if (QFile::copy(fixture(name), target)) {
            // A copy takes over the permissions of its source; a read-only fixture would give a
            // copy the test cannot change.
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

void addDatabaseDamageRows()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a database") << "garbage";
    QTest::newRow("zeros") << "zeros";
    QTest::newRow("damaged pages") << "pages";
    QTest::newRow("a folder in its place") << "folder";
}

QByteArray damageDatabaseFile(const QString &path, const QString &damage)
{
    if (damage == QLatin1String("folder")) {
        QFile::remove(path);
        // The inner folder keeps the outer one from being empty, so a plain folder removal cannot
        // clear it away.
        if (!QDir().mkpath(path + QStringLiteral("/inside")))
            QTest::qFail("cannot put a folder in the file's place", __FILE__, __LINE__);
        return {};
    }
    QFile file(path);
    // "pages" needs the present content, so it alone opens without truncating.
    if (!file.open(damage == QLatin1String("pages") ? QIODevice::ReadWrite : QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTest::qFail(qPrintable(QStringLiteral("cannot open %1: %2").arg(path, file.errorString())), __FILE__, __LINE__);
        return {};
    }
    QByteArray bytes;
    if (damage == QLatin1String("pages")) {
        bytes = file.readAll();
        if (bytes.size() <= 4096) {
            QTest::qFail("the database file holds one page only", __FILE__, __LINE__);
            return {};
        }
        // Starts at offset 4096 to spare the first page. The bytes run A5, A4, A7 and so on,
        // repeating every 256.
        for (qsizetype i = 4096; i < bytes.size(); ++i)
            bytes[i] = char(0xA5 ^ (i & 0xff));
        // Reading left the position at the end; without going back, the damaged bytes would be
        // appended after the sound ones.
        file.seek(0);
    } else {
        bytes = damage == QLatin1String("zeros") ? QByteArray(8192, '\0')
                                                 : QByteArray("this is no database, only text\n").repeated(256);
    }
    if (file.write(bytes) != bytes.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot write %1: %2").arg(path, file.errorString())), __FILE__, __LINE__);
    return bytes;
}

} // namespace testsupport
