// The missing-folders page over a real library scanned from the fixtures, a
// real Configuration.DB (read back by a fresh store) and fake dialogs, in a
// real window.

#include "app/core/configuration/configuration.h"
#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/inaccessible/inaccessible_directories_model.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/ui/settings/library_folders.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/tests/test_helpers.h"
#include "platform/async.h"
#include "testing/test_support.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

// The QML modules are linked in as static plugins. Importing them here keeps the linker from
// dropping them; otherwise the page's imports would not resolve.
Q_IMPORT_QML_PLUGIN(Sonarell_InaccessiblePlugin)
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

namespace {

// Stands in for the dialog layer: it records the text of each dialog and dismisses it with an
// empty answer, so code awaiting a message goes on without a user.
class FakePresenter : public DialogPresenter
{
public:
    QStringList texts;
    void open(int id, const QString &, const QVariantMap &arguments) override
    {
        texts << arguments.value(QStringLiteral("text")).toString();
        // Finishing on the next turn of the event loop lets open() return first, as with a dialog
        // closed later by a user.
        QTimer::singleShot(0, &Dialogs::instance(), [id] { Dialogs::instance().finish(id, QVariant()); });
    }
    bool closeTop() override { return false; }
};

using testsupport::screenshotPath;

} // namespace

// The cases share one library, one configuration and the folder path m_gone. addMissingFolder()
// registers that folder while it is absent from disk, showPage() runs the start-up check and loads
// the page it pushed, and model() reaches the page's model. Qt Test runs the slots in the order
// declared, and nothingMissingShowsNothing() relies on coming first, before m_gone is registered.
class TestInaccessible : public QObject
{
    Q_OBJECT

    Environment m_env;
    // Dialogs is given its address in initTestCase(), so it lives as long as the test object.
    FakePresenter m_presenter;
    // Layouts gets a plain pointer to each theme. Earlier ones are kept so that nothing still
    // using them is left dangling.
    std::vector<std::unique_ptr<Theme>> m_themes;
    std::unique_ptr<QQuickView> m_view;
    QString m_gone;

    Configuration &configuration() { return Configuration::instance(); }
    ApplicationMediaLibrary &library() { return ApplicationMediaLibrary::instance(); }

    // Opens a second store on the same directory, so the answer comes from what was written to
    // disk, not from the running configuration's memory.
    QStringList storedFolders()
    {
        Configuration store(configuration().directory());
        testsupport::waitFor(store.refresh());
        // The list was loaded by refresh(), so the database can be closed before it is read.
        testsupport::waitFor(store.database().close());
        return store.mediaLibraryDirectories();
    }

    // On a timeout the macro records the failure and returns from this helper only; the calling
    // case runs on.
    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!library().refreshing() && !library().scanning(), 60000); }

    void useTheme(bool dark)
    {
        ThemeBuildContext context;
        ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context,
                                       dark ? ThemeMode::dark : ThemeMode::light, AnimationDuration{});
        data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant::desktop};
        data.extensions.materialStandard = MaterialStandard{2};
        auto theme = std::make_unique<Theme>(std::move(data));
        // Moving the unique_ptr on the next line leaves the theme at the same address, so this
        // pointer stays valid.
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
    }

    // A second library folder that does not exist (yet), in the library and
    // the setting.
    void addMissingFolder()
    {
        waitIdle();
        // An earlier case may have created the folder with a file in it.
        QDir(m_gone).removeRecursively();
        // The folder can still be registered from an earlier case; then only its absence from disk
        // had to be restored.
        if (!library().directories().contains(m_gone)) {
            testsupport::waitFor(library().addDirectories({m_gone}));
            testsupport::waitFor(configuration().addMediaLibraryDirectory(m_gone));
        }
        // Adding a folder may set off a scan, which would make a removal in the case be refused.
        waitIdle();
    }

    // Runs the start-up check and shows the page it pushed.
    QQuickItem *showPage(bool scanWhenBack = false)
    {
        // Starts from the root, so the page pushed next is the last in the router's list.
        Router::instance().go(QStringLiteral("/"));
        if (!testsupport::waitFor(InaccessibleDirectoriesModel::showIfRequired(scanWhenBack)))
            return nullptr;
        if (Router::instance().location() != QStringLiteral("/inaccessible-directories"))
            return nullptr;
        m_view = std::make_unique<QQuickView>();
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1280, 800);
        // Set before loading, so the screen has its page from its first binding on. The last root
        // page is the one just pushed.
        m_view->setInitialProperties(
            {{QStringLiteral("page"), QVariant::fromValue(Router::instance().rootPagesList().constLast().value<QObject *>())}});
        m_view->setSource(QUrl(QStringLiteral(
            "qrc:/qt-project.org/imports/Sonarell/Inaccessible/InaccessibleDirectoriesScreen.qml")));
        if (m_view->status() != QQuickView::Ready) {
            for (const QQmlError &error : m_view->errors())
                qWarning() << error.toString();
            return nullptr;
        }
        m_view->show();
        return m_view->rootObject();
    }

    // Depth-first search by objectName through the visual tree. An invisible item ends its branch,
    // so whatever is found is visible at that moment, and null can mean hidden as well as absent.
    static QQuickItem *find(QQuickItem *from, const QString &name)
    {
        if (!from || !from->isVisible())
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }

    // Reads the model from the screen's "directories" property. It belongs to the current view, so
    // fetch it again after each showPage().
    InaccessibleDirectoriesModel *model()
    {
        return qobject_cast<InaccessibleDirectoriesModel *>(
            m_view->rootObject()->property("directories").value<QObject *>());
    }

