#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

namespace testsupport {

// Folder holding the generated audio fixtures (tone.flac, tone.mp3, tone.m4a,
// tone.wav, tone.ogg, tone.opus and cover-source.jpg). Empty when the test was
// not started through CTest.
QString fixturesDir();

// Absolute path of one fixture; fails the running test when it is missing.
QString fixture(const QString &name);

// Names of every generated audio fixture, in a fixed order.
QStringList audioFixtureNames();

// Copies the named fixtures (all audio fixtures when empty) into dir and
// returns the copied paths. Tests that change files work on copies.
QStringList copyFixtures(const QString &dir, const QStringList &names = {});

// Writes a silent 16-bit mono WAV file of the given length at `path`: long
// enough that it is still playing when the test is done with it. False when
// it cannot be written.
bool writeSilentWav(const QString &path, int seconds);

// Where a test keeps a screenshot of that name: the "screenshots" folder of
// the build (SONARELL_BINARY_DIR, else the working folder), made if missing.
QString screenshotPath(const QString &name);

// The damage a database file meets, as rows of the running test's table (a
// column "damage"): text, zeros, damaged pages, a folder in its place.
void addDatabaseDamageRows();

// Gives the file at `path` the damage a row of addDatabaseDamageRows names
// ("pages" overwrites every page after the first of the sound database file
// there: its header and schema read, its tables do not). Returns the bytes
// the file then holds (empty for a folder); fails the running test when the
// damage cannot be made.
QByteArray damageDatabaseFile(const QString &path, const QString &damage);

} // namespace testsupport
