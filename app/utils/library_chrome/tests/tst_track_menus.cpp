/*
 * Runs the track menu operations and TracksMenuProvider against the shared media library, players
 * from makePlayer() and a music folder whose files go by single letters. A test turns letters into
 * tracks, awaits an operation, then reads the queue back as letters or looks at the library, the
 * disk and the recorded messages. Dialogs are answered by a fake presenter, and messages land in a
 * list instead of a window. The library is one instance for all tests and Qt Test runs the slots
 * in declaration order, so what a test removes stays gone for the later ones unless it is put
 * back.
 */
#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/state/selection.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "medialibrary/playlists/playlists.h"
#include "platform/async.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

using medialibrary::Track;
using namespace mediaplayertest;

namespace {
// Records each dialog and answers it, after the event loop turned once,
// with the value of `answer` (a null answer cancels).
class FakePresenter : public DialogPresenter
{
public:
    // The kinds in the order the dialogs were opened, so a test can check both which dialog came
    // and that no second one followed.
    QStringList kinds;
    QVariant answer;
    void open(int id, const QString &kind, const QVariantMap &) override
    {
        kinds << kind;
        // The answer is copied when the dialog opens, so changing it later does not affect a
        // dialog already pending. finish() runs from the event loop and never inside open(), and
        // the timer does not touch the presenter itself.
        QTimer::singleShot(0, [id, result = answer] { Dialogs::instance().finish(id, result); });
    }
    bool closeTop() override { return false; }
};
} // namespace

class TestTrackMenus : public QObject
{
    Q_OBJECT

    Environment m_env;
    // The title and text of each message shown during the current test, filled by the presenter
    // that initTestCase installs.
    QList<std::pair<QString, QString>> m_messages;

    // A letter whose track is no longer in the library yields a default Track and no failure here,
    // so a test must use letters that earlier tests left in place.
    Track track(QChar letter) const
    {
        const auto found = ApplicationMediaLibrary::instance().lookupTrack({m_env.files.value(letter)});
        return found ? *found : Track();
    }
    QList<Track> tracks(const QString &letters) const
    {
        QList<Track> list;
        for (QChar letter : letters)
            list << track(letter);
        return list;
    }
    // The queue as letters of the music folder's files.
    QString letters(const QList<Playable> &playables) const
    {
        // A uri outside the folder's letters shows up as '?', so a foreign item makes the
        // comparison fail visibly instead of being skipped.
        QString text;
        for (const Playable &playable : playables)
            text += m_env.files.key(playable.uri, QLatin1Char('?'));
        return text;
    }

private slots:
    void initTestCase()
    {
        m_env.setUp();
        // The fallback language is loaded up front because deleteConfirmationTexts compares
        // fragments of the English texts.
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        // The presenter completes at once, as if the message were closed immediately, so an
        // operation awaiting showMessage goes on without user input.
        TrackMenus::setMessagePresenter([this](QString title, QString text) -> QCoro::Task<> {
            m_messages << std::pair{title, text};
            co_return;
        });
    }
    // Qt Test calls this before each test function and each data row, so message counts start from
    // zero.
    void init() { m_messages.clear(); }

