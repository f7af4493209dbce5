/*
 * Builds the surroundings the LibraryChrome tests share. start() fills a database, reads the
 * library from it, loads the settings and places the router; dependencies() then hands out raw
 * pointers and callbacks into the fixture, so it has to come after start(). The playing callbacks
 * record what they were given, while the pickers answer from fields the test sets beforehand.
 * LibraryChrome is a singleton that outlives the fixture, so stop() must run before the fixture is
 * destroyed.
 */
#pragma once

// A real library (SQLite in a temporary folder, tracks generated), real
// settings and the real router behind LibraryChrome; the player, the pickers
// and Intent are recorded.

#include "app/core/configuration/configuration.h"
#include "app/ui/router/route_snapshot.h"
#include "app/ui/router/router.h"
#include "app/utils/library_chrome/library_chrome.h"
#include "medialibrary/library/tests/tag_reading_library.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/wait_for.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace chrometest {

// The library, with a populate that can be made to fail and refreshes counted.
class Library : public medialibrary::testing::TagReadingLibrary
{
public:
    using TagReadingLibrary::TagReadingLibrary;

    bool failPopulate = false;
    int refreshes = 0;

    QCoro::Task<> populate(medialibrary::SortChanges changes = {}) override
    {
        // Thrown before the base runs, so a failed populate leaves the library's lists as they
        // were; the caller meets the exception when it awaits the task.
        if (failPopulate)
            throw std::runtime_error("the library could not be read");
        co_await TagReadingLibrary::populate(changes);
    }
    QCoro::Task<> notify() override
    {
        co_await TagReadingLibrary::notify();
        // Links the library to the singleton: without this call LibraryChrome would not hear of
        // changes the library announces.
        LibraryChrome::instance().libraryChanged();
    }
    QCoro::Task<> refresh(bool insert = true, bool remove = true) override
    {
        ++refreshes;
        co_await TagReadingLibrary::refresh(insert, remove);
    }
};

inline medialibrary::Track makeTrack(int i, const QString &title, qint64 year)
{
    medialibrary::Track::Fields fields;
    // The number is padded to six digits: i = 1 gives /music/000001.flac. Albums repeat after 50
    // tracks, so tracks 0 and 50 share "Album 0".
    fields.uri = QStringLiteral("/music/%1.flac").arg(i, 6, 10, QLatin1Char('0'));
    fields.title = title;
    fields.album = QStringLiteral("Album %1").arg(i % 50);
    fields.albumArtist = QStringLiteral("Band");
    fields.year = year;
    fields.trackNumber = i % 12 + 1;
    fields.artists = {QStringLiteral("Artist %1").arg(i % 20)};
    fields.genres = {QStringLiteral("Genre %1").arg(i % 5)};
    fields.timestamp = QDateTime::fromSecsSinceEpoch(1700000000 + i);
    return medialibrary::Track(fields);
}

struct Fixture
{
    // Declared first and so destroyed last, after the library and settings that keep their files
    // in it.
    QTemporaryDir dir;
    std::unique_ptr<Library> library;
    std::unique_ptr<Configuration> configuration;
    Router router{nullptr};

    // What the recorded collaborators saw and will answer.
    QList<QList<Playable>> opened;
    // Entry n belongs to entry n of opened.
    QList<bool> shuffled;
    QStringList played;
    bool playFails = false;
    std::optional<QString> resource;
    std::optional<QString> file;
    QStringList offeredTypes;

    void start(const QList<medialibrary::Track> &tracks)
    {
        medialibrary::FileSystemMediaLibraryOptions options;
        options.cache = dir.filePath(QStringLiteral("cache"));
        QDir().mkpath(options.cache);
        library = std::make_unique<Library>(options, 1);
        // The tracks must be in the database before populate() reads it.
        if (!tracks.isEmpty())
            testsupport::waitFor(library->database().insertTracks(tracks));
        testsupport::waitFor(library->populate());
        const QString settings = dir.filePath(QStringLiteral("settings"));
        QDir().mkpath(settings);
        configuration = std::make_unique<Configuration>(settings);
        testsupport::waitFor(configuration->refresh());
        router.go(QStringLiteral("/media-library/tracks"));
    }

    void stop()
    {
        // Cleared first, so that the singleton holds no pointer to the library or settings while
        // they are disposed of and deleted.
        LibraryChrome::instance().setDependencies({});
        if (library)
            testsupport::waitFor(library->dispose());
        library.reset();
        configuration.reset();
    }

    LibraryChrome::Dependencies dependencies()
    {
        LibraryChrome::Dependencies d;
        d.library = library.get();
        d.configuration = configuration.get();
        d.open = [this](QList<Playable> items, bool shuffle) -> QCoro::Task<> {
            opened.append(items);
            shuffled.append(shuffle);
            return done();
        };
        d.play = [this](QString request) -> QCoro::Task<> {
            played.append(request);
            return playFails ? fail() : done();
        };
        d.pickResource = [this](QString) { return answer(resource); };
        d.pickFile = [this](QStringList types) {
            // Recorded before answering, so a test can check the types even when no file is
            // chosen.
            offeredTypes = types;
            return answer(file);
        };
        d.push = [this](QString path, QMap<QString, QString> query) {
            return router.push(RouteSnapshot::makeLocation(path, query));
        };
        return d;
    }

    static QCoro::Task<> done() { co_return; }
    static QCoro::Task<> fail()
    {
        throw std::runtime_error("no such file");
        // Never reached, but it makes this function a coroutine: the exception is then kept in the
        // task and rethrown at the await, not at the call.
        co_return;
    }
    static QCoro::Task<std::optional<QString>> answer(std::optional<QString> value) { co_return value; }
};

} // namespace chrometest
