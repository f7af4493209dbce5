// The library frame and the selection toolbar in a real window, over a real
// library of the fixture files and the real settings: the tab labels follow
// the language's case rule, a search (even an empty one) opens the search page
// and gives the field its focus back after the medium duration, and the
// toolbar stays out of the way (hidden, letting clicks through) while nothing
// is selected or a scan runs.

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/core/startup/application_shortcuts.h"
#include "app/localization/localization.h"
#include "app/state/selection.h"
#include "app/utils/library_chrome/library_chrome.h"
#include "app/ui/media_library/library_frame.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/media_library/track_menu_provider.h"
#include "app/ui/router/router.h"
#include "app/utils/window/tests/test_helpers.h"
#include "testing/library_covers.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QPointer>
#include <QtQuickTest/quicktest.h>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtPlugin>

#include <cmath>
#include <functional>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)

using namespace mediaplayertest;

namespace {

constexpr int kMedium = 400;
constexpr int kFast = 100;

// The frame over the whole window; the toolbar at the bottom left over an
// area that counts the clicks reaching it; a field that takes the focus away
// as the search page would.
const char *kScene = R"(
import QtQuick
import QtQuick.Window
import Sonarell.Ui

Window {
    width: 1024
    height: 600
    visible: true

    MediaLibraryScreen {
        objectName: "screen"
        anchors.fill: parent
        flickable: page
    }
    // Stands in for the shown page's scrolling view.
    Flickable {
        id: page
        objectName: "page"
        width: 100; height: 100
        contentHeight: 1000
        visible: false
    }
    TextInput {
        objectName: "elsewhere"
        x: 400; y: 300; width: 100; height: 20
    }
    MouseArea {
        objectName: "under"
        property int clicks: 0
        x: 0; y: 400; width: 600; height: 200
        onClicked: clicks++
    }
    SelectionToolbar {
        objectName: "toolbar"
        x: 16
        y: 480
    }
}
)";

medialibrary::Track fixtureTrack(const Environment &env, QChar letter)
{
    return *ApplicationMediaLibrary::instance().lookupTrack({env.files.value(letter)});
}

// The deepest visible item at a point of the scene, drawn last: for the
// failure messages of pointer tests.
QString topmostAt(QQuickItem *item, const QPointF &scenePoint)
{
    const auto children = item->childItems();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QQuickItem *child = *it;
        if (!child->isVisible() || child->opacity() <= 0)
            continue;
        if (child->contains(child->mapFromScene(scenePoint)) || child->childItems().size() > 0) {
            const QString inner = topmostAt(child, scenePoint);
            if (!inner.isEmpty())
                return inner;
            if (child->contains(child->mapFromScene(scenePoint)))
                return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(child->metaObject()->className()),
                                                       child->objectName());
        }
    }
    return {};
}

// What the window's overlay holds (its open popups), for the same messages.
QString overlayContents(QQuickWindow *window)
{
    QStringList names;
    for (QQuickItem *item : window->contentItem()->childItems()) {
        if (qstrcmp(item->metaObject()->className(), "QQuickOverlay") != 0)
            continue;
        for (QQuickItem *popup : item->childItems()) {
            QObject *owner = popup->parent() ? popup->parent() : popup;
            names << QStringLiteral("%1 \"%2\"%3%4 at %5,%6 %7x%8")
                         .arg(QString::fromLatin1(owner->metaObject()->className()), owner->objectName(),
                              popup->isVisible() ? QString() : QStringLiteral(" (hidden)"),
                              owner->property("modal").toBool() ? QStringLiteral(" modal") : QString())
                         .arg(popup->x())
                         .arg(popup->y())
                         .arg(popup->width())
                         .arg(popup->height());
        }
    }
    return names.join(QStringLiteral(", "));
}

// The menu open in the window's overlay, if any.
QObject *openMenu(QQuickWindow *window)
{
    for (QQuickItem *item : window->contentItem()->childItems()) {
        if (qstrcmp(item->metaObject()->className(), "QQuickOverlay") != 0)
            continue;
        for (QQuickItem *popup : item->childItems()) {
            QObject *owner = popup->parent();
            if (popup->isVisible() && owner && owner->inherits("QQuickPopup") && !owner->inherits("QQuickToolTip")
                && owner->property("opened").toBool())
                return owner;
        }
    }
    return nullptr;
}

} // namespace

