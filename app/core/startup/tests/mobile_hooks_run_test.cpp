// The whole program on the mobile layout: the coordinator's hooks reach the
// real now-playing bar. Opening a queue grows the bar ("display upon play"),
// and a bar slid away by scrolling comes back when a queue starts. A back
// request (Escape, the mouse's back button) with the search view, a dialog
// or a menu sheet open closes that alone. Leaving the tag editor after a
// save leaves no tooltip of the bar standing over the library.

#include "app/core/configuration/configuration.h"
#include "app/core/intent/intent.h"
#include "app/core/intent/intent_actions.h"
#include "app/core/media_player/actions.h"
#include "app/core/media_player/media_player.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/startup/application.h"
#include "app/localization/localization.h"
#include "app/state/now_playing_mobile_notifier.h"
#include "app/ui/router/router.h"
#include "app/ui/sonarell/app_view.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"
#include "app/core/startup/tests/program_run.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <typeindex>

namespace {

Playable playableOf(const QString &path)
{
    return Playable{path, QFileInfo(path).fileName(), {}, {}};
}

// The popup shown in the window's overlay (not a tooltip), or null.
QObject *openPopupIn(QQuickWindow *window)
{
    for (QQuickItem *overlay : window->contentItem()->childItems()) {
        if (!overlay->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem *item : overlay->childItems()) {
            QObject *popup = item->parent();
            if (item->isVisible() && popup && popup->inherits("QQuickPopup") && !popup->inherits("QQuickToolTip")
                && popup->property("visible").toBool())
                return popup;
        }
    }
    return nullptr;
}

// The tooltips shown in the window's overlay.
QList<QObject *> shownToolTipsIn(QQuickWindow *window)
{
    QList<QObject *> shown;
    for (QQuickItem *overlay : window->contentItem()->childItems()) {
        if (!overlay->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem *item : overlay->childItems()) {
            QObject *popup = item->parent();
            if (item->isVisible() && popup && popup->inherits("QQuickToolTip") && popup->property("visible").toBool())
                shown << popup;
        }
    }
    return shown;
}

// A click on the middle of an item once no navigator moves.
void clickOnceIdle(QQuickWindow *window, QQuickItem *item)
{
    QVERIFY(item);
    QTRY_VERIFY(programrun::navigatorsIdle(window));
    QTest::mouseClick(window, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// A back request: the mouse's back button, or Escape.
void backRequest(QQuickWindow *window, bool mouse)
{
    if (mouse) {
        QTest::mousePress(window, Qt::BackButton, {}, QPoint(200, 400));
        QTest::mouseRelease(window, Qt::BackButton, {}, QPoint(200, 400));
    } else {
        QTest::keyClick(window, Qt::Key_Escape);
    }
}

} // namespace

class MobileHooksRunTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Application> m_application;
    // What each action hook was between the coordinator's start and the
    // root view's (taken in the launch-request step).
    QList<std::type_index> m_earlyHooks;

    static QList<std::type_index> actionHooks()
    {
        return {std::type_index(actions::mediaPlayerOpenOnOpen.target_type()),
                std::type_index(actions::intentPlayOnMediaPlayerOpen.target_type()),
                std::type_index(actions::intentNotifyOnPlaybackStateRestore.target_type()),
                std::type_index(actions::mediaPlayerSetCrossfadeDurationPlayerReset.target_type()),
                std::type_index(actions::mediaPlayerSetCrossfadeDurationOnError.target_type()),
                std::type_index(actions::mediaPlayerSetExclusiveAudioOnError.target_type())};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(programrun::useThrowAwayHome(m_dir));
        // A library of the fixture files, whose tags the editor saves.
        QCOMPARE(testsupport::copyFixtures(m_dir.filePath(QStringLiteral("music"))).size(),
                 testsupport::audioFixtureNames().size());
        qputenv("SONARELL_LAYOUT_VARIANT", "mobile");
        m_application = std::make_unique<Application>(QStringList{});
        QVERIFY(m_application->sequence().replace(QStringLiteral("launch request"), [this]() -> QCoro::Task<> {
            m_earlyHooks = actionHooks();
            co_await Intent::ensureInitialized({});
        }));
        QVERIFY(m_application->createWindow());
        QVERIFY(testsupport::waitFor(m_application->start()));
        QCOMPARE(AppView::instance().view(), AppView::View::Root);
        QTRY_VERIFY_WITH_TIMEOUT(m_application->rootStarted(), 20000);
        QVERIFY(Configuration::instance().nowPlayingDisplayUponPlay());
    }

    // A hook fired during start-up (a restored queue, a launch request)
    // already runs the hooks the root view works with: they are installed
    // once, before the coordinator starts.
    void hooksAreTheSameFromTheStart()
    {
        QCOMPARE(m_earlyHooks.size(), actionHooks().size());
        QVERIFY(m_earlyHooks == actionHooks());
    }

    // A back request with the search view open closes the view and nothing
    // else: the mouse's back button does what Escape does, and the tab the
    // view was opened over stays (not the tab before it). The next request
    // goes back to that one.
    void backClosesOnlyTheSearchView_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("Escape") << false;
        QTest::newRow("mouse back button") << true;
    }
    void backClosesOnlyTheSearchView()
    {
        QFETCH(bool, mouse);
        QQuickWindow *window = m_application->window();
        QVERIFY(window);
        const auto named = [window](const char *name) {
            return programrun::namedIn(window, QString::fromLatin1(name));
        };
        const auto click = [window](QQuickItem *item) { clickOnceIdle(window, item); };
        const auto back = [window, mouse] { backRequest(window, mouse); };
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        QTRY_VERIFY(named("navigationItem-albums"));
        click(named("navigationItem-albums"));
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/albums"));
        click(named("mobileSearchBarTap"));
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = named("mobileSearchField")) && field->hasActiveFocus());

        back();
        QTRY_VERIFY(!named("mobileSearchField"));
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QTRY_VERIFY(programrun::navigatorsIdle(window));
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
        // Nothing opens again by itself.
        QTest::qWait(300);
        QVERIFY(!named("mobileSearchField"));

        // Back again: the tab before.
        back();
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/tracks"));
        QTRY_VERIFY(programrun::navigatorsIdle(window));
    }

    // A back request with a menu sheet open closes it and nothing else: the mouse's back button does what Escape does, and the
    // tab under it stays. The next request goes back to the tab before.
    void backClosesAnOpenPopupFirst_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("mouse");
        const QString overflow = QStringLiteral("mobileOverflowButton");
        const QString albums = QStringLiteral("albums");
        QTest::newRow("menu sheet, Escape") << albums << overflow << false;
        QTest::newRow("menu sheet, mouse back button") << albums << overflow << true;
        const QString create = QStringLiteral("createPlaylistButton");
        const QString playlists = QStringLiteral("playlists");
        QTest::newRow("create-playlist dialog, Escape") << playlists << create << false;
        QTest::newRow("create-playlist dialog, mouse back button") << playlists << create << true;
        QTest::newRow("create-playlist dialog, Escape again") << playlists << create << false;
    }
    void backClosesAnOpenPopupFirst()
    {
        QFETCH(QString, tab);
        QFETCH(QString, opener);
        QFETCH(bool, mouse);
        QQuickWindow *window = m_application->window();
        QVERIFY(window);
        const auto openPopup = [window] { return openPopupIn(window); };
        const auto click = [window](QQuickItem *item) { clickOnceIdle(window, item); };
        const auto back = [window, mouse] { backRequest(window, mouse); };
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
        const QString tabItem = QStringLiteral("navigationItem-") + tab;
        QTRY_VERIFY(programrun::namedIn(window, tabItem));
        click(programrun::namedIn(window, tabItem));
        const QString location = QStringLiteral("/media-library/") + tab;
        QTRY_COMPARE(router.location(), location);
        QTRY_VERIFY(programrun::namedIn(window, opener));
        QTRY_VERIFY(!openPopup());
        click(programrun::namedIn(window, opener));
        QObject *popup = nullptr;
        QTRY_VERIFY((popup = openPopup()) && popup->property("opened").toBool());

        back();
        QTRY_VERIFY(!openPopup());
        QTRY_VERIFY(programrun::navigatorsIdle(window));
        QCOMPARE(router.location(), location);

        // Back again: the tab before.
        back();
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/tracks"));
        QTRY_VERIFY(programrun::navigatorsIdle(window));
    }

    // The shared tooltip that controls attach goes at once when it closes,
    // as the themed ones do (fading out, it took the clicks on its place for
    // half a second).
    void sharedTooltipGoesAtOnce()
    {
        QQuickWindow *window = m_application->window();
        QVERIFY(window);
        QQuickItem *root = programrun::namedIn(window, QStringLiteral("sonarellRoot"));
        QVERIFY(root);
        QQmlExpression tip(qmlContext(root), root, QStringLiteral("ToolTip.toolTip"));
        auto *shared = tip.evaluate().value<QObject *>();
        QVERIFY2(shared && !tip.hasError(), qPrintable(tip.error().toString()));
        QVERIFY(shared->property("enter").value<QObject *>());
        QCOMPARE(shared->property("exit").value<QObject *>(), nullptr);
    }

    void openingAQueueGrowsTheBar()
    {
        NowPlayingMobileNotifier &notifier = NowPlayingMobileNotifier::instance();
        QTRY_VERIFY_WITH_TIMEOUT(notifier.mediaLibraryShellRoute() != nullptr, 20000);
        QObject *shell = notifier.mediaLibraryShellRoute();
        // Slid away, as scrolling a tab does.
        notifier.hideNowPlayingBar();
        QVERIFY(shell->property("nowPlayingBarHidden").toBool());

        testsupport::waitFor(MediaPlayer::instance().open(
            {playableOf(testsupport::fixture(QStringLiteral("tone.flac"))),
             playableOf(testsupport::fixture(QStringLiteral("tone.mp3")))}));
        QTRY_VERIFY_WITH_TIMEOUT(!shell->property("nowPlayingBarHidden").toBool(), 10000);
        QObject *bar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((bar = notifier.m2NowPlayingBar()) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(bar->property("maximized").toBool(), 10000);
    }

    // The tag editor opened from an album page's row, a value changed and
    // saved with the save button, then the mouse's back button with the
    // pointer still where the save button was: back on the albums tab, no
    // tooltip of the now-playing bar stands over the library (its play
    // button came under the pointer on the album page and went away with
    // it), also once the pointer has moved on.
    void noTooltipStaysAfterASave()
    {
        QQuickWindow *window = m_application->window();
        QVERIFY(window);
        const auto named = [window](const QString &name) { return programrun::namedIn(window, name); };
        const auto click = [window](QQuickItem *item) { clickOnceIdle(window, item); };
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!library.refreshing() && !library.scanning()
                                     && library.tracks().size() == testsupport::audioFixtureNames().size(),
                                 60000);
        NowPlayingMobileNotifier &notifier = NowPlayingMobileNotifier::instance();
        // A queue playing under the collapsed bar: the open grows the bar
        // (from collapsed), which then shrinks.
        QObject *bar = notifier.m2NowPlayingBar();
        if (bar) {
            notifier.minimizeNowPlayingBar();
            QTRY_COMPARE(bar->property("percentage").toReal(), 0.0);
        }
        testsupport::waitFor(MediaPlayer::instance().open(
            {playableOf(testsupport::fixture(QStringLiteral("tone.flac"))),
             playableOf(testsupport::fixture(QStringLiteral("tone.mp3")))}));
        QTRY_VERIFY_WITH_TIMEOUT((bar = notifier.m2NowPlayingBar()) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(bar->property("maximized").toBool(), 10000);
        notifier.minimizeNowPlayingBar();
        QTRY_COMPARE(bar->property("percentage").toReal(), 0.0);
        notifier.showNowPlayingBar();

        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(named(QStringLiteral("albumItem")));
        click(named(QStringLiteral("albumItem")));
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/album"));
        QTRY_VERIFY(named(QStringLiteral("mobileMenuButton")));
        QTRY_VERIFY(programrun::navigatorsIdle(window));
        // On the album page (no navigation bar) the bar's play button lies
        // where the tag editor's save button will be.
        QQuickItem *play = named(QStringLiteral("stripPlayButton"));
        QVERIFY(play);
        const QRectF playOnThePage = play->mapRectToScene(play->boundingRect());
        click(named(QStringLiteral("mobileMenuButton")));
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = programrun::firstVisible(window->contentItem(), [](QQuickItem *item) {
                         return item->objectName().startsWith(u"sheetEntry")
                                && item->property("modelData").toMap().value(QStringLiteral("text")).toString()
                                       == Localization::instance().EDIT_TAGS;
                     })));
        QTRY_VERIFY(programrun::navigatorsIdle(window));
        // The sheet's list scrolled to its end, where the entry is; clicked
        // once it stands still.
        QQuickItem *sheet = named(QStringLiteral("sheetList"));
        QVERIFY(sheet);
        QRectF last;
        QTRY_VERIFY((sheet->setProperty("contentY", sheet->property("originY").toReal()
                                                        + sheet->property("contentHeight").toReal()
                                                        + sheet->property("bottomMargin").toReal() - sheet->height()),
                     std::exchange(last, entry->mapRectToScene(entry->boundingRect()))
                         == entry->mapRectToScene(entry->boundingRect())));
        QVERIFY(QRectF(0, 0, window->width(), window->height()).contains(last));
        click(entry);
        QTRY_COMPARE(router.snapshot().path, QStringLiteral("/tag-editor"));
        QQuickItem *screen = nullptr;
        QTRY_VERIFY((screen = named(QStringLiteral("tagEditorScreen"))));
        QObject *editor = screen->property("notifier").value<QObject *>();
        QVERIFY(editor);
        const auto state = [editor](const char *name) { return editor->property(name).toBool(); };
        QTRY_VERIFY_WITH_TIMEOUT(!state("loading"), 20000);

        // A new title, typed into its field.
        QQuickItem *property = nullptr;
        QTRY_VERIFY((property = named(QStringLiteral("property_TITLE"))));
        QQuickItem *field = programrun::namedIn(window, QStringLiteral("field"), property);
        QVERIFY(field);
        field->forceActiveFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_End);
        QTest::keyClick(window, Qt::Key_X);
        QTRY_VERIFY(state("propertiesChanged"));
        QQuickItem *save = nullptr;
        QTRY_VERIFY((save = named(QStringLiteral("saveButton"))));
        // It grows in: clicked once it stands still.
        QTRY_VERIFY([&] {
            for (QQuickItem *item = save; item; item = item->parentItem()) {
                if (item->scale() != 1.0 || item->opacity() < 1.0)
                    return false;
            }
            return std::exchange(last, save->mapRectToScene(save->boundingRect()))
                   == save->mapRectToScene(save->boundingRect());
        }());
        const QPoint at = save->mapToScene(QPointF(save->width() / 2, save->height() / 2)).toPoint();
        QVERIFY(playOnThePage.contains(at));
        QTest::mouseMove(window, at);
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        QTRY_VERIFY_WITH_TIMEOUT(state("saved") && !state("saving"), 30000);

        // The mouse's back button, the pointer where it was.
        QTest::mousePress(window, Qt::BackButton, {}, at);
        QTest::mouseRelease(window, Qt::BackButton, {}, at);
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QTRY_VERIFY(!named(QStringLiteral("tagEditorScreen")));
        QTRY_VERIFY(programrun::navigatorsIdle(window));
        QObject *shell = notifier.mediaLibraryShellRoute();
        QVERIFY(shell);
        QTRY_COMPARE(shell->property("nowPlayingBarShift").toReal(), 0.0);
        QTRY_VERIFY(named(QStringLiteral("navigationItem-albums")));
        // The bar's play button is not under the pointer, and shows no
        // tooltip; nor once the pointer has moved over the albums.
        QCOMPARE(named(QStringLiteral("stripPlayButton")), play);
        const auto playTips = [&] {
            QStringList texts;
            for (QObject *tip : shownToolTipsIn(window)) {
                const QString text = tip->property("text").toString();
                if (text == Localization::instance().PAUSE || text == Localization::instance().PLAY)
                    texts << text;
            }
            return texts;
        };
        QVERIFY(!play->mapRectToScene(play->boundingRect()).contains(at));
        QTRY_VERIFY2(playTips().isEmpty() && !play->property("hovered").toBool(), qPrintable(playTips().join(u' ')));
        QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 3));
        QTRY_VERIFY2(playTips().isEmpty() && !play->property("hovered").toBool(), qPrintable(playTips().join(u' ')));
        testsupport::waitFor(MediaPlayer::instance().pause());
    }

    void cleanupTestCase() { m_application.reset(); }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    MobileHooksRunTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "mobile_hooks_run_test.moc"
