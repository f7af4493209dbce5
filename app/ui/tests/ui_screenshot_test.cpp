// Pictures of the window on a real X server: the splash view (the product's
// colour with the logo in the middle) and the error view (dark, the error's
// text as written). Saved as PNG files in the build folder's "screenshots".

#include "app/core/media_library/application_media_library.h"
#include "app/ui/media_library/library_frame.h"
#include "app/ui/router/router.h"
#include "app/ui/sonarell/app_view.h"
#include "app/state/selection.h"
#include "app/localization/localization.h"
#include "layouts/src/theme/theme.h"
#include "layouts/src/utils/layouts.h"
#include "platform/async.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)

namespace {

using testsupport::screenshotPath;

bool near(QRgb a, QRgb b, int tolerance = 6)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

class UiScreenshotTest : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;

    QImage grab(const QString &name)
    {
        QTest::qWait(300); // a few frames for images and fonts
        QImage image = m_window->grabWindow();
        image.save(screenshotPath(name));
        return image;
    }

private slots:
    void initTestCase()
    {
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        m_engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Sonarell/Ui/sonarell/Main.qml")));
        QCOMPARE(m_engine.rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
        QVERIFY(m_window);
        m_window->resize(1024, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void splash()
    {
        AppView::instance().showSplash();
        const QImage image = grab(QStringLiteral("splash.png"));
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1024, 600));
        const qreal ratio = image.devicePixelRatio();
        // The surface in the product's colour, corners included.
        QVERIFY(near(image.pixel(5, 5), qRgb(0x62, 0x00, 0xea)));
        QVERIFY(near(image.pixel(image.width() - 5, image.height() - 5), qRgb(0x62, 0x00, 0xea)));
        // The logo, 196 wide, in the middle: its white ring left and right of
        // the centre, nothing of it 110 px away.
        const int cx = image.width() / 2, cy = image.height() / 2;
        QVERIFY(near(image.pixel(cx - int(81 * ratio), cy), qRgb(255, 255, 255), 40));
        QVERIFY(near(image.pixel(cx + int(81 * ratio), cy), qRgb(255, 255, 255), 40));
        QVERIFY(near(image.pixel(cx - int(110 * ratio), cy), qRgb(0x62, 0x00, 0xea)));
    }

    // The root view in the default light theme: the library's first tab.
    void rootView()
    {
        Router::instance().go(QStringLiteral("/media-library/albums"));
        AppView::instance().showRoot();
        const QImage image = grab(QStringLiteral("root-view.png"));
        auto *root = m_window->findChild<QObject *>(QStringLiteral("sonarellRoot"));
        QVERIFY(root);
        // A light page; the placeholder's title in dark text in the middle.
        QVERIFY(qGray(image.pixel(5, image.height() - 5)) > 230);
        int dark = 0;
        for (int y = image.height() / 2 - 60; y < image.height() / 2 + 20; ++y) {
            for (int x = image.width() / 2 - 200; x < image.width() / 2 + 200; ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        }
        QVERIFY2(dark > 50, qPrintable(QString::number(dark)));
    }

    // The library frame: the selection toolbar floats 16 from the left and
    // the now-playing bar's height + 16 from the bottom while tracks are
    // selected; the top bar takes a tint once the page has scrolled.
    void libraryFrame()
    {
        Router::instance().go(QStringLiteral("/media-library/albums"));
        AppView::instance().showRoot();
        auto *toolbar = m_window->findChild<QQuickItem *>(QStringLiteral("selectionToolbar"));
        auto *home = m_window->findChild<QQuickItem *>(QStringLiteral("homeShell"));
        auto *screen = m_window->findChild<QQuickItem *>(QStringLiteral("mediaLibraryScreen"));
        auto *topBar = m_window->findChild<QQuickItem *>(QStringLiteral("libraryTopBar"));
        QVERIFY(toolbar && home && screen && topBar);
        QVERIFY(!toolbar->isVisible());
        QCOMPARE(toolbar->opacity(), 0.0);

        Selection::instance().set({medialibrary::Track(medialibrary::Track::Fields{.uri = QStringLiteral("/m/a.flac"), .title = QStringLiteral("A")})});
        QTRY_COMPARE(toolbar->opacity(), 1.0);
        const qreal barHeight = home->property("nowPlayingBarHeight").toReal();
        QVERIFY(barHeight > 0);
        const QPointF origin = toolbar->mapToScene(QPointF(0, 0));
        QCOMPARE(origin.x(), 16.0);
        QCOMPARE(origin.y() + toolbar->height(), m_window->height() - barHeight - 16);
        QImage image = grab(QStringLiteral("library-selection.png"));
        const qreal ratio = image.devicePixelRatio();
        // The toolbar's card is drawn in the scheme's primary colour.
        const QPoint inCard(int(20 * ratio), int((origin.y() + 28) * ratio));
        QVERIFY(qGray(image.pixel(inCard)) < 200);

        // A page that scrolls: the bar tints (a theme whose bar has a tint
        // other than its background, as Material 3 themes have).
        Theme *previous = Layouts::instance().theme();
        ThemeData data = previous->data();
        data.appBar.backgroundColor = QColor(Qt::white);
        data.appBar.surfaceTintColor = QColor(0x67, 0x50, 0xa4);
        Theme tinted(data);
        Layouts::instance().setTheme(&tinted);
        auto restore = qScopeGuard([previous] { Layouts::instance().setTheme(previous); });
        image = grab(QStringLiteral("library-unscrolled.png"));
        const QPoint inBar(int(m_window->width() / 2 * ratio), int(20 * ratio));
        const QRgb before = image.pixel(inBar);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nFlickable { width: 100; height: 100; contentHeight: 1000 }", QUrl());
        std::unique_ptr<QObject> flickable(component.create());
        QVERIFY(flickable);
        screen->setProperty("flickable", QVariant::fromValue(flickable.get()));
        flickable->setProperty("contentY", 120);
        QTRY_VERIFY(screen->property("appBarScrolledUnder").toBool());
        image = grab(QStringLiteral("library-scrolled.png"));
        // 8 % toward the tint: #F3F1F8 from white.
        QVERIFY2(near(before, qRgb(255, 255, 255), 2), qPrintable(QColor(before).name()));
        QVERIFY2(near(image.pixel(inBar), qRgb(0xf3, 0xf1, 0xf8), 2), qPrintable(QColor(image.pixel(inBar)).name()));
        screen->setProperty("flickable", QVariant());
        Selection::instance().clear();
        QTRY_COMPARE(toolbar->opacity(), 0.0);
    }

    // With no tracks in the library the page gives way to the banner: our
    // picture, the title and the button to the settings.
    void emptyLibraryShowsBanner()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Music"))));
        ApplicationMediaLibrary::Options options;
        options.cache = dir.filePath(QStringLiteral("cache"));
        options.directories = {dir.filePath(QStringLiteral("Music"))};
        testsupport::waitFor(ApplicationMediaLibrary::ensureInitialized(options));
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!library.refreshing() && !library.scanning(), 30000);
        LibraryFrame::instance().reloadTabs();
        Router::instance().go(QStringLiteral("/media-library/tracks"));
        AppView::instance().showRoot();
        QTRY_VERIFY(m_window->findChild<QQuickItem *>(QStringLiteral("mediaLibraryNoItemsBanner")));
        auto *banner = m_window->findChild<QQuickItem *>(QStringLiteral("mediaLibraryNoItemsBanner"));
        QTRY_VERIFY(banner->isVisible());
        auto *page = m_window->findChild<QQuickItem *>(QStringLiteral("libraryPageArea"));
        QVERIFY(page && !page->isVisible());
        auto *picture = m_window->findChild<QQuickItem *>(QStringLiteral("bannerPicture"));
        QVERIFY(picture && picture->property("loaded").toBool());
        const QImage image = grab(QStringLiteral("library-empty.png"));
        // The picture's purple shows above the middle.
        const qreal ratio = image.devicePixelRatio();
        const QPointF centre = picture->mapToScene(QPointF(picture->width() / 2, picture->height() / 2));
        int purple = 0;
        for (int y = int((centre.y() - 60) * ratio); y < int((centre.y() + 60) * ratio); ++y) {
            for (int x = int((centre.x() - 60) * ratio); x < int((centre.x() + 60) * ratio); ++x) {
                const QColor c = image.pixelColor(x, y);
                purple += c.blue() > 200 && c.red() < 140 && c.green() < 80;
            }
        }
        QVERIFY2(purple > 100, qPrintable(QString::number(purple)));

        // While a scan still looks for tracks, the page stays and the banner
        // waits; it comes back when the scan found nothing.
        QList<bool> bannerWhileRefreshing;
        QList<bool> pageWhileRefreshing;
        const QMetaObject::Connection watching =
            connect(&library, &ApplicationMediaLibrary::refreshingChanged, this, [&] {
                if (!library.refreshing())
                    return;
                auto *loader = m_window->findChild<QQuickItem *>(QStringLiteral("noItemsLoader"));
                bannerWhileRefreshing << (!loader || loader->property("active").toBool());
                pageWhileRefreshing << page->isVisible();
            });
        platform::runDetached(library.refresh(), QStringLiteral("test: refresh"));
        QTRY_VERIFY_WITH_TIMEOUT(!bannerWhileRefreshing.isEmpty() && !library.refreshing(), 30000);
        disconnect(watching);
        QVERIFY2(!bannerWhileRefreshing.contains(true), "the banner showed while the scan ran");
        QVERIFY2(!pageWhileRefreshing.contains(false), "the page was hidden while the scan ran");
        QTRY_VERIFY(m_window->findChild<QQuickItem *>(QStringLiteral("mediaLibraryNoItemsBanner")));
        QVERIFY(!page->isVisible());
        library.dispose();
    }