class TestLibraryFrameView : public QObject
{
    Q_OBJECT

    Environment m_env;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

    // Walks the visual tree: a Repeater's delegates are items of the row
    // they sit in, not its QObject children.
    static QQuickItem *findItem(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *find(const char *name) const { return findItem(m_window->contentItem(), QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        m_env.setUp();
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        m_theme = makeTheme(0, 3, kMedium, kFast);
        Layouts::instance().setTheme(m_theme.get());
        QVERIFY(Router::instance().go(QStringLiteral("/media-library/albums")));
        // The frame's buttons over the library, as the application wires them.
        LibraryChrome::Dependencies chrome;
        chrome.library = &ApplicationMediaLibrary::instance();
        chrome.configuration = &Configuration::instance();
        LibraryChrome::instance().setDependencies(std::move(chrome));

        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->loadData(kScene);
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase()
    {
        m_engine.reset();
        Selection::instance().clear();
    }

    // Upper case under "en_US" only: another language keeps the labels as
    // its table writes them.
    void tabLabelsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("en_US") << "en_US" << QStringList{"ALBUMS", "TRACKS", "ARTISTS", "FOLDERS", "PLAYLISTS"};
        QTest::newRow("en_GB") << "en_GB" << QStringList{"Albums", "Tracks", "Artists", "Folders", "Playlists"};
    }
    void tabLabelsFollowTheLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, labels);
        Localization &localization = Localization::instance();
        auto restore = qScopeGuard([&localization] {
            testsupport::waitFor(localization.set(Localization::fallbackLanguage()));
        });
        const LocalizationData language = code == QStringLiteral("en_US")
            ? Localization::fallbackLanguage()
            : LocalizationData{.code = code, .name = QStringLiteral("English"), .country = QStringLiteral("United Kingdom")};
        testsupport::waitFor(localization.set(language));
        QCOMPARE(localization.current().code, code);
        const QStringList paths{"albums", "tracks", "artists", "folders", "playlists"};
        for (int i = 0; i < paths.size(); ++i) {
            auto *tab = find(qPrintable(QStringLiteral("libraryTab-") + paths.at(i)));
            QVERIFY2(tab, qPrintable(paths.at(i)));
            auto *label = findItem(tab, QStringLiteral("tabLabel"));
            QVERIFY(label);
            QCOMPARE(label->property("text").toString(), labels.at(i));
        }
        // The stored default leaves the genres out.
        QVERIFY(!find("libraryTab-genres"));
    }

    // Whichever tab is current, its heavy label keeps at least 20 px from
    // the next tab's label.
    void currentTabKeepsItsDistance()
    {
        const QStringList paths{"albums", "tracks", "artists", "folders", "playlists"};
        auto restore = qScopeGuard([] { (void)LibraryFrame::instance().selectTab(QStringLiteral("albums")); });
        for (int i = 0; i + 1 < paths.size(); ++i) {
            (void)LibraryFrame::instance().selectTab(paths.at(i));
            QTRY_COMPARE(LibraryFrame::instance().path(), paths.at(i));
            auto *tab = find(qPrintable(QStringLiteral("libraryTab-") + paths.at(i)));
            auto *next = find(qPrintable(QStringLiteral("libraryTab-") + paths.at(i + 1)));
            QVERIFY(tab && next);
            QQuickItem *heavy = findItem(tab, QStringLiteral("tabLabel"));
            QQuickItem *following = findItem(next, QStringLiteral("tabLabelLight"));
            QVERIFY(heavy && following);
            QTRY_COMPARE(heavy->opacity(), 1.0);
            const qreal end = heavy->mapToScene(QPointF(heavy->implicitWidth(), 0)).x();
            const qreal start = following->mapToScene(QPointF(0, 0)).x();
            QVERIFY2(start - end >= 20, qPrintable(QStringLiteral("%1: %2 px").arg(paths.at(i)).arg(start - end)));
        }
    }

