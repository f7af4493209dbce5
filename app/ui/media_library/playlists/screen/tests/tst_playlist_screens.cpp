// The folder, playlist and entry menus, the playlists tab and the playlist
// page over a real library scanned from the fixtures (plus nested folders of
// copies), a real Playlists.DB, the real coordinator on the null audio
// output, and the views in real windows. The dialogs are answered by a fake
// presenter.

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/mappers/playlist_entry_mappers.h"
#include "app/ui/media_library/folders/directory_menu_provider.h"
#include "app/ui/media_library/playlists/playlist_menu_providers.h"
#include "app/ui/media_library/playlists/playlists_model.h"
#include "app/ui/media_library/playlists/screen/playlist_screen_model.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/rendering.h"
#include "app/utils/window/tests/test_helpers.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/playlists/playlists_database.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/library_covers.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

// QML modules linked statically have to be imported by name in the executable; without these lines
// the QML sources loaded below could not resolve their Sonarell imports.
Q_IMPORT_QML_PLUGIN(Sonarell_PlaylistScreenPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LibraryScreensPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

using medialibrary::Playlist;
using medialibrary::PlaylistEntry;
using medialibrary::Playlists;
using medialibrary::Track;
using namespace mediaplayertest;

namespace {
// The upper bound in milliseconds for the QTRY checks. They return as soon as their condition
// holds, so a generous value costs time just when a test fails.
constexpr int kWait = 20000;

// Answers each dialog on the next turn of the event loop with the next of
// `answers` (true when none is left) and remembers what it was asked.
class FakePresenter : public DialogPresenter
{
public:
    // One dialog as the code under test asked for it, kept so that a test can look at the question
    // after it has been answered.
    struct Opened
    {
        int id;
        QString kind;
        QVariantMap arguments;
        // What the dialog's validator said of each probe (null: accepted).
        QList<QVariant> verdicts;
    };
    // In the order the dialogs were asked; a test that looks at a fixed position clears the list
    // before it starts counting.
    QList<Opened> opened;
    // Used up from the front: {false, true} refuses the first dialog and confirms the second, and
    // a third would get the default true.
    QList<QVariant> answers;
    // Texts put to the validator of each dialog that opens, before its answer is sent. They stay
    // set until a test or init() replaces them.
    QStringList probes;

    // The answer is chosen now but delivered through a zero timer, so finish() runs after open()
    // has returned to the code that is asking. The lambda copies the id and the answer because the
    // locals are gone by then.
    void open(int id, const QString &kind, const QVariantMap &arguments) override
    {
        Opened entry{id, kind, arguments, {}};
        // The validator is asked while the dialog is open, under the dialog's own id. The verdicts
        // keep the order of the probes, so a test can match them by position.
        for (const QString &probe : std::as_const(probes))
            entry.verdicts << Dialogs::instance().validate(id, probe);
        opened << entry;
        const QVariant answer = answers.isEmpty() ? QVariant(true) : answers.takeFirst();
        QTimer::singleShot(0, &Dialogs::instance(), [id, answer] { Dialogs::instance().finish(id, answer); });
    }
    bool closeTop() override { return false; }
    QStringList kinds() const
    {
        QStringList list;
        for (const Opened &entry : opened)
            list << entry.kind;
        return list;
    }
};

// Builds the shape an input dialog answers with. A cancelled dialog is a map whose confirmed is
// false, not a null value.
QVariantMap inputAnswer(const QString &text, bool confirmed = true)
{
    return {{QStringLiteral("confirmed"), confirmed}, {QStringLiteral("text"), text}};
}

// Builds a theme for a Material standard and mode. The fast and medium animation durations are
// zero, so the tests do not have to wait for those transitions.
std::unique_ptr<Theme> themeOf(int standard, ThemeMode mode)
{
    ThemeBuildContext context;
    AnimationDuration durations;
    durations.fast = std::chrono::milliseconds(0);
    durations.medium = std::chrono::milliseconds(0);
    ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context, mode, durations);
    data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant(0)};
    data.extensions.materialStandard = MaterialStandard{standard};
    return std::make_unique<Theme>(std::move(data));
}

// Walks the visual tree depth first and appends to out, so results come in child order. It follows
// childItems() and not QObject children, which is how delegates made by a Repeater are found.
// Visibility is the effective one: an item under a hidden parent is not collected even if its own
// flag was left on.
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    if (item->objectName() == name && item->isVisible())
        out << item;
    for (QQuickItem *child : item->childItems())
        collect(child, name, out);
}
QList<QQuickItem *> visibleItems(QQuickItem *root, const char *name)
{
    QList<QQuickItem *> found;
    collect(root, QLatin1String(name), found);
    return found;
}
} // namespace

// The tests share one library, store, player, dialog service and router. init() resets the
// messages, the fake dialogs, the theme and the user playlists, but neither the queue nor the
// route, so a test that depends on those sets them itself.
class TestPlaylists : public QObject
{
    Q_OBJECT

    Environment m_env;
    // Registered as a plain pointer in initTestCase() and taken out again in cleanupTestCase(),
    // before this object goes.
    FakePresenter m_presenter;
    // Title and text of the messages the code under test showed, in order.
    QList<std::pair<QString, QString>> m_messages;
    // Themes are handed to Layouts as plain pointers, so replaced ones are kept here until the end
    // instead of being freed while something may still refer to them.
    std::vector<std::unique_ptr<Theme>> m_themes;
    // One engine serves the QML tests. It is reset by hand in cleanupTestCase() so that it goes
    // before the player is disposed.
    std::unique_ptr<QQmlEngine> m_engine;
    // The nested folders: a/X.FLAC, a/sub/y.flac, ab/z.flac, and "skipped"
    // with an empty audio file and a text file.
    QString m_folderA, m_folderAb, m_skipped;

    ApplicationMediaLibrary &library() { return ApplicationMediaLibrary::instance(); }
    Playlists &store() { return library().playlists(); }
    MediaPlayer &player() { return MediaPlayer::instance(); }

    // Layouts gets the pointer before the owner moves into the list; moving a unique_ptr leaves
    // the theme at the same address, so the pointer stays good.
    void useTheme(int standard, ThemeMode mode = ThemeMode::light)
    {
        auto theme = themeOf(standard, mode);
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
    }

