// The folders tab over a real library scanned from the fixtures (plus nested
// folders of copies) and real settings: which files count as tracks, what a
// tap opens, where the view settings and column widths are kept, a rescan
// that renames a file, and the tab in a real window (pictures under Xvfb).

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/state/file_explorer_notifier.h"
#include "app/state/selection.h"
#include "app/ui/media_library/folders/folders_model.h"
#include "app/ui/media_library/tracks/tracks_table.h"
#include "app/ui/router/router.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/library_chrome/library_chrome.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/theme.h"
#include "layouts/src/localizations.h"
#include "layouts/src/utils/layouts.h"
#include "layouts/src/widgets/file_explorer/file_explorer_model.h"
#include "testing/library_covers.h"

#include <QProcess>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QJSValue>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <limits>

// Drives FoldersModel, FileExplorerModel, the settings singletons and the real FoldersScreen
// against one library that initTestCase scans once. Model tests wire a FoldersModel into a
// FileExplorerModel by hand, while window tests get both from showTab and then navigate or click.
// The library, Configuration, FileExplorerNotifier, Selection and the current theme are shared by
// the tests, so a test that changes files, theme or view type puts them back before it ends. Order
// matters in two places: the theme is set before a screen is built, and a screen is usually
// destroyed before the theme is changed back.
Q_IMPORT_QML_PLUGIN(Sonarell_LibraryScreensPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

using medialibrary::Track;
using namespace mediaplayertest;

namespace {
// Upper bound in milliseconds for the polling checks. A check that passes returns as soon as its
// condition holds, so the size costs time only on failure.
constexpr int kWait = 20000;

// Builds a complete theme in memory. The variant number is cast straight to LayoutVariant, so
// callers must pass a valid value; the tests use 0 for desktop and 2 for mobile.
std::unique_ptr<Theme> themeOf(ThemeMode mode, int layoutVariant = 0)
{
    ThemeBuildContext context;
    AnimationDuration durations;
    // Fast and medium animations take no time, so checks on geometry and visibility do not have to
    // wait for transitions of those lengths.
    durations.fast = std::chrono::milliseconds(0);
    durations.medium = std::chrono::milliseconds(0);
    ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context, mode, durations);
    data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant(layoutVariant)};
    data.extensions.materialStandard = MaterialStandard{2};
    return std::make_unique<Theme>(std::move(data));
}

// Walks the visual tree depth first, a parent before its children, through childItems() rather
// than QObject children, because delegates are found by where they are shown. The item must not be
// null. A hidden item is left out, yet its children are still visited; since isVisible() takes the
// ancestors into account, they do not match either.
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    if (item->objectName() == name && item->isVisible())
        out << item;
    for (QQuickItem *child : item->childItems())
        collect(child, name, out);
}
// Collects afresh at each call. The pointers belong to the scene and can go stale once the view
// rebuilds its delegates, so polling checks call this again instead of keeping an old list.
QList<QQuickItem *> visibleItems(QQuickItem *root, const char *name)
{
    QList<QQuickItem *> found;
    collect(root, QLatin1String(name), found);
    return found;
}

// Keeps the order and length of the input, so a listing can be compared with short names: a path
// ending in /sub gives "sub".
QStringList baseNames(const QStringList &paths)
{
    QStringList out;
    for (const QString &path : paths)
        out << QFileInfo(path).fileName();
    return out;
}