    // All six tabs in the window's narrowest width (1024 px), under either
    // design: every label shows whole, clear of the search field, and a click
    // on it opens its tab.
    void everyTabReachableAtTheNarrowestWidth_data()
    {
        QTest::addColumn<int>("standard");
        QTest::newRow("Material 2") << 2;
        QTest::newRow("Material 3") << 3;
    }
    void everyTabReachableAtTheNarrowestWidth()
    {
        QFETCH(int, standard);
        QCOMPARE(m_window->width(), 1024);
        const MediaLibraryTabs stored = Configuration::instance().mediaLibraryVisibleTabs();
        std::unique_ptr<Theme> theme = makeTheme(0, standard, kMedium, kFast);
        Layouts::instance().setTheme(theme.get());
        ConfigurationChanges all;
        all.mediaLibraryVisibleTabs = MediaLibraryTabs{}; // none chosen: all six
        testsupport::waitFor(Configuration::instance().set(std::move(all)));
        LibraryFrame::instance().reloadTabs();
        auto restore = qScopeGuard([&] {
            Layouts::instance().setTheme(m_theme.get());
            ConfigurationChanges back;
            back.mediaLibraryVisibleTabs = stored;
            testsupport::waitFor(Configuration::instance().set(std::move(back)));
            LibraryFrame::instance().reloadTabs();
            (void)LibraryFrame::instance().selectTab(QStringLiteral("albums"));
        });
        QVERIFY(Router::instance().go(QStringLiteral("/media-library/albums")));
        const QStringList paths{"albums", "tracks", "artists", "genres", "folders", "playlists"};
        QTRY_VERIFY(find("libraryTab-playlists") && find("libraryTab-genres"));
        // The new tabs are placed in their row when the window next polishes.
        QVERIFY(QQuickTest::qWaitForPolish(m_window));
        auto *area = find("libraryTabArea");
        auto *field = find("librarySearchField");
        QVERIFY(area && field);
        QTRY_VERIFY(field->width() > 0);
        const QRectF shown = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
        const qreal fieldLeft = field->mapToScene(QPointF(0, 0)).x();
        for (const QString &path : paths) {
            auto *tab = find(qPrintable(QStringLiteral("libraryTab-") + path));
            QVERIFY2(tab, qPrintable(path));
            for (const char *name : {"tabLabel", "tabLabelLight"}) {
                QQuickItem *label = findItem(tab, QLatin1String(name));
                QVERIFY(label);
                const QRectF box = label->mapRectToScene(QRectF(0, 0, label->implicitWidth(), label->height()));
                QVERIFY2(shown.contains(box) && box.right() <= fieldLeft,
                         qPrintable(QStringLiteral("%1: label %2..%3, tabs shown up to %4, search field from %5")
                                        .arg(path).arg(box.left()).arg(box.right()).arg(shown.right()).arg(fieldLeft)));
            }
        }
        // Clicked from the last to the first: each opens its tab.
        for (auto it = paths.crbegin(); it != paths.crend(); ++it) {
            auto *tab = find(qPrintable(QStringLiteral("libraryTab-") + *it));
            QTest::mouseClick(m_window, Qt::LeftButton, {},
                              tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2)).toPoint());
            QTRY_COMPARE(LibraryFrame::instance().path(), *it);
        }
        // The field still shows its hint whole.
        searchHintFits();
    }

    // Submitting the empty field opens the search page with an empty query;
    // the field has the focus again once the medium duration has passed.
    void emptySearchRefocusesAfterMedium()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        auto *field = find("librarySearchField");
        auto *elsewhere = find("elsewhere");
        QVERIFY(field && elsewhere);
        field->forceActiveFocus();
        QVERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QString());

        // The clock starts before the key that starts the delay: started
        // after it, it missed whatever time the key's handling took (on a
        // busy machine, enough to measure the delay short).
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(m_window, Qt::Key_Return);
        QCOMPARE(router.location(), QStringLiteral("/media-library/search?query="));
        QCOMPARE(router.libraryPage()->query().value("query").toString(), QString());
        // The search page takes the focus for a moment.
        elsewhere->forceActiveFocus();
        QVERIFY(!field->hasActiveFocus());
        QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), 5000);
        // Timers may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= kMedium * 95 / 100, qPrintable(QString::number(clock.elapsed())));

        // The search icon searches with the field's text; the text is encoded.
        field->setProperty("text", QStringLiteral("a&b c"));
        auto *button = find("searchButton");
        QVERIFY(button);
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QCOMPARE(router.location(), QStringLiteral("/media-library/search?query=a%26b%20c"));
        QCOMPARE(router.libraryPage()->query().value("query").toString(), QStringLiteral("a&b c"));
    }

    // The bar's actions stay in the window; the button at the bottom right
    // rescans, or makes a playlist on the playlists tab; a scrolled page tints
    // the bar and brings the floating sort button, and a new tab starts
    // without either.
    void frameFollowsTabAndScroll()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        auto *screen = find("screen");
        auto *page = find("page");
        auto *settings = find("settingsButton");
        QVERIFY(screen && page && settings);
        QVERIFY(find("playFileOrUrlButton") && find("playFileOrUrlButton")->isVisible());
        QVERIFY(find("editTagsButton") && find("editTagsButton")->isVisible());
        QVERIFY(settings->isVisible());
        const QPointF right = settings->mapToScene(QPointF(settings->width(), 0));
        QVERIFY2(right.x() <= m_window->width() - 16 + 0.5, qPrintable(QString::number(right.x())));

        auto *refresh = find("refreshButton");
        auto *create = find("createPlaylistButton");
        QVERIFY(refresh && create);
        QVERIFY(refresh->isVisible());
        QVERIFY(!create->isVisible());
        const QPointF corner = refresh->mapToScene(QPointF(refresh->width(), refresh->height()));
        QCOMPARE(corner, QPointF(m_window->width() - 16, m_window->height() - 16));

        auto *sort = find("floatingSortCard");
        QVERIFY(sort);
        QVERIFY(!sort->isVisible());
        page->setProperty("contentY", 120);
        QVERIFY(screen->property("appBarScrolledUnder").toBool());
        QVERIFY(screen->property("floatingSortButtonVisible").toBool());
        QTRY_VERIFY(sort->isVisible());

        QVERIFY(LibraryFrame::instance().selectTab(QStringLiteral("playlists")));
        QVERIFY(!screen->property("appBarScrolledUnder").toBool());
        QVERIFY(!screen->property("floatingSortButtonVisible").toBool());
        QVERIFY(!refresh->isVisible());
        QVERIFY(create->isVisible());
        // The new current tab's heavy label fades in.
        auto *playlists = find("libraryTab-playlists");
        QVERIFY(playlists);
        QTRY_COMPARE(findItem(playlists, QStringLiteral("tabLabel"))->opacity(), 1.0);
        QTRY_COMPARE(findItem(playlists, QStringLiteral("tabLabelLight"))->opacity(), 0.0);
        QTRY_COMPARE(findItem(find("libraryTab-albums"), QStringLiteral("tabLabel"))->opacity(), 0.0);
        page->setProperty("contentY", 0);
    }

    // The tracks tab in the frame, scrolled to its end by the wheel: the last
    // row's menu button lies clear of the floating refresh button, so a
    // click anywhere on it opens the row's menu and starts no scan.
    void lastRowMenuClearOfTheRefreshButton()
    {
        QVERIFY(Router::instance().go(QStringLiteral("/media-library/tracks")));
        auto restore = qScopeGuard([] { (void)Router::instance().go(QStringLiteral("/media-library/albums")); });
        QQmlApplicationEngine engine;
        testsupport::useLibraryCovers(&engine);
        engine.loadData(R"(
import QtQuick
import QtQuick.Window
import Sonarell.Ui
import Sonarell.LibraryScreens

Window {
    width: 1024
    height: 360
    visible: true
    MediaLibraryScreen {
        anchors.fill: parent
        TracksScreen { objectName: "tracksTab"; anchors.fill: parent }
    }
}
)");
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        auto *tab = findItem(window->contentItem(), QStringLiteral("tracksTab"));
        auto *refresh = findItem(window->contentItem(), QStringLiteral("refreshButton"));
        QVERIFY(tab && refresh);
        QTRY_VERIFY(refresh->isVisible());
        QQuickItem *table = nullptr;
        QTRY_VERIFY((table = tab->property("table").value<QQuickItem *>()));
        const int count = int(ApplicationMediaLibrary::instance().trackCount());
        QTRY_COMPARE(table->property("itemCount").toInt(), count);
        QQuickItem *data = nullptr;
        QTRY_VERIFY((data = findItem(table, QStringLiteral("dataView"))));
        QTRY_VERIFY(data->property("contentHeight").toReal() > data->height());

        // The wheel over the table, until the view stands at its end.
        const QPointF over = data->mapToScene(QPointF(data->width() / 2, data->height() / 2));
        const auto end = [data] {
            return data->property("originY").toReal() + data->property("contentHeight").toReal() - data->height();
        };
        QDeadlineTimer deadline(30000);
        while (data->property("contentY").toReal() < end() - 0.5 && !deadline.hasExpired()) {
            QWheelEvent wheel(over, window->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(window, &wheel);
            QTest::qWait(100);
        }
        QTRY_VERIFY(std::abs(data->property("contentY").toReal() - end()) < 0.5 && !data->property("moving").toBool());

        // The menu button of the last row: the lowest one shown (looked up
        // anew before each click, as the table may lay its rows out again).
        QQuickItem *menuView = findItem(table, QStringLiteral("menuView"));
        QVERIFY(menuView);
        const auto lastButton = [menuView] {
            QQuickItem *last = nullptr;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (item->objectName() == QStringLiteral("rowMenuButton") && item->isVisible()) {
                    if (!last || item->mapToScene(QPointF(0, 0)).y() > last->mapToScene(QPointF(0, 0)).y())
                        last = item;
                }
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(menuView);
            return last;
        };
        QTRY_VERIFY(lastButton());
        {
            QQuickItem *last = lastButton();
            const QRectF button = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
            QVERIFY2(button.bottom() <= menuView->mapToScene(QPointF(0, menuView->height())).y(),
                     "the last row's menu button is cut by the view's edge");
        }
        // Its centre, the middle of its foot and its lower right corner.
        const auto pointOn = [](QQuickItem *last, int which) {
            const QRectF button = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
            if (which == 0)
                return button.center();
            if (which == 1)
                return QPointF(button.center().x(), button.bottom() - 3);
            return QPointF(button.right() - 3, button.bottom() - 3);
        };
        for (int which = 0; which < 3; ++which) {
            // The pointer goes over the button, which goes down and up: a row
            // menu opens, and the refresh button hears nothing. (The menu is
            // looked for in the window's overlay, since the table may hold
            // more than one button at that row while it lays rows out.)
            QQuickItem *last = nullptr;
            QTRY_VERIFY((last = lastButton()));
            const QPointF point = pointOn(last, which);
            QTest::mouseMove(window, point.toPoint() - QPoint(8, 0));
            QTest::mouseMove(window, point.toPoint());
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, point.toPoint());
            QVERIFY2(LibraryChrome::instance().refreshAvailable(),
                     qPrintable(QStringLiteral("the refresh button took the click at %1,%2").arg(point.x()).arg(point.y())));
            QPointer<QObject> menu;
            QTRY_VERIFY2_WITH_TIMEOUT((menu = openMenu(window)),
                                      qPrintable(QStringLiteral("no row menu opened by a click at %1,%2 (point %3, "
                                                                "topmost there: %4; overlay: %5)")
                                                     .arg(point.x()).arg(point.y()).arg(which)
                                                     .arg(topmostAt(window->contentItem(), point))
                                                     .arg(overlayContents(window))),
                                      20000);
            QMetaObject::invokeMethod(menu, "close");
            QTRY_VERIFY_WITH_TIMEOUT(!menu || !menu->property("visible").toBool(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(!openMenu(window), 20000);
        }
    }

    // The search page shows no refresh button over its results.
    void noRefreshButtonOverSearchResults()
    {
        auto *refresh = find("refreshButton");
        QVERIFY(refresh);
        QVERIFY(Router::instance().go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(refresh->isVisible());
        LibraryFrame::instance().search(QStringLiteral("tone"));
        QTRY_COMPARE(LibraryFrame::instance().path(), QStringLiteral("search"));
        QTRY_VERIFY(!refresh->isVisible());
        QVERIFY(Router::instance().go(QStringLiteral("/media-library/albums")));
        QTRY_VERIFY(refresh->isVisible());
    }

    // A re-sort builds the albums grid anew (a new scrolling view, at its
    // top): the floating sort button and the bar's tint follow the new
    // view's offset instead of staying as the old grid left them.
    void floatingSortFollowsAReplacedView()
    {
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        auto *screen = find("screen");
        QVERIFY(screen);
        QTRY_VERIFY(screen->property("flickable").value<QObject *>());
        QObject *grid = screen->property("flickable").value<QObject *>();
        grid->setProperty("contentY", 120);
        QTRY_VERIFY(screen->property("floatingSortButtonVisible").toBool());
        QQmlComponent component(qmlEngine(screen));
        component.setData("import QtQuick\nFlickable { width: 100; height: 100; contentHeight: 400 }", QUrl());
        std::unique_ptr<QObject> fresh(component.create());
        QVERIFY2(fresh, qPrintable(component.errorString()));
        screen->setProperty("flickable", QVariant::fromValue(fresh.get()));
        QTRY_VERIFY(!screen->property("floatingSortButtonVisible").toBool());
        QVERIFY(!screen->property("appBarScrolledUnder").toBool());
        // Scrolling the new view brings the button back.
        fresh->setProperty("contentY", 50);
        QTRY_VERIFY(screen->property("floatingSortButtonVisible").toBool());
        // The frame's own binding takes the page's view again.
        grid->setProperty("contentY", 0);
        screen->setProperty("flickable", QVariant::fromValue(grid));
        QTRY_VERIFY(!screen->property("floatingSortButtonVisible").toBool());
    }

    // A screen hands its emptiness check to the menu as a QML function: after
    // a tag refresh took the track out, a true answer pops back to the tab,
    // and the track is read in again.
    void qmlPopConditionAfterRefresh_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("pops");
        QTest::newRow("true") << "() => true" << true;
        QTest::newRow("false") << "() => false" << false;
        QTest::newRow("nothing") << "() => undefined" << false;
        QTest::newRow("throws") << "() => { throw new Error(\"no\") }" << false;
        QTest::newRow("promise of true") << "() => new Promise(resolve => Qt.callLater(() => resolve(true)))" << true;
        QTest::newRow("promise of false") << "() => new Promise(resolve => Qt.callLater(() => resolve(false)))" << false;
        QTest::newRow("rejected promise") << "() => Promise.reject(new Error(\"no\"))" << false;
    }
    void qmlPopConditionAfterRefresh()
    {
        QFETCH(QString, condition);
        QFETCH(bool, pops);
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        Router &router = Router::instance();
        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        const medialibrary::Album album = library.albums().first();
        testsupport::waitFor(LibraryNavigation::navigateToAlbum(library, {album.album(), album.albumArtist(), album.year()}));
        QCOMPARE(router.location(), QStringLiteral("/media-library/album"));

        QQmlComponent component(m_engine.get());
        component.setData(QStringLiteral("import Sonarell.Ui\nTrackMenuProvider { recursivelyPopNavigatorOnDeleteIf: %1 }")
                              .arg(condition).toUtf8(), QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *provider = qobject_cast<TrackMenuProvider *>(object.get());
        QVERIFY(provider);
        const QString file = m_env.files.value('B');
        provider->setUri(file);
        QCOMPARE(provider->uri(), file);
        testsupport::waitFor(provider->run(int(TrackMenuProvider::Action::refresh)));
        QCOMPARE(router.location(), pops ? QStringLiteral("/media-library/albums") : QStringLiteral("/media-library/album"));
        QVERIFY(library.lookupTrack({file}));
    }

    // The scan card shows while the library refreshes: a spinning ring and
    // DISCOVERING_FILES while the count is unknown, then the count on a
    // determinate ring (a total of 0 shown as 1); it lets clicks through once
    // the scan is over.
    void refreshIndicatorFollowsTheScan()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        const std::optional<qint64> done = library.done();
        const qint64 total = library.total();
        auto restore = qScopeGuard([&library, done, total] {
            library.progress(done, total, false);
            testsupport::waitFor(library.notify());
        });
        auto *card = find("desktopRefreshIndicator");
        auto *text = find("refreshText");
        auto *ring = find("refreshRing");
        QVERIFY(card && text && ring);
        QVERIFY(!card->isVisible());
        QCOMPARE(card->mapToScene(QPointF(0, card->height())), QPointF(16, m_window->height() - 16));

        struct Step
        {
            std::optional<qint64> done;
            qint64 total;
            QString text;
            QVariant value;
        };
        const QList<Step> steps{
            {std::nullopt, 0, QStringLiteral("Discovering files…"), QVariant()},
            {0, 0, QStringLiteral("Added 0 of 1 files"), QVariant(0.0)},
            {3, 10, QStringLiteral("Added 3 of 10 files"), QVariant(0.3)},
        };
        for (const Step &step : steps) {
            library.progress(step.done, step.total, true);
            testsupport::waitFor(library.notify());
            QCOMPARE(text->property("text").toString(), step.text);
            QCOMPARE(ring->property("indeterminate").toBool(), !step.value.isValid());
            if (step.value.isValid())
                QCOMPARE(ring->property("value").toDouble(), step.value.toDouble());
        }
        QTRY_COMPARE(card->opacity(), 1.0);
        QVERIFY(card->isVisible());

        library.progress(done, total, false);
        testsupport::waitFor(library.notify());
        QTRY_COMPARE(card->opacity(), 0.0);
        QVERIFY(!card->isVisible());
    }

    // Without a limit all six actions are buttons and MORE is absent; with
    // a limit of 3 the rest (add to now playing, add to playlist, delete) are
    // listed by MORE's menu.
    void toolbarLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("more");
        QTest::newRow("desktop") << -1 << 6 << QStringList{};
        QTest::newRow("limit 3") << 3 << 3 << QStringList{"ADD_TO_NOW_PLAYING", "ADD_TO_PLAYLIST", "DELETE"};
    }
    void toolbarLimit()
    {
        QFETCH(int, limit);
        QFETCH(int, buttons);
        QFETCH(QStringList, more);
        for (QString &key : more)
            key = Localization::instance().property(qPrintable(key)).toString();
        QQmlComponent component(m_engine.get());
        component.setData(QStringLiteral("import Sonarell.Ui\nSelectionToolbar { animate: false; limit: %1 }")
                              .arg(limit).toUtf8(), QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *toolbar = qobject_cast<QQuickItem *>(object.get());
        toolbar->setParentItem(m_window->contentItem());
        toolbar->setPosition(QPointF(400, 80));
        auto restore = qScopeGuard([] { Selection::instance().clear(); });
        Selection::instance().set({fixtureTrack(m_env, 'A')});
        QTRY_COMPARE(toolbar->opacity(), 1.0);
        for (int i = 0; i < 6; ++i) {
            QQuickItem *button = findItem(toolbar, QStringLiteral("selectionAction%1").arg(i));
            QCOMPARE(button != nullptr, i < buttons);
        }
        QQuickItem *moreButton = findItem(toolbar, QStringLiteral("selectionMore"));
        QVERIFY(moreButton);
        QCOMPARE(moreButton->isVisible(), !more.isEmpty());
        if (more.isEmpty())
            return;
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          moreButton->mapToScene(QPointF(moreButton->width() / 2, moreButton->height() / 2)).toPoint());
        QObject *menu = object->findChild<QObject *>(QStringLiteral("selectionMoreMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(menu->property("count").toInt(), more.size());
        QStringList labels;
        for (int i = 0; i < more.size(); ++i) {
            QQuickItem *item = nullptr;
            QVERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i)));
            QVERIFY(item);
            labels << item->property("text").toString();
        }
        QVERIFY2(labels == more, qPrintable(labels.join(QStringLiteral(" | "))));
    }

    // The keyboard shortcut's focus action lands in the search field.
    void focusShortcutTargetsTheField()
    {
        auto *field = find("librarySearchField");
        auto *elsewhere = find("elsewhere");
        QVERIFY(field && elsewhere);
        elsewhere->forceActiveFocus();
        QVERIFY(!field->hasActiveFocus());
        ApplicationShortcutActions actions(m_window);
        actions.focusSearch();
        QVERIFY(field->hasActiveFocus());
    }

    // The toolbar takes clicks only while tracks are selected and no scan
    // runs; otherwise it is invisible and the clicks reach what lies below.
    void toolbarHiddenLetsClicksThrough_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("scanning");
        QTest::newRow("nothing selected") << false << false;
        QTest::newRow("selected") << true << false;
        QTest::newRow("selected while scanning") << true << true;
        QTest::newRow("nothing selected while scanning") << false << true;
    }
    void toolbarHiddenLetsClicksThrough()
    {
        QFETCH(bool, selected);
        QFETCH(bool, scanning);
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QVERIFY(!library.refreshing());
        const std::optional<qint64> done = library.done();
        const qint64 total = library.total();
        auto restore = qScopeGuard([&library, done, total] {
            library.progress(done, total, false);
            testsupport::waitFor(library.notify());
            Selection::instance().clear();
        });
        auto *toolbar = find("toolbar");
        auto *under = find("under");
        auto *clear = find("clearSelection");
        QVERIFY(toolbar && under && clear);
        // Hidden to start with.
        QTRY_COMPARE(toolbar->opacity(), 0.0);
        QVERIFY(!toolbar->isVisible());

        const QList<medialibrary::Track> tracks{fixtureTrack(m_env, 'A'), fixtureTrack(m_env, 'C')};
        if (scanning) {
            // What a scan publishes while it discovers the files.
            library.progress(std::nullopt, 0, true);
            testsupport::waitFor(library.notify());
            QVERIFY(library.refreshing());
        }
        if (selected)
            Selection::instance().set(tracks);
        const bool shown = selected && !scanning;
        // Past the fade (the fast duration), the opacity has settled.
        QTest::qWait(kFast * 3);
        QCOMPARE(toolbar->opacity(), shown ? 1.0 : 0.0);
        QCOMPARE(toolbar->isVisible(), shown);

        const int before = under->property("clicks").toInt();
        const QPoint target = clear->mapToScene(QPointF(clear->width() / 2, clear->height() / 2)).toPoint();
        QVERIFY(under->contains(under->mapFromScene(target)));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, target);
        QCOMPARE(under->property("clicks").toInt(), before + (shown ? 0 : 1));
        // Only a click on the shown toolbar's clear button empties the
        // selection.
        QCOMPARE(Selection::instance().count(), selected && !shown ? 2 : 0);

        if (scanning && selected) {
            // The scan ends: the toolbar comes back over the same selection.
            library.progress(done, total, false);
            testsupport::waitFor(library.notify());
            QTRY_COMPARE(toolbar->opacity(), 1.0);
            QVERIFY(toolbar->isVisible());
            QCOMPARE(Selection::instance().count(), 2);
        }
    }

    // The empty search field's hint reads whole: it fits the text area.
    void searchHintFits()
    {
        auto *field = find("librarySearchField");
        QVERIFY(field);
        const QString hint = field->property("placeholderText").toString();
        QVERIFY(!hint.isEmpty());
        const QFontMetricsF metrics(field->property("font").value<QFont>());
        const qreal room = field->width() - field->property("leftPadding").toReal()
                           - field->property("rightPadding").toReal();
        QVERIFY2(metrics.horizontalAdvance(hint) <= room,
                 qPrintable(QStringLiteral("%1: %2 > %3").arg(hint).arg(metrics.horizontalAdvance(hint)).arg(room)));
    }
};

int main(int argc, char **argv)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    TestLibraryFrameView test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_library_frame_view.moc"