    // Waits for the refresh and then turns the event loop until neither a scan nor a refresh is
    // running. After 60 seconds it gives up without failing, so callers check the outcome
    // themselves, by the number of tracks or by looking one up.
    void rescan()
    {
        testsupport::waitFor(library().refresh());
        QDeadlineTimer deadline(60000);
        while ((library().scanning() || library().refreshing()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // The user's own part of the queue (the mix of the library, when one
    // runs, follows it).
    QStringList queueUris() const
    {
        const MediaPlayerState &state = MediaPlayer::instance().state();
        // Without a mix the whole queue is the user's. With three tracks of the user's and a mix
        // that starts at offset 3, the first three are returned and the mix is left out.
        const qsizetype own = state.mixOffset ? *state.mixOffset : state.playables.size();
        QStringList uris;
        for (const Playable &playable : state.playables.mid(0, own))
            uris << playable.uri;
        return uris;
    }

    // Takes the last item off until the published state shows none. This covers a mix as well,
    // because the loop looks at the full list and not at queueUris().
    void emptyQueue()
    {
        while (!player().state().playables.isEmpty())
            testsupport::waitFor(player().remove(player().state().playables.size() - 1));
    }

    // A user playlist of that name holding the tracks of the letters, the
    // first letter newest.
    Playlist makePlaylist(const QString &name, const QString &letters)
    {
        testsupport::waitFor(store().create(name));
        // The store lists a new playlist last; many tests below rely on the same order when they
        // take constLast().
        const Playlist playlist = store().playlists().constLast();
        // Entries are listed newest first, so the letters are added from the back: ABC creates C,
        // then B, then A, and the list reads A, B, C. Waiting for each creation keeps that order
        // definite.
        for (qsizetype i = letters.size() - 1; i >= 0; --i) {
            const std::optional<Track> track = library().lookupTrack({m_env.files.value(letters.at(i))});
            Playlists::EntrySource source;
            source.track = track;
            testsupport::waitFor(store().createEntry(playlist, source));
            // Entries of one second keep their order through the row id.
        }
        return playlist;
    }

    // The same playlists read from Playlists.DB by a store of their own.
    QList<Playlist> storedPlaylists()
    {
        // A second database over the same cache shows what was written to the file, independent of
        // the lists the running store holds in memory. It is closed before the rows are returned.
        medialibrary::playlists::Database database(library().cache());
        QList<Playlist> list = testsupport::waitFor(database.selectPlaylists());
        testsupport::waitFor(database.close());
        return list;
    }
    QList<PlaylistEntry> storedEntries(const Playlist &playlist)
    {
        medialibrary::playlists::Database database(library().cache());
        QList<PlaylistEntry> list = testsupport::waitFor(database.selectPlaylistEntries(playlist));
        testsupport::waitFor(database.close());
        return list;
    }

    void deleteUserPlaylists()
    {
        // The list is copied first, since deleting changes the store's own list while the loop
        // runs. Built-in playlists are skipped.
        const QList<Playlist> all = store().playlists();
        for (const Playlist &playlist : all) {
            if (!store().isBuiltIn(playlist))
                testsupport::waitFor(store().deletePlaylist(playlist));
        }
    }

    QString uriOf(QChar letter) const { return m_env.files.value(letter); }

private slots:
    // The order matters: the environment comes first, then the language, the player and the dialog
    // hooks, and the extra folders are scanned once those are in place. The QML engine is made
    // last.
    void initTestCase()
    {
        m_env.setUp();
        // Many checks below compare exact wording, so the language is fixed instead of being taken
        // from the machine.
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        testsupport::waitFor(MediaPlayer::instance().ensureInitializedPlayer(std::chrono::microseconds(0)));
        Dialogs::instance().setPresenter(&m_presenter);
        // A function is registered and not the store itself, so the playlists are looked up when a
        // dialog needs them.
        Dialogs::instance().setPlaylists([] { return &ApplicationMediaLibrary::instance().playlists(); });
        // Messages are recorded instead of shown. The handler holds this object, which is why
        // cleanupTestCase() replaces it with an empty one.
        TrackMenus::setMessagePresenter([this](QString title, QString text) -> QCoro::Task<> {
            m_messages << std::pair{title, text};
            co_return;
        });
        testsupport::useLibraryCovers();
        useTheme(2);

        // Nested folders of copies, scanned into the library.
        const QDir music(m_env.music);
        m_folderA = music.filePath(QStringLiteral("a"));
        m_folderAb = music.filePath(QStringLiteral("ab"));
        m_skipped = music.filePath(QStringLiteral("skipped"));
        QVERIFY(QDir().mkpath(m_folderA + QStringLiteral("/sub")));
        QVERIFY(QDir().mkpath(m_folderAb));
        QVERIFY(QDir().mkpath(m_skipped));
        // The same file is copied three times, so the three tracks differ in address and not in
        // content. The upper-case extension of X.FLAC is there for the folder test.
        const QString tone = testsupport::fixture(QStringLiteral("tone.flac"));
        QVERIFY(QFile::copy(tone, m_folderA + QStringLiteral("/X.FLAC")));
        QVERIFY(QFile::copy(tone, m_folderA + QStringLiteral("/sub/y.flac")));
        QVERIFY(QFile::copy(tone, m_folderAb + QStringLiteral("/z.flac")));
        // A file with an audio extension and no bytes; together with the text file below it makes
        // a folder that exists but brings no track into the library.
        QFile empty(m_skipped + QStringLiteral("/empty.mp3"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QFile text(m_skipped + QStringLiteral("/notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not music\n");
        text.close();
        rescan();
        // Three copies plus the five tracks lettered A to E. A larger number would mean that a
        // file in the skipped folder had been taken as a track.
        QCOMPARE(library().tracks().size(), qsizetype(8));
        testsupport::waitFor(store().refresh());
        // The two built-in playlists, Liked and History. Row numbers in the tab tests start from
        // this: the first user playlist is at row 2.
        QCOMPARE(store().playlists().size(), qsizetype(2));

        // Qt Quick Controls fixes its style when the first QML using it loads, so the style is
        // chosen before the engine exists.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_engine = std::make_unique<QQmlEngine>();
        // The engine takes ownership of the provider, so it is not deleted here.
        m_engine->addImageProvider(CoverResolver::providerName, new CoverImageProvider(&CoverResolver::instance()));
    }

    // Clears what a test could leave behind. A failing QCOMPARE returns from its test at once and
    // skips the clean-up at the end, so user playlists are deleted here too.
    void init()
    {
        m_messages.clear();
        m_presenter.opened.clear();
        m_presenter.answers.clear();
        m_presenter.probes.clear();
        useTheme(2);
        deleteUserPlaylists();
    }

    // --- the queue actions of the playlist page ---------------------------

    // On an empty queue PLAY_NEXT and ADD_TO_NOW_PLAYING open or append the
    // playlist, and the queue keeps publishing afterwards.
    void queueActionsOnAnEmptyQueue_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("play next") << int(PlaylistScreenModel::Action::playNext);
        QTest::newRow("add to now playing") << int(PlaylistScreenModel::Action::addToNowPlaying);
    }
    void queueActionsOnAnEmptyQueue()
    {
        QFETCH(int, action);
        // Earlier tests leave tracks in the queue, and this case is about having none.
        emptyQueue();
        QCOMPARE(player().state().playables.size(), qsizetype(0));
        const Playlist playlist = makePlaylist(QStringLiteral("Empty queue"), QStringLiteral("ABC"));
        PlaylistScreenModel model;
        // The data is set directly, with no route and no router involved, as the queue actions
        // need just the entries.
        model.setPlaylist(playlist, testsupport::waitFor(store().playlistEntries(playlist)), std::nullopt);
        QCOMPARE(model.count(), 3);
        // run() is awaited instead of calling runAction(), which would detach the work and give
        // the test nothing to wait for.
        testsupport::waitFor(model.run(action));
        // Compares the user's part of the queue, as a mix may have been added behind it. The check
        // is retried because the player publishes its state later.
        QTRY_COMPARE_WITH_TIMEOUT(queueUris(), QStringList({uriOf('A'), uriOf('B'), uriOf('C')}), kWait);
        // Updates are on again: a later append is published.
        testsupport::waitFor(player().add({m_env.playable('D')}));
        // Three entries from the playlist and the track D added just now.
        QTRY_COMPARE_WITH_TIMEOUT(queueUris().size(), qsizetype(4), kWait);
        deleteUserPlaylists();
    }

    // PLAY_NEXT while the item at index 4 plays puts the playlist's entries
    // at 5, 6 and 7 in their order.
    void playNextAfterTheCurrentItem()
    {
        const Playlist playlist = makePlaylist(QStringLiteral("Next"), QStringLiteral("ABC"));
        // Paused, so that the current item stays at index 4.
        MediaPlayer::OpenOptions options;
        // Five tracks have the indexes 0 to 4, so E, the last one, is current and the entries have
        // to go behind the end.
        options.index = 4;
        options.play = false;
        testsupport::waitFor(player().open(m_env.playables(QStringLiteral("ABCDE")), options));
        // Once the engine has loaded the item at 4 (it reads its length).
        QTRY_VERIFY_WITH_TIMEOUT(player().state().index == 4 && player().state().duration.count() > 0, kWait);
        PlaylistScreenModel model;
        model.setPlaylist(playlist, testsupport::waitFor(store().playlistEntries(playlist)), std::nullopt);
        testsupport::waitFor(model.run(int(PlaylistScreenModel::Action::playNext)));
        QTRY_COMPARE_WITH_TIMEOUT(queueUris().size(), qsizetype(8), kWait);
        // Five tracks and three entries make eight; from index 5 on these are the inserted ones,
        // in the playlist's order.
        QCOMPARE(queueUris().mid(5), QStringList({uriOf('A'), uriOf('B'), uriOf('C')}));
        // The insertion is behind the current item, so its index does not move.
        QCOMPARE(player().state().index, qint64(4));
        deleteUserPlaylists();
    }

    // A tapped row plays its own entry even when an entry before it no
    // longer resolves; tapping the gone entry shows a message and plays
    // nothing.
    void rowTapAfterATrackLeft()
    {
        const Playlist playlist = makePlaylist(QStringLiteral("Gaps"), QStringLiteral("ABC"));
        // Kept as the page first showed it. The test sets this list again later, because the model
        // follows the store and would otherwise replace its rows.
        const QList<PlaylistEntry> shown = testsupport::waitFor(store().playlistEntries(playlist));
        QCOMPARE(shown.size(), qsizetype(3));
        PlaylistScreenModel model;
        model.setPlaylist(playlist, shown, std::nullopt);

        // B's file goes; the scan drops its track.
        const QString b = uriOf('B');
        // The file is renamed and not deleted, so that it can be put back at the end; later tests
        // use B again.
        const QString kept = b + QStringLiteral(".kept");
        QVERIFY(QFile::rename(b, kept));
        rescan();
        QVERIFY(!library().lookupTrack({b}));
        model.setPlaylist(playlist, shown, std::nullopt); // the rows as they were shown

        // Row 2 is C. B no longer resolves, so the mapped list is A, nothing, C, and the model has
        // to start at index 1 of a queue of two. Starting at index 2 would point past its end.
        testsupport::waitFor(model.open(2));
        // The current item is read through the published index, which tests the index and the
        // queue together.
        QTRY_COMPARE_WITH_TIMEOUT(player().state().playables.value(player().state().index).uri, uriOf('C'), kWait);
        QCOMPARE(queueUris(), QStringList({uriOf('A'), uriOf('C')}));
        QVERIFY(m_messages.isEmpty());

        // The page follows the store (the play added to History): show the
        // rows as they were once more.
        model.setPlaylist(playlist, shown, std::nullopt);
        // Row 1 is B itself. open() shows the message and returns before it reaches the player, so
        // the queue checked below is still the one from the tap on C.
        testsupport::waitFor(model.open(1));
        QCOMPARE(m_messages.size(), qsizetype(1));
        QCOMPARE(m_messages.first().first, Localization::instance().ERROR);
        // The message has to name the entry, as the row alone would not tell the user which track
        // is gone.
        QVERIFY2(m_messages.first().second.contains(shown.at(1).title), qPrintable(m_messages.first().second));
        QCOMPARE(queueUris(), QStringList({uriOf('A'), uriOf('C')}));

        // Puts B back and scans again, so that the library is complete for the tests that follow.
        QVERIFY(QFile::rename(kept, b));
        rescan();
        QVERIFY(library().lookupTrack({b}));
        deleteUserPlaylists();
    }

    // --- the folder menu ---------------------------------------------------

    // Play all on a/ queues exactly the library tracks inside a/ at any
    // depth, whatever the case of their extension, in path order; the
    // sibling ab/ stays out.
    void folderPlayAll()
    {
        DirectoryMenuProvider menu;
        menu.setDirectory(m_folderA);
        // The action is started without anything to await, so the signal is what tells that it has
        // ended.
        QSignalSpy finished(&menu, &DirectoryMenuProvider::finished);
        menu.handlePopupMenuAction(int(DirectoryMenuProvider::Action::playAll));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
        // The order ignores case: s comes before x, so sub/y.flac is first. Compared by character
        // codes, the capital X would come before the small s and the list would be reversed.
        QCOMPARE(queueUris(), QStringList({m_folderA + QStringLiteral("/sub/y.flac"), m_folderA + QStringLiteral("/X.FLAC")}));
        QVERIFY(m_messages.isEmpty());
    }

    // The folder test is the path with a "/" after it; order ignores case.
    void tracksUnder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a") << "/m/a" << QStringList{"/m/a/B.flac", "/m/a/c/d.mp3"};
        // A slash already at the end is not doubled: the result is that of the row above.
        QTest::newRow("a with a slash") << "/m/a/" << QStringList{"/m/a/B.flac", "/m/a/c/d.mp3"};
        // The test text for /m/a is /m/a/, which /m/ab/x.mp3 does not begin with; that is what
        // keeps the siblings apart in both directions.
        QTest::newRow("ab") << "/m/ab" << QStringList{"/m/ab/x.mp3"};
        // The parent holds both folders and its own file. /other/a/q.mp3 is missing, as a folder
        // named a elsewhere does not match the start of the path.
        QTest::newRow("m") << "/m" << QStringList{"/m/a/B.flac", "/m/a/c/d.mp3", "/m/ab/x.mp3", "/m/z.ogg"};
        QTest::newRow("none") << "/n" << QStringList{};
        // An empty folder name gives no tracks, and not the whole library.
        QTest::newRow("empty") << "" << QStringList{};
    }
    void tracksUnder()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, expected);
        // The snapshot is made by hand, with tracks that have nothing but an address, so this test
        // needs no files and no scan.
        medialibrary::LibrarySnapshot snapshot;
        // Listed in another order than expected in the results, so a list merely filtered and not
        // sorted would fail.
        for (const char *uri : {"/m/z.ogg", "/m/ab/x.mp3", "/m/a/c/d.mp3", "/m/a/B.flac", "/other/a/q.mp3"}) {
            Track::Fields fields;
            fields.uri = QString::fromUtf8(uri);
            snapshot.tracks << Track(fields);
        }
        QStringList uris;
        for (const Track &track : DirectoryMenuProvider::tracksUnder(snapshot, folder))
            uris << track.uri();
        QCOMPARE(uris, expected);
    }

    // A folder holding only files the library skipped reports
    // FOLDERS_NO_ITEMS_TITLE and leaves the queue alone; so does a dismissed
    // menu, which runs nothing.
    void folderWithoutTracks()
    {
        // The queue is whatever earlier tests left; what counts is that it is the same afterwards.
        const QStringList before = queueUris();
        DirectoryMenuProvider menu;
        menu.setDirectory(m_skipped);
        QSignalSpy finished(&menu, &DirectoryMenuProvider::finished);
        // A null value and -1 both stand for a dismissed menu. The folder menu sends no finished
        // signal for them, unlike the playlist menus tested below, hence the count of 0.
        menu.handlePopupMenuAction(QVariant());
        menu.handlePopupMenuAction(-1);
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        menu.handlePopupMenuAction(int(DirectoryMenuProvider::Action::addToNowPlaying));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
        const Localization &texts = Localization::instance();
        // The full list is compared, so a message from the dismissed calls or a second one from
        // the action would fail too.
        QCOMPARE(m_messages, (QList<std::pair<QString, QString>>{{texts.FOLDERS_NO_ITEMS_TITLE, texts.FOLDERS_NO_ITEMS_SUBTITLE}}));
        QCOMPARE(queueUris(), before);
    }

    // --- the playlist menu -------------------------------------------------

    // Liked and History have no menu; a user playlist has rename and delete.
    // A cancelled rename changes nothing, blank and built-in names are
    // refused (a built-in's in another letter case is not), a new name is
    // stored, and a confirmed delete removes it.
    void playlistMenu()
    {
        const Playlist mine = makePlaylist(QStringLiteral("Mine"), QStringLiteral("AB"));
        // The menu is empty because of which playlist it is: the built-ins are recognised by the
        // store, and the user playlist below gets its two items.
        QCOMPARE(PlaylistMenuProvider(store().likedPlaylist()).popupMenuItems().size(), qsizetype(0));
        QCOMPARE(PlaylistMenuProvider(store().historyPlaylist()).popupMenuItems().size(), qsizetype(0));
        PlaylistMenuProvider menu(mine);
        QCOMPARE(menu.popupMenuItems().size(), qsizetype(2));

        // Dismissed: nothing is asked.
        QSignalSpy finished(&menu, &PlaylistMenuProvider::finished);
        // A dismissal finishes within the call itself: the count is read with no event loop turn
        // in between.
        menu.handlePopupMenuAction(QVariant());
        QCOMPARE(finished.count(), 1);
        QVERIFY(m_presenter.opened.isEmpty());

        // Cancelled.
        m_presenter.answers = {inputAnswer(QString(), false)};
        // Nine names are tried while the dialog is open. The first four have to be refused, two
        // blank and two built-in ones, and the other five accepted, among them the current name
        // and the localised title of a built-in.
        m_presenter.probes = {QString(), QStringLiteral("   "), QStringLiteral("Liked"), QStringLiteral(" History "),
                              QStringLiteral("liked"), QStringLiteral("New"), QStringLiteral("HISTORY"),
                              QStringLiteral("Liked songs"), QStringLiteral("Mine")};
        // The answer is a cancelled one, so this call does nothing but ask; the stored name is
        // checked after the verdicts.
        testsupport::waitFor(menu.run(int(PlaylistMenuProvider::Action::rename)));
        QCOMPARE(m_presenter.kinds(), QStringList({"input"}));
        const QVariantMap asked = m_presenter.opened.first().arguments;
        QCOMPARE(asked.value("hint").toString(), QStringLiteral("Enter a new name for the playlist “Mine”."));
        // The field starts with the current name.
        QCOMPARE(asked.value("text").toString(), QStringLiteral("Mine"));
        // Null means accepted, so the first four must hold a text and the rest must not.
        const QList<QVariant> verdicts = m_presenter.opened.first().verdicts;
        QCOMPARE(verdicts.size(), qsizetype(9));
        for (int i = 0; i < 4; ++i)
            QVERIFY2(!verdicts.at(i).isNull(), qPrintable(m_presenter.probes.at(i)));
        // A blank name and a built-in one are refused with the reason.
        QCOMPARE(verdicts.at(0).toString(), QStringLiteral("Type a name for the playlist."));
        QCOMPARE(verdicts.at(1).toString(), QStringLiteral("Type a name for the playlist."));
        // The verdict quotes the name without the blanks around it, as the probe for History below
        // shows: spaces do not get a built-in name past the check.
        QCOMPARE(verdicts.at(2).toString(), QStringLiteral("“Liked” is the name of a built-in playlist: choose another name."));
        QCOMPARE(verdicts.at(3).toString(), QStringLiteral("“History” is the name of a built-in playlist: choose another name."));
        // Only the built-ins' exact names are theirs; names need not be
        // unique.
        for (int i = 4; i < 9; ++i)
            QVERIFY2(verdicts.at(i).isNull(), qPrintable(m_presenter.probes.at(i)));
        // The playlist was made last, so it is the last row of the file, and after the cancelled
        // rename it still has its old name.
        QCOMPARE(storedPlaylists().constLast().name, QStringLiteral("Mine"));

        // Confirmed: read back from the file. A built-in's name in another
        // letter case is the playlist's own.
        m_presenter.answers = {inputAnswer(QStringLiteral("liked"))};
        // The menu was made for the playlist under its first name and is used for several renames,
        // so the playlist is found by its identity and not by its name.
        testsupport::waitFor(menu.run(int(PlaylistMenuProvider::Action::rename)));
        QCOMPARE(storedPlaylists().constLast().name, QStringLiteral("liked"));
        QVERIFY(!store().isBuiltIn(store().playlists().constLast()));
        // The blanks around the name are taken off before it is stored.
        m_presenter.answers = {inputAnswer(QStringLiteral(" New "))};
        testsupport::waitFor(menu.run(int(PlaylistMenuProvider::Action::rename)));
        QCOMPARE(storedPlaylists().constLast().name, QStringLiteral("New"));
        // The store refuses such names on its own with an exception, so a caller that does not go
        // through the dialog's validator is held to the same rule.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, testsupport::waitFor(store().rename(mine, QStringLiteral("Liked"))));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, testsupport::waitFor(store().create(QStringLiteral(" "))));

        // Delete, unconfirmed then confirmed.
        const Playlist renamed = store().playlists().constLast();
        PlaylistMenuProvider deleting(renamed);
        // Clears the rename dialogs, so that the two delete questions are at positions 0 and 1.
        m_presenter.opened.clear();
        m_presenter.answers = {false, true};
        testsupport::waitFor(deleting.run(int(PlaylistMenuProvider::Action::delete_)));
        // Two built-in playlists and the one whose deletion was not confirmed.
        QCOMPARE(storedPlaylists().size(), qsizetype(3));
        testsupport::waitFor(deleting.run(int(PlaylistMenuProvider::Action::delete_)));
        // The second question is looked at, the one that was confirmed. It names the playlist as
        // it is now called, because the menu was made from the renamed copy.
        QCOMPARE(m_presenter.opened.at(1).arguments.value("text").toString(),
                 QStringLiteral("Delete the playlist “New”? This cannot be undone."));
        // Checked in the file and in the running store, as a deletion that reached just one of
        // them would come back or linger.
        QCOMPARE(storedPlaylists().size(), qsizetype(2));
        QCOMPARE(store().playlists().size(), qsizetype(2));
    }

    // The removal's question names the entry and the playlist as they are,
    // even when the entry's title holds a placeholder; only the remove value
    // runs, and the removed entry is gone from the file.
    void entryRemove()
    {
        testsupport::waitFor(store().create(QStringLiteral("Radio")));
        const Playlist radio = store().playlists().constLast();
        // An entry can be made from an address and a title with no library track behind it, such
        // as a radio stream.
        Playlists::EntrySource source;
        source.uri = QStringLiteral("https://radio.example/stream");
        // The title contains the placeholder for the playlist's name. If the texts were filled in
        // one after the other, the title's own words would be replaced by Radio in the second
        // step.
        source.title = QStringLiteral("Best of \"PLAYLIST\" night");
        testsupport::waitFor(store().createEntry(radio, source));
        const QList<PlaylistEntry> entries = testsupport::waitFor(store().playlistEntries(radio));
        QCOMPARE(entries.size(), qsizetype(1));

        PlaylistEntryMenuProvider menu(radio, entries.first());
        QCOMPARE(menu.confirmationText(),
                 QStringLiteral("Remove “Best of \"PLAYLIST\" night” from the playlist “Radio”?"));
        QSignalSpy finished(&menu, &PlaylistEntryMenuProvider::finished);
        // Null, -1 and 1 are not the remove value, which is 0. Each of them finishes the menu
        // without a question, which makes three signals.
        for (const QVariant &dismissed : {QVariant(), QVariant(-1), QVariant(1)})
            menu.handlePopupMenuAction(dismissed);
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 3);
        QVERIFY(m_presenter.opened.isEmpty());
        QCOMPARE(storedEntries(radio).size(), qsizetype(1));

        m_presenter.answers = {true};
        menu.handlePopupMenuAction(0);
        // Three signals from the dismissals and one from the removal, sent after the question was
        // answered and the work was done.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 4, kWait);
        QCOMPARE(m_presenter.kinds(), QStringList({"confirmation"}));
        QCOMPARE(m_presenter.opened.first().arguments.value("title").toString(), Localization::instance().REMOVE);
        // Read from the file, so the entry is really deleted and not merely missing from a list in
        // memory.
        QCOMPARE(storedEntries(radio).size(), qsizetype(0));
        deleteUserPlaylists();
    }

    // --- the playlists tab -------------------------------------------------

    // The built-in playlists get the localised titles by their identity: a
    // user playlist called "liked", or one called "Liked" left by an older
    // version, keeps its own name.
    void tabTitles()
    {
        testsupport::waitFor(store().create(QStringLiteral("liked")));
        {
            // The store refuses the exact name Liked, so this row is written through a separate
            // database, the way an existing file could hold it.
            medialibrary::playlists::Database database(library().cache());
            testsupport::waitFor(database.createPlaylist(QStringLiteral("Liked")));
            testsupport::waitFor(database.close());
        }
        // The row was written behind the store's back; it learns of it by reading the file again.
        testsupport::waitFor(store().refresh());
        PlaylistsModel model;
        // Checks the model's indexes, counts and change signals for as long as it lives, and fails
        // the test when they do not fit together.
        QAbstractItemModelTester tester(&model);
        model.followApplicationLibrary();
        QTRY_VERIFY_WITH_TIMEOUT(model.loaded(), kWait);
        QStringList titles;
        for (int row = 0; row < model.rowCount(); ++row)
            titles << model.data(model.index(row), PlaylistsModel::TitleRole).toString();
        // The built-in playlists come first with their localised titles, then the user's in the
        // order they were made. The last two show that a name, in any letter case, does not earn
        // the title Liked songs.
        QCOMPARE(titles, QStringList({"Liked songs", "History", "liked", "Liked"}));
        PlaylistScreenModel page;
        // Position 3 is the user's playlist named Liked. The page has to decide in the same way as
        // the tab does.
        page.setPlaylist(store().playlists().at(3), {}, std::nullopt);
        QCOMPARE(page.title(), QStringLiteral("Liked"));
        page.setPlaylist(store().likedPlaylist(), {}, std::nullopt);
        QCOMPARE(page.title(), QStringLiteral("Liked songs"));
        page.setPlaylist(store().historyPlaylist(), {}, std::nullopt);
        QCOMPARE(page.title(), QStringLiteral("History"));
        // Follows from the empty list given to setPlaylist() and not from the number of entries
        // History has in the store.
        QCOMPARE(page.subtitle(), QStringLiteral("0 tracks"));
        deleteUserPlaylists();
    }

    // The collage shows the newest three covers of four entries, two halves
    // of two, and the note without entries; the count follows.
    void tabCollage()
    {
        const Playlist four = makePlaylist(QStringLiteral("Four"), QStringLiteral("ABCD"));
        const Playlist two = makePlaylist(QStringLiteral("Two"), QStringLiteral("EA"));
        testsupport::waitFor(store().create(QStringLiteral("None")));
        PlaylistsModel model;
        model.followApplicationLibrary();
        QTRY_VERIFY_WITH_TIMEOUT(model.loaded(), kWait);
        // Two built-in playlists and the three made here, so the rows of interest are 2, 3 and 4.
        QCOMPARE(model.count(), 5);
        struct Expected
        {
            QString subtitle;
            QString letters;
        };
        // Four entries give three covers, A, B and C; the oldest, D, is counted in the text but
        // not shown.
        const QList<Expected> expected{{"4 tracks", "ABC"}, {"2 tracks", "EA"}, {"0 tracks", ""}};
        for (int i = 0; i < 3; ++i) {
            const QModelIndex index = model.index(2 + i);
            QCOMPARE(model.data(index, PlaylistsModel::SubtitleRole).toString(), expected[i].subtitle);
            QStringList covers;
            for (const QChar letter : expected[i].letters) {
                const QString hash = testsupport::waitFor(library().database().selectHashByUri(uriOf(letter))).value();
                // An entry put together by hand from the address and the hash in the library's
                // database. The resolver must give the same cover for it as for the stored entry.
                const PlaylistEntry entry{model.playlist(2 + i).id, uriOf(letter), hash, {}, {}};
                covers << CoverResolver::instance().cover(nullptr, &entry);
            }
            QCOMPARE(model.data(index, PlaylistsModel::CoversRole).toStringList(), covers);
        }

        // The views: three, two and no pictures, the note alone.
        QQmlComponent component(m_engine.get());
        // A small scene of its own shows the images side by side, with the lists handed in from
        // here, so the number of pictures can be counted without the whole tab.
        component.setData("import QtQuick\nimport Sonarell.Utils\n"
                          "Row { property var lists: []\n"
                          "  Repeater { model: lists; PlaylistImage { width: 100; height: 100; covers: modelData; small: false } } }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVariantList lists;
        for (int i = 0; i < 3; ++i)
            lists << model.data(model.index(2 + i), PlaylistsModel::CoversRole);
        object->setProperty("lists", lists);
        auto *row = qobject_cast<QQuickItem *>(object.get());
        // The Repeater is an item too and counts as a child of the row: three images and the
        // Repeater make four. The images come before it, so the positions 0 to 2 below are theirs.
        QTRY_COMPARE(row->childItems().size(), 4);
        const QList<int> pictures{3, 2, 0};
        for (int i = 0; i < 3; ++i) {
            QQuickItem *image = row->childItems().at(i);
            QCOMPARE(visibleItems(image, "playlistCover").size(), pictures[i]);
            // The note takes the place of the pictures, so it shows just where there are none.
            QCOMPARE(visibleItems(image, "playlistNote").size(), pictures[i] == 0 ? 1 : 0);
        }
        Q_UNUSED(four);
        Q_UNUSED(two);
        deleteUserPlaylists();
    }

    // A track added to a playlist from a track menu while the tab shows
    // updates that row's count and collage.
    void tabFollowsTheStore()
    {
        const Playlist target = makePlaylist(QStringLiteral("Target"), QStringLiteral("A"));
        PlaylistsModel model;
        model.followApplicationLibrary();
        QTRY_VERIFY_WITH_TIMEOUT(model.loaded(), kWait);
        // The playlist was made last, so it has the last row of the tab.
        const int row = model.count() - 1;
        QCOMPARE(model.data(model.index(row), PlaylistsModel::SubtitleRole).toString(), QStringLiteral("1 track"));
        // The add-to-playlist dialog answers with the playlist's position.
        m_presenter.answers = {row};
        // The call is not awaited; the dialog is answered on a later turn of the event loop, and
        // the row changes after that, so the check below is retried.
        TrackMenus::addToPlaylist({*library().lookupTrack({uriOf('B')})});
        QTRY_COMPARE_WITH_TIMEOUT(model.data(model.index(row), PlaylistsModel::SubtitleRole).toString(),
                                  QStringLiteral("2 tracks"), kWait);
        // One cover for each of the two entries, as there are fewer than three.
        QCOMPARE(model.data(model.index(row), PlaylistsModel::CoversRole).toStringList().size(), qsizetype(2));
        Q_UNUSED(target);
        deleteUserPlaylists();
    }

    // A tap before the row's count has arrived does nothing; under
    // Material 2 an empty playlist opens without colours.
    void tabOpen()
    {
        testsupport::waitFor(store().create(QStringLiteral("Empty")));
        // Sets a known place first, so the comparison after the ignored tap tells whether a page
        // was pushed.
        Router::instance().go(QStringLiteral("/media-library/playlists"));
        PlaylistsModel model;
        model.followApplicationLibrary();
        // The counts are read asynchronously, so right after this call they cannot be there yet.
        // The tap below has to fall into that gap.
        QCOMPARE(model.loaded(), false);
        QSignalSpy opened(&model, &PlaylistsModel::opened);
        model.open(model.count() - 1);
        // Gives an opening that was wrongly started the chance to show itself before the count is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(opened.count(), 0);
        QCOMPARE(Router::instance().location(), QStringLiteral("/media-library/playlists"));

        QTRY_VERIFY_WITH_TIMEOUT(model.loaded(), kWait);
        QVERIFY(rendering::isMaterial2());
        // An empty playlist is no failure: opening it logs nothing.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        model.open(model.count() - 1);
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, kWait);
        QCOMPARE(Router::instance().location(), QStringLiteral("/media-library/playlist"));
        // The page reads its content from the route's extra. The cast gives null if the route
        // carries something of another type.
        auto *extra = qobject_cast<PlaylistPathExtra *>(Router::instance().snapshot().extra.data());
        QVERIFY(extra);
        QCOMPARE(extra->playlist.name, QStringLiteral("Empty"));
        QVERIFY(extra->entries.isEmpty());
        // No value at all, rather than an empty list of colours, stands for a playlist that has no
        // colours.
        QVERIFY(!extra->palette.has_value());
        // The router is shared, so the pushed page is taken away before the next test.
        Router::instance().go(QStringLiteral("/media-library/playlists"));
        deleteUserPlaylists();
    }

    // A right click on a row opens the playlist's menu and nothing else; a
    // left click on the same row opens the playlist.
    void rowRightClickOpensOnlyTheMenu()
    {
        makePlaylist(QStringLiteral("Clicked"), QStringLiteral("AB"));
        Router::instance().go(QStringLiteral("/media-library/playlists"));
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Sonarell.LibraryScreens\n"
                          "Item { PlaylistsScreen { objectName: \"shown\"; anchors.fill: parent } }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *root = qobject_cast<QQuickItem *>(object.get());
        QQuickWindow window;
        window.resize(800, 500);
        // This sets the visual parent alone: the item appears in the window and gets its events,
        // while the unique_ptr above still owns it.
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(800, 500));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *playlists = root->findChild<QObject *>(QStringLiteral("shown"));
        QVERIFY(playlists);
        // The screen's own model is used, so that the test waits for the very rows that are shown
        // and clicked.
        auto *model = playlists->property("playlists").value<QAbstractItemModel *>();
        QVERIFY(model);
        QTRY_VERIFY_WITH_TIMEOUT(model->property("loaded").toBool(), kWait);
        QQuickItem *row = nullptr;
        // The delegates appear some time after the model has its rows, so the search is repeated.
        // The assignment inside the condition keeps the item found by the last try.
        QTRY_VERIFY_WITH_TIMEOUT((row = [&]() -> QQuickItem * {
            for (QQuickItem *item : visibleItems(root, "playlistItem")) {
                if (item->property("title").toString() == QStringLiteral("Clicked"))
                    return item;
            }
            return nullptr;
        }()), kWait);
        // Mouse events are given in window coordinates, so the middle of the row is mapped to the
        // scene.
        const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        // As a mouse does it: the pointer arrives, then the button goes down
        // and up.
        QTest::mouseMove(&window, centre - QPoint(5, 0));
        QTest::mouseMove(&window, centre);
        QTest::mousePress(&window, Qt::RightButton, {}, centre);
        QTest::mouseRelease(&window, Qt::RightButton, {}, centre, 20);
        // The menu opens (a popup in the window's overlay) ...
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            // The menu is recognised by having both an entries and a callback property. The search
            // follows QObject children, because a popup's visuals are moved into the window's
            // overlay and are no longer below the row.
            for (QObject *child : row->findChildren<QObject *>()) {
                if (child->property("entries").isValid() && child->property("callback").isValid())
                    return true;
            }
            return false;
        }(), kWait);
        // ... and the page does not.
        QCoreApplication::processEvents();
        // The events of the click have been handled by now, so a page opened by the same click
        // would already be the location.
        QCOMPARE(Router::instance().location(), QStringLiteral("/media-library/playlists"));
        // Closes the menu first; otherwise the left click could go to the popup and not to the
        // row.
        QTest::keyClick(&window, Qt::Key_Escape);
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre);
        QTRY_COMPARE_WITH_TIMEOUT(Router::instance().location(), QStringLiteral("/media-library/playlist"), kWait);
        Router::instance().go(QStringLiteral("/media-library/playlists"));
        deleteUserPlaylists();
    }

    // --- the playlist page -------------------------------------------------

    // An empty playlist's page says it is empty (and how to fill it) instead
    // of showing an empty table; a playlist with entries shows its table.
    void emptyPageSaysSo_data()
    {
        QTest::addColumn<QString>("letters");
        QTest::newRow("empty") << QString();
        QTest::newRow("two entries") << QStringLiteral("AB");
    }
    void emptyPageSaysSo()
    {
        QFETCH(QString, letters);
        // Both cases end as a playlist in the store; the empty one is made directly and gets no
        // entries, the other goes through makePlaylist().
        const Playlist shown = letters.isEmpty() ? [this] {
            testsupport::waitFor(store().create(QStringLiteral("Nothing yet")));
            return store().playlists().constLast();
        }() : makePlaylist(QStringLiteral("Some"), letters);
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Sonarell.PlaylistScreen\n"
                          "Item { PlaylistScreen { objectName: \"shown\"; anchors.fill: parent } }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *root = qobject_cast<QQuickItem *>(object.get());
        QQuickWindow window;
        window.resize(1000, 640);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1000, 640));
        auto *page = root->findChild<QQuickItem *>(QStringLiteral("shown"));
        QVERIFY(page);
        // The extra is shared with the router, and the screen model keeps just a weak pointer to
        // it.
        auto extra = QSharedPointer<PlaylistPathExtra>::create();
        extra->playlist = shown;
        extra->entries = testsupport::waitFor(store().playlistEntries(shown));
        // Going to the tab first gives the router a known stack, so the pushed page is the last
        // one in its list of pages.
        Router::instance().go(QStringLiteral("/media-library/playlists"));
        Router::instance().push(QStringLiteral("/media-library/playlist"), extra);
        // The screen is created here and not by the router, so it is given the page object that
        // leads it to the route's extra.
        page->setProperty("page", QVariant::fromValue(Router::instance().homePagesList().constLast().value<QObject *>()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickItem *message = nullptr;
        QTRY_VERIFY((message = root->findChild<QQuickItem *>(QStringLiteral("playlistEmptyMessage"))));
        QQuickItem *table = root->findChild<QQuickItem *>(QStringLiteral("playlistEntriesTable"));
        QVERIFY(table);
        // The message item exists in both cases and only its visibility changes, so finding it
        // proves nothing by itself.
        QTRY_COMPARE(message->isVisible(), letters.isEmpty());
        QCOMPARE(table->isVisible(), !letters.isEmpty());
        Router::instance().go(QStringLiteral("/media-library/playlists"));
        deleteUserPlaylists();
    }

    // Removing row 2 of 5 through its menu leaves 4 rows and "4 tracks",
    // as the file holds; a dismissed menu removes nothing. The page shown
    // in a window lists the rows and the four actions.
    void pageRemovesAnEntry()
    {
        const Playlist five = makePlaylist(QStringLiteral("Five"), QStringLiteral("ABCDE"));
        auto extra = QSharedPointer<PlaylistPathExtra>::create();
        extra->playlist = five;
        extra->entries = testsupport::waitFor(store().playlistEntries(five));
        Router::instance().go(QStringLiteral("/media-library/playlists"));
        Router::instance().push(QStringLiteral("/media-library/playlist"), extra);

        // The screen is loaded from the module's own resource and not wrapped in another item, so
        // the created object is the screen itself.
        QQmlComponent component(m_engine.get(),
                                QUrl(QStringLiteral("qrc:/qt-project.org/imports/Sonarell/PlaylistScreen/PlaylistScreen.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(1000, 700);
        auto *screen = qobject_cast<QQuickItem *>(object.get());
        screen->setParentItem(window.contentItem());
        screen->setSize(QSizeF(1000, 700));
        screen->setProperty("page", QVariant::fromValue(Router::instance().homePagesList().constLast().value<QObject *>()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The model the screen made for itself; the test drives it and the views bound to it
        // together.
        auto *model = qobject_cast<PlaylistScreenModel *>(screen->property("playlist").value<QObject *>());
        QVERIFY(model);
        QAbstractItemModelTester tester(model);
        QCOMPARE(model->count(), 5);
        QQuickItem *hero = screen->findChild<QQuickItem *>(QStringLiteral("playlistHero"));
        QVERIFY(hero);
        QCOMPARE(hero->property("title").toString(), QStringLiteral("Five"));
        QCOMPARE(hero->property("subtitle").toString(), QStringLiteral("5 tracks"));
        QQuickItem *table = screen->findChild<QQuickItem *>(QStringLiteral("playlistEntriesTable"));
        QVERIFY(table);
        QTRY_COMPARE(table->property("itemCount").toInt(), 5);

        // Copied before the removal, to be able to say afterwards which entry has gone. Row 1 is
        // the second of the five.
        const PlaylistEntry second = model->entries().at(1);
        QCOMPARE(model->prepareEntryMenu(1).size(), qsizetype(1));
        // The null value is a dismissed menu: the provider is used up and no question is asked.
        model->chooseEntryMenu(QVariant());
        QCoreApplication::processEvents();
        QVERIFY(m_presenter.opened.isEmpty());

        m_presenter.answers = {true};
        // The dismissed choice let go of the provider, so the menu has to be prepared again before
        // a value can be chosen.
        QCOMPARE(model->prepareEntryMenu(1).size(), qsizetype(1));
        // Sends what the table sends for a chosen menu item, row 1 and value 0, which is remove.
        // The choice passes through the screen's QML to the model and not straight to
        // chooseEntryMenu().
        QVERIFY(QMetaObject::invokeMethod(table, "popupMenuItemSelected", Q_ARG(int, 1), Q_ARG(int, 0)));
        // The row is not taken out by the menu itself: the store changes, the model notices and
        // reads the entries again, so the new count arrives later.
        QTRY_COMPARE_WITH_TIMEOUT(model->count(), 4, kWait);
        QCOMPARE(hero->property("subtitle").toString(), QStringLiteral("4 tracks"));
        QTRY_COMPARE(table->property("itemCount").toInt(), 4);
        QVERIFY(!model->entries().contains(second));
        // The file agrees with the page, so the four rows are not just a change on the screen.
        QCOMPARE(storedEntries(five).size(), qsizetype(4));
        QCOMPARE(m_presenter.kinds(), QStringList({"confirmation"}));

        // Renamed elsewhere: the page follows; deleted elsewhere: it leaves.
        testsupport::waitFor(store().rename(store().playlists().constLast(), QStringLiteral("Renamed")));
        QTRY_COMPARE_WITH_TIMEOUT(hero->property("title").toString(), QStringLiteral("Renamed"), kWait);
        // Deleted while another page covers it, only its own page goes.
        QVERIFY(Router::instance().push(QStringLiteral("/settings")));
        QSignalSpy removed(model, &PlaylistScreenModel::removed);
        // The playlist is taken from the store again, which holds it under its new name.
        testsupport::waitFor(store().deletePlaylist(store().playlists().constLast()));
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, kWait);
        // The page in front is not the deleted playlist's, so it stays where it is.
        QCOMPARE(Router::instance().location(), QStringLiteral("/settings"));
        // The stack held the tab, the playlist's page and the settings; the one in the middle has
        // been removed and two are left.
        QCOMPARE(Router::instance().stack().size(), 2);
        QVERIFY(Router::instance().pop());
        // Going back from the settings leads to the tab and skips the removed page.
        QCOMPARE(Router::instance().location(), QStringLiteral("/media-library/playlists"));
    }

    // --- pictures (Xvfb) --------------------------------------------------

    void screenshots()
    {
        // On other platforms the test is skipped and not failed, as it makes pictures and checks
        // little else.
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("pictures are taken under Xvfb (tst_playlist_screens_screenshots)");
        const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath()) + "/screenshots";
        QDir().mkpath(folder);
        const Playlist mix = makePlaylist(QStringLiteral("Evening mix"), QStringLiteral("ABCDE"));
        makePlaylist(QStringLiteral("Pair"), QStringLiteral("BA"));
        testsupport::waitFor(store().create(QStringLiteral("Nothing yet")));
        // Two modes and two pages make four pictures, with names such as playlists_tab_light.png
        // and playlists_page_dark.png.
        for (const auto &[mode, name] : {std::pair{ThemeMode::light, "light"}, std::pair{ThemeMode::dark, "dark"}}) {
            useTheme(2, mode);
            for (const char *page : {"tab", "page"}) {
                QQmlComponent component(m_engine.get());
                const bool tab = QByteArray(page) == "tab";
                // The source is put together for each picture, because the import, the Material
                // theme and the screen's type differ between them.
                const QByteArray source = QByteArray("import QtQuick\nimport QtQuick.Controls.Material\n")
                    + (tab ? "import Sonarell.LibraryScreens\n" : "import Sonarell.PlaylistScreen\n")
                    + "Item { Material.theme: " + (mode == ThemeMode::dark ? "Material.Dark" : "Material.Light")
                    + "\n" + (tab ? "PlaylistsScreen" : "PlaylistScreen") + " { objectName: \"shown\"; anchors.fill: parent } }";
                component.setData(source, QUrl());
                std::unique_ptr<QObject> object(component.create());
                QVERIFY2(object, qPrintable(component.errorString()));
                auto *root = qobject_cast<QQuickItem *>(object.get());
                QQuickWindow window;
                window.resize(1000, 640);
                // The window paints the theme's background, so that the dark pictures do not get a
                // light ground behind the screen.
                window.setColor(Layouts::instance().theme()->scaffoldBackgroundColor());
                root->setParentItem(window.contentItem());
                root->setSize(QSizeF(1000, 640));
                auto *shown = root->findChild<QQuickItem *>(QStringLiteral("shown"));
                QVERIFY(shown);
                // The tab reads the application's store by itself; the page needs a route with an
                // extra to have something to show.
                if (!tab) {
                    auto extra = QSharedPointer<PlaylistPathExtra>::create();
                    extra->playlist = mix;
                    extra->entries = testsupport::waitFor(store().playlistEntries(mix));
                    Router::instance().go(QStringLiteral("/media-library/playlists"));
                    Router::instance().push(QStringLiteral("/media-library/playlist"), extra);
                    shown->setProperty("page", QVariant::fromValue(Router::instance().homePagesList().constLast().value<QObject *>()));
                }
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                // Five rows are the two built-in playlists and the three made above. The page has
                // five entries, of which three covers are shown.
                if (tab)
                    QTRY_COMPARE_WITH_TIMEOUT(visibleItems(root, "playlistItem").size(), 5, kWait);
                else
                    QTRY_COMPARE_WITH_TIMEOUT(visibleItems(root, "playlistCover").size(), 3, kWait);
                // The items being visible does not mean that their images are loaded and painted,
                // so some time is left before the window is grabbed.
                QTest::qWait(1500);
                QVERIFY(window.grabWindow().save(folder + QStringLiteral("/playlists_%1_%2.png").arg(page, name)));
            }
        }
        deleteUserPlaylists();
    }

    // Undoes the registrations that point into this object, since the dialog service and the track
    // menus outlive it. The engine goes before the player is disposed, so no QML object is left to
    // use the player afterwards.
    void cleanupTestCase()
    {
        Dialogs::instance().setPresenter(nullptr);
        TrackMenus::setMessagePresenter({});
        m_engine.reset();
        MediaPlayer::instance().dispose();
    }
};

// The test class is declared in this source file and not in a header, so the generated meta-object
// code is included below, after the class is complete.
QTEST_MAIN(TestPlaylists)
#include "tst_playlist_screens.moc"
