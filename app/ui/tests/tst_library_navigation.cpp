// Library navigation over a real library: links from outside the library
// return to it first, unknown keys do nothing, a palette that never comes
// does not hold the page back, and popping stops at the tabs.

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/mappers/track_mappers.h"
#include "app/state/lyrics_notifier.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/media_library/track_menu_provider.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/rendering.h"
#include "app/utils/window/tests/test_helpers.h"
#include "platform/async.h"
#include "app/utils/library_chrome/track_menu_providers.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace mediaplayertest;

namespace {
// Lists the stack from the bottom page to the top one, so a single comparison checks which pages
// are left, their order and their query strings.
QStringList locations()
{
    QStringList list;
    for (const RouteSnapshot &snapshot : Router::instance().stack())
        list << snapshot.location();
    return list;
}
// Hands out one prepared file (or none) and records the filters asked for.
class FakePicker : public FilePicker
{
public:
    // Stays set after a call, so a second pick would get the same file; std::nullopt stands for a
    // cancelled picker.
    std::optional<QString> answer;
    // One entry per pickFile() call, so its size tells how often the picker was opened and each
    // entry which name filters it was given.
    QList<QStringList> asked;
    QCoro::Task<std::optional<QString>> pickFile(QStringList nameFilters) override
    {
        asked << nameFilters;
        auto copy = answer;
        co_return copy;
    }
    QCoro::Task<std::optional<QString>> pickDirectory() override { co_return std::nullopt; }
};

// Records each dialog and closes it on the next turn of the event loop with
// `answer` (none: closed without a choice).
class FakePresenter : public DialogPresenter
{
public:
    // Kind and arguments of each dialog in the order of opening; the tests read the texts and
    // options from here, since nothing is drawn.
    QList<QPair<QString, QVariantMap>> opened;
    QVariant answer;
    void open(int id, const QString &kind, const QVariantMap &arguments) override
    {
        opened.append({kind, arguments});
        // The zero timer lets open() return before the dialog is finished, so the caller can start
        // waiting for the result first. The lambda holds its own copies of the id and the answer
        // and does not touch the presenter, which may be gone by then. For the same reason
        // `answer` has to be set before the dialog opens.
        QTimer::singleShot(0, &Dialogs::instance(), [id, result = answer] { Dialogs::instance().finish(id, result); });
    }
    bool closeTop() override { return false; }
};
// A second of silence as a WAV file without any tags.
bool writeUntaggedWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // 8000 samples at 8000 per second give the one second; with 2 bytes per mono sample the data
    // chunk is 16000 bytes long.
    const quint32 rate = 8000, samples = 8000;
    const quint32 data = samples * 2;
    QByteArray bytes;
    // WAV numbers are little-endian, so the lowest byte goes first: 16000 (0x3E80) is written as
    // 80 3E 00 00. Shifting by hand keeps this independent of the machine's byte order.
    auto u32 = [&bytes](quint32 v) { for (int i = 0; i < 4; ++i) bytes.append(char((v >> (8 * i)) & 0xff)); };
    auto u16 = [&bytes](quint16 v) { bytes.append(char(v & 0xff)); bytes.append(char(v >> 8)); };
    bytes.append("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file. The 36 are 4 for "WAVE", 8 + 16 for
    // the format chunk with its header and 8 for the data chunk's header, so the field holds 16036
    // and the file has 16044 bytes.
    u32(36 + data);
    bytes.append("WAVEfmt ");
    // Length of the format chunk's body: the six fields that follow, 2 + 2 + 4 + 4 + 2 + 2 bytes.
    // A field added or dropped below has to change this number and the 36 above.
    u32(16);
    u16(1);        // PCM
    u16(1);        // mono
    u32(rate);
    u32(rate * 2); // bytes per second
    u16(2);        // block size
    u16(16);       // bits per sample
    bytes.append("data");
    u32(data);
    // Zero is the resting level of signed 16-bit samples, hence silence.
    bytes.append(QByteArray(int(data), '\0'));
    // A short write counts as a failure too. The QFile closes when the function returns, so the
    // caller can hand the path to the library at once.
    return file.write(bytes) == bytes.size();
}
} // namespace

