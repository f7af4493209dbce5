// The dialogs' results and their work on a real playlist store, answered by
// a fake presenter and a fake file picker.
#include "app/localization/localization.h"
#include "app/utils/dialogs/dialogs.h"
#include "medialibrary/playlists/playlists.h"
#include "testing/wait_for.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

using medialibrary::Playlists;
using medialibrary::Track;

namespace {

// Answers each dialog from a script, after the event loop turned once.
class FakePresenter : public DialogPresenter
{
public:
    explicit FakePresenter(Dialogs &dialogs) : m_dialogs(dialogs) {}
    // Given the id, kind and arguments, the dialog's result.
    std::function<QVariant(int, const QString &, const QVariantMap &)> answer;
    QStringList kinds;
    QList<QVariantMap> arguments;

    // The answer comes from a zero timer, so finish() is called after open() has returned. The
    // arguments are captured by value because the references end with this call. The script in
    // `answer` must be set before a dialog opens, as calling an empty std::function throws.
    void open(int id, const QString &kind, const QVariantMap &args) override
    {
        kinds << kind;
        arguments << args;
        QTimer::singleShot(0, [this, id, kind, args] { m_dialogs.finish(id, answer(id, kind, args)); });
    }
    bool closeTop() override { return false; }

private:
    Dialogs &m_dialogs;
};

// A presenter object as the window's item is one: it records the requests
// and never closes a dialog by itself.
class PresenterObject : public QObject
{
    Q_OBJECT

public:
    QStringList kinds;
    // The parameters are QVariant because that is how the untyped functions of a QML item appear
    // to C++.
    Q_INVOKABLE void open(const QVariant &, const QVariant &kind, const QVariant &) { kinds << kind.toString(); }
    Q_INVOKABLE QVariant closeTop() { return false; }
};

// Answers pickFile() with the file set by the test and keeps the filters it was given; a request
// for a directory counts as cancelled.
class FakePicker : public FilePicker
{
public:
    QStringList filters;
    std::optional<QString> file;
    QCoro::Task<std::optional<QString>> pickFile(QStringList nameFilters) override
    {
        filters = nameFilters;
        auto chosen = file;
        co_return chosen;
    }
    QCoro::Task<std::optional<QString>> pickDirectory() override { co_return std::nullopt; }
};

// The number makes both address and title, so 2 gives /music/2.mp3 and "Track 2". The fixed
// timestamp keeps the tracks independent of the clock.
Track makeTrack(int number)
{
    Track::Fields fields;
    fields.uri = QStringLiteral("/music/%1.mp3").arg(number);
    fields.title = QStringLiteral("Track %1").arg(number);
    fields.timestamp = QDateTime::fromSecsSinceEpoch(1700000000);
    return Track(fields);
}

} // namespace

// One store serves the whole run, while the dialogs and the presenter are made anew for each test
// and data row. Playlists created by one test are still there in the next, so tests compare with
// the number found before or use the last position.
class TestDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Playlists> m_store;
    // Address look-ups of the store fail from this call on (-1: never).
    int m_failFrom = -1;
    // Look-ups since init(); the first one counts as 1.
    int m_lookups = 0;
    std::unique_ptr<Dialogs> m_dialogs;
    std::unique_ptr<FakePresenter> m_presenter;
    FakePicker m_picker;

