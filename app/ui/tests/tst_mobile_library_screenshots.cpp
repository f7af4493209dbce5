// Pictures of the library under the mobile layout at 412 × 915 on a real X
// server, light and dark, Material 2 and 3: each tab with its header and the
// navigation bar, an album page and the folder picker. Saved as PNG files in
// the build folder (mobile-library-*.png) to be looked at; the checks are
// colours that only a drawn view gives.

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/state/theme_notifier.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/router/router.h"
#include "app/utils/library_chrome/library_chrome.h"
#include "layouts/src/theme/m3_theme.h"
#include "layouts/src/utils/layouts.h"
#include "testing/library_covers.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <functional>
#include <cmath>

using namespace mediaplayertest;

namespace {

const char *kScene = R"(
import QtQuick
import QtQuick.Window
import Sonarell.Layouts
import Sonarell.Ui

// Painted as the program's window is: in the theme's scaffold colour.
Window {
    width: 412
    height: 915
    visible: true
    color: Layouts.theme.scaffoldBackgroundColor
    Sonarell {
        anchors.fill: parent
    }
}
)";

std::unique_ptr<Theme> mobileTheme(int standard, bool dark)
{
    ThemeBuildContext context;
    AnimationDuration durations;
    durations.fast = std::chrono::milliseconds(0);
    durations.medium = std::chrono::milliseconds(0);
    durations.slow = std::chrono::milliseconds(0);
    const ThemeMode mode = dark ? ThemeMode::dark : ThemeMode::light;
    ThemeData data = standard == 3
        ? createM3Theme(durations, ThemeNotifier::defaultDarkColorSchemeM3(), ThemeNotifier::defaultLightColorSchemeM3(),
                        mode, context)
        : createM2Theme(QColor::fromRgba(0xFF651FFF), context, mode, durations);
    data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant::mobile};
    data.extensions.materialStandard = MaterialStandard{standard};
    return std::make_unique<Theme>(std::move(data));
}