// Qt Test runs the private slots in the order of their declaration, in one process, on the same
// library, router, theme and dialog singletons. What a test changes there is therefore seen by the
// later ones: tests that look at the route start with go(), which leaves a single page on the
// stack, and scope guards put back the rest.
class TestLibraryNavigation : public QObject
{
    Q_OBJECT

    Environment m_env;

private slots:
    // Runs once before the first test; the files it prepares are shared, so a test that deletes or
    // adds tracks works on a file of its own.
    void initTestCase() { m_env.setUp(); }
    // Runs after each test and each data row, failed ones included. The palette provider of one
    // test refers to a local counter and must not outlive that test for long.
    void cleanup() { LibraryNavigation::setPaletteProvider({}); }

    void artistFromNowPlayingPopsThenPushes()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QVERIFY(!library.artists().isEmpty());
        const QString artist = library.artists().first().artist();
        Router &router = Router::instance();
        // go() replaces the whole stack and push() adds to it, so the start is albums with
        // now-playing on top.
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QVERIFY(router.push(QStringLiteral("/now-playing")));
        // waitFor() returns when the navigation's task has ended, so the stack can be compared
        // straight away without polling.
        testsupport::waitFor(LibraryNavigation::navigateToArtist(library, {artist}));
        // Now-playing is gone rather than buried: going back from the artist leads to the albums.
        QCOMPARE(locations(), QStringList({"/media-library/albums", "/media-library/artist"}));
        // The page's data travels as a QObject in the route's extra; the cast yields null if
        // another kind of page was opened, which the next check catches.
        auto *extra = qobject_cast<ArtistPathExtra *>(router.snapshot().extra.data());
        QVERIFY(extra);
        QCOMPARE(extra->artist.artist(), artist);
        QVERIFY(!extra->tracks.isEmpty());