// Sets only the path and the title and leaves the other fields at their defaults, which is enough
// for a lookup by path.
Track trackAt(const QString &uri)
{
    Track::Fields fields;
    fields.uri = uri;
    fields.title = QFileInfo(uri).fileName();
    return Track(fields);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last, and calls each _data slot before the test it feeds. Members are destroyed
// in reverse order, so the environment outlives the themes and the engine.
class FoldersTest : public QObject
{
    Q_OBJECT

    Environment m_env;
    // Holds each theme ever set until the fixture is destroyed. Layouts is handed only a raw
    // pointer, so freeing a replaced theme early could leave something still reading it.
    std::vector<std::unique_ptr<Theme>> m_themes;
    // Created at the end of initTestCase, after the style is chosen, and released in
    // cleanupTestCase before the player is disposed of.
    std::unique_ptr<QQmlEngine> m_engine;
    // Music/sub: X.FLAC, y.flac, a file named "flac", notes.txt, empty.mp3;
    // Music/<b>x&amp;y (a name that is markup): one copy.
    QString m_sub, m_markup;

    ApplicationMediaLibrary &library() { return ApplicationMediaLibrary::instance(); }

    // Switches the theme for the whole process, not for one window. Call it before showTab when a
    // test needs a given layout, and again at the end to return to light desktop.
    void useTheme(ThemeMode mode, int layoutVariant = 0)
    {
        auto theme = themeOf(mode, layoutVariant);
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
    }

    // Waits for the refresh task, then keeps the event loop turning until the library is neither
    // scanning nor refreshing. After 60 seconds it returns without failing, so callers compare the
    // track count afterwards to notice a scan that did not finish.
    void rescan()
    {
        testsupport::waitFor(library().refresh());
        QDeadlineTimer deadline(60000);
        while ((library().scanning() || library().refreshing()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // The folders tab in a window of its own; `model` is null (and the test
    // failed) when it could not be shown.
    struct ShownTab
    {
        // Owns the whole QML tree. The three raw pointers below point into that tree and dangle
        // once this is reset, which some tests do on purpose before they change the theme.
        std::unique_ptr<QObject> object;
        std::unique_ptr<QQuickWindow> window; // goes before the tab
        QQuickItem *screen = nullptr;
        QQuickItem *explorer = nullptr;
        FileExplorerModel *model = nullptr;
    };
    // Creates the screen from a line of QML, places it in a new window and waits for the window to
    // be exposed. qFail records the failure but does not leave the calling test, so each caller
    // must check the model before going on. The model also stays null when the screen has no
    // explorer.
    ShownTab showTab(QSize size)
    {
        ShownTab tab;
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Sonarell.LibraryScreens\nFoldersScreen { }", QUrl());
        tab.object.reset(component.create());
        tab.screen = qobject_cast<QQuickItem *>(tab.object.get());
        if (!tab.screen) {
            QTest::qFail(qPrintable(component.errorString()), __FILE__, __LINE__);
            return tab;
        }
        tab.window = std::make_unique<QQuickWindow>();
        tab.window->resize(size);
        // This sets the visual parent only. The screen is still owned by tab.object and must be
        // released through it.
        tab.screen->setParentItem(tab.window->contentItem());
        tab.screen->setSize(size);
        tab.window->show();
        if (!QTest::qWaitForWindowExposed(tab.window.get())) {
            QTest::qFail("the window was not shown", __FILE__, __LINE__);
            return tab;
        }
        tab.explorer = tab.screen->property("explorer").value<QQuickItem *>();
        tab.model = tab.explorer ? tab.explorer->property("model").value<FileExplorerModel *>() : nullptr;
        return tab;
    }

    // Goes to a folder and waits until its listing has ended. It does not check that the folder
    // could be read. The QTRY macro returns from this helper on failure, not from the test that
    // called it, so callers still verify what is listed.
    static void enter(FileExplorerModel &model, const QString &path)
    {
        model.navigateToPath(path);
        QTRY_VERIFY_WITH_TIMEOUT(!model.loading(), kWait);
    }

private slots:
    // Lays out the files before the single scan, because the other tests count on its result. The
    // nested copies cover an upper-case extension, a name without a point, a file that is not
    // audio, an empty audio file and a folder whose name looks like markup.
    void initTestCase()
    {
        m_env.setUp();
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        testsupport::useLibraryCovers();
        useTheme(ThemeMode::light);

        const QDir music(m_env.music);
        m_sub = music.filePath(QStringLiteral("sub"));
        m_markup = music.filePath(QStringLiteral("<b>x&amp;y"));
        QVERIFY(QDir().mkpath(m_sub));
        QVERIFY(QDir().mkpath(m_markup));
        const QString tone = testsupport::fixture(QStringLiteral("tone.flac"));
        QVERIFY(QFile::copy(tone, m_sub + QStringLiteral("/X.FLAC")));
        QVERIFY(QFile::copy(tone, m_sub + QStringLiteral("/y.flac")));
        QVERIFY(QFile::copy(tone, m_sub + QStringLiteral("/flac")));
        QVERIFY(QFile::copy(tone, m_markup + QStringLiteral("/tone.flac")));
        // Opened and closed without a write, so the file has a scanned extension but zero bytes.
        // It must not become a track.
        QFile empty(m_sub + QStringLiteral("/empty.mp3"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QFile text(m_sub + QStringLiteral("/notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not music\n");
        text.close();
        rescan();
        // Five tracks lie directly in the music folder, three in sub (X.FLAC, y.flac and flac) and
        // one in the markup folder: 5 + 3 + 1 = 9. Later tests rely on the five and the three.
        QCOMPARE(library().tracks().size(), qsizetype(9));

        // The style has to be chosen before any QML that imports the controls is loaded; a later
        // call would have no effect.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_engine = std::make_unique<QQmlEngine>();
        // The engine takes ownership of the provider, so it is not deleted here. It has to be
        // registered before a screen asks for a cover through this name.
        m_engine->addImageProvider(CoverResolver::providerName, new CoverImageProvider(&CoverResolver::instance()));
    }

    // A file is a track only with a scanned extension (the whole name when it
    // has no point) and only when the library holds its path.
    void getTrack_data()
    {
        // The second column decides whether the snapshot holds the path, the third whether a track
        // is expected. Keeping them apart lets a row fail on the extension alone or on the lookup
        // alone.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inLibrary");
        QTest::addColumn<bool>("track");
        QTest::newRow("upper-case extension") << "/m/a.FLAC" << true << true;
        QTest::newRow("lower-case extension") << "/m/a.flac" << true << true;
        QTest::newRow("no point, a scanned name") << "/m/flac" << true << true;
        QTest::newRow("no point, not in the library") << "/m/mp3" << false << false;
        // The path is in the lookup, so only the extension test can reject it. Without this row,
        // an implementation that merely looked the path up would pass.
        QTest::newRow("text file held by the library") << "/m/x.txt" << true << false;
        QTest::newRow("audio not in the library") << "/m/small.mp3" << false << false;
        // Cleans to /m/b.ogg. The snapshot is keyed by the clean path while the raw one is passed
        // in, so the row holds only if getTrack normalises the path itself.
        QTest::newRow("path normalised") << "/m/./sub/../b.ogg" << true << true;
    }
    void getTrack()
    {
        QFETCH(QString, path);
        QFETCH(bool, inLibrary);
        QFETCH(bool, track);
        // A snapshot built by hand keeps the test off the disk and the real library: the paths
        // under /m need not exist.
        medialibrary::LibrarySnapshot snapshot;
        if (inLibrary) {
            const QString clean = QDir::cleanPath(path);
            snapshot.trackLookup.insert(medialibrary::TrackLookupKey{clean}, trackAt(clean));
        }
        const std::optional<Track> found = FoldersModel::getTrack(snapshot, path);
        QCOMPARE(found.has_value(), track);
        if (found)
            QCOMPARE(found->uri(), QDir::cleanPath(path));
    }

    // Covers the forms for none, one and several on each side. This runs after initTestCase, so
    // the texts it reads are those of the language set there.
    void countText_data()
    {
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("text");
        const Localization &t = Localization::instance();
        QTest::newRow("0 0") << 0 << 0 << QString();
        QTest::newRow("0 1") << 0 << 1 << t.ONE_FILE;
        QTest::newRow("1 0") << 1 << 0 << t.ONE_FOLDER;
        QTest::newRow("1 1") << 1 << 1 << t.ONE_FOLDER_AND_ONE_FILE;
        // The placeholder in the localised text is the letter with its double quotes, and both are
        // replaced: "N" with its quotes becomes 2. Replacing the bare letter would leave the
        // quotes behind and could hit other capital Ns.
        QTest::newRow("2 0") << 2 << 0 << QString(t.N_FOLDERS).replace(QStringLiteral("\"N\""), QStringLiteral("2"));
        QTest::newRow("0 3") << 0 << 3 << QString(t.N_FILES).replace(QStringLiteral("\"N\""), QStringLiteral("3"));
        QTest::newRow("1 3") << 1 << 3 << QString(t.ONE_FOLDER_AND_N_FILES).replace(QStringLiteral("\"N\""), QStringLiteral("3"));
        // N stands for the folders here, whereas in the row above it stands for the files.
        QTest::newRow("4 1") << 4 << 1 << QString(t.N_FOLDERS_AND_ONE_FILE).replace(QStringLiteral("\"N\""), QStringLiteral("4"));
        // With two plurals, M is the folder count and N the file count. The unequal numbers 4 and
        // 5 would reveal a swap.
        QTest::newRow("4 5") << 4 << 5
                             << QString(t.M_FOLDERS_AND_N_FILES)
                                    .replace(QStringLiteral("\"M\""), QStringLiteral("4"))
                                    .replace(QStringLiteral("\"N\""), QStringLiteral("5"));
    }
    void countText()
    {
        QFETCH(int, folders);
        QFETCH(int, files);
        QFETCH(QString, text);
        QCOMPARE(FoldersModel::countText(folders, files), text);
        // Checks the expected text itself. If a translation spelled its placeholder differently,
        // the replacement would do nothing and both sides could agree on a text that still shows
        // the placeholder.
        QVERIFY(!text.contains(QLatin1Char('"')));
    }

    // Only folders and library tracks are listed, in title order.
    void listsFoldersAndTracks()
    {
        // The model is declared before the explorer that keeps a pointer to it as its source, so
        // the explorer is destroyed first. The other model tests keep the same order.
        FoldersModel folders;
        folders.followApplicationLibrary();
        QCOMPARE(folders.rootDirectories(), QStringList{m_env.music});
        FileExplorerModel explorer;
        explorer.setSource(&folders);
        explorer.setRootDirectories(folders.rootDirectories());
        enter(explorer, m_env.music);
        QCOMPARE(baseNames(explorer.directories()), (QStringList{"<b>x&amp;y", "sub"}));
        // Only files directly in the music folder count; the four copies in its sub-folders do
        // not.
        QCOMPARE(explorer.fileCount(), 5);
        enter(explorer, m_sub);
        // Five files lie in sub on disk. notes.txt and empty.mp3 are not library tracks, which
        // leaves three.
        QCOMPARE(baseNames(explorer.files()).size(), 3);
        QVERIFY(!explorer.files().contains(m_sub + QStringLiteral("/notes.txt")));
        QVERIFY(!explorer.files().contains(m_sub + QStringLiteral("/empty.mp3")));
        const QVariantList cells = explorer.cellsAt(0);
        QCOMPARE(cells.size(), 3); // grid: title and two subtitle lines
        // 0 is the list view, where a row has one cell for each of the five columns. The same file
        // gave three cells just before, so the cells follow the view type without the folder being
        // listed again.
        explorer.setViewType(0);
        QCOMPARE(explorer.cellsAt(0).size(), 5);
    }

    // A tap opens every listed file at its index when the setting is on,
    // else the tapped one alone.
    void tapOpens_data()
    {
        QTest::addColumn<bool>("addAll");
        QTest::newRow("setting on") << true;
        QTest::newRow("setting off") << false;
    }
    // Replaces what opens the playables with a recorder, so nothing is played and the test sees
    // exactly which list and index a tap hands over.
    void tapOpens()
    {
        QFETCH(bool, addAll);
        FoldersModel folders;
        folders.followApplicationLibrary();
        QList<Playable> opened;
        // -1 means that nothing has been opened yet. The recorder stores the list before the
        // index, so once the wait below sees an index of 0 or more, the list is there too.
        qint64 openedAt = -1;
        folders.setOpen([&](QList<Playable> playables, qint64 index) -> QCoro::Task<> {
            opened = playables;
            openedAt = index;
            co_return;
        });
        // The setting is supplied by a function, so both cases run without writing to the stored
        // configuration.
        folders.setAddAllProvider([addAll] { return addAll; });
        FileExplorerModel explorer;
        explorer.setSource(&folders);
        explorer.setRootDirectories(folders.rootDirectories());
        enter(explorer, m_env.music);
        const QStringList files = explorer.files();
        QCOMPARE(files.size(), 5);
        folders.fileTapped(files, 1);
        QTRY_VERIFY_WITH_TIMEOUT(openedAt >= 0, kWait);
        QStringList uris;
        for (const Playable &playable : opened)
            uris << playable.uri;
        // With the setting on, all five paths arrive in listed order and the index stays 1. With
        // it off, only files[1] arrives, so its index in the new list is 0.
        QCOMPARE(uris, addAll ? files : QStringList{files.at(1)});
        QCOMPARE(openedAt, addAll ? qint64(1) : qint64(0));
        // The library's playable: the track's title, not the file name.
        QCOMPARE(opened.first().title, library().lookupTrack({uris.first()})->title());
    }

    // The view settings have one writer, and read back from a fresh store;
    // the sort chosen in the header is the notifier's.
    void viewSettingsAreStored()
    {
        // The notifier and the chrome are given the same configuration before the first setter
        // runs, so a value written through one can be read through the other.
        FileExplorerNotifier &notifier = FileExplorerNotifier::instance();
        notifier.setConfiguration(&Configuration::instance());
        LibraryChrome::Dependencies chrome;
        chrome.library = &library();
        chrome.configuration = &Configuration::instance();
        LibraryChrome::instance().setDependencies(chrome);

        testsupport::waitFor(notifier.setViewType(FileExplorerViewType::list));
        testsupport::waitFor(notifier.setShowHiddenFiles(true));
        // Sorting is set through the header's side and then read from the notifier. The restore at
        // the end goes the other way, set on the notifier and read from the chrome, so both
        // directions are covered.
        testsupport::waitFor(LibraryChrome::instance().setSortType(QStringLiteral("folders"), 1));
        testsupport::waitFor(LibraryChrome::instance().setSortAscending(QStringLiteral("folders"), false));
        QCOMPARE(notifier.sortTypeIndex(), 1);
        QVERIFY(!notifier.sortAscending());
        QCOMPARE(LibraryChrome::instance().sortIndex(QStringLiteral("folders")), 1);
        // A second Configuration on the same directory has to load its values from storage. Asking
        // the shared instance would show only what is in memory.
        Configuration reread(Configuration::instance().directory());
        testsupport::waitFor(reread.refresh());
        QCOMPARE(reread.mediaLibraryFolderFileExplorerViewType(), FileExplorerViewType::list);
        // Index 1 in the header corresponds to timestamp, and index 0, checked at the end, to
        // name.
        QCOMPARE(reread.mediaLibraryFolderFileExplorerSortType(), FileExplorerSortType::timestamp);
        QCOMPARE(reread.mediaLibraryFolderFileExplorerSortAscending(), false);
        QCOMPARE(reread.mediaLibraryFolderFileExplorerShowHiddenFiles(), true);

        // Back to the defaults for the other tests.
        testsupport::waitFor(notifier.setViewType(FileExplorerViewType::grid));
        testsupport::waitFor(notifier.setShowHiddenFiles(false));
        testsupport::waitFor(notifier.setSortType(FileExplorerSortType::name));
        testsupport::waitFor(notifier.setSortAscending(true));
        QCOMPARE(LibraryChrome::instance().sortIndex(QStringLiteral("folders")), 0);
    }

    // Stored widths are used only as five finite widths of at least 48;
    // reports are stored under the folders tab's own key.
    void columnWidths_data()
    {
        // Each rejected row breaks one rule or more, and one bad value discards the whole set: 47
        // is just under the limit although the other four widths are fine.
        QTest::addColumn<QList<double>>("stored");
        QTest::addColumn<bool>("used");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("usable") << QList<double>{200, 150, 120, 120, 80} << true;
        QTest::newRow("zero, negative, NaN, huge") << QList<double>{0, -5, nan, 1e9, 50} << false;
        QTest::newRow("one too narrow") << QList<double>{200, 150, 120, 120, 47} << false;
        QTest::newRow("four") << QList<double>{200, 150, 120, 120} << false;
    }
    void columnWidths()
    {
        QFETCH(QList<double>, stored);
        QFETCH(bool, used);
        ConfigurationChanges changes;
        changes.desktopMediaLibraryFoldersScreenColumnWidths = stored;
        testsupport::waitFor(Configuration::instance().set(changes));
        TracksColumnWidthsSaver saver;
        // The table selects which stored widths the saver reads and writes, so it is set before
        // either is asked for.
        saver.setTable(TracksColumnWidthsSaver::Table::Folders);
        const QVariantList widths = saver.initialWidths(1280);
        QCOMPARE(widths.size(), 5);
        // When the stored widths are refused, 104 is taken off and the rest is shared in
        // seventeenths as 5, 4, 3, 3 and 2. For 1280 that leaves 1176, which gives about 345.9,
        // 276.7, 207.5, 207.5 and 138.4.
        const double w = 1280 - 104;
        const QList<double> computed{5 * w / 17, 4 * w / 17, 3 * w / 17, 3 * w / 17, 2 * w / 17};
        // Only the chosen side of the conditional is evaluated, so the row with four stored widths
        // does not read past its end and the NaN is not compared.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(widths.at(i).toDouble(), used ? stored.at(i) : computed.at(i));
    }
    void widthsAreSavedUnderTheFoldersKey()
    {
        // The tracks tab's widths are remembered first, so a report written under the wrong key
        // shows up as a change there.
        const QList<double> tracksBefore = Configuration::instance().desktopMediaLibraryTracksScreenColumnWidths();
        TracksColumnWidthsSaver saver;
        saver.setTable(TracksColumnWidthsSaver::Table::Folders);
        saver.report(QList<double>{300, 200, 150, 150, 100});
        // report() gives nothing to wait on here, so the stored value is polled.
        QTRY_COMPARE_WITH_TIMEOUT(Configuration::instance().desktopMediaLibraryFoldersScreenColumnWidths(),
                                  (QList<double>{300, 200, 150, 150, 100}), kWait);
        QCOMPARE(Configuration::instance().desktopMediaLibraryTracksScreenColumnWidths(), tracksBefore);
    }

    // A rescan that renames a file keeps the track count: the library
    // publishes one new snapshot with as many tracks as before (the renamed
    // file's track under its new path). The shown folder is listed again.
    void rescanThatRenamesRelists()
    {
        FoldersModel folders;
        folders.followApplicationLibrary();
        FileExplorerModel explorer;
        explorer.setSource(&folders);
        explorer.setRootDirectories(folders.rootDirectories());
        // Passes each new reload token on to the explorer. Without this link the explorer would
        // not hear of a new snapshot and would go on listing the old name. The explorer is the
        // context object, so the connection ends with it.
        QObject::connect(&folders, &FoldersModel::reloadTokenChanged, &explorer,
                         [&] { explorer.setReloadToken(folders.reloadToken()); });
        enter(explorer, m_env.music);
        enter(explorer, m_sub);
        const QString before = m_sub + QStringLiteral("/y.flac");
        const QString after = m_sub + QStringLiteral("/z.flac");
        QVERIFY(explorer.files().contains(before));
        const qsizetype count = library().tracks().size();
        // Any new snapshot is a reload, whatever its count.
        const double token = folders.reloadToken();
        // Publishes a snapshot with no change to the files. The token must differ all the same,
        // which shows that it does not depend on the number of tracks.
        testsupport::waitFor(library().populate());
        QCOMPARE(library().tracks().size(), count);
        QVERIFY(folders.reloadToken() != token);
        const Track old = *library().lookupTrack({before});
        Track::Fields fields = old.fields();
        fields.uri = after;
        QVERIFY(QFile::rename(before, after));
        // Writes the rename straight into the database, the new path in and then the old one out.
        // The library publishes only at populate(), so the rows go from 9 to 10 and back to 9
        // without a snapshot of 10 being asked for in between.
        testsupport::waitFor(library().database().insertTrack(Track(fields)));
        testsupport::waitFor(library().database().deleteTrack(old));
        testsupport::waitFor(library().populate());
        QCOMPARE(library().tracks().size(), count);
        QTRY_VERIFY_WITH_TIMEOUT(explorer.files().contains(after), kWait);
        QVERIFY(!explorer.files().contains(before));
        // Puts the old name back on disk and scans again, because later tests expect y.flac in
        // sub.
        QVERIFY(QFile::rename(after, before));
        rescan();
        QCOMPARE(library().tracks().size(), count);
    }

    // The tab in a window: the address bar's back button, chips for each
    // folder entered, the first chip back to the root; a folder named as
    // markup is shown literally.
    void tabInAWindow()
    {
        const ShownTab tab = showTab(QSize(1000, 640));
        QVERIFY(tab.model);
        QQuickItem *screen = tab.screen;
        FileExplorerModel *model = tab.model;
        auto *back = screen->findChild<QQuickItem *>(QStringLiteral("fileExplorerBack"));
        QVERIFY(back);
        QVERIFY(!back->isEnabled());
        // At the top the view lists the root directories themselves, here just the music folder,
        // and there is nothing to go back to yet.
        QTRY_COMPARE_WITH_TIMEOUT(model->directories(), QStringList{m_env.music}, kWait);
        // The grid's sections: folders only at the root, files only in a
        // folder without sub-folders, 300 x 96 tiles.
        const auto headers = [screen] {
            // Reads the labels of the section headers on show at the moment of the call, so the
            // polling checks below see each change of folder.
            QStringList labels;
            for (QQuickItem *header : visibleItems(screen, "fileExplorerGridHeader"))
                labels << header->property("label").toString();
            return labels;
        };
        QTRY_COMPARE_WITH_TIMEOUT(headers(), QStringList{AdaptiveLayoutsLocalizations::instance().folders()}, kWait);
        enter(*model, m_env.music);
        enter(*model, m_sub);
        QTRY_COMPARE_WITH_TIMEOUT(headers(), QStringList{AdaptiveLayoutsLocalizations::instance().files()}, kWait);
        const QList<QQuickItem *> tiles = visibleItems(screen, "fileExplorerGridItem");
        QCOMPARE(tiles.size(), 3);
        QCOMPARE(tiles.first()->size(), QSizeF(300, 96));
        // One level up from sub is the music folder, which holds both folders and tracks, so both
        // headers are expected.
        model->navigateUp(1);
        QTRY_COMPARE_WITH_TIMEOUT(headers().size(), 2, kWait);
        enter(*model, m_markup);
        // One chip for the top, one for the music folder and one for the markup folder.
        QTRY_COMPARE_WITH_TIMEOUT(visibleItems(screen, "fileExplorerChip").size(), 3, kWait);
        QVERIFY(back->isEnabled());
        const QList<QQuickItem *> chips = visibleItems(screen, "fileExplorerChip");
        QCOMPARE(chips.last()->property("label").toString(), QStringLiteral("<b>x&amp;y"));
        // Called by name through the meta-object, so the method has to stay invokable. Two levels
        // up from the markup folder is the top, which leaves one chip.
        QMetaObject::invokeMethod(model, "navigateUp", Q_ARG(int, 2));
        QTRY_COMPARE_WITH_TIMEOUT(visibleItems(screen, "fileExplorerChip").size(), 1, kWait);
        QCOMPARE(model->directory(), QString());
        // The top's chip names it in words.
        QCOMPARE(visibleItems(screen, "fileExplorerChip").first()->property("label").toString(),
                 Localization::instance().FOLDERS);
        QVERIFY(model->reverse());
        // A folder that cannot be read says so, not that the library is empty.
        model->navigateToPath(m_env.music + QStringLiteral("/gone"));
        // The path was never created, so the listing fails. The banner for an unreadable folder
        // must then appear, and the one for no items must not.
        QTRY_COMPARE_WITH_TIMEOUT(visibleItems(screen, "foldersUnreadableBanner").size(), 1, kWait);
        QCOMPARE(visibleItems(screen, "foldersNoItemsBanner").size(), 0);
        QCOMPARE(visibleItems(screen, "foldersUnreadableBanner").first()->findChild<QQuickItem *>(QStringLiteral("foldersBannerTitle"))
                     ->property("text").toString(),
                 Localization::instance().FOLDERS_UNREADABLE_TITLE);
    }

    // Grid tiles: while the check box shows, the whole leading square selects
    // (and does not open the file); the title and the subtitles with text.
    // Mobile: a long press opens the tile's menu; its Select starts the
    // selection, and the check boxes go once the selection is cleared.
    void gridTileSelection_data()
    {
        QTest::addColumn<int>("layoutVariant");
        QTest::newRow("desktop") << 0;
        QTest::newRow("mobile") << 2;
    }
    void gridTileSelection()
    {
        QFETCH(int, layoutVariant);
        const bool mobile = layoutVariant == 2;
        FileExplorerNotifier &notifier = FileExplorerNotifier::instance();
        const FileExplorerViewType viewType = notifier.viewType();
        testsupport::waitFor(notifier.setViewType(FileExplorerViewType::grid));
        // Set before the tab is built, so the screen starts out in the layout under test. The
        // selection is emptied as well, since it is shared by the whole process.
        useTheme(ThemeMode::light, layoutVariant);
        Selection &selection = Selection::instance();
        selection.clear();
        ShownTab tab = showTab(QSize(1000, 640));
        QVERIFY(tab.model);
        QQuickItem *screen = tab.screen;
        QQuickWindow &window = *tab.window;
        FileExplorerModel *model = tab.model;
        QTRY_COMPARE_WITH_TIMEOUT(model->directories(), QStringList{m_env.music}, kWait);
        enter(*model, m_env.music);
        enter(*model, m_sub);
        QList<QQuickItem *> tiles;
        // The assignment inside the macro collects the tiles again on each try, so the list left
        // at the end is the one that had three.
        QTRY_COMPARE_WITH_TIMEOUT((tiles = visibleItems(screen, "fileExplorerGridItem")).size(), 3, kWait);
        QQuickItem *tile = tiles.first();
        const QString path = tile->property("path").toString();
        QVERIFY(tile->property("selectable").toBool());

        // The lines: the title and the subtitles whose text is not empty.
        const QVariantList cells = tile->property("cells").toList();
        // Starts at 1 for the title in cell 0. Each later cell adds a line only if its segments
        // joined together give some text. With three cells, the check for at least 3 further down
        // means both subtitles have text.
        int expectedLines = 1;
        for (qsizetype i = 1; i < cells.size(); ++i) {
            QString text;
            for (const QVariant &segment : cells.at(i).toMap().value(QStringLiteral("segments")).toList())
                text += segment.toMap().value(QStringLiteral("text")).toString();
            if (!text.isEmpty())
                ++expectedLines;
        }
        QCOMPARE(visibleItems(tile, "fileExplorerGridTitle").size(), 1);
        QCOMPARE(visibleItems(tile, "fileExplorerGridSubtitle").size(), expectedLines - 1);
        QVERIFY(expectedLines >= 3);
        // Smaller than the grid's 300 x 96: the first subtitle only.
        tile->setWidth(250);
        // At 250 wide the tile keeps two lines, the title and the first subtitle. The width is
        // then set back to 300 so the tile has its normal size for the pointer checks.
        QCOMPARE(tile->property("lines").toList().size(), 2);
        QTRY_COMPARE(visibleItems(tile, "fileExplorerGridSubtitle").size(), 1);
        tile->setWidth(300);
        QTRY_COMPARE(visibleItems(tile, "fileExplorerGridSubtitle").size(), expectedLines - 1);

        // The tile is a QML type with no C++ class to name here, so its signals are given as text.
        // The spy must stay empty throughout, because selecting must not open the file.
        QSignalSpy tapped(tile, SIGNAL(tapped(double)));
        // A corner of the square, away from the centred check box.
        const QPoint corner = tile->mapToScene(QPointF(8, 8)).toPoint();
        if (mobile) {
            QVERIFY(visibleItems(screen, "fileExplorerGridCheckBox").isEmpty());
            QSignalSpy menu(tile, SIGNAL(menuRequested(QVariant)));
            // Only the press is sent. The button stays down while the next check turns the event
            // loop, so the long press can run its time and ask for the menu. The release comes
            // after that.
            QTest::mousePress(&window, Qt::LeftButton, {}, corner);
            QTRY_COMPARE(menu.size(), 1);
            QTest::mouseRelease(&window, Qt::LeftButton, {}, corner);
            // The menu sheet opened over the tile (the window holds it): its
            // Select entry.
            const auto sheetCallback = [&window] {
                // Finds the sheet by its callable "callback" property, since the test has no
                // pointer to it. A null first member means that no sheet is open, which is also
                // how its disappearance is checked.
                for (QObject *child : window.contentItem()->findChildren<QObject *>()) {
                    const QVariant value = child->property("callback");
                    if (value.isValid() && value.value<QJSValue>().isCallable())
                        return std::pair{child, value.value<QJSValue>()};
                }
                return std::pair<QObject *, QJSValue>{nullptr, QJSValue()};
            };
            QTRY_VERIFY(sheetCallback().first);
            auto [sheet, callback] = sheetCallback();
            // The callback was copied out beforehand, so it can still be called once the sheet is
            // closing. The argument -1 stands for the Select entry.
            QMetaObject::invokeMethod(sheet, "close");
            callback.call({QJSValue(-1)});
            QTRY_VERIFY(selection.contains(path));
            QTRY_COMPARE(visibleItems(screen, "fileExplorerGridCheckBox").size(), 3);
            QCOMPARE(tapped.size(), 0);
            // The sheet has gone.
            QTRY_VERIFY(!sheetCallback().first);
        } else {
            // On desktop, hovering is enough to show the check box, and only this tile is searched
            // for it.
            QTest::mouseMove(&window, corner);
            QTRY_COMPARE(visibleItems(tile, "fileExplorerGridCheckBox").size(), 1);
        }
        // The square's corner unselects (mobile) or selects (desktop).
        QTest::mouseClick(&window, Qt::LeftButton, {}, corner);
        // On mobile the menu has already selected the file, so the click takes it out. On desktop
        // nothing was selected, so the same click puts it in.
        QTRY_COMPARE(selection.contains(path), !mobile);
        QCOMPARE(tapped.size(), 0);
        if (mobile) {
            QTRY_VERIFY(visibleItems(screen, "fileExplorerGridCheckBox").isEmpty());
        } else {
            QTest::mouseClick(&window, Qt::LeftButton, {}, corner);
            QTRY_VERIFY(!selection.contains(path));
            QCOMPARE(tapped.size(), 0);
        }
        selection.clear();
        // Destroys the screen while its window still stands and before the theme changes, so no
        // live tab is switched to the other layout.
        tab.object.reset();
        useTheme(ThemeMode::light);
        testsupport::waitFor(notifier.setViewType(FileExplorerViewType(viewType)));
    }

    // A double click on a folder's tile opens that folder only: the second
    // click lands on a tile of the folder just opened and opens nothing.
    // A click after the double-click interval opens the tile under it.
    void doubleClickOnATileOpensOneFolder()
    {
        FileExplorerNotifier &notifier = FileExplorerNotifier::instance();
        const FileExplorerViewType viewType = notifier.viewType();
        testsupport::waitFor(notifier.setViewType(FileExplorerViewType::grid));
        ShownTab tab = showTab(QSize(1000, 640));
        QVERIFY(tab.model);
        FileExplorerModel *model = tab.model;
        QQuickWindow &window = *tab.window;
        QTRY_COMPARE_WITH_TIMEOUT(model->directories(), QStringList{m_env.music}, kWait);
        QList<QQuickItem *> tiles;
        QTRY_COMPARE_WITH_TIMEOUT((tiles = visibleItems(tab.screen, "fileExplorerGridItem")).size(), 1, kWait);
        // The centre of a 300 x 96 tile. The point is kept in scene coordinates because the next
        // clicks must land on the same spot whatever tile is there by then.
        const QPoint at = tiles.first()->mapToScene(QPointF(150, 48)).toPoint();

        QTest::mouseClick(&window, Qt::LeftButton, {}, at);
        // The time of that click's release.
        const int released = QTest::lastMouseTimestamp - QTest::mouseDoubleClickInterval;
        QTRY_COMPARE_WITH_TIMEOUT(model->directory(), m_env.music, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!model->loading(), kWait);
        // A folder's tile has come under the pointer.
        const auto folderAt = [&] {
            // Returns the path of the folder tile under the pointer, or nothing while the tiles
            // are still being laid out or a file lies there. Without a folder under the second
            // click, the test would prove nothing.
            for (QQuickItem *tile : visibleItems(tab.screen, "fileExplorerGridItem")) {
                if (tile->property("isDirectory").toBool()
                    && tile->contains(tile->mapFromScene(QPointF(at))))
                    return tile->property("path").toString();
            }
            return QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!folderAt().isEmpty(), kWait);
        const QString under = folderAt();
        // The second click of the double click, soon after the first.
        QTest::lastMouseTimestamp = released + 100;
        QTest::mouseClick(&window, Qt::LeftButton, {}, at);
        QCOMPARE(model->directory(), m_env.music);
        // A later click opens it.
        QTest::mouseClick(&window, Qt::LeftButton, {}, at);
        // The clock was again moved past the interval after the previous click, so this one counts
        // as a single click and opens the folder noted earlier.
        QTRY_COMPARE_WITH_TIMEOUT(model->directory(), under, kWait);

        tab.object.reset();
        testsupport::waitFor(notifier.setViewType(FileExplorerViewType(viewType)));
    }

    // Going back up to a long folder (by its chip or by the back step)
    // shows it where it was left, the folder just opened in view, in the
    // list and in the grid; a folder visited for the first time starts at
    // its top.
    void positionOnTheWayUp_data()
    {
        QTest::addColumn<int>("layoutVariant");
        QTest::addColumn<int>("viewType");
        QTest::addColumn<bool>("byHistory");
        // The view type travels as an int, since the column is declared as one, and is cast back
        // in the test.
        QTest::newRow("list, up") << 0 << int(FileExplorerViewType::list) << false;
        QTest::newRow("list, back") << 0 << int(FileExplorerViewType::list) << true;
        QTest::newRow("grid, up") << 0 << int(FileExplorerViewType::grid) << false;
        QTest::newRow("grid, back") << 0 << int(FileExplorerViewType::grid) << true;
        QTest::newRow("mobile list, up") << 2 << int(FileExplorerViewType::list) << false;
        QTest::newRow("mobile grid, back") << 2 << int(FileExplorerViewType::grid) << true;
    }
    void positionOnTheWayUp()
    {
        QFETCH(int, layoutVariant);
        QFETCH(int, viewType);
        QFETCH(bool, byHistory);
        useTheme(ThemeMode::light, layoutVariant);
        FileExplorerNotifier &notifier = FileExplorerNotifier::instance();
        testsupport::waitFor(notifier.setViewType(FileExplorerViewType(viewType)));
        // Music/many: 90 empty folders.
        const QString many = QDir(m_env.music).filePath(QStringLiteral("many"));
        // Deletes the 90 folders however the test ends, a failed check included. It is declared
        // before the tab, so the screen is gone before its folders are.
        struct Remove
        {
            QString path;
            ~Remove() { QDir(path).removeRecursively(); }
        } remove{many};
        // Two digits with a leading zero, folder 00 to folder 89, so that name order is also
        // number order.
        for (int i = 0; i < 90; ++i)
            QVERIFY(QDir().mkpath(QStringLiteral("%1/folder %2").arg(many).arg(i, 2, 10, QLatin1Char('0'))));

        ShownTab tab = showTab(QSize(1000, 640));
        QVERIFY(tab.model);
        QQuickItem *screen = tab.screen;
        QQuickItem *explorer = tab.explorer;
        FileExplorerModel *model = tab.model;
        // The tab is the page shown (its back steps count).
        explorer->setProperty("active", true);
        QTRY_COMPARE_WITH_TIMEOUT(model->directories(), QStringList{m_env.music}, kWait);
        enter(*model, m_env.music);
        enter(*model, many);
        QTRY_COMPARE_WITH_TIMEOUT(model->directoryCount(), 90, kWait);
        // Asks the screen for its view at each use, because the item may be a different one after
        // a change of folder or view type.
        const auto flickable = [screen] { return screen->property("flickable").value<QQuickItem *>(); };
        // Ensures there is room to scroll. With content over 3 times the view's height, two thirds
        // of the scrollable distance is more than 1.3 heights, well away from both ends.
        QTRY_VERIFY_WITH_TIMEOUT(flickable() && flickable()->property("contentHeight").toReal()
                                     > 3 * flickable()->height(), kWait);
        QQuickItem *view = flickable();
        // Scrolled to about two thirds of the way down, the user opens a
        // folder shown there.
        const qreal offset = std::round((view->property("contentHeight").toReal() - view->height()) * 2 / 3);
        view->setProperty("contentY", offset);
        QTRY_COMPARE(view->property("contentY").toReal(), offset);
        // Number 60 of 90 lies two thirds of the way down, in the part scrolled to, so returning
        // to the saved offset also brings this folder into view.
        const QString opened = QStringLiteral("%1/folder 60").arg(many);
        model->navigateToPath(opened);
        QTRY_VERIFY_WITH_TIMEOUT(!model->loading() && model->directory() == opened, kWait);
        // The top of a view is its originY, which need not be 0, so the two are compared with each
        // other.
        QTRY_COMPARE(flickable()->property("contentY").toReal(), flickable()->property("originY").toReal());
        if (byHistory)
            QVERIFY(model->historyNavigateBack());
        else
            model->navigateUp(1);
        QTRY_VERIFY_WITH_TIMEOUT(!model->loading() && model->directory() == many, kWait);
        view = flickable();
        QTRY_COMPARE(view->property("contentY").toReal(), offset);
        // It stays there once the rows are laid out.
        QTest::qWait(300);
        // A second look after 300 ms catches a position that is restored correctly and then moved
        // by late layout.
        QCOMPARE(view->property("contentY").toReal(), offset);

        tab.object.reset();
        useTheme(ThemeMode::light);
        testsupport::waitFor(notifier.setViewType(FileExplorerViewType::grid));
    }

    // Tags saved into a shown file (as the tag editor does: the file written,
    // then read again into the library) show in the mobile list at once, in
    // the same row.
    void savedTagsShowInTheMobileList()
    {
        FileExplorerNotifier &notifier = FileExplorerNotifier::instance();
        const FileExplorerViewType viewType = notifier.viewType();
        testsupport::waitFor(notifier.setViewType(FileExplorerViewType::list));
        useTheme(ThemeMode::light, 2);
        const QString file = m_sub + QStringLiteral("/y.flac");
        // The untouched copy serves twice: as the input for ffmpeg and as the file put back at the
        // end.
        const QString kept = m_env.dir.filePath(QStringLiteral("y-before-edit.flac"));
        QVERIFY(QFile::copy(file, kept));
        // Runs however the test ends. The edited file is removed first because QFile::rename does
        // not overwrite, and the library then reads the original tags again. The tab is declared
        // later, so it is already gone when the theme changes.
        auto restore = qScopeGuard([&] {
            QFile::remove(file);
            QFile::rename(kept, file);
            testsupport::waitFor(library().reread(file));
            useTheme(ThemeMode::light);
            testsupport::waitFor(notifier.setViewType(viewType));
        });
        const ShownTab tab = showTab(QSize(412, 915));
        QVERIFY(tab.model);
        QQuickItem *screen = tab.screen;
        FileExplorerModel *model = tab.model;
        QTRY_COMPARE_WITH_TIMEOUT(model->directories(), QStringList{m_env.music}, kWait);
        enter(*model, m_env.music);
        enter(*model, m_sub);
        // Reads the titles from the visible items rather than from the model, so the test passes
        // only when the new text has reached the screen.
        const auto titles = [screen] {
            QStringList out;
            for (QQuickItem *title : visibleItems(screen, "mobileTitle"))
                out << title->property("text").toString();
            return out;
        };
        QTRY_COMPARE_WITH_TIMEOUT(titles().size(), 3, kWait);
        const QString edited = QStringLiteral("Edited title \u00e9");
        QVERIFY(!titles().contains(edited));
        // The new tags written beside the file, which is then replaced.
        const QString written = m_env.dir.filePath(QStringLiteral("y-edited.flac"));
        QProcess writer;
        // Copies the audio without encoding it again and changes only the title, which includes a
        // letter outside ASCII. It needs ffmpeg on the path; if the program cannot start,
        // waitForFinished returns false and the test fails there.
        writer.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                                QStringLiteral("-i"), kept, QStringLiteral("-c"), QStringLiteral("copy"),
                                                QStringLiteral("-metadata"), QStringLiteral("title=") + edited, written});
        QVERIFY(writer.waitForFinished(60000));
        QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
        // The old file has to go first, as the rename would fail with it in place.
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::rename(written, file));
        testsupport::waitFor(library().reread(file));
        // Checks the library before the screen, so a failure tells whether the reading of the tags
        // or the list's update went wrong.
        QCOMPARE(library().lookupTrack({file})->title(), edited);
        QTRY_VERIFY_WITH_TIMEOUT(titles().contains(edited), kWait);
        // Still three rows: the edited track took the place of the old one and was not added
        // beside it.
        QCOMPARE(titles().size(), 3);
    }

    // Deep in the tree on a phone-sized window, the chip of the folder shown
    // lies whole between the back button and the view buttons (a name too
    // long for the room is shortened in its middle).
    void addressBarShowsTheLastFolder_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("412") << 412;
        QTest::newRow("360") << 360;
    }
    void addressBarShowsTheLastFolder()
    {
        QFETCH(int, width);
        useTheme(ThemeMode::light, 2);
        // Four levels below the music folder, with two long names, so that the chips together are
        // far wider than the window.
        const QStringList names{QStringLiteral("deep"), QStringLiteral("folder with a rather long name"),
                                QStringLiteral("another level"),
                                QStringLiteral("and yet one more level of folders, named at length")};
        const QString top = m_env.music + u'/' + names.first();
        QVERIFY(QDir().mkpath(m_env.music + u'/' + names.join(u'/')));
        auto restore = qScopeGuard([&] {
            QDir(top).removeRecursively();
            useTheme(ThemeMode::light);
        });
        const ShownTab tab = showTab(QSize(width, 640));
        QVERIFY(tab.model);
        QQuickItem *screen = tab.screen;
        FileExplorerModel *model = tab.model;
        QTRY_COMPARE_WITH_TIMEOUT(model->directories(), QStringList{m_env.music}, kWait);
        enter(*model, m_env.music);
        QString path = m_env.music;
        // Enters level by level, as a user would, waiting for each listing before going deeper.
        for (const QString &name : names) {
            path += u'/' + name;
            enter(*model, path);
        }
        auto *chips = screen->findChild<QQuickItem *>(QStringLiteral("fileExplorerChips"));
        auto *back = screen->findChild<QQuickItem *>(QStringLiteral("fileExplorerBack"));
        auto *viewType = screen->findChild<QQuickItem *>(QStringLiteral("fileExplorerViewType"));
        QVERIFY(chips && back && viewType);
        // The room the chips are shown in (the view clips to its box).
        const QRectF room = chips->parentItem()->mapRectToScene(
            QRectF(0, 0, chips->parentItem()->width(), chips->parentItem()->height()));
        const QRectF buttons = viewType->mapRectToScene(QRectF(0, 0, viewType->width(), viewType->height()));
        QVERIFY(room.right() <= buttons.left());
        // Looked up on each call, since the chips may be rebuilt. The label holds the full name
        // even when the chip shows it shortened, so it can be compared directly.
        const auto lastChip = [screen, &names]() -> QQuickItem * {
            for (QQuickItem *chip : visibleItems(screen, "fileExplorerChip")) {
                if (chip->property("label").toString() == names.last())
                    return chip;
            }
            return nullptr;
        };
        QTRY_VERIFY(lastChip());
        // Whole, and clear of the faded edges (8 px each side), once the
        // view has come to rest.
        QRectF shown;
        // The comma expression measures the chip first and then tests it, so a failure message
        // prints the last values seen. For example, in a room from 50 to 300 the chip must lie
        // between 58 and 292.
        QTRY_VERIFY2_WITH_TIMEOUT((shown = lastChip()->mapRectToScene(QRectF(0, 0, lastChip()->width(), lastChip()->height())),
                                   shown.left() >= room.left() + 8 && shown.right() <= room.right() - 8),
                                  qPrintable(QStringLiteral("chip %1..%2 in %3..%4")
                                                 .arg(shown.left()).arg(shown.right()).arg(room.left()).arg(room.right())),
                                  5000);
        // The chips must be at rest, otherwise the position above could have been a passing one
        // during a scroll.
        QVERIFY(!chips->property("moving").toBool());
    }

    // Pictures of the list and the grid, light and dark, inside the folder
    // that is named as markup and in the music folder.
    void screenshots()
    {
        // Skipped on other platforms, so an offscreen run leaves no pictures and does not fail for
        // it.
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("pictures are taken under Xvfb (tst_folders_screenshots)");
        const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath()) + "/screenshots";
        QDir().mkpath(folder);
        FileExplorerNotifier &notifier = FileExplorerNotifier::instance();
        // Two modes times two views give four pictures. The theme is set before each screen is
        // created.
        for (const auto &[mode, name] : {std::pair{ThemeMode::light, "light"}, std::pair{ThemeMode::dark, "dark"}}) {
            useTheme(mode);
            for (const auto &[viewType, view] : {std::pair{FileExplorerViewType::list, "list"}, std::pair{FileExplorerViewType::grid, "grid"}}) {
                testsupport::waitFor(notifier.setViewType(FileExplorerViewType(viewType)));
                QQmlComponent component(m_engine.get());
                // The Material theme is set on an outer item so that the controls inside inherit
                // it. It has to match the mode given to useTheme, or controls and screen would
                // differ in colour.
                const QByteArray source = QByteArray("import QtQuick\nimport QtQuick.Controls.Material\nimport Sonarell.LibraryScreens\n")
                    + "Item { Material.theme: " + (mode == ThemeMode::dark ? "Material.Dark" : "Material.Light")
                    + "\nFoldersScreen { objectName: \"shown\"; anchors.fill: parent } }";
                component.setData(source, QUrl());
                std::unique_ptr<QObject> object(component.create());
                QVERIFY2(object, qPrintable(component.errorString()));
                auto *root = qobject_cast<QQuickItem *>(object.get());
                // Declared after the object, so the window is destroyed before the items shown in
                // it.
                QQuickWindow window;
                window.resize(1100, 640);
                window.setColor(Layouts::instance().theme()->scaffoldBackgroundColor());
                root->setParentItem(window.contentItem());
                root->setSize(QSizeF(1100, 640));
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                auto *shown = root->findChild<QQuickItem *>(QStringLiteral("shown"));
                auto *model = shown->property("explorer").value<QQuickItem *>()->property("model").value<FileExplorerModel *>();
                QTRY_COMPARE_WITH_TIMEOUT(model->directories(), QStringList{m_env.music}, kWait);
                enter(*model, m_env.music);
                // A plain pause with no condition behind it, giving content that arrives late,
                // such as covers, time to appear before the grab.
                QTest::qWait(1500);
                // The view comes first and the mode second, as in folders_list_light.png. An
                // existing picture of that name is replaced.
                QVERIFY(window.grabWindow().save(folder + QStringLiteral("/folders_%1_%2.png").arg(view, name)));
            }
        }
        testsupport::waitFor(notifier.setViewType(FileExplorerViewType::grid));
    }

    void cleanupTestCase()
    {
        // The engine goes first, and with it the image provider it owns, while the player and the
        // rest of the fixture still exist.
        m_engine.reset();
        MediaPlayer::instance().dispose();
    }
};

// Creates the application object before the fixture, which the themes, the QML engine and the
// windows need.
QTEST_MAIN(FoldersTest)
#include "tst_folders.moc"