private slots:
    void initTestCase()
    {
        // The expected texts below are written out in one language, so it is fixed before any test
        // runs.
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        QVERIFY(m_dir.isValid());
        // The second callback turns an address into a hash and the third turns a hash back into a
        // track, so entries can be stored and read without a real library.
        m_store = std::make_unique<Playlists>(
            m_dir.path(), []() -> QCoro::Task<> { co_return; },
            [this](QString uri) -> QCoro::Task<std::optional<QString>> {
                // Counted before the comparison: with m_failFrom at 2 the first look-up gets its
                // hash and the second throws.
                ++m_lookups;
                if (m_failFrom >= 0 && m_lookups >= m_failFrom)
                    throw std::runtime_error("attempt to write a readonly database");
                co_return QStringLiteral("hash-") + uri;
            },
            [](QString hash) -> QCoro::Task<std::optional<Track>> {
                // The library holds every track whose hash this store made.
                if (!hash.startsWith(QStringLiteral("hash-")))
                    co_return std::nullopt;
                Track::Fields fields;
                // Drops the five characters of "hash-", so "hash-/music/1.mp3" gives back
                // "/music/1.mp3".
                fields.uri = hash.mid(5);
                fields.title = fields.uri;
                co_return Track(fields);
            });
        testsupport::waitFor(m_store->populate());
    }

    void cleanupTestCase()
    {
        // Null when initTestCase() stopped before making the store, since this function runs even
        // then.
        if (m_store)
            testsupport::waitFor(m_store->close());
    }

    void init()
    {
        // The dialogs come first because the fake presenter holds a reference to them.
        m_dialogs = std::make_unique<Dialogs>(nullptr);
        m_presenter = std::make_unique<FakePresenter>(*m_dialogs);
        m_dialogs->setPresenter(m_presenter.get());
        m_dialogs->setFilePicker(&m_picker);
        m_dialogs->setPlaylists([this] { return m_store.get(); });
        // A row that stopped early may have left the failure armed; both values start over so that
        // look-ups are counted per row.
        m_failFrom = -1;
        m_lookups = 0;
    }

    // A presenter that goes away (its window closed) ends every question it
    // was showing as dismissed: nobody waits forever.
    void presenterGoneDismisses()
    {
        auto presenter = std::make_unique<PresenterObject>();
        // Set through the property, as the window's item does it; the requests below go to this
        // object instead of the fake presenter.
        QVERIFY(m_dialogs->setProperty("presenter", QVariant::fromValue<QObject *>(presenter.get())));
        // Empty means not answered yet, which the test must be able to tell from an answer of
        // false.
        std::optional<bool> confirmed;
        bool messageDone = false;
        // The outer optional says that the request has completed, the inner one whether a row was
        // chosen.
        std::optional<std::optional<int>> selected;
        // Coroutines take what they write as parameters (a lambda's captures
        // would be gone when they resume).
        auto confirmation = [](Dialogs *dialogs, std::optional<bool> *out) -> QCoro::Task<> {
            *out = co_await dialogs->showConfirmation(QString::fromLatin1("Close?"), QString::fromLatin1("Sure?"));
        }(m_dialogs.get(), &confirmed);
        auto message = [](Dialogs *dialogs, bool *out) -> QCoro::Task<> {
            co_await dialogs->showMessage(QString::fromLatin1("Note"), QString::fromLatin1("Text"));
            *out = true;
        }(m_dialogs.get(), &messageDone);
        auto selection = [](Dialogs *dialogs, std::optional<std::optional<int>> *out) -> QCoro::Task<> {
            *out = co_await dialogs->showSelection(QString::fromLatin1("Pick"), QStringList(QString::fromLatin1("a")), 0);
        }(m_dialogs.get(), &selected);
        // All three requests must be waiting when the presenter goes, or the test would not show
        // that each of them is ended.
        QTRY_COMPARE(presenter->kinds.size(), 3);
        QCOMPARE(m_dialogs->openCount(), 3);
        presenter.reset();
        QTRY_VERIFY(confirmed.has_value());
        QCOMPARE(*confirmed, false);
        QTRY_VERIFY(messageDone);
        QTRY_VERIFY(selected.has_value());
        // Completed without a choice: the initial index 0 must not come back as if it had been
        // picked.
        QVERIFY(!selected->has_value());
        QCOMPARE(m_dialogs->openCount(), 0);
        // The property is held in a QPointer, which turns null when its object is destroyed.
        QCOMPARE(m_dialogs->property("presenter").value<QObject *>(), nullptr);
        // The coroutines write to local variables of this test, so each one is brought to its end
        // before those go out of scope.
        testsupport::waitFor(std::move(confirmation));
        testsupport::waitFor(std::move(message));
        testsupport::waitFor(std::move(selection));
    }

    void confirmation_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("result");
        QTest::newRow("positive") << QVariant(true) << true;
        QTest::newRow("negative") << QVariant(false) << false;
        // An invalid answer is what a dialog closed without a button reports, and it has to count
        // as a no.
        QTest::newRow("outside") << QVariant() << false;
    }
    void confirmation()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, result);
        m_presenter->answer = [answer](int, const QString &, const QVariantMap &) { return answer; };
        QCOMPARE(testsupport::waitFor(m_dialogs->showConfirmation(QStringLiteral("T"), QStringLiteral("Q"))), result);
        // Captions pass through the caption rule: upper case in English.
        QCOMPARE(m_presenter->arguments.last().value(QStringLiteral("positive")).toString(),
                 Localization::instance().YES.toUpper());
        // The finished request must have left the list of pending ones.
        QCOMPARE(m_dialogs->openCount(), 0);
    }

    // Outside tap and Escape report nothing: no value is chosen, whatever
    // was tapped before.
    void selection_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("second row") << QVariant(1) << 1;
        QTest::newRow("outside") << QVariant() << -1;
        // Three captions give the indices 0 to 2, so 7 must be treated as no choice.
        QTest::newRow("out of range") << QVariant(7) << -1;
    }
    void selection()
    {
        QFETCH(QVariant, answer);
        QFETCH(int, result);
        m_presenter->answer = [answer](int, const QString &, const QVariantMap &) { return answer; };
        const std::optional<int> chosen = testsupport::waitFor(m_dialogs->showSelection(
            QStringLiteral("Pick"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 0));
        // None is folded into -1 to fit the int column; as the initial index is 0, a dismissed
        // dialog that returned it would be noticed.
        QCOMPARE(chosen.value_or(-1), result);
    }

    // A blank name is refused like an empty one; an accepted name is
    // created trimmed in the real store.
    void createPlaylist_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("created");
        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("blanks") << QStringLiteral("   ") << false << QString();
        QTest::newRow("name") << QStringLiteral("  Road Trip ") << true << QStringLiteral("Road Trip");
    }
    void createPlaylist()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, created);
        // Taken first because the shared store may already hold playlists from other tests.
        const qsizetype before = m_store->playlists().size();
        m_presenter->answer = [this, typed](int id, const QString &kind, const QVariantMap &) -> QVariant {
            if (kind != QStringLiteral("input"))
                return {};
            // The dialog asks the validator; only an accepted text confirms.
            const bool ok = m_dialogs->validate(id, typed).isNull();
            // The text goes back as typed, blanks included. "  Road Trip " can therefore become
            // "Road Trip" only on the side of the dialogs, not in this script.
            return QVariantMap{{QStringLiteral("confirmed"), ok}, {QStringLiteral("text"), typed}};
        };
        const std::optional<QString> name = testsupport::waitFor(m_dialogs->showCreatePlaylistDialog());
        QCOMPARE(name.has_value(), accepted);
        if (!accepted) {
            QCOMPARE(m_store->playlists().size(), before);
            return;
        }
        QCOMPARE(*name, created);
        QCOMPARE(m_store->playlists().size(), before + 1);
        // A new playlist is expected at the end of the store's list.
        QCOMPARE(m_store->playlists().last().name, created);
    }

    // The tracks are added in one write: a store that fails part-way adds
    // none of them; the error is printed and shown with how many were added.
    void addToPlaylistIsAllOrNothing_data()
    {
        QTest::addColumn<int>("failFrom");
        QTest::addColumn<int>("added");
        QTest::newRow("all added") << -1 << 3;
        // The first of three look-ups succeeds here, yet no track may be added.
        QTest::newRow("second fails") << 2 << 0;
        QTest::newRow("first fails") << 1 << 0;
    }
    void addToPlaylistIsAllOrNothing()
    {
        QFETCH(int, failFrom);
        QFETCH(int, added);
        // The number keeps the names apart, as in "Target -1" and "Target 2", since the playlists
        // of earlier rows remain in the store.
        const QString name = QStringLiteral("Target %1").arg(failFrom);
        testsupport::waitFor(m_store->create(name));
        // The new playlist is the last one, and its position is the answer the add-to-playlist
        // dialog gives.
        const int index = int(m_store->playlists().size()) - 1;
        // Armed after the playlist exists, so that the failure is met while adding the tracks.
        m_failFrom = failFrom;
        m_presenter->answer = [index](int, const QString &kind, const QVariantMap &) -> QVariant {
            return kind == QStringLiteral("addToPlaylist") ? QVariant(index) : QVariant();
        };
        // This also demands the warning: a message announced here that does not arrive fails the
        // test.
        if (failFrom >= 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("readonly database")));
        testsupport::waitFor(m_dialogs->showAddToPlaylistDialog(std::nullopt, std::nullopt,
                                                                {makeTrack(1), makeTrack(2), makeTrack(3)}));
        // Switched off before the entries are read back, so that checking the result cannot run
        // into the failure.
        m_failFrom = -1;
        const QList<medialibrary::PlaylistEntry> entries =
            testsupport::waitFor(m_store->playlistEntries(m_store->playlists().at(index)));
        QCOMPARE(entries.size(), added);
        // Success is silent: the playlist dialog is the only one opened, with no message after it.
        if (failFrom < 0) {
            QCOMPARE(m_presenter->kinds, QStringList{QStringLiteral("addToPlaylist")});
            return;
        }
        QCOMPARE(m_presenter->kinds.last(), QStringLiteral("message"));
        const QVariantMap message = m_presenter->arguments.last();
        QCOMPARE(message.value(QStringLiteral("title")).toString(), Localization::instance().ERROR);
        const QString text = message.value(QStringLiteral("text")).toString();
        QVERIFY2(text.contains(QStringLiteral("readonly database")), qPrintable(text));
        // The text closes with the number of tracks added, here ": 0".
        QVERIFY2(text.endsWith(QStringLiteral(": ") + QString::number(added)), qPrintable(text));
    }

    void nameFilter_data()
    {
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QString>("filter");
        // Said in words, then every extension in lower case and then in
        // upper case, each once: no raw pattern in the chooser's label.
        QTest::newRow("mp3 and FLAC") << QStringList{"mp3", "FLAC"} << "Audio files (*.mp3 *.flac *.MP3 *.FLAC)";
        QTest::newRow("repeats") << QStringList{"Ogg", "OGG", "ogg"} << "Audio files (*.ogg *.OGG)";
        // The words follow what the extensions hold: lyrics, pictures or audio, with playlists
        // named when one is among them.
        QTest::newRow("lyrics") << QStringList{"LRC"} << "Lyrics files (*.lrc *.LRC)";
        QTest::newRow("pictures") << QStringList{"JPG", "PNG"} << "Pictures (*.jpg *.png *.JPG *.PNG)";
        QTest::newRow("with playlists") << QStringList{"MP3", "M3U"} << "Audio files and playlists (*.mp3 *.m3u *.MP3 *.M3U)";
    }
    void nameFilter()
    {
        QFETCH(QStringList, extensions);
        QFETCH(QString, filter);
        QCOMPARE(Dialogs::nameFilter(extensions), filter);
    }

    // An extension is offered in lower and in upper case, on a file system
    // that tells cases apart; the filter's label reads as words and
    // extensions, not as a pattern.
    void pickFileMatchesAnyCase()
    {
        QTemporaryDir folder;
        // Besides the two plain cases there is a mixed one, c.Mp3, and two names that must not
        // match, e.txt and f.mP3x.
        const QStringList names{"a.mp3", "b.MP3", "c.Mp3", "d.flac", "e.txt", "f.mP3x"};
        for (const QString &name : names) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The chooser's answer is returned as it is, even though this mixed-case name matches none
        // of the offered patterns.
        m_picker.file = folder.filePath(QStringLiteral("c.Mp3"));
        const std::optional<QString> picked =
            testsupport::waitFor(m_dialogs->pickFile({QStringLiteral("mp3"), QStringLiteral("FLAC")}));
        QCOMPARE(picked, m_picker.file);
        QCOMPARE(m_picker.filters.size(), 1);
        QString patterns = m_picker.filters.first();
        QVERIFY(patterns.startsWith(Localization::instance().PICK_AUDIO_FILES + QStringLiteral(" (")));
        // Cuts the label down to its patterns: what follows the opening bracket, less the closing
        // one, so "Audio files (*.mp3 *.MP3)" would give "*.mp3 *.MP3".
        patterns = patterns.section(QLatin1Char('('), 1).chopped(1);
        // CaseSensitive makes the listing tell cases apart on any platform; without it c.Mp3 could
        // match too.
        const QStringList matched =
            QDir(folder.path()).entryList(patterns.split(QLatin1Char(' ')), QDir::Files | QDir::CaseSensitive, QDir::Name);
        QCOMPARE(matched, (QStringList{"a.mp3", "b.MP3", "d.flac"}));
    }

    void pickResource_data()
    {
        QTest::addColumn<QVariant>("chooser");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("file") << QVariant(QVariantMap{{"file", "/music/a.flac"}}) << QString() << "/music/a.flac";
        // Choosing the address leads to a second dialog, where the text is typed; a chosen file
        // needs no further question.
        QTest::newRow("address") << QVariant(QVariantMap{{"url", true}}) << "https://radio.example/stream"
                                 << "https://radio.example/stream";
        QTest::newRow("refused address") << QVariant(QVariantMap{{"url", true}}) << "not an address" << QString();
        QTest::newRow("closed") << QVariant() << QString() << QString();
    }
    void pickResource()
    {
        QFETCH(QVariant, chooser);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        m_presenter->answer = [this, chooser, typed](int id, const QString &kind, const QVariantMap &) -> QVariant {
            // The first dialog gets the prepared choice. Whatever opens after it is taken for the
            // address input and answered through its validator, so a refused text comes back
            // unconfirmed.
            if (kind == QStringLiteral("resource"))
                return chooser;
            const bool ok = m_dialogs->validate(id, typed).isNull();
            return QVariantMap{{QStringLiteral("confirmed"), ok}, {QStringLiteral("text"), typed}};
        };
        const std::optional<QString> chosen = testsupport::waitFor(m_dialogs->pickResource(QStringLiteral("Open")));
        // No resource and an empty text look the same here, which is why the refused and closed
        // rows expect an empty string.
        QCOMPARE(chosen.value_or(QString()), result);
    }
};

// Supplies main() and the application object, whose event loop the zero timers and waiting
// coroutines depend on.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