        // From a library page nothing is popped.
        const QString genre = library.genres().isEmpty() ? QString() : library.genres().first().genre();
        // The genre half depends on the fixtures' tags and is passed over when the library has no
        // genre or the first one has an empty name.
        if (!genre.isEmpty()) {
            testsupport::waitFor(LibraryNavigation::navigateToGenre(library, {genre}));
            // The start is now a library page, so the genre goes on top of the artist and the
            // stack grows to three.
            QCOMPARE(locations(), QStringList({"/media-library/albums", "/media-library/artist", "/media-library/genre"}));
            // Whatever the design, a genre page carries the two genre colours.
            auto *genreExtra = qobject_cast<GenrePathExtra *>(router.snapshot().extra.data());
            QVERIFY(genreExtra);
            QVERIFY(genreExtra->palette.has_value());
            QCOMPARE(*genreExtra->palette, QList<QColor>({QColor(Qt::white), QColor(117, 117, 117)}));
        }
    }

    void unknownKeyDoesNothing()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        QVERIFY(router.push(QStringLiteral("/settings")));
        // Created after go() and push(), so it counts just what the three lookups below cause.
        QSignalSpy changed(&router, &Router::changed);
        testsupport::waitFor(LibraryNavigation::navigateToArtist(library, {QStringLiteral("no such artist")}));
        testsupport::waitFor(LibraryNavigation::navigateToGenre(library, {QStringLiteral("no such genre")}));
        testsupport::waitFor(LibraryNavigation::navigateToAlbum(library, {QStringLiteral("none"), QStringLiteral("none"), 1}));
        // The location alone would miss a pop followed by a push of the same page; no change
        // signal at all shows that the lookup comes before any popping.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(router.location(), QStringLiteral("/settings"));
    }

    // A cover whose palette never arrives: the album opens after the bounded
    // wait, without colours.
    void neverLoadingPaletteStillOpens()
    {
        // The palette step runs under Material 2 only.
        Theme *previous = Layouts::instance().theme();
        const std::unique_ptr<Theme> material2 = makeTheme(0, 2);
        Layouts::instance().setTheme(material2.get());
        // Declared after `material2`, so it runs before that theme is destroyed, and Layouts is
        // not left pointing at a deleted object.
        auto restore = qScopeGuard([previous] { Layouts::instance().setTheme(previous); });
        QVERIFY(rendering::isMaterial2());
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QVERIFY(!library.albums().isEmpty());
        const medialibrary::Album album = library.albums().first();
        int asked = 0;
        // Stands in for reading the colours from a cover. The count goes up before the first
        // suspension, so it shows that the palette was asked for even though no answer comes.
        LibraryNavigation::setPaletteProvider(
            [&asked](const medialibrary::MediaLibraryItem &) -> QCoro::Task<std::optional<QList<QColor>>> {
                ++asked;
                // The timer lives in the coroutine's frame and fires after ten minutes, far beyond
                // the three seconds allowed below. Red would be seen in the page's extra if the
                // colours were used after all.
                QTimer never;
                never.setSingleShot(true);
                never.start(std::chrono::minutes(10));
                co_await qCoro(&never, &QTimer::timeout);
                co_return QList<QColor>{Qt::red};
            });
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QElapsedTimer clock;
        clock.start();
        testsupport::waitFor(LibraryNavigation::navigateToAlbum(
            library, {album.album(), album.albumArtist(), album.year()}));
        // The limit leaves room for a slow machine while staying far below the ten minutes; on
        // failure the elapsed milliseconds are printed.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        // Without this the test would also pass if the palette step had been skipped and nothing
        // had been waited for.
        QCOMPARE(asked, 1);
        QCOMPARE(router.location(), QStringLiteral("/media-library/album"));
        auto *extra = qobject_cast<AlbumPathExtra *>(router.snapshot().extra.data());
        QVERIFY(extra);
        QVERIFY(!extra->palette.has_value());
    }

    // During a scan a track's refresh is refused with the warning; the track
    // stays in the library.
    void refreshRefusedWhileScanning()
    {
        // The warning's texts are compared further down, so the strings have to be loaded first.
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        QList<std::pair<QString, QString>> messages;
        // Takes the place of the message dialog and ends at once, so run() is not held up by a
        // user. It refers to the local list, which is why the guard below removes it before the
        // list goes away.
        TrackMenus::setMessagePresenter([&messages](QString title, QString text) -> QCoro::Task<> {
            messages << std::pair{title, text};
            co_return;
        });
        auto restore = qScopeGuard([] { TrackMenus::setMessagePresenter({}); });
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        const QString file = m_env.files.value('B');
        QVERIFY(library.lookupTrack({file}));
        TrackMenuProvider provider;
        provider.setUri(file);
        QCOMPARE(provider.uri(), file);
        // Started without waiting for it: the refusal can only be seen while the scan is still
        // under way.
        platform::runDetached(library.refresh(), QStringLiteral("test scan"));
        // Proves that the scan has begun before the action runs; otherwise an accepted refresh
        // could be taken for a missing refusal.
        QVERIFY(library.refreshing() || library.scanning());
        testsupport::waitFor(provider.run(int(TrackMenuProvider::Action::refresh)));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).first, Localization::instance().WARNING);
        QCOMPARE(messages.at(0).second, Localization::instance().MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE);
        QVERIFY(library.lookupTrack({file}));
        // Both flags have to fall before the second half, or the refresh would be refused again.
        // The minute is an upper limit, and the wait ends as soon as the scan does.
        QTRY_VERIFY_WITH_TIMEOUT(!library.refreshing() && !library.scanning(), 60000);
        QVERIFY(library.lookupTrack({file}));

        // Once the scan is over the refresh runs: the track is read again.
        messages.clear();
        testsupport::waitFor(provider.run(int(TrackMenuProvider::Action::refresh)));
        QVERIFY(messages.isEmpty());
        QVERIFY(library.lookupTrack({file}));
    }

    // Share is never offered; the timed-lyrics item is listed, in its place,
    // once the lyrics store exists.
    void trackMenuItems()
    {
        // Holds only while no earlier test has created the lyrics store. setOrClearLrcFile()
        // creates it, so this test has to stay declared before that one.
        QVERIFY(!LyricsNotifier::isInitialized());
        TrackMenuProvider provider;
        provider.setTrack(medialibrary::Track(medialibrary::Track::Fields{.uri = QStringLiteral("/menu.flac")}));
        auto valuesOf = [](const QVariantList &items) {
            QList<int> values;
            for (const QVariant &item : items)
                values << item.toMap().value("value").toInt();
            return values;
        };
        // The numbers are the items' action values in menu order. 5, the timed-lyrics item, is
        // missing until the store exists; 6 is missing from both lists.
        QCOMPARE(valuesOf(provider.popupMenuItems()), QList<int>({0, 1, 2, 3, 4, 7, 8, 9, 10, 11}));

        testsupport::waitFor(LyricsNotifier::ensureInitialized(nullptr));
        QVERIFY(LyricsNotifier::isInitialized());
        const QVariantList items = provider.popupMenuItems();
        QCOMPARE(valuesOf(items), QList<int>({0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11}));
        // Position and value agree here because the items 0 to 4 all come before it.
        const QVariantMap lrc = items.at(5).toMap();
        QCOMPARE(lrc.value("icon").toString(), QStringLiteral("abc"));
        QCOMPARE(lrc.value("label").toString(), Localization::instance().SET_LRC_FILE);
    }

    // Choosing the timed-lyrics item: a picked LRC file is stored and the
    // item then offers to clear it, a file that is no LRC is reported and
    // nothing is stored, a cancelled picker changes nothing.
    void setOrClearLrcFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: the picker is cancelled
        QTest::addColumn<bool>("stored");
        QTest::newRow("timed lyrics") << QByteArray("[00:01.00]first\n[00:02.50]second\n") << true;
        QTest::newRow("not lyrics") << QByteArray("just words\n") << false;
        QTest::newRow("cancelled") << QByteArray() << false;
    }
    void setOrClearLrcFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, stored);
        // Needed when this test is run by itself; in a full run trackMenuItems() has already
        // created the store.
        if (!LyricsNotifier::isInitialized())
            testsupport::waitFor(LyricsNotifier::ensureInitialized(nullptr));
        LyricsNotifier &lyrics = LyricsNotifier::instance();
        // A new directory for each row gives the track a new path, so no lyrics stored by an
        // earlier row can belong to it.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FakePicker picker;
        FakePresenter presenter;
        if (!content.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("song.lrc")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            picker.answer = file.fileName();
        }
        // Dialogs gets plain pointers to objects on this function's stack. The guard is declared
        // after both, so it clears the pointers before the objects are destroyed, also when a
        // check fails midway.
        Dialogs::instance().setFilePicker(&picker);
        Dialogs::instance().setPresenter(&presenter);
        auto restore = qScopeGuard([] {
            Dialogs::instance().setFilePicker(nullptr);
            Dialogs::instance().setPresenter(nullptr);
        });

        // No audio file is created under this path; it serves as the track's identity for the
        // lyrics store.
        const QString uri = dir.filePath(QStringLiteral("song.flac"));
        TrackMenuProvider provider;
        provider.setTrack(medialibrary::Track(medialibrary::Track::Fields{.uri = uri}));
        const Playable playable = TrackMappers::toPlayable(provider.track());
        QVERIFY(!lyrics.contains(playable));
        const int lrc = int(TrackMenuProvider::Action::setOrClearLrcFile);

        // The action is started without a result to wait for, and finished() marks its end. The
        // spy has to exist before the call so that the signal is not missed.
        QSignalSpy finished(&provider, &TrackMenuProvider::finished);
        provider.handlePopupMenuAction(lrc);
        QTRY_COMPARE(finished.count(), 1);
        // One call with one filter: the picker was opened exactly once and offered LRC files.
        QCOMPARE(picker.asked, QList<QStringList>({{Dialogs::nameFilter({QStringLiteral("LRC")})}}));
        QCOMPARE(lyrics.contains(playable), stored);
        if (stored) {
            // The store keeps a file of its own for the track, and it must equal the picked one
            // byte for byte.
            QFile cached(lyrics.uriToLRCFile(uri));
            QVERIFY(cached.open(QIODevice::ReadOnly));
            QCOMPARE(cached.readAll(), content);
        }
        // True for the "not lyrics" row alone: a cancelled picker has no content, and the timed
        // lyrics are stored.
        const bool reported = !content.isEmpty() && !stored;
        QCOMPARE(presenter.opened.size(), reported ? 1 : 0);
        if (reported) {
            QCOMPARE(presenter.opened.at(0).first, QStringLiteral("message"));
            const QVariantMap arguments = presenter.opened.at(0).second;
            QCOMPARE(arguments.value("title").toString(), Localization::instance().ERROR);
            QCOMPARE(arguments.value("text").toString(), Localization::instance().CORRUPT_LRC_FILE);
        }
        QCOMPARE(provider.label(lrc), stored ? Localization::instance().CLEAR_LRC_FILE
                                             : Localization::instance().SET_LRC_FILE);

        if (stored) {
            // Chosen again, the item clears the file without asking.
            provider.handlePopupMenuAction(lrc);
            // The spy keeps counting across both actions, so the second end makes two.
            QTRY_COMPARE(finished.count(), 2);
            QVERIFY(!lyrics.contains(playable));
            // Still one request, the one from the first action, so clearing did not open the
            // picker.
            QCOMPARE(picker.asked.size(), 1);
            QCOMPARE(provider.label(lrc), Localization::instance().SET_LRC_FILE);
        }
    }

    // No artist: the entry of the empty name (nothing when the library has
    // none); one: that artist at once; two: the user is asked which, without
    // radio buttons or action buttons, and a dismissed choice does nothing.
    void showArtists_data()
    {
        QTest::addColumn<int>("count");   // artists on the track
        QTest::addColumn<QVariant>("answer"); // the selection dialog's answer
        QTest::addColumn<int>("expected"); // index of the artist shown; -1: none
        // A count of -1 also means no artist on the track, but first puts an untagged file into
        // the library. The test turns it into 0 once that is done.
        QTest::newRow("none, an untagged track in the library") << -1 << QVariant() << 0;
        QTest::newRow("none, no untagged track") << 0 << QVariant() << -1;
        QTest::newRow("one") << 1 << QVariant() << 0;
        // The answer is the index of the chosen caption, so 1 leads to the second artist.
        QTest::newRow("two, the second chosen") << 2 << QVariant(1) << 1;
        QTest::newRow("two, the first chosen") << 2 << QVariant(0) << 0;
        QTest::newRow("two, dismissed") << 2 << QVariant() << -1;
    }
    void showArtists()
    {
        QFETCH(int, count);
        QFETCH(QVariant, answer);
        QFETCH(int, expected);
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        // The fixtures' tracks carry two artists.
        const medialibrary::Track fixture = *library.lookupTrack({m_env.files.value('A')});
        // The rows with two artists cut their list from this track and need both names.
        QCOMPARE(fixture.artists().size(), 2);
        // The library's entry of the empty name exists once a track without
        // artist is in it.
        const QString untagged = QDir(m_env.music).filePath(QStringLiteral("untagged.wav"));
        // Set up before the file is added, so a check that fails after the track is in the library
        // still cleans up. The next row expects no entry of the empty name, so the track has to be
        // removed and the library populated again. In rows that add nothing the lookup finds
        // nothing and the guard does nothing.
        auto removeUntagged = qScopeGuard([&library, untagged] {
            if (const auto found = library.lookupTrack({untagged})) {
                testsupport::waitFor(library.remove({*found}, false));
                testsupport::waitFor(library.populate());
                QFile::remove(untagged);
            }
        });
        if (count < 0) {
            QVERIFY(writeUntaggedWav(untagged));
            QVERIFY(testsupport::waitFor(library.add(untagged)).has_value());
            testsupport::waitFor(library.populate());
            QVERIFY(library.lookupTrack({untagged}).has_value());
            count = 0;
        }
        // Checks the starting point: the entry of the empty name may exist in the first row alone.
        // The row "one" also expects index 0, but its count is 1, so the right side is false
        // there.
        QCOMPARE(library.lookupArtist({QString()}).has_value(), expected == 0 && count == 0);
        // A count of 0 gives an empty list, 1 the first artist and 2 both.
        const QStringList artists = fixture.artists().mid(0, count);

        FakePresenter presenter;
        presenter.answer = answer;
        Dialogs::instance().setPresenter(&presenter);
        auto restore = qScopeGuard([] { Dialogs::instance().setPresenter(nullptr); });
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        TrackMenuProvider provider;
        // The fixture's uri and title with a shortened artist list: the menu works on the track it
        // is given, so the library need not hold such a track.
        medialibrary::Track::Fields fields;
        fields.uri = fixture.uri();
        fields.title = fixture.title();
        fields.artists = artists;
        provider.setTrack(medialibrary::Track(fields));
        QSignalSpy finished(&provider, &TrackMenuProvider::finished);
        provider.handlePopupMenuAction(int(TrackMenuProvider::Action::showArtists));
        QTRY_COMPARE(finished.count(), 1);

        QCOMPARE(presenter.opened.size(), count > 1 ? 1 : 0);
        if (count > 1) {
            QCOMPARE(presenter.opened.at(0).first, QStringLiteral("selection"));
            const QVariantMap arguments = presenter.opened.at(0).second;
            QCOMPARE(arguments.value("title").toString(), Localization::instance().ARTISTS);
            QCOMPARE(arguments.value("captions").toStringList(), artists);
            QCOMPARE(arguments.value("radio").toBool(), false);
            QCOMPARE(arguments.value("actions").toBool(), false);
            // -1 is no caption's index, so the dialog opens with no artist preselected.
            QCOMPARE(arguments.value("initial").toInt(), -1);
        }
        // Two rows end here, the dismissed choice and the missing entry of the empty name; for
        // both the tab must still be the only page.
        if (expected < 0) {
            QCOMPARE(locations(), QStringList({"/media-library/tracks"}));
            return;
        }
        QCOMPARE(locations(), QStringList({"/media-library/tracks", "/media-library/artist"}));
        auto *extra = qobject_cast<ArtistPathExtra *>(router.snapshot().extra.data());
        QVERIFY(extra);
        // Without artists the list is empty and at(0) would be out of range, so the empty name is
        // compared instead.
        QCOMPARE(extra->artist.artist(), count == 0 ? QString() : artists.at(expected));
    }

    // Deleting from a track's menu asks first; once the file is in the
    // trash and the track gone, the screen's condition decides whether the
    // navigator pops back to the tab.
    void deleteAsksThenPopsWhenEmptied_data()
    {
        QTest::addColumn<QVariant>("answer"); // the confirmation's answer
        QTest::addColumn<bool>("emptied");    // what the screen's condition yields
        QTest::newRow("confirmed, screen emptied") << QVariant(true) << true;
        QTest::newRow("confirmed, screen still full") << QVariant(true) << false;
        // The condition would yield true in this row and the next, so a pop after a refusal would
        // show up in the stack.
        QTest::newRow("declined") << QVariant(false) << true;
        QTest::newRow("dismissed") << QVariant() << true;
    }
    void deleteAsksThenPopsWhenEmptied()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, emptied);
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        // The home trash lies under XDG_DATA_HOME on desktop Linux. Pointing it at a temporary
        // directory keeps the user's own trash out of the test and gives the checks below a known
        // place to look.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        QTemporaryDir data;
        QVERIFY(data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        // A file of its own, so the fixtures stay for the other tests.
        const QString file = QDir(m_env.music).filePath(QStringLiteral("spare <b>.flac"));
        QVERIFY(QFile::copy(m_env.files.value('A'), file));
        // Covers both outcomes: after a refusal the track and the file are still there and are
        // removed here, after a deletion the lookup finds nothing and QFile::remove() merely
        // returns false.
        auto restore = qScopeGuard([&library, dataHome, file] {
            qputenv("XDG_DATA_HOME", dataHome);
            if (const auto found = library.lookupTrack({file})) {
                testsupport::waitFor(library.remove({*found}, false));
                testsupport::waitFor(library.populate());
            }
            QFile::remove(file);
        });
        QVERIFY(testsupport::waitFor(library.add(file)).has_value());
        testsupport::waitFor(library.populate());
        QVERIFY(library.lookupTrack({file}));

        FakePresenter presenter;
        presenter.answer = answer;
        Dialogs::instance().setPresenter(&presenter);
        auto release = qScopeGuard([] { Dialogs::instance().setPresenter(nullptr); });
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        const medialibrary::Album album = library.albums().first();
        // Puts a page above the tab, so there is something to pop.
        testsupport::waitFor(LibraryNavigation::navigateToAlbum(library, {album.album(), album.albumArtist(), album.year()}));
        QCOMPARE(locations(), QStringList({"/media-library/albums", "/media-library/album"}));

        TrackMenuProvider provider;
        provider.setUri(file);
        QCOMPARE(provider.uri(), file);
        int asked = 0;
        // Counts its calls so that the test can tell a condition that yielded false from one that
        // was never consulted; both leave the stack as it was.
        provider.setRecursivelyPopNavigatorOnDeleteIf([&asked, emptied]() -> QCoro::Task<bool> {
            ++asked;
            co_return emptied;
        });
        QSignalSpy finished(&provider, &TrackMenuProvider::finished);
        provider.handlePopupMenuAction(int(TrackMenuProvider::Action::delete_));
        // The signal comes after the deletion and any popping, so everything below reads the final
        // state.
        QTRY_COMPARE(finished.count(), 1);

        QCOMPARE(presenter.opened.size(), 1);
        QCOMPARE(presenter.opened.at(0).first, QStringLiteral("confirmation"));
        QCOMPARE(presenter.opened.at(0).second.value("title").toString(), Localization::instance().DELETE);
        // The title goes into the text as it is.
        QVERIFY2(presenter.opened.at(0).second.value("text").toString().contains(QStringLiteral("Tone flac")),
                 qPrintable(presenter.opened.at(0).second.value("text").toString()));
        // An invalid QVariant converts to false, so a dismissed dialog is expected to behave like
        // a declined one.
        const bool confirmed = answer.toBool();
        const QString name = QFileInfo(file).fileName();
        QCOMPARE(QFileInfo::exists(file), !confirmed);
        QCOMPARE(QFileInfo::exists(data.filePath(QStringLiteral("Trash/files/") + name)), confirmed);
        QCOMPARE(library.lookupTrack({file}).has_value(), !confirmed);
        // The condition is asked once, and only after a confirmed deletion.
        QCOMPARE(asked, confirmed ? 1 : 0);
        QCOMPARE(locations(), confirmed && emptied ? QStringList({"/media-library/albums"})
                                                   : QStringList({"/media-library/albums", "/media-library/album"}));
    }

    // The file's information and the tag editor open for the track's file
    // (its path encoded), and the action ends when the page is closed.
    void pagesEndWhenPopped_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("path");
        QTest::newRow("file information") << int(TrackMenuProvider::Action::fileInformation) << "/file-info";
        QTest::newRow("edit tags") << int(TrackMenuProvider::Action::editTags) << "/tag-editor";
    }
    void pagesEndWhenPopped()
    {
        QFETCH(int, action);
        QFETCH(QString, path);
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        TrackMenuProvider provider;
        // The path has a space and an ampersand on purpose: left as it is, the "&" would end the
        // query value after "/m/a b".
        provider.setTrack(medialibrary::Track(medialibrary::Track::Fields{.uri = QStringLiteral("/m/a b&c.flac")}));
        QSignalSpy finished(&provider, &TrackMenuProvider::finished);
        provider.handlePopupMenuAction(action);
        // In the location "/" becomes %2F, the space %20 and "&" %26; the next check shows that
        // the parsed parameter is the plain path again.
        QTRY_COMPARE(router.location(), path + QStringLiteral("?resource=%2Fm%2Fa%20b%26c.flac"));
        QCOMPARE(router.snapshot().queryParameters.value(QStringLiteral("resource")), QStringLiteral("/m/a b&c.flac"));
        // Gives the event loop time to deliver an early finished(); a count of 0 afterwards shows
        // that the action is still waiting for its page.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 0);
        QVERIFY(router.pop());
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(router.location(), QStringLiteral("/media-library/tracks"));
    }

    void popStopsAtTabs_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::newRow("albums") << QStringLiteral("/media-library/albums");
        QTest::newRow("folders") << QStringLiteral("/media-library/folders");
        // This tab carries a query, so the walk has to recognise it by its path and leave the
        // query as it was.
        QTest::newRow("search") << QStringLiteral("/media-library/search?query=a");
    }
    void popStopsAtTabs()
    {
        QFETCH(QString, tab);
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        // The tab lies on top of another one, so the test tells stopping at the nearest tab from
        // popping down to the bottom page.
        QVERIFY(router.push(tab));
        const QString artist = library.artists().first().artist();
        testsupport::waitFor(LibraryNavigation::navigateToArtist(library, {artist}));
        // The same artist a second time adds another page, which makes 2 tabs + 2 artist pages = 4
        // and gives the walk more than one page to remove.
        testsupport::waitFor(LibraryNavigation::navigateToArtist(library, {artist}));
        QCOMPARE(router.stack().size(), 4);
        LibraryNavigation::recursivelyPopNavigator();
        QCOMPARE(locations(), QStringList({"/media-library/tracks", tab}));
    }

    // A page that holds its removal stops the walk (no endless asking), and
    // once let go the walk goes on past it.
    void popStopsAtAGuardedPage()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        const QString artist = library.artists().first().artist();
        testsupport::waitFor(LibraryNavigation::navigateToArtist(library, {artist}));
        QVERIFY(router.push(QStringLiteral("/tag-editor?resource=%2Fa.flac")));
        RoutePopGuard guard;
        // The last root page belongs to the tag editor just pushed, so the guard holds the top of
        // the stack, where the walk begins.
        guard.setPage(qobject_cast<RoutePage *>(router.rootPages().last()));
        QSignalSpy requested(&guard, &RoutePopGuard::requested);
        LibraryNavigation::recursivelyPopNavigator();
        // One request and three pages left: the walk asked the guarded page once, gave up there
        // and did not touch the artist page beneath it.
        QCOMPARE(requested.count(), 1);
        QCOMPARE(router.stack().size(), 3);
        // Without this the second walk would be stopped at the same page again.
        guard.leave();
        LibraryNavigation::recursivelyPopNavigator();
        QCOMPARE(locations(), QStringList({"/media-library/tracks"}));
    }
};

// Supplies main() with an application object and runs the class's slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLibraryNavigation)
#include "tst_library_navigation.moc"