    // Play next of A, B, C while item 4 (D) is current: 1 2 3 4 A B C 5,
    // published as one queue change.
    void playNextLandsAfterCurrentInOrder()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        // The index counts from zero: 3 is D, the fourth of the five items.
        options.index = 3;
        // Without a mix the queue holds just the opened items, which lets the test compare it as a
        // whole.
        options.mix = false;
        options.play = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("ABCDE")), options));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), 5, kTimeout);
        // The spy is created after the opening has settled, so it counts only the signals of
        // playNext.
        QSignalSpy queue(player, &MediaPlayer::playablesChanged);
        testsupport::waitFor(TrackMenus::playNext(*player, tracks(QStringLiteral("ABC"))));
        // The queue's own A, B and C stay in front of D: tracks already queued are inserted again,
        // not moved.
        QTRY_COMPARE_WITH_TIMEOUT(letters(player->state().playables), QStringLiteral("ABCDABCE"), kTimeout);
        QCOMPARE(player->state().index, 3);
        // Three inserts give a single signal because playNext holds back the queue updates until
        // the last one is done.
        QCOMPARE(queue.count(), 1);
        player->dispose();
    }

    // On an empty queue there is nothing to play after: the tracks open and play.
    void playNextOnEmptyQueuePlays()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        QVERIFY(player->state().playables.isEmpty());
        // The letters are given out of alphabetical order to show that the order of the list
        // decides.
        testsupport::waitFor(TrackMenus::playNext(*player, tracks(QStringLiteral("BA"))));
        // (The mix may follow them, as the settings say.)
        QTRY_VERIFY_WITH_TIMEOUT(letters(player->state().playables).startsWith(QStringLiteral("BA")), kTimeout);
        QCOMPARE(player->state().index, 0);
        QTRY_VERIFY_WITH_TIMEOUT(player->state().playing, kTimeout);
        player->dispose();
    }

    // With no mix running, added tracks go to the very end in the order given: AB plus ED becomes
    // ABED.
    void addAppends()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.mix = false;
        options.play = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("AB")), options));
        testsupport::waitFor(TrackMenus::addToNowPlaying(*player, tracks(QStringLiteral("ED"))));
        QTRY_COMPARE_WITH_TIMEOUT(letters(player->state().playables), QStringLiteral("ABED"), kTimeout);
        player->dispose();
    }

    // While a mix runs the added tracks land after the user's own items,
    // before the mixed tail, and the mix offset grows by their number.
    void addGoesBeforeTheMix()
    {
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        MediaPlayer::OpenOptions options;
        options.mix = true;
        options.play = false;
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("AB")), options));
        // The mix is expected to bring as many items as the library has tracks, after the two
        // opened ones: with 5 library tracks the length would be 7.
        const int length = 2 + int(ApplicationMediaLibrary::instance().tracks().size());
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), length, kTimeout);
        // The offset is the index of the first mixed item, which equals the number of the user's
        // own items: A and B take 0 and 1, so the mix starts at 2.
        QCOMPARE(player->state().mixOffset, std::optional<qint64>(2));
        // The order of the mix is not known beforehand, so the tail is remembered here and
        // compared after the add.
        const QList<Playable> mixed = player->state().playables.mid(2);
        QSignalSpy queue(player, &MediaPlayer::playablesChanged);
        testsupport::waitFor(TrackMenus::addToNowPlaying(*player, tracks(QStringLiteral("ED"))));
        QTRY_COMPARE_WITH_TIMEOUT(player->state().playables.size(), length + 2, kTimeout);
        QCOMPARE(letters(player->state().playables.mid(0, 4)), QStringLiteral("ABED"));
        QCOMPARE(player->state().mixOffset, std::optional<qint64>(4));
        // The tail now starts at 4 and must have the same order as before: adding tracks does not
        // mix again.
        QCOMPARE(letters(player->state().playables.mid(4)), letters(mixed));
        QCOMPARE(queue.count(), 1);
        player->dispose();
    }

    // "Add to playlist" opens the playlist dialog with the menu's tracks;
    // the chosen playlist receives them.
    void addToPlaylistOpensTheDialog()
    {
        medialibrary::Playlists &store = ApplicationMediaLibrary::instance().playlists();
        testsupport::waitFor(store.create(QStringLiteral("Menu target")));
        // The test takes the playlist just created to be the last in the store; its index is what
        // the fake dialog answers with.
        const int index = int(store.playlists().size()) - 1;
        FakePresenter presenter;
        presenter.answer = index;
        Dialogs::instance().setPresenter(&presenter);
        Dialogs::instance().setPlaylists([&store] { return &store; });
        // The presenter and the store getter are taken back even when a failed check returns
        // early, since Dialogs would otherwise keep a pointer to a local object.
        auto restore = qScopeGuard([] {
            Dialogs::instance().setPresenter(nullptr);
            Dialogs::instance().setPlaylists({});
        });
        // run() does not wait for the playlist dialog, so this signal is what tells the test that
        // the tracks have arrived.
        QSignalSpy changed(&Dialogs::instance(), &Dialogs::playlistsChanged);
        TracksMenuProvider provider;
        provider.setTracks(tracks(QStringLiteral("CA")));
        testsupport::waitFor(provider.run(int(TracksMenuProvider::Action::addToPlaylist)));
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, kTimeout);
        QCOMPARE(presenter.kinds, QStringList{QStringLiteral("addToPlaylist")});
        const QList<medialibrary::PlaylistEntry> entries =
            testsupport::waitFor(store.playlistEntries(store.playlists().at(index)));
        QCOMPARE(entries.size(), 2);
        // The titles are sorted before comparing, so the test checks which tracks arrived and
        // leaves their order in the playlist open.
        QStringList titles{entries.at(0).title, entries.at(1).title};
        titles.sort();
        QCOMPARE(titles, QStringList({medialibrary::playlistEntryTitle(track('A')),
                                      medialibrary::playlistEntryTitle(track('C'))}));
        QVERIFY(m_messages.isEmpty());
    }

    // An action that fails still reports that it has finished, so that the
    // menu object kept until then is released.
    void failedActionFinishes()
    {
        Dialogs::instance().setPresenter(nullptr);
        TracksMenuProvider provider;
        provider.setTracks(tracks(QStringLiteral("A")));
        // The spy must exist before the action starts: this action has nothing to wait for inside
        // run(), so finished may be emitted before handlePopupMenuAction returns.
        QSignalSpy finished(&provider, &TracksMenuProvider::finished);
        // No dialog presenter: asking for the playlist throws.
        provider.handlePopupMenuAction(int(TracksMenuProvider::Action::addToPlaylist));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kTimeout);
        QCOMPARE(finished.at(0).at(0).toInt(), int(TracksMenuProvider::Action::addToPlaylist));
    }

    // Covers the three cases of the text: no track gives an empty string, one track gives its
    // title, and several give their count.
    void deleteConfirmationTexts()
    {
        QCOMPARE(TrackMenus::deleteConfirmationText({}), QString());
        // The title holds markup and a quoted N, the name of the count placeholder, so escaping or
        // a second round of replacement would change it.
        Track single(Track::Fields{.uri = QStringLiteral("/x.flac"), .title = QStringLiteral("<b>\"N\"</b>")});
        const QString one = TrackMenus::deleteConfirmationText({single});
        // The title is put in as it is, in one pass: its own "N" stays.
        QVERIFY2(one.contains(QStringLiteral("“<b>\"N\"</b>”")), qPrintable(one));
        // The same track three times still counts as 3: the number is the length of the list,
        // without removing duplicates.
        const QString three = TrackMenus::deleteConfirmationText({single, single, single});
        QVERIFY2(three.startsWith(QStringLiteral("Move 3 tracks to the trash")), qPrintable(three));
        // The files go to the trash: the question says so, and does not claim
        // the deletion cannot be undone.
        for (const QString &text : {one, three}) {
            QVERIFY2(text.contains(QStringLiteral("restored from the trash")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("cannot be undone")), qPrintable(text));
        }
    }

    // A deleted selected track leaves the selection, in one notification.
    void selectionDropsRemovedTracks()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        // A selection of the test's own, separate from the one Selection::instance() returns.
        Selection selection(nullptr);
        TrackMenus::pruneSelectionOnChange(library, selection);
        selection.set(tracks(QStringLiteral("ECB")));
        // Created after set(), so the change made by filling the selection is not counted.
        QSignalSpy changed(&selection, &Selection::changed);
        // With false the track leaves the library but its file stays on disk, which the check
        // further down confirms and which allows adding it again.
        testsupport::waitFor(library.remove({track('C')}, false));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(selection.count(), 2);
        // The remaining tracks keep the order in which they were selected: ECB without C is EB.
        QCOMPARE(selection.uris(), QStringList({m_env.files.value('E'), m_env.files.value('B')}));
        QVERIFY(QFileInfo::exists(m_env.files.value('C')));
        // C goes back into the shared library so that later tests find it as before.
        testsupport::waitFor(library.add(m_env.files.value('C')));
        testsupport::waitFor(library.populate());
        QVERIFY(library.lookupTrack({m_env.files.value('C')}));
    }

    // During a scan a deletion is refused with the warning; nothing changes.
    void deleteRefusedWhileScanning()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        // The scan is started without waiting for it, because the deletion has to arrive while it
        // is still running.
        platform::runDetached(library.refresh(), QStringLiteral("test scan"));
        QVERIFY(library.refreshing() || library.scanning());
        const QList<Track> kept = testsupport::waitFor(TrackMenus::deleteTracks(library, tracks(QStringLiteral("A"))));
        // A refusal returns the whole list as kept, so the caller can tell that nothing was
        // deleted.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.at(0).first, Localization::instance().WARNING);
        QCOMPARE(m_messages.at(0).second, Localization::instance().MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE);
        QVERIFY(QFileInfo::exists(m_env.files.value('A')));
        // The test waits up to a minute for the scan to end; a scan still running would make the
        // deletions of the next tests be refused too.
        QTRY_VERIFY_WITH_TIMEOUT(!library.refreshing() && !library.scanning(), 60000);
        QVERIFY(library.lookupTrack({m_env.files.value('A')}));
    }

    // A file the trash refuses stays, with its track, and is named in one
    // plain message; a file the trash takes goes, with its track.
    void deleteMovesToTrashAndNamesTheRest()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        // The trash is found through XDG_DATA_HOME, a setting of the whole process, so it is
        // restored on every way out of the test.
        auto restore = qScopeGuard([dataHome] { qputenv("XDG_DATA_HOME", dataHome); });

        QTemporaryDir broken(m_env.dir.filePath(QStringLiteral("broken-XXXXXX")));
        // An ordinary file takes the name of the trash folder. The folder cannot be created in its
        // place, and so moving a file to the trash fails.
        QFile blocker(broken.filePath(QStringLiteral("Trash")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_DATA_HOME", QFile::encodeName(broken.path()));
        QList<Track> kept = testsupport::waitFor(TrackMenus::deleteTracks(library, tracks(QStringLiteral("D"))));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.at(0).first, Localization::instance().ERROR);
        // With one refused file the text is just its path; several would be separated by line
        // breaks.
        QCOMPARE(m_messages.at(0).second, m_env.files.value('D'));
        QVERIFY(QFileInfo::exists(m_env.files.value('D')));
        QVERIFY(library.lookupTrack({m_env.files.value('D')}));

        // init() does not run in the middle of a test, so the first message is cleared here before
        // the second half expects none.
        m_messages.clear();
        QTemporaryDir data(m_env.dir.filePath(QStringLiteral("data-XXXXXX")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        kept = testsupport::waitFor(TrackMenus::deleteTracks(library, tracks(QStringLiteral("E"))));
        QVERIFY(kept.isEmpty());
        QVERIFY(m_messages.isEmpty());
        const QString name = QFileInfo(m_env.files.value('E')).fileName();
        QVERIFY(!QFileInfo::exists(m_env.files.value('E')));
        // The trash keeps the file itself under files and a .trashinfo record of the same name
        // under info; both must exist for a desktop to restore it. E is not put back, so tests
        // declared after this one cannot use it.
        QVERIFY(QFileInfo::exists(data.filePath(QStringLiteral("Trash/files/") + name)));
        QVERIFY(QFileInfo::exists(data.filePath(QStringLiteral("Trash/info/") + name + QStringLiteral(".trashinfo"))));
        QVERIFY(!library.lookupTrack({m_env.files.value('E')}));
    }

    // The list menu's delete asks first; only a
    // confirmed deletion moves the files to the trash.
    void listDeleteAsksFirst_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("confirmed") << QVariant(true);
        // An invalid QVariant is the null answer with which the fake presenter cancels a dialog;
        // toBool() turns it into false.
        QTest::newRow("dismissed") << QVariant();
    }
    void listDeleteAsksFirst()
    {
        QFETCH(QVariant, answer);
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        QTemporaryDir data(m_env.dir.filePath(QStringLiteral("data-XXXXXX")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        QStringList files;
        // The test deletes copies of A under new names, so the lettered files stay whole whichever
        // way the row goes.
        for (const QString &name : {QStringLiteral("one.flac"), QStringLiteral("two.flac")}) {
            files << QDir(m_env.music).filePath(name);
            QVERIFY(QFile::copy(m_env.files.value('A'), files.last()));
        }
        // The file list is captured by value and the cleanup fits both rows: after a dismissal it
        // removes tracks and files, after a confirmed deletion the lookup finds nothing and
        // removing the missing file has no effect.
        auto restore = qScopeGuard([&library, dataHome, files] {
            qputenv("XDG_DATA_HOME", dataHome);
            for (const QString &file : files) {
                if (const auto found = library.lookupTrack({file}))
                    testsupport::waitFor(library.remove({*found}, false));
                QFile::remove(file);
            }
            testsupport::waitFor(library.populate());
        });
        QList<Track> list;
        for (const QString &file : files)
            list << *testsupport::waitFor(library.add(file));
        testsupport::waitFor(library.populate());

        FakePresenter presenter;
        presenter.answer = answer;
        Dialogs::instance().setPresenter(&presenter);
        // Declared after the presenter, so it runs first on leaving and Dialogs lets go of the
        // pointer before the object is destroyed.
        auto release = qScopeGuard([] { Dialogs::instance().setPresenter(nullptr); });
        TracksMenuProvider provider;
        provider.setTracks(list);
        QSignalSpy finished(&provider, &TracksMenuProvider::finished);
        provider.handlePopupMenuAction(int(TracksMenuProvider::Action::delete_));
        QTRY_COMPARE(finished.count(), 1);
        // The question is asked once for the whole list of two tracks, in both rows.
        QCOMPARE(presenter.kinds, QStringList({QStringLiteral("confirmation")}));
        const bool confirmed = answer.toBool();
        // File, library entry and trash must agree: a confirmed deletion clears the first two and
        // fills the third, a dismissal leaves everything as it was.
        for (const QString &file : files) {
            QCOMPARE(QFileInfo::exists(file), !confirmed);
            QCOMPARE(library.lookupTrack({file}).has_value(), !confirmed);
            QCOMPARE(QFileInfo::exists(data.filePath(QStringLiteral("Trash/files/") + QFileInfo(file).fileName())),
                     confirmed);
        }
        QVERIFY(m_messages.isEmpty());
    }

    // Checks that an item's position equals its value, since the value is what
    // handlePopupMenuAction gets back: position 2 is playNext and position 5 is delete_.
    void providerItems()
    {
        const QVariantList items = TracksMenuProvider::popupMenuItems();
        QCOMPARE(items.size(), 6);
        QCOMPARE(items.at(2).toMap().value("value").toInt(), 2);
        QCOMPARE(items.at(2).toMap().value("label").toString(), Localization::instance().PLAY_NEXT);
        QCOMPARE(items.at(5).toMap().value("icon").toString(), QStringLiteral("delete"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestTrackMenus)
#include "tst_track_menus.moc"
