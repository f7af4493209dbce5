// The settings page and its operations over a real library scanned from the
// fixtures, the real Configuration.DB (read back by a fresh store), fake
// dialogs and a fake folder picker, and the page in a real window.

#include "app/core/configuration/configuration.h"
#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/state/theme_notifier.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/ui/settings/display_settings.h"
#include "app/ui/settings/library_folders.h"
#include "app/ui/settings/media_library_settings.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/tests/test_helpers.h"
#include "medialibrary/library/folder_scan.h"
#include "platform/async.h"
#include "testing/test_support.h"

#include <QCoroSignal>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <sqlite3.h>

#include <functional>

// The QML modules are linked statically, so each plugin has to be referenced by name. Without its
// import the linker may drop it, and loading the page would fail at run time on an unknown module.
Q_IMPORT_QML_PLUGIN(Sonarell_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaLibraryPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

using namespace mediaplayertest;
using namespace std::chrono_literals;

namespace {

// Records every dialog and answers it on the next turn of the event loop:
// messages at once, selections and confirmations with the next queued answer
// (none queued: dismissed).
class FakePresenter : public DialogPresenter
{
public:
    // One dialog as it was asked for. Tests compare kind and text to tell a selection from a
    // warning that followed it.
    struct Shown
    {
        QString kind;
        QString title;
        QString text;
    };
    QList<Shown> shown;
    // Answers for selections and confirmations, taken from the front. A selection is answered with
    // the index of the entry, so tests queue plain numbers.
    QList<QVariant> answers;

    void open(int id, const QString &kind, const QVariantMap &arguments) override
    {
        shown.append({kind, arguments.value(QStringLiteral("title")).toString(),
                      arguments.value(QStringLiteral("text")).toString()});
        // A message takes nothing from the queue, so a warning shown in between cannot use up the
        // answer meant for the next selection. An invalid QVariant stands for a dismissed dialog.
        QVariant answer = kind == QLatin1String("message") || answers.isEmpty() ? QVariant() : answers.takeFirst();
        // The id and the answer are captured by value, because open() has returned by the time the
        // timer fires.
        QTimer::singleShot(0, &Dialogs::instance(), [id, answer] { Dialogs::instance().finish(id, answer); });
    }
    bool closeTop() override { return false; }
    QStringList texts() const
    {
        QStringList list;
        for (const Shown &one : shown)
            list << one.text;
        return list;
    }
};

// Answers the folder dialog with the queued folder; while `hold` is set it
// waits until release() (the user looking at the dialog).
class FakePicker : public FilePicker
{
public:
    QStringList folders;
    // Together with waiting and release this lets a test stop the picker halfway: set hold, wait
    // until waiting is true, do something else, then call release().
    bool hold = false;
    bool waiting = false;
    std::function<void()> release;

    QCoro::Task<std::optional<QString>> pickFile(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectory() override
    {
        if (hold) {
            // The timer lives in the coroutine frame and release refers to it, so release may be
            // called only while waiting is true.
            QTimer gate;
            gate.setSingleShot(true);
            waiting = true;
            // The timeout comes on a later turn of the event loop, and the coroutine resumes from
            // there rather than inside the caller of release().
            release = [&gate] { gate.start(0); };
            co_await qCoro(&gate, &QTimer::timeout);
            waiting = false;
        }
        // An empty queue acts like a user who cancelled the dialog.
        if (folders.isEmpty())
            co_return std::nullopt;
        co_return folders.takeFirst();
    }
};

// Changes the database from outside the store, mostly to plant a trigger that makes a write fail
// or counts it. Callers close the store's own database first, so that no other connection stands
// in the way of the schema change.
void runSql(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    // Opened without the create flag, so a wrong path fails here instead of leaving an empty
    // database behind. The check macros return from this helper only; the calling test is marked
    // as failed but goes on.
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char *error = nullptr;
    const int result = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    // The text is copied before sqlite3_free() releases the buffer it came from.
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    // Checked after closing, because a failing check returns at once and would leave the
    // connection open.
    QVERIFY2(result == SQLITE_OK, qPrintable(message));
}

// Returns the first column of the first row, or -1 when the statement cannot be prepared or gives
// no row, so that an error never looks like a count.
int countRows(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
    // The statement must be finalized before the connection closes, or sqlite3_close() refuses
    // with a busy result.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

using testsupport::screenshotPath;

} // namespace

// The test functions share one environment, one library and one Configuration.DB, and run in the
// order they are declared. A test that changes folders, triggers or the route therefore puts them
// back before it ends, or sets the values it needs at its start.
class TestSettings : public QObject
{
    Q_OBJECT

    Environment m_env;
    // Dialogs gets plain pointers to this presenter and to the picker, so both are members and
    // live as long as the test object.
    FakePresenter m_presenter;
    FakePicker m_picker;
    // Holds every theme made so far, since Layouts is given only a raw pointer. The view is
    // declared after it and so is destroyed first, before the themes its items may read.
    std::vector<std::unique_ptr<Theme>> m_themes;
    std::unique_ptr<QQuickView> m_view;

    Configuration &configuration() { return Configuration::instance(); }
    ApplicationMediaLibrary &library() { return ApplicationMediaLibrary::instance(); }
    QString databasePath() { return QDir(configuration().directory()).filePath(QStringLiteral("Configuration.DB")); }

    // The settings as a new store reads them from the file.
    std::unique_ptr<Configuration> fresh()
    {
        // A second store on the same directory sees only what really reached the file, not what
        // the process's store keeps in memory. Its database is closed again before it is returned,
        // so it does not hold the file while the test goes on.
        auto store = std::make_unique<Configuration>(configuration().directory());
        testsupport::waitFor(store->refresh());
        testsupport::waitFor(store->database().close());
        return store;
    }

    // Waits until the library neither refreshes nor scans. Adding a folder is refused while a scan
    // runs, so tests need this before they change folders.
    void waitIdle()
    {
        // The macro keeps the event loop running while it polls, which the scan needs to finish.
        // The limit is 60 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!library().refreshing() && !library().scanning(), 60000);
    }

    // A folder of its own holding copies of the named fixtures.
    QString makeFolder(const QString &name, const QStringList &fixtures)
    {
        // Placed beside the library's folder and not within it, because a folder inside would be
        // refused as overlapping.
        const QString folder = m_env.dir.filePath(name);
        QDir().mkpath(folder);
        testsupport::copyFixtures(folder, fixtures);
        return folder;
    }

    // Builds a desktop theme for the given Material standard and makes it the one the page is laid
    // out with.
    void useTheme(int standard, bool dark = false)
    {
        ThemeBuildContext context;
        ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context,
                                       dark ? ThemeMode::dark : ThemeMode::light, AnimationDuration{});
        data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant::desktop};
        data.extensions.materialStandard = MaterialStandard{standard};
        auto theme = std::make_unique<Theme>(std::move(data));
        // The raw pointer stays valid after the next line: moving the unique_ptr into the list
        // moves the ownership, not the theme.
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
    }

    // Searches depth first for a visible item with this object name. Null means absent or hidden
    // alike, which is what the checks on the scan strip need.
    QQuickItem *find(QQuickItem *from, const QString &name)
    {
        if (!from)
            return nullptr;
        if (from->objectName() == name && from->isVisible())
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }
    // Starts at the root of the current view, so showScreen() must have succeeded before.
    QQuickItem *find(const QString &name) { return find(m_view->rootObject(), name); }

    // Loads the settings page into a new window and returns its root item, or null after printing
    // the QML errors. An earlier view is replaced and destroyed.
    QQuickItem *showScreen()
    {
        m_view = std::make_unique<QQuickView>();
        // The root item follows the window, so resizing the view lays the page out again for
        // another width.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1280, 800);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Sonarell/Settings/SettingsScreen.qml")));
        if (m_view->status() != QQuickView::Ready) {
            for (const QQmlError &error : m_view->errors())
                qWarning() << error.toString();
            return nullptr;
        }
        m_view->show();
        return m_view->rootObject();
    }

    void click(QQuickItem *item)
    {
        // A missing item fails the test here, but only this helper returns; the steps after the
        // call still run.
        QVERIFY(item);
        // The centre is mapped to scene coordinates, which are also those of the view that
        // receives the click.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    // The order matters: the environment comes first because the store and library belong to it,
    // and the fixed language makes the texts compared below the same on every machine.
    void initTestCase()
    {
        m_env.setUp();
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        Dialogs::instance().setPresenter(&m_presenter);
        Dialogs::instance().setFilePicker(&m_picker);
        // The store names the same folder as the library.
        ConfigurationChanges changes;
        changes.mediaLibraryDirectories = QStringList{m_env.music};
        testsupport::waitFor(configuration().set(std::move(changes)));
        useTheme(2);
    }

    // Runs before every test function and every data row. Left-over answers would otherwise be
    // given to the wrong dialog, and a scan still running would make folder changes fail.
    void init()
    {
        m_presenter.shown.clear();
        m_presenter.answers.clear();
        m_picker.folders.clear();
        m_picker.hold = false;
        waitIdle();
    }

    // The expected value is the listed folder that collides, or the empty text when none does.
    void overlapping_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        const QStringList folders{"/m/music", "/data/b"};
        QTest::newRow("same") << folders << "/m/music" << "/m/music";
        // The trailing slash does not matter for the comparison, and the result is the spelling
        // from the list.
        QTest::newRow("same with slash") << folders << "/m/music/" << "/m/music";
        QTest::newRow("inside") << folders << "/m/music/rock" << "/m/music";
        QTest::newRow("around") << folders << "/data" << "/data/b";
        // Both listed folders lie below the root; the first in the list is reported.
        QTest::newRow("root is around all") << folders << "/" << "/m/music";
        // The text /m/musicals starts with /m/music but is a sibling, so a plain prefix test would
        // give a false match here.
        QTest::newRow("sibling prefix") << folders << "/m/musicals" << "";
        QTest::newRow("elsewhere") << folders << "/x" << "";
    }
    void overlapping()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        QCOMPARE(LibraryFolders::overlapping(folders, folder), expected);
    }

    // Covers two forms of label. 20971520 bytes read 20 MB without decimals, while 3 * 1048576 =
    // 3145728 bytes read 3.0 MB and 1572864 / 1048576 gives 1.5 MB. Zero is written in MB, and
    // 524288 / 1024 gives 512 KB.
    void fileSizeLabel_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << qint64(0) << "0 MB";
        QTest::newRow("512 KB") << qint64(524288) << "512 KB";
        QTest::newRow("1 MB") << qint64(1048576) << "1 MB Recommended";
        QTest::newRow("20 MB") << qint64(20971520) << "20 MB";
        QTest::newRow("3 MiB") << qint64(3 * 1048576) << "3.0 MB";
        QTest::newRow("1.5 MiB") << qint64(1572864) << "1.5 MB";
    }
    void fileSizeLabel()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(MediaLibrarySettings::fileSizeLabel(bytes), expected);
    }

    // An invalid value and 0.0 are different results: no count yet gives the invalid one, while 0
    // of 0 gives 0.0 without a division by zero. 12 of 10 is held at 1.0.
    void progressValue_data()
    {
        QTest::addColumn<QVariant>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("no count") << QVariant() << qint64(0) << QVariant();
        QTest::newRow("3 of 10") << QVariant(qint64(3)) << qint64(10) << QVariant(0.3);
        QTest::newRow("12 of 10") << QVariant(qint64(12)) << qint64(10) << QVariant(1.0);
        QTest::newRow("0 of 0") << QVariant(qint64(0)) << qint64(0) << QVariant(0.0);
    }
    void progressValue()
    {
        QFETCH(QVariant, done);
        QFETCH(qint64, total);
        QFETCH(QVariant, expected);
        const QVariant value = MediaLibrarySettings::progressValue(done, total);
        QCOMPARE(value.isValid(), expected.isValid());
        if (expected.isValid())
            QVERIFY(qAbs(value.toDouble() - expected.toDouble()) < 1e-9);
    }

    // The three durations are half, once and one and a half times the base. Halves round up: 75
    // gives 37.5, so 38, and 112.5, so 113.
    void durations_data()
    {
        QTest::addColumn<int>("base");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("300") << 300 << QList<int>{150, 300, 450};
        QTest::newRow("75") << 75 << QList<int>{38, 75, 113};
        QTest::newRow("0") << 0 << QList<int>{0, 0, 0};
        QTest::newRow("1000") << 1000 << QList<int>{500, 1000, 1500};
    }
    void durations()
    {
        QFETCH(int, base);
        QFETCH(QList<int>, expected);
        const AnimationDuration duration = DisplaySettings::durationsFor(base);
        // The extra parentheses keep the commas of the braced list from being read as macro
        // arguments.
        QCOMPARE((QList<int>{duration.fastMilliseconds(), duration.mediumMilliseconds(), duration.slowMilliseconds()}),
                 expected);
    }

    // The target is the index the row has once it was taken out. Moving 0 to 2 in abcd removes a,
    // leaving bcd, and inserts it at index 2: bcad.
    void moveRow_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("down") << 0 << 2 << "bcad";
        QTest::newRow("up") << 3 << 0 << "dabc";
        QTest::newRow("same") << 1 << 1 << "abcd";
        QTest::newRow("to the end") << 0 << 3 << "bcda";
    }
    void moveRow()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, expected);
        const QVariantList rows{"a", "b", "c", "d"};
        QString order;
        for (const QVariant &row : MediaLibrarySettings::moveRow(rows, from, to))
            order += row.toString();
        QCOMPARE(order, expected);
    }

    // Folders dragged to the top and genres unticked: stored with folders
    // first, without genres, the rest in their order.
    void visibleTabsStored()
    {
        MediaLibrarySettings &settings = MediaLibrarySettings::instance();
        ConfigurationChanges reset;
        // An empty list resets the setting, and the rows then show all six tabs in their default
        // order whatever an earlier test stored.
        reset.mediaLibraryVisibleTabs = MediaLibraryTabs{};
        testsupport::waitFor(configuration().set(std::move(reset)));
        QVariantList rows = settings.visibleTabRows();
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows.at(4).toMap().value("tab").toInt(), int(MediaLibraryTab::folders));
        // Folders move from index 4 to 0, which pushes genres from 3 to 4. That is why the next
        // lines look for genres at 4.
        rows = MediaLibrarySettings::moveRow(rows, 4, 0);
        QVariantMap genres = rows.at(4).toMap();
        QCOMPARE(genres.value("tab").toInt(), int(MediaLibraryTab::genres));
        genres.insert("selected", false);
        // toMap() returned a copy, so the changed map has to be put back into the list.
        rows[4] = genres;
        testsupport::waitFor(settings.applyVisibleTabs(rows));
        const MediaLibraryTabs expected{MediaLibraryTab::folders, MediaLibraryTab::albums, MediaLibraryTab::tracks,
                                        MediaLibraryTab::artists, MediaLibraryTab::playlists};
        QCOMPARE(fresh()->mediaLibraryVisibleTabs(), expected);
        // The dialog opens in the stored order, the unticked tab after.
        rows = settings.visibleTabRows();
        QCOMPARE(rows.first().toMap().value("tab").toInt(), int(MediaLibraryTab::folders));
        QCOMPARE(rows.last().toMap().value("tab").toInt(), int(MediaLibraryTab::genres));
        QCOMPARE(rows.last().toMap().value("selected").toBool(), false);
    }

    void removingTheOnlyFolderIsRefused()
    {
        // Makes sure the library starts with exactly one folder; with a second one the removal
        // would be allowed.
        QCOMPARE(library().directories(), QStringList{m_env.music});
        testsupport::waitFor(MediaLibrarySettings::instance().removeFolder(m_env.music));
        QCOMPARE(m_presenter.texts(), QStringList{Localization::instance().LAST_DIRECTORY_REMOVED});
        QCOMPARE(library().directories(), QStringList{m_env.music});
        // The file is read as well, since a refusal that only left the memory untouched could
        // still have written the shorter list.
        QCOMPARE(fresh()->mediaLibraryDirectories(), QStringList{m_env.music});
    }

    // A second folder: the library scans it, the setting holds it; removing
    // it takes it out of both and its tracks leave the library.
    void addAndRemoveFolder()
    {
        // Counted before the change, so the test depends on the difference and not on how many
        // fixtures there are.
        const qsizetype before = library().tracks().size();
        const QString second = makeFolder(QStringLiteral("Second"), {QStringLiteral("tone.flac")});
        m_picker.folders = {second};
        testsupport::waitFor(MediaLibrarySettings::instance().addFolder());
        // An empty list of dialogs means the add was not refused. On failure the texts shown are
        // printed, which name the reason.
        QVERIFY2(m_presenter.shown.isEmpty(), qPrintable(m_presenter.texts().join('|')));
        QCOMPARE(library().directories(), (QStringList{m_env.music, second}));
        QCOMPARE(fresh()->mediaLibraryDirectories(), (QStringList{m_env.music, second}));
        waitIdle();
        // The new folder holds a single track. The count is polled because the library may publish
        // its tracks a little after the scan flags have dropped.
        QTRY_COMPARE(library().tracks().size(), before + 1);

        // Removing needs an idle library too, hence the wait before it. Afterwards the later tests
        // find the single folder they expect.
        testsupport::waitFor(MediaLibrarySettings::instance().removeFolder(second));
        QVERIFY(m_presenter.shown.isEmpty());
        QCOMPARE(library().directories(), QStringList{m_env.music});
        QCOMPARE(fresh()->mediaLibraryDirectories(), QStringList{m_env.music});
        waitIdle();
        QTRY_COMPARE(library().tracks().size(), before);
    }

    // A scan that starts while the folder dialog is open: the add is refused
    // with the warning, and neither the library nor the setting changes.
    void addRefusedWhenAScanStartsDuringTheDialog()
    {
        const QString third = makeFolder(QStringLiteral("Third"), {QStringLiteral("tone.mp3")});
        m_picker.folders = {third};
        m_picker.hold = true;
        bool finished = false;
        // The add has to stay suspended while the test goes on, so it runs detached. The flag is
        // passed as a parameter and not captured, because the lambda itself is gone after this
        // statement.
        platform::runDetached([](bool &finished) -> QCoro::Task<> {
            co_await MediaLibrarySettings::instance().addFolder();
            finished = true;
        }(finished));
        // Only once the picker waits is it certain that the add has passed its first check and has
        // the dialog open.
        QTRY_VERIFY(m_picker.waiting);
        platform::runDetached(library().refresh(), QStringLiteral("test scan"));
        // The refresh counts as busy as soon as it is started, without a turn of the event loop.
        // So the scan is surely under way when the dialog closes.
        QVERIFY(LibraryFolders::busy(library()));
        m_picker.release();
        QTRY_VERIFY(finished);
        // The one dialog is the warning, so the add looked at the library again after the dialog
        // and not only before it.
        QCOMPARE(m_presenter.texts(), QStringList{Localization::instance().MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE});
        QCOMPARE(library().directories(), QStringList{m_env.music});
        QCOMPARE(fresh()->mediaLibraryDirectories(), QStringList{m_env.music});
    }

    // The rows are paths below the test directory, in which Music is the library's folder. The
    // empty one stands for that directory itself, which encloses the library.
    void addRefusedWhenOverlapping_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::newRow("inside") << "Music/inner";
        QTest::newRow("the same") << "Music";
        QTest::newRow("around") << "";
    }
    void addRefusedWhenOverlapping()
    {
        QFETCH(QString, sub);
        const QString folder = sub.isEmpty() ? m_env.dir.path() : m_env.dir.filePath(sub);
        // The folder really exists, so the refusal can only come from the overlap and not from a
        // missing path.
        QDir().mkpath(folder);
        m_picker.folders = {folder};
        testsupport::waitFor(MediaLibrarySettings::instance().addFolder());
        QCOMPARE(m_presenter.shown.size(), 1);
        // The message has to name the folder already in the library, not just the one that was
        // picked.
        QVERIFY2(m_presenter.shown.first().text.contains(m_env.music), qPrintable(m_presenter.shown.first().text));
        QCOMPARE(library().directories(), QStringList{m_env.music});
        QCOMPARE(fresh()->mediaLibraryDirectories(), QStringList{m_env.music});
        // A refused add must not have started a scan.
        QVERIFY(!LibraryFolders::busy(library()));
    }

    // An empty choice means all three parameters, since albums have to be grouped by something.
    // Both the file and the running library must agree with it.
    void albumParametersWithNoneTickedStoreAllThree()
    {
        testsupport::waitFor(MediaLibrarySettings::instance().applyAlbumParameters({}));
        const medialibrary::AlbumGroupingParameters all{medialibrary::AlbumGroupingParameter::album,
                                                        medialibrary::AlbumGroupingParameter::albumArtist,
                                                        medialibrary::AlbumGroupingParameter::year};
        QCOMPARE(fresh()->mediaLibraryAlbumGroupingParameters(), all);
        QCOMPARE(library().albumGroupingParameters(), all);
        // Album, album artist and year are the numbers 0, 1 and 2 in the dialog, so {0} below
        // leaves the album alone.
        QCOMPARE(MediaLibrarySettings::instance().albumParameters(), (QList<int>{0, 1, 2}));
        testsupport::waitFor(MediaLibrarySettings::instance().applyAlbumParameters({0}));
        QCOMPARE(fresh()->mediaLibraryAlbumGroupingParameters(),
                 medialibrary::AlbumGroupingParameters{medialibrary::AlbumGroupingParameter::album});
        QCOMPARE(MediaLibrarySettings::instance().albumParameters(), QList<int>{0});
    }

    // Both steps are awaited: the chosen size is stored and applied; when it
    // cannot be stored, the user is told and the library keeps its size.
    void minimumFileSize()
    {
        MediaLibrarySettings &settings = MediaLibrarySettings::instance();
        // The answer is the index in the list of sizes: entry 2 is 1 MB, 1048576 bytes.
        m_presenter.answers = {2};
        testsupport::waitFor(settings.editMinimumFileSize());
        QCOMPARE(m_presenter.shown.size(), 1);
        QCOMPARE(m_presenter.shown.first().kind, "selection");
        QCOMPARE(fresh()->mediaLibraryMinimumFileSize(), 1048576);
        QCOMPARE(library().minimumFileSize(), 1048576);
        QCOMPARE(settings.minimumFileSizeLabel(), "1 MB Recommended");

        // Closed so that the trigger can be planted from another connection. The store opens its
        // database again at its next use.
        testsupport::waitFor(configuration().database().close());
        // Makes SQLite abort any insert of this one key, which stands in for a write that fails
        // while the rest of the database works.
        runSql(databasePath(), "CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.\"key\" = "
                               "'MEDIA_LIBRARY_MINIMUM_FILE_SIZE' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        m_presenter.shown.clear();
        m_presenter.answers = {0};
        testsupport::waitFor(settings.editMinimumFileSize());
        testsupport::waitFor(configuration().database().close());
        runSql(databasePath(), "DROP TRIGGER refuse;");
        // Two dialogs: the selection and then the message that the setting was not saved.
        QCOMPARE(m_presenter.shown.size(), 2);
        QCOMPARE(m_presenter.shown.last().text, Localization::instance().SETTINGS_NOT_SAVED);
        // The library and the store in memory both keep 1 MB. Had the size been applied before it
        // was stored, the library would hold 0 here.
        QCOMPARE(library().minimumFileSize(), 1048576);
        QCOMPARE(configuration().mediaLibraryMinimumFileSize(), 1048576);

        // The same choice succeeds once the trigger is gone, so the failure left nothing behind
        // that blocks later writes.
        m_presenter.answers = {0};
        testsupport::waitFor(settings.editMinimumFileSize());
        QCOMPARE(library().minimumFileSize(), 0);
    }

    void artistPicturesSwitchLooksEveryPictureUpAgain()
    {
        // The revision is compared and not its exact value, since earlier tests may have raised
        // it.
        const int revision = CoverResolver::instance().revision();
        testsupport::waitFor(MediaLibrarySettings::instance().setArtistImages(true));
        QCOMPARE(fresh()->mediaLibraryArtistImages(), true);
        QVERIFY(CoverResolver::instance().revision() > revision);
        // Switched off again, so later tests run without artist pictures.
        testsupport::waitFor(MediaLibrarySettings::instance().setArtistImages(false));
        QCOMPARE(fresh()->mediaLibraryArtistImages(), false);
    }

    // Material 3 stores the standard and the system colours together, updates
    // the theme and closes the settings page: one pop, back to the page that
    // opened it. When the second key cannot be written, nothing changes.
    void materialStandard()
    {
        // A notifier of its own keeps the theme changes of this test away from the one the rest of
        // the process uses.
        ThemeNotifier theme(ThemeSettings{}, SystemColors{}, nullptr);
        DisplaySettings display(nullptr, nullptr, &theme);
        Router &router = Router::instance();
        router.go(QStringLiteral("/"));
        // A page between the root and the settings tells one pop from a jump to the root: only a
        // single pop ends on this page.
        QVERIFY(router.push(QStringLiteral("/inaccessible-directories"), new InaccessibleDirectoriesPathExtra));
        QVERIFY(router.push(QStringLiteral("/settings")));

        testsupport::waitFor(configuration().database().close());
        // Refuses the second of the two keys, so the first would already be written if they were
        // not stored as one change.
        runSql(databasePath(), "CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.\"key\" = "
                               "'THEME_SYSTEM_COLOR_SCHEME' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        m_presenter.answers = {1};
        testsupport::waitFor(display.chooseMaterialStandard());
        testsupport::waitFor(configuration().database().close());
        runSql(databasePath(), "DROP TRIGGER refuse;");
        QCOMPARE(m_presenter.shown.last().text, Localization::instance().SETTINGS_NOT_SAVED);
        // Both keys still have their old values in the file, so the first write was undone with
        // the second. The theme and the open page are unchanged as well.
        QCOMPARE(fresh()->themeMaterialStandard(), 2);
        QCOMPARE(fresh()->themeSystemColorScheme(), false);
        QCOMPARE(theme.materialStandard(), 2);
        QCOMPARE(router.location(), QStringLiteral("/settings"));

        // Without the trigger the same answer stores 3 and the system colours, updates the
        // notifier and leaves the settings page.
        m_presenter.answers = {1};
        testsupport::waitFor(display.chooseMaterialStandard());
        QCOMPARE(fresh()->themeMaterialStandard(), 3);
        QCOMPARE(fresh()->themeSystemColorScheme(), true);
        QCOMPARE(theme.materialStandard(), 3);
        QCOMPARE(theme.systemColorScheme(), true);
        QCOMPARE(router.location(), QStringLiteral("/inaccessible-directories"));

        QVERIFY(router.push(QStringLiteral("/settings")));
        // Entry 0 goes back to Material 2, which also switches the system colours off. This
        // restores what the later tests start from.
        m_presenter.answers = {0};
        testsupport::waitFor(display.chooseMaterialStandard());
        QCOMPARE(fresh()->themeMaterialStandard(), 2);
        QCOMPARE(fresh()->themeSystemColorScheme(), false);
        QCOMPARE(router.location(), QStringLiteral("/inaccessible-directories"));
        router.go(QStringLiteral("/"));
    }

    // The mode already in force is stored again, and the settings page goes.
    void themeModeChoice()
    {
        ThemeNotifier theme(ThemeSettings{}, SystemColors{}, nullptr);
        DisplaySettings display(nullptr, nullptr, &theme);
        Router &router = Router::instance();
        router.go(QStringLiteral("/"));
        // The location is read back instead of assumed, because the route the root leads to may
        // have another name.
        const QString library = router.location();
        QVERIFY(router.push(QStringLiteral("/settings")));
        m_presenter.answers = {2};
        testsupport::waitFor(display.chooseThemeMode());
        QCOMPARE(fresh()->themeMode(), ThemeMode::dark);
        QCOMPARE(theme.themeMode(), ThemeMode::dark);
        QCOMPARE(router.location(), library);
        QVERIFY(router.push(QStringLiteral("/settings")));
        // The same mode again: the page must close although nothing differs, so leaving must not
        // depend on a change.
        m_presenter.answers = {2};
        testsupport::waitFor(display.chooseThemeMode());
        QCOMPARE(router.location(), library);
        // Dismissed: nothing changes, the page stays.
        QVERIFY(router.push(QStringLiteral("/settings")));
        // The answer queue is empty now, which the presenter turns into a dismissed dialog.
        testsupport::waitFor(display.chooseThemeMode());
        QCOMPARE(router.location(), QStringLiteral("/settings"));
        // Entry 1 is the light mode. The test ends with it stored and with the router back at the
        // root.
        m_presenter.answers = {1};
        testsupport::waitFor(display.chooseThemeMode());
        QCOMPARE(fresh()->themeMode(), ThemeMode::light);
        router.go(QStringLiteral("/"));
    }

    // A folder whose check never returns (a dead network mount) counts as
    // missing once the bound has passed; the caller is never blocked.
    void missingFoldersAreCheckedOnWorkers()
    {
        // Shared, because a worker may still be blocked in the check when the bound has passed.
        // Its copy keeps the semaphore alive however long that takes.
        auto gate = std::make_shared<QSemaphore>();
        const QString gone = m_env.dir.filePath(QStringLiteral("gone"));
        const QStringList folders{m_env.music, QStringLiteral("/hung"), gone};
        const auto check = [gate](const QString &folder) {
            // The semaphore starts at zero, so this worker waits until the test releases it, as it
            // would on a mount that does not answer.
            if (folder == QLatin1String("/hung"))
                gate->acquire();
            return medialibrary::folderIsReadable(folder);
        };
        QTimer ticks;
        int ticked = 0;
        connect(&ticks, &QTimer::timeout, this, [&ticked] { ++ticked; });
        // Ticks every 10 ms against a bound of 300 ms. A check made on the calling thread would
        // leave the count at zero.
        ticks.start(10);
        const QStringList missing = testsupport::waitFor(LibraryFolders::missing(folders, 300ms, check));
        // The hung folder and the absent one are both reported, in the order they were given, and
        // the readable one is not.
        QCOMPARE(missing, (QStringList{QStringLiteral("/hung"), gone}));
        QVERIFY(ticked > 0); // the event loop ran while waiting
        // Lets the blocked worker finish; otherwise its thread would hang on after the test.
        gate->release();
        // The real check with the default bound finds the library's folder.
        QCOMPARE(testsupport::waitFor(LibraryFolders::missing({m_env.music})), QStringList{});
    }

    // The page: sections in order, the statistics from the library, the
    // scan strip, the about action.
    void page()
    {
        QQuickItem *screen = showScreen();
        QVERIFY(screen);
        QVERIFY(find("mediaLibrarySection"));
        QVERIFY(find("statsSection"));
        QVERIFY(find("displaySection"));
        QVERIFY(find("nowPlayingScreenSection"));
        QVERIFY(find("lastfmSection"));
        QVERIFY(find("languageSection"));
        QVERIFY(find("miscellaneousSection"));
        // y() is relative to the parent, so these comparisons hold for sections that lie in the
        // same column.
        QVERIFY(find("mediaLibrarySection")->y() < find("statsSection")->y());
        QVERIFY(find("statsSection")->y() < find("displaySection")->y());

        QList<QQuickItem *> counts;
        // The four rows share one object name, and find() stops at the first match, so all of them
        // are gathered here. A std::function is used because the lambda calls itself.
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("statsRow"))
                counts << item;
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(screen);
        QCOMPARE(counts.size(), 4);
        // The order is that of the page: tracks, albums, artists, genres. The values are compared
        // as text because the row's count is read as text.
        const QStringList expected{QString::number(library().tracks().size()),
                                   QString::number(library().albums().size()),
                                   QString::number(library().artists().size()),
                                   QString::number(library().genres().size())};
        QStringList shown;
        for (QQuickItem *row : counts)
            shown << row->property("count").toString();
        QCOMPARE(shown, expected);
        // With an empty library four zeros would match as well and prove nothing.
        QVERIFY(library().tracks().size() > 0);

        // The folder list shows the library's folder, in plain text.
        QQuickItem *path = find("folderPath");
        QVERIFY(path);
        QCOMPARE(path->property("text").toString(), m_env.music);

        // The strip while a scan runs, gone after.
        QVERIFY(!find("scanStrip"));
        platform::runDetached(library().refresh(), QStringLiteral("test scan"));
        // Polled, since the strip appears only after the library's state has reached the bindings
        // of the page.
        QTRY_VERIFY(find("scanStrip"));
        QTRY_VERIFY(find("refreshIndicator"));
        waitIdle();
        QTRY_VERIFY(!find("scanStrip"));

        // About opens on top of the settings, and back returns.
        Router &router = Router::instance();
        router.go(QStringLiteral("/"));
        QVERIFY(router.push(QStringLiteral("/settings")));
        // Looked up as a QObject child, because an action is not an item and find() walks visible
        // items only.
        QObject *about = screen->findChild<QObject *>(QStringLiteral("aboutAction"));
        QVERIFY(about);
        QMetaObject::invokeMethod(about, "trigger");
        QCOMPARE(router.location(), QStringLiteral("/about"));
        QVERIFY(router.pop());
        QCOMPARE(router.location(), QStringLiteral("/settings"));
        router.go(QStringLiteral("/"));
        // The page is torn down here so that it does not react to what the next tests do to the
        // library and router.
        m_view.reset();
    }

    // The album grouping and visible tabs dialogs of the page: OK stores
    // what they show, CANCEL nothing.
    void dialogs()
    {
        QQuickItem *screen = showScreen();
        QVERIFY(screen);
        // Mouse events reach the dialog's buttons reliably only once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Dialogs are QObjects and not items, so they too are looked up by findChild(), which also
        // finds them while closed.
        QObject *albums = screen->findChild<QObject *>(QStringLiteral("albumParametersDialog"));
        QObject *tabs = screen->findChild<QObject *>(QStringLiteral("visibleTabsDialog"));
        QVERIFY(albums && tabs);

        // Starts from two parameters, so that both outcomes can be told apart: cancelling leaves
        // two, confirming an empty choice gives three.
        testsupport::waitFor(MediaLibrarySettings::instance().applyAlbumParameters({0, 1}));
        // Unticked and cancelled: the grouping stays.
        QMetaObject::invokeMethod(albums, "open");
        // opened turns true only after the opening transition has ended; a click before that could
        // miss its button.
        QTRY_VERIFY(albums->property("opened").toBool());
        QCOMPARE(albums->property("working").toList().size(), 2);
        // The toggles change the dialog's working list only. The library still has its two
        // parameters until OK is pressed.
        QMetaObject::invokeMethod(albums, "toggle", Q_ARG(QVariant, 0));
        QMetaObject::invokeMethod(albums, "toggle", Q_ARG(QVariant, 1));
        QCOMPARE(albums->property("working").toList().size(), 0);
        auto *cancel = qobject_cast<QQuickItem *>(albums->findChild<QObject *>(QStringLiteral("cancelButton")));
        click(cancel);
        QTRY_VERIFY(!albums->property("visible").toBool());
        QCOMPARE(library().albumGroupingParameters().size(), 2);
        // Unticked and confirmed: all three.
        QMetaObject::invokeMethod(albums, "open");
        QTRY_VERIFY(albums->property("opened").toBool());
        QMetaObject::invokeMethod(albums, "toggle", Q_ARG(QVariant, 0));
        QMetaObject::invokeMethod(albums, "toggle", Q_ARG(QVariant, 1));
        click(qobject_cast<QQuickItem *>(albums->findChild<QObject *>(QStringLiteral("okButton"))));
        // Polled, because the click only starts the storing, which goes on after the event was
        // handled.
        QTRY_COMPARE(library().albumGroupingParameters().size(), 3);
        QTRY_VERIFY(!albums->property("visible").toBool());

        // Tabs: the stored order, folders dragged to the top, genres unticked.
        ConfigurationChanges reset;
        reset.mediaLibraryVisibleTabs = MediaLibraryTabs{};
        testsupport::waitFor(configuration().set(std::move(reset)));
        QMetaObject::invokeMethod(tabs, "open");
        QTRY_VERIFY(tabs->property("opened").toBool());
        // The same move as in visibleTabsStored(): row 4, folders, is dropped at 0, and then row 4
        // is genres, which the next line unticks.
        QMetaObject::invokeMethod(tabs, "dropped", Q_ARG(QVariant, 4), Q_ARG(QVariant, 0));
        QMetaObject::invokeMethod(tabs, "toggle", Q_ARG(QVariant, 4));
        click(qobject_cast<QQuickItem *>(tabs->findChild<QObject *>(QStringLiteral("okButton"))));
        const MediaLibraryTabs expected{MediaLibraryTab::folders, MediaLibraryTab::albums, MediaLibraryTab::tracks,
                                        MediaLibraryTab::artists, MediaLibraryTab::playlists};
        QTRY_COMPARE(configuration().mediaLibraryVisibleTabs(), expected);
        QTRY_VERIFY(!tabs->property("visible").toBool());
        m_view.reset();
    }

    // The visible tabs dialog keeps every row's drag handle inside it, on a
    // wide window and on phone-wide ones.
    void visibleTabsHandlesInside_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280") << 1280 << 800;
        QTest::newRow("412") << 412 << 915;
        QTest::newRow("360") << 360 << 640;
    }
    void visibleTabsHandlesInside()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QQuickItem *screen = showScreen();
        QVERIFY(screen);
        // The page is loaded at 1280 by 800 and then resized, so the dialog is measured after a
        // new layout. The root's width is awaited before the dialog opens.
        m_view->resize(width, height);
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QTRY_COMPARE(screen->width(), qreal(width));
        QObject *tabs = screen->findChild<QObject *>(QStringLiteral("visibleTabsDialog"));
        QVERIFY(tabs);
        QMetaObject::invokeMethod(tabs, "open");
        QTRY_VERIFY(tabs->property("opened").toBool());
        auto *content = tabs->property("contentItem").value<QQuickItem *>();
        QVERIFY(content);
        // The content and the handles are compared in scene coordinates, since they have different
        // parents.
        const QRectF inside = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        QVERIFY(inside.left() >= 0 && inside.right() <= width);
        QList<QQuickItem *> handles;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("dragHandle") && item->isVisible())
                handles << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(content);
        // One handle for each of the six tabs. A hidden one is not collected and would show up
        // here.
        QCOMPARE(handles.size(), 6);
        for (QQuickItem *handle : handles) {
            const QRectF rect = handle->mapRectToScene(QRectF(0, 0, handle->width(), handle->height()));
            // A handle squeezed to no width fails too, and the message gives the rectangle and the
            // edges it should have stayed in.
            QVERIFY2(rect.width() > 0 && inside.contains(rect),
                     qPrintable(QStringLiteral("handle %1,%2 %3x%4 outside %5..%6")
                                    .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())
                                    .arg(inside.left()).arg(inside.right())));
        }
        m_view.reset();
    }

    // Dragging the speed slider over 20 steps shows each step and stores one
    // row, on release.
    void speedSliderStoresOnRelease()
    {
        ConfigurationChanges changes;
        // A known starting value: the text and the stored duration are compared with 300 below.
        changes.themeAnimationDuration = DisplaySettings::durationsFor(300);
        testsupport::waitFor(configuration().set(std::move(changes)));
        QVERIFY(showScreen());
        QQuickItem *slider = find("speedSlider");
        QVERIFY(slider);
        // The named item wraps the actual control; the mouse positions are computed from the
        // control's own width.
        QQuickItem *inner = slider->property("slider").value<QQuickItem *>();
        QVERIFY(inner);
        // Scrolled into view.
        QQuickItem *flickable = find("scrollView");
        // Measured within the content of the scroll view, so the result does not depend on how far
        // the page is scrolled. The slider ends up to 200 pixels below the top, and the position
        // never goes below zero.
        const QPointF top = slider->mapToItem(flickable->childItems().first(), QPointF(0, 0));
        flickable->setProperty("contentY", std::max(0.0, top.y() - 200));
        QTest::qWait(50);

        testsupport::waitFor(configuration().database().close());
        // The trigger adds a row to a table of its own for each write of the duration. The final
        // value alone could not show how many writes led to it.
        runSql(databasePath(), "CREATE TABLE writes (n INTEGER); CREATE TRIGGER counted AFTER INSERT ON entries "
                               "WHEN NEW.\"key\" = 'THEME_ANIMATION_DURATION' BEGIN INSERT INTO writes VALUES (1); END;");
        // The press lands at 250/950, about 26 percent, of the width that remains after taking 6
        // pixels off each end.
        const QPointF start = inner->mapToScene(QPointF(6 + (inner->width() - 12) * (250.0 / 950.0), inner->height() / 2));
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, start.toPoint());
        // Twenty moves of a fortieth each cover half of that width, so the drag ends at about 76
        // percent and stays on the slider.
        for (int i = 1; i <= 20; ++i) {
            QTest::mouseMove(m_view.get(), (start + QPointF(i * (inner->width() - 12) / 40.0, 0)).toPoint());
            QTest::qWait(5);
        }
        // Checked while the button is still down, which shows that the text follows the drag
        // before anything is stored.
        QTRY_VERIFY(find("speedText")->property("text").toString() != QStringLiteral("Animation speed 300ms"));
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {},
                            (start + QPointF(20 * (inner->width() - 12) / 40.0, 0)).toPoint());
        // The write is started by the release and finishes later, so the new value is awaited
        // before the database is closed and the rows are counted.
        QTRY_VERIFY(configuration().themeAnimationDuration().mediumMilliseconds() > 300);
        testsupport::waitFor(configuration().database().close());
        // One row for the whole drag; a write for each step would give up to twenty.
        QCOMPARE(countRows(databasePath(), "SELECT count(*) FROM writes"), 1);
        // The trigger and its table go, so that later writes of the duration are neither counted
        // nor made to fail on a missing table.
        runSql(databasePath(), "DROP TRIGGER counted; DROP TABLE writes;");
        m_view.reset();
    }

    // Pictures of the page, light and dark (run under Xvfb by name).
    void screenshots()
    {
        // Other platforms, such as the offscreen one, are skipped rather than failed, so the
        // normal run passes without an X server.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("pictures are taken on a real X server");
        for (const bool dark : {false, true}) {
            // Set before the page is created, so it is built with this theme from the start.
            useTheme(2, dark);
            QVERIFY(showScreen());
            QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
            QTest::qWait(300);
            const QString name = dark ? QStringLiteral("settings-dark") : QStringLiteral("settings-light");
            QVERIFY(m_view->grabWindow().save(screenshotPath(name + QStringLiteral(".png"))));
            QQuickItem *flickable = find("scrollView");
            // Scrolls down by a fixed amount to take a second picture of a lower part of the page.
            flickable->setProperty("contentY", 700);
            QTest::qWait(300);
            QVERIFY(m_view->grabWindow().save(screenshotPath(name + QStringLiteral("-display.png"))));
            m_view.reset();
        }
        // Back to the light theme, since the loop ends with the dark one.
        useTheme(2);
    }
};

// Provides main() with the application object the windows need. The moc output is included after
// it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
