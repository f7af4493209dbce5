#pragma once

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

// Where a test keeps a screenshot of that name: the "screenshots" folder of
// the build (SONARELL_BINARY_DIR, else the working folder), made if missing.
QString screenshotPath(const QString &name);

} // namespace testsupport