private slots:
    void initTestCase()
    {
        m_env.setUp();
        // A fixed language keeps the compared texts independent of the machine's locale.
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        Dialogs::instance().setPresenter(&m_presenter);
        ConfigurationChanges changes;
        changes.mediaLibraryDirectories = QStringList{m_env.music};
        testsupport::waitFor(configuration().set(std::move(changes)));
        // Only a path inside the test's directory; nothing creates the folder yet.
        m_gone = m_env.dir.filePath(QStringLiteral("Detached"));
        useTheme(false);
    }

    void init()
    {
        // Each case then sees only the messages it caused itself.
        m_presenter.texts.clear();
        waitIdle();
    }

    void cleanup()
    {
        // The view was given a pointer to the routed page, so it is destroyed before the route is
        // left.
        m_view.reset();
        Router::instance().go(QStringLiteral("/"));
    }

    void nothingMissingShowsNothing()
    {
        Router::instance().go(QStringLiteral("/"));
        const QString before = Router::instance().location();
        QVERIFY(!testsupport::waitFor(InaccessibleDirectoriesModel::showIfRequired(true)));
        QCOMPARE(Router::instance().location(), before);
        // Although true was passed, the flag stays unset because no page was pushed.
        QVERIFY(!InaccessibleDirectoriesModel::scanPending());
    }

    // The page lists the folder; back leaves it open and unchanged; once
    // the folder is back, back closes it, and the scan skipped at start runs.
    void pageStaysUntilTheFolderIsBack()
    {
        addMissingFolder();
        QQuickItem *page = showPage(true);
        QVERIFY(page);
        QVERIFY(InaccessibleDirectoriesModel::scanPending());
        QCOMPARE(model()->directories(), QStringList{m_gone});
        const QString subtitle = page->property("hero").value<QObject *>()->property("subtitle").toString();
        // The placeholder must have been replaced by the system's name, not shown as it stands.
        QVERIFY2(subtitle.contains(QStringLiteral("GNU/Linux")) && !subtitle.contains(QStringLiteral("OPERATING_SYSTEM")),
                 qPrintable(subtitle));

        // The long subtitle ends before the refresh and settings buttons.
        QQuickItem *subtitleView = find(page, QStringLiteral("heroSubtitle"));
        QQuickItem *buttons = find(page, QStringLiteral("headerActions"));
        QVERIFY(subtitleView && buttons);
        // The layout settles after the window is shown, so positions are compared only once the
        // buttons have a width.
        QTRY_VERIFY(buttons->width() > 0);
        // Both edges are mapped to the scene because the items may have different parents.
        QVERIFY(subtitleView->mapToScene(QPointF(subtitleView->width(), 0)).x() <= buttons->mapToScene(QPointF(0, 0)).x());
        // It is shown whole, over as many lines as it needs.
        QTRY_VERIFY(subtitleView->property("lineCount").toInt() >= 2);
        QVERIFY(!subtitleView->property("truncated").toBool());
        // Half a pixel of slack absorbs rounding in the layout.
        QVERIFY2(subtitleView->height() + 0.5 >= subtitleView->property("contentHeight").toReal(), qPrintable(QStringLiteral("%1 %2 %3").arg(subtitleView->height()).arg(subtitleView->property("contentHeight").toReal()).arg(subtitleView->property("lineCount").toInt())));
        // The hero shows a picture on its red, not the colour alone.
        QQuickItem *picture = find(page, QStringLiteral("inaccessibleHeroPicture"));
        QVERIFY(picture);
        QTRY_VERIFY(picture->isVisible() && picture->width() >= 64);

        // Going back is refused and makes the page check again; the next line waits for that check
        // to end.
        QVERIFY(!Router::instance().pop());
        QTRY_VERIFY(!model()->refreshing());
        QCOMPARE(Router::instance().location(), QStringLiteral("/inaccessible-directories"));
        QCOMPARE(model()->directories(), QStringList{m_gone});

        // The folder comes back with a file; the music folder gains one too.
        const qsizetype before = library().tracks().size();
        QDir().mkpath(m_gone);
        testsupport::copyFixtures(m_gone, {QStringLiteral("tone.flac")});
        // Still refused at this moment, since the check is asynchronous: the page leaves
        // afterwards, when the model emits allFound().
        QVERIFY(!Router::instance().pop());
        QTRY_VERIFY(Router::instance().location() != QStringLiteral("/inaccessible-directories"));
        // Can be tested straight away, because runCheck() clears the flag before it emits
        // allFound().
        QVERIFY(!InaccessibleDirectoriesModel::scanPending());
        // Exactly one file was copied into the folder, so the scan adds one track.
        QTRY_VERIFY_WITH_TIMEOUT(library().tracks().size() == before + 1, 60000);
        waitIdle();
    }

    // Remove takes the folder out of the library and the setting, and the
    // page closes; a second press while it runs does nothing.
    void removeTakesTheFolderOut()
    {
        addMissingFolder();
        QVERIFY(showPage());
        model()->remove(m_gone);
        // The first call has run up to its first wait and set m_removing, so this one returns at
        // once.
        model()->remove(m_gone);
        QTRY_VERIFY(Router::instance().location() != QStringLiteral("/inaccessible-directories"));
        // Neither call may have raised a dialog; if one did, its text is printed.
        QVERIFY2(m_presenter.texts.isEmpty(), qPrintable(m_presenter.texts.join('|')));
        QCOMPARE(library().directories(), QStringList{m_env.music});
        QCOMPARE(storedFolders(), QStringList{m_env.music});
    }

    // During a scan the removal is refused with the warning: the library
    // and the setting keep the folder, and the page stays.
    void removeRefusedWhileScanning()
    {
        addMissingFolder();
        QVERIFY(showPage());
        platform::runDetached(library().refresh(), QStringLiteral("test scan"));
        // The scan must already count as running here, or the removal below would go through.
        QVERIFY(LibraryFolders::busy(library()));
        // Also waits for the check that follows the refusal. The folder is still missing, so
        // allFound() is not emitted and the page stays.
        testsupport::waitFor(model()->runRemove(m_gone));
        // Comparing the whole list also proves that only one message was shown.
        QCOMPARE(m_presenter.texts, QStringList{Localization::instance().MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE});
        QVERIFY(library().directories().contains(m_gone));
        QVERIFY(storedFolders().contains(m_gone));
        QCOMPARE(Router::instance().location(), QStringLiteral("/inaccessible-directories"));
        waitIdle();
        // Clean up for the next case.
        testsupport::waitFor(model()->runRemove(m_gone));
        // With the library idle the same removal succeeds, leaving only the music folder stored.
        QCOMPARE(storedFolders(), QStringList{m_env.music});
    }

    void screenshots()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("pictures are taken on a real X server");
        for (const bool dark : {false, true}) {
            // Chosen before the page is built, so it is drawn in this theme from the start.
            useTheme(dark);
            addMissingFolder();
            QVERIFY(showPage());
            QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
            // Gives the page time to settle after the window is exposed, before it is captured.
            QTest::qWait(800);
            QVERIFY(m_view->grabWindow().save(
                screenshotPath(dark ? QStringLiteral("missing-folders-dark.png") : QStringLiteral("missing-folders-light.png"))));
            // The next round builds a new view for the other theme.
            m_view.reset();
        }
        useTheme(false);
    }
};

// Supplies main() with an application object and event loop. The .moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestInaccessible)
#include "tst_inaccessible.moc"