bool near(QColor a, QColor b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestMobileLibraryScreenshots : public QObject
{
    Q_OBJECT

    Environment m_env;
    std::vector<std::unique_ptr<Theme>> m_themes;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

    static QQuickItem *findItem(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name && item->isVisible())
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findItem(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *find(const char *name) const { return findItem(m_window->contentItem(), QLatin1String(name)); }

    QImage shoot(const QString &name)
    {
        // Two frames, so that what changed is drawn.
        QTest::qWait(150);
        m_window->requestUpdate();
        QTest::qWait(150);
        QImage image = m_window->grabWindow();
        const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath());
        image.save(QDir(folder).filePath(QStringLiteral("mobile-library-%1.png").arg(name)));
        return image;
    }

private slots:
    void initTestCase()
    {
        m_env.setUp();
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        LibraryChrome::Dependencies chrome;
        chrome.library = &ApplicationMediaLibrary::instance();
        chrome.configuration = &Configuration::instance();
        LibraryChrome::instance().setDependencies(std::move(chrome));
        m_themes.push_back(mobileTheme(2, false));
        Layouts::instance().setTheme(m_themes.back().get());
        QVERIFY(Router::instance().go(QStringLiteral("/media-library/albums")));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        testsupport::useLibraryCovers(m_engine.get());
        m_engine->loadData(kScene);
        QCOMPARE(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase() { m_engine.reset(); }

    void screens_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<bool>("dark");
        QTest::newRow("m2-light") << 2 << false;
        QTest::newRow("m2-dark") << 2 << true;
        QTest::newRow("m3-light") << 3 << false;
        QTest::newRow("m3-dark") << 3 << true;
    }
    void screens()
    {
        QFETCH(int, standard);
        QFETCH(bool, dark);
        m_themes.push_back(mobileTheme(standard, dark));
        Theme *theme = m_themes.back().get();
        Layouts::instance().setTheme(theme);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        Router &router = Router::instance();

        for (const QString &tab : {QStringLiteral("albums"), QStringLiteral("tracks"), QStringLiteral("artists"),
                                   QStringLiteral("genres"), QStringLiteral("folders"), QStringLiteral("playlists")}) {
            QVERIFY(router.go(QStringLiteral("/media-library/") + tab));
            QTRY_VERIFY(find("mobileNavigationBar"));
            const QImage image = shoot(tag + QLatin1Char('-') + tab);
            // Each album tile's cover reaches both sides of its card: the
            // pixels just inside the tile's edges, half way down the cover,
            // are the cover's (not the background's, nor the card's).
            if (tab == QStringLiteral("albums")) {
                QList<QQuickItem *> tiles;
                std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                    if (item->objectName() == QStringLiteral("albumGridTile") && item->isVisible())
                        tiles << item;
                    for (QQuickItem *child : item->childItems())
                        walk(child);
                };
                walk(m_window->contentItem());
                QVERIFY(!tiles.isEmpty());
                for (QQuickItem *tile : std::as_const(tiles)) {
                    const QRectF rect = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
                    const int y = int(rect.top() + tile->width() / 2);
                    const QColor left = image.pixelColor(int(rect.left()) + 2, y);
                    const QColor right = image.pixelColor(int(std::ceil(rect.right())) - 3, y);
                    const QColor inLeft = image.pixelColor(int(rect.left()) + 12, y);
                    const QColor inRight = image.pixelColor(int(rect.right()) - 12, y);
                    QVERIFY2(near(left, inLeft) && near(right, inRight),
                             qPrintable(QStringLiteral("tile at %1..%2: edges %3 %4, cover %5 %6")
                                            .arg(rect.left()).arg(rect.right()).arg(left.name(), right.name(),
                                                                                    inLeft.name(), inRight.name())));
                }
            }
            // The navigation bar's surface at the bottom: the primary colour
            // under Material 2, the navigation bar's or the surface colour
            // under Material 3.
            QQuickItem *bar = find("mobileNavigationBar");
            const QColor expected = bar->property("background").value<QColor>();
            const QColor seen = image.pixelColor(2, image.height() - 3);
            QVERIFY2(near(seen, expected), qPrintable(tab + QLatin1Char(' ') + seen.name() + QLatin1String(" vs ") + expected.name()));
            if (tab != QStringLiteral("playlists"))
                QTRY_VERIFY(find("mobileLibraryHeader") || find("mobileCountText"));
        }

        QVERIFY(router.go(QStringLiteral("/media-library/albums")));
        const medialibrary::Album album = ApplicationMediaLibrary::instance().albums().first();
        testsupport::waitFor(LibraryNavigation::navigateToAlbum(ApplicationMediaLibrary::instance(),
                                                                {album.album(), album.albumArtist(), album.year()}));
        QTRY_VERIFY(find(standard == 3 ? "m3mobile" : "m2mobile"));
        QTRY_VERIFY(!find("mobileNavigationBar"));
        const QImage page = shoot(tag + QStringLiteral("-album"));
        // Material 2: the header's band in the album's first palette colour
        // (or the app bar's colour without one), below the hero.
        QQuickItem *header = find("heroHeader");
        QVERIFY(header);
        const QColor band = header->property("color").value<QColor>();
        QQuickItem *details = find("detailsBand");
        if (details) {
            const QPointF corner = details->mapToScene(QPointF(details->width() - 4, details->height() - 4));
            QVERIFY2(near(page.pixelColor(corner.toPoint()), band),
                     qPrintable(page.pixelColor(corner.toPoint()).name() + QLatin1String(" vs ") + band.name()));
        }

        // Over a white picture the white app-bar icons lie on dark discs:
        // the back arrow's white against the disc beside it is 3:1 or more.
        {
            QQuickItem *cover = find("albumCover");
            QVERIFY(cover);
            QImage white(64, 64, QImage::Format_RGB32);
            white.fill(Qt::white);
            const QString file = QDir(m_env.dir.path()).filePath(QStringLiteral("white.png"));
            QVERIFY(white.save(file));
            cover->setProperty("source", QUrl::fromLocalFile(file));
            QTRY_COMPARE(cover->property("status").toInt(), 1);
            QQuickItem *back = find("backButton");
            QVERIFY(back);
            const QImage shot = shoot(tag + QStringLiteral("-album-white"));
            const QPointF centre = back->mapToScene(QPointF(back->width() / 2, back->height() / 2));
            // The lightest pixel of the arrow, and the disc 17 px to the
            // right of the centre (outside the 24 px glyph, inside the disc).
            QColor ink(Qt::black);
            for (int dy = -10; dy <= 10; ++dy) {
                for (int dx = -10; dx <= 10; ++dx) {
                    const QColor c = shot.pixelColor(centre.toPoint() + QPoint(dx, dy));
                    if (c.lightnessF() > ink.lightnessF())
                        ink = c;
                }
            }
            const QColor ground = shot.pixelColor(centre.toPoint() + QPoint(17, 0));
            const auto luminance = [](const QColor &c) {
                const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
                return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
            };
            const double ratio = (std::max(luminance(ink), luminance(ground)) + 0.05)
                / (std::min(luminance(ink), luminance(ground)) + 0.05);
            QVERIFY2(ratio >= 3.0, qPrintable(ink.name() + QLatin1String(" on ") + ground.name() + QLatin1String(": ")
                                               + QString::number(ratio, 'f', 2)));
        }

        // 360 wide and short enough for the five tracks to scroll: the
        // tracks tab's fast-scroll thumb is drawn nowhere under the floating
        // search bar nor over the count and sort row under it (the band
        // above the row's foot is the same with and without the thumb).
        {
            const QSize size = m_window->size();
            auto restore = qScopeGuard([this, size] { m_window->resize(size); });
            m_window->resize(360, 400);
            QVERIFY(router.go(QStringLiteral("/media-library/tracks")));
            QTRY_VERIFY(find("mobileScrollThumb"));
            QQuickItem *searchBar = find("mobileSearchBar");
            QVERIFY(searchBar);
            QTRY_COMPARE(int(m_window->contentItem()->width()), 360);
            QQuickItem *sort = find("mobileSortButton");
            QVERIFY(sort);
            const int barFoot = int(std::ceil(sort->mapToScene(QPointF(0, sort->height())).y()));
            QVERIFY(barFoot > searchBar->mapToScene(QPointF(0, searchBar->height())).y());
            QVERIFY(barFoot > 0);
            const QImage with = shoot(tag + QStringLiteral("-tracks-360"));
            QQuickItem *scrollbar = find("mobileScrollbar");
            QVERIFY(scrollbar);
            scrollbar->setVisible(false);
            const QImage without = shoot(tag + QStringLiteral("-tracks-360-no-thumb"));
            scrollbar->setVisible(true);
            int differing = 0;
            for (int y = 0; y < barFoot; ++y) {
                for (int x = 0; x < with.width(); ++x) {
                    if (!near(with.pixelColor(x, y), without.pixelColor(x, y), 2))
                        ++differing;
                }
            }
            QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels above the sort row's foot (%2) differ")
                                                    .arg(differing).arg(barFoot)));
        }

        RoutePage *picker = router.pushPage(QStringLiteral("/directory-picker"));
        QVERIFY(picker);
        QTRY_VERIFY(find("directoryPickerScreen"));
        QTRY_VERIFY(!find("pickerProgress"));
        const QImage pickerImage = shoot(tag + QStringLiteral("-picker"));
        QQuickItem *bar = find("pickerAppBar");
        QVERIFY(bar);
        QVERIFY(near(pickerImage.pixelColor(2, 2), bar->property("color").value<QColor>()));
        // The picker holds other navigation (back goes up a folder first):
        // it is closed without a result.
        picker->close();
        QTRY_VERIFY(!find("directoryPickerScreen"));
    }
};

QTEST_MAIN(TestMobileLibraryScreenshots)
#include "tst_mobile_library_screenshots.moc"