    void errorView()
    {
        // A long path in the exception's line: it wraps within the page.
        const QString exception = QStringLiteral("std::runtime_error: <b>no library</b> & <i>more</i> in ")
                                  + QStringLiteral("/music").repeated(120);
        AppView::instance().showError(exception,
                                      QStringLiteral("Start-up step \"library\"\n#0 ./sonarell(main+0x20) [0x1234]"));
        const QImage image = grab(QStringLiteral("error-view.png"));
        const qreal ratio = image.devicePixelRatio();
        // Dark page, a lighter bar on top.
        QVERIFY(near(image.pixel(image.width() - 5, image.height() - 5), qRgb(0x12, 0x12, 0x12)));
        QVERIFY(near(image.pixel(image.width() - 5, int(30 * ratio)), qRgb(0x27, 0x27, 0x27), 10));
        // Some light text below the bar.
        int light = 0;
        for (int y = int(64 * ratio); y < int(300 * ratio); ++y) {
            for (int x = 0; x < int(600 * ratio); ++x)
                light += qGray(image.pixel(x, y)) > 160;
        }
        QVERIFY2(light > 200, qPrintable(QString::number(light)));
        auto *text = m_window->findChild<QObject *>(QStringLiteral("exceptionText"));
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), exception);
        QVERIFY(text->property("lineCount").toInt() > 1);
        QVERIFY(text->property("width").toReal() <= m_window->width());
    }
};

int main(int argc, char **argv)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    UiScreenshotTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ui_screenshot_test.moc"
