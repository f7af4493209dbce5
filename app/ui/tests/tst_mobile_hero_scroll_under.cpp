// The top bar of the mobile hero pages while the page scrolls under it, on a
// real X server at 412 × 915, Material 2 and 3: an artist with twelve albums
// (its page has the albums and tracks tab bar) and their genre (one list).
// Under Material 3 the collapsed bar takes its scrolled-under tint as soon as
// content passes under it, so the tab bar's underline or the action buttons
// going under it are seen to slide under an edge; under Material 2 the bar
// (with a hero) is always raised and casts its shadow over the content. The
// bar's own last rows are its colour alone: nothing of the content shows
// through it, and once the small title shows in the bar nothing of the hero
// picture is left behind it. Drawn by the default (OpenGL) renderer, which
// draws the hero's rounded mask. The pictures are saved in the build folder
// (mobile-hero-scroll-under-*.png) to be looked at.

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/state/theme_notifier.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/router/router.h"
#include "app/ui/tests/mobile_root_window.h"
#include "app/utils/library_chrome/library_chrome.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/m3_theme.h"
#include "layouts/src/utils/layouts.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/wait_for.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kAlbums = 12;
constexpr int kTracksPerAlbum = 3;

// Twelve albums of three tracks by "Shelf Artist", all in "Shelf Genre".
QList<medialibrary::Track> shelfTracks()
{
    QList<medialibrary::Track> tracks;
    for (int i = 0; i < kAlbums * kTracksPerAlbum; ++i) {
        medialibrary::Track::Fields fields;
        fields.uri = QStringLiteral("/music/shelf/%1.flac").arg(i, 3, 10, QLatin1Char('0'));
        fields.title = QStringLiteral("Piece %1").arg(i, 3, 10, QLatin1Char('0'));
        fields.album = QStringLiteral("Shelf Album %1").arg(i / kTracksPerAlbum, 2, 10, QLatin1Char('0'));
        fields.albumArtist = QStringLiteral("Shelf Artist");
        fields.artists = {fields.albumArtist};
        fields.genres = {QStringLiteral("Shelf Genre")};
        fields.year = 1990 + i / kTracksPerAlbum;
        fields.trackNumber = i % kTracksPerAlbum + 1;
        fields.timestamp = QDateTime::fromSecsSinceEpoch(1600000000 + i);
        tracks << medialibrary::Track(fields);
    }
    return tracks;
}

// The mobile theme of that design generation, light, with short animations
// (so that the pages' opening glide and their scroll listener run).
std::unique_ptr<Theme> mobileTheme(int standard)
{
    ThemeBuildContext context;
    AnimationDuration durations;
    durations.fast = std::chrono::milliseconds(100);
    durations.medium = std::chrono::milliseconds(200);
    durations.slow = std::chrono::milliseconds(300);
    ThemeData data = standard == 3
        ? createM3Theme(durations, ThemeNotifier::defaultDarkColorSchemeM3(), ThemeNotifier::defaultLightColorSchemeM3(),
                        ThemeMode::light, context)
        : createM2Theme(QColor::fromRgba(ThemeNotifier::defaultLightSeed), context, ThemeMode::light, durations);
    data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant::mobile};
    data.extensions.materialStandard = MaterialStandard{standard};
    return std::make_unique<Theme>(std::move(data));
}

bool near(QColor a, QColor b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

int lightness(QColor c)
{
    return (c.red() + c.green() + c.blue()) / 3;
}

} // namespace

class TestMobileHeroScrollUnder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<Theme>> m_themes;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        if (item->objectName() == name && item->isVisible())
            out << item;
        for (QQuickItem *child : item->childItems())
            collect(child, name, out);
    }
    static QQuickItem *find(QQuickItem *under, const QString &name)
    {
        QList<QQuickItem *> found;
        if (under)
            collect(under, name, found);
        return found.isEmpty() ? nullptr : found.first();
    }
    bool stacksIdle() const
    {
        bool busy = false;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->inherits("QQuickStackView") && item->property("busy").toBool())
                busy = true;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(m_window->contentItem());
        return !busy;
    }

    // Opens the artist's or the genre's page and waits until it has glided
    // to the top and scrolls; its screen item, or null.
    QQuickItem *openPage(const QString &kind)
    {
        Router::instance().go(QStringLiteral("/media-library/albums"));
        QString screenName;
        if (kind == QLatin1String("artist")) {
            testsupport::waitFor(LibraryNavigation::navigateToArtist(ApplicationMediaLibrary::instance(),
                                                                     {QStringLiteral("Shelf Artist")}));
            screenName = QStringLiteral("artistScreen");
        } else {
            testsupport::waitFor(LibraryNavigation::navigateToGenre(ApplicationMediaLibrary::instance(),
                                                                    {QStringLiteral("Shelf Genre")}));
            screenName = QStringLiteral("genreScreen");
        }
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            QQuickItem *screen = find(m_window->contentItem(), screenName);
            QQuickItem *flick = find(screen, QStringLiteral("heroFlickable"));
            if (screen && flick && flick->property("interactive").toBool() && stacksIdle()
                && flick->property("contentY").toReal() == 0)
                return screen;
            QTest::qWait(20);
        }
        return nullptr;
    }

    QImage shoot(const QString &name)
    {
        m_window->requestUpdate();
        QImage image = m_window->grabWindow();
        const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath());
        image.save(QDir(folder).filePath(QStringLiteral("mobile-hero-scroll-under-%1.png").arg(name)));
        return image;
    }

    // The pixels of rows [top, bottom) that are not near `colour`.
    static int strayPixels(const QImage &image, int top, int bottom, QColor colour, int tolerance)
    {
        int stray = 0;
        for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!near(image.pixelColor(x, y), colour, tolerance))
                    ++stray;
            }
        }
        return stray;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(mobiletest::startLibrary(m_dir.filePath(QStringLiteral("config")), shelfTracks()));
        m_themes.push_back(mobileTheme(2));
        Layouts::instance().setTheme(m_themes.back().get());
        QVERIFY(Router::instance().go(QStringLiteral("/media-library/albums")));
        m_window = mobiletest::loadRootWindow(m_engine);
        QVERIFY(m_window);
    }
    void cleanupTestCase() { m_engine.reset(); }

    // The page scrolled so that `under` pixels of the tab bar (the artist)
    // or of the content below the title block (the genre) have gone under
    // the collapsed bar: the bar's last rows are its colour alone, tinted
    // under Material 3 and distinct from the page; under Material 2 the
    // bar's shadow darkens what lies right below it. Scrolled back to the
    // top, the Material 3 bar loses its tint.
    void barOverScrolledContent_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("under");
        // Only the tab bar's underline left below the bar.
        QTest::newRow("m3 artist, underline") << 3 << "artist" << 45;
        QTest::newRow("m3 artist, tab bar") << 3 << "artist" << 10;
        QTest::newRow("m3 genre") << 3 << "genre" << 10;
        QTest::newRow("m2 artist, underline") << 2 << "artist" << 45;
        QTest::newRow("m2 artist, tab bar") << 2 << "artist" << 10;
        QTest::newRow("m2 genre") << 2 << "genre" << 10;
    }
    void barOverScrolledContent()
    {
        QFETCH(int, standard);
        QFETCH(QString, kind);
        QFETCH(int, under);
        m_themes.push_back(mobileTheme(standard));
        Theme *theme = m_themes.back().get();
        Layouts::instance().setTheme(theme);
        const ThemeData &data = theme->data();

        QQuickItem *screen = openPage(kind);
        QVERIFY(screen);
        QQuickItem *layout = find(screen, standard == 3 ? QStringLiteral("m3mobile") : QStringLiteral("m2mobile"));
        QVERIFY(layout);
        QPointer<QQuickItem> flick = find(screen, QStringLiteral("heroFlickable"));
        QQuickItem *header = find(screen, QStringLiteral("heroHeader"));
        QVERIFY(flick && header);
        QQuickItem *content = flick->property("contentItem").value<QQuickItem *>();
        const qreal toolbar = standard == 3 ? 64 : 56;
        const QColor page = data.scaffoldBackgroundColor;
        const QColor band = data.appBar.backgroundColor;

        // Where the scrolled part starts: the tab bar, or the tab's content
        // when there is none.
        QQuickItem *tabBar = find(screen, QStringLiteral("heroTabBar"));
        QQuickItem *first = tabBar ? tabBar : find(screen, QStringLiteral("heroTabStack"));
        QVERIFY(first);
        // Once the Material 3 action row has opened and the tab's rows are
        // there, the page reaches that far down.
        if (QQuickItem *actions = find(screen, QStringLiteral("actionRow")))
            QTRY_COMPARE(actions->height(), 64.0);
        // The page's intro may still be moving its parts: the section's
        // place is taken once it has stayed put for a few frames.
        const auto topOfFirst = [&] { return first->mapToItem(content, QPointF(0, 0)).y(); };
        qreal firstTop = topOfFirst();
        int still = 0;
        QDeadlineTimer settle(10000);
        while (still < 5 && !settle.hasExpired()) {
            QTest::qWait(50);
            const qreal now = topOfFirst();
            still = qFuzzyCompare(now + 1, firstTop + 1) ? still + 1 : 0;
            firstTop = now;
        }
        QVERIFY2(still >= 5, "the page's sections never stood still");
        const qreal offset = qRound(firstTop - toolbar + under);
        QTRY_VERIFY(flick->property("contentHeight").toReal() - flick->height() >= offset + 100);
        flick->setProperty("contentY", offset);
        QCOMPARE(flick->property("contentY").toReal(), offset);
        QCOMPARE(header->height(), toolbar);
        const int barBottom = int(toolbar);

        // The bar's colour once its change has run: Material 3 tints the
        // app bar's colour; Material 2 keeps its band colour (the item's).
        const auto expected = [&] {
            return standard == 3 ? Layouts::instance().lerpColor(band, data.appBar.surfaceTintColor, 0.08)
                                 : header->property("color").value<QColor>();
        };
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1String(", "), QLatin1String("-"))
                                .replace(QLatin1Char(' '), QLatin1Char('-'));
        QImage image;
        QTRY_VERIFY_WITH_TIMEOUT((image = shoot(tag), near(image.pixelColor(image.width() / 2, barBottom - 2), expected(), 3)),
                                 5000);
        QCOMPARE(flick->property("contentY").toReal(), offset);
        QVERIFY2(qAbs(first->mapToScene(QPointF(0, 0)).y() - (toolbar - under)) <= 1.5,
                 qPrintable(QStringLiteral("the first section at %1, its top in the page %2 (was %3)")
                                .arg(first->mapToScene(QPointF(0, 0)).y())
                                .arg(first->mapToItem(content, QPointF(0, 0)).y())
                                .arg(firstTop)));
        // The bar's last six rows: its colour, edge to edge.
        const int stray = strayPixels(image, barBottom - 6, barBottom, expected(), 3);
        QVERIFY2(stray == 0, qPrintable(QStringLiteral("%1 pixels of the bar's foot are not %2")
                                            .arg(stray).arg(expected().name())));
        if (standard == 3) {
            // The tint tells the bar from the page scrolling under it.
            QVERIFY2(!near(expected(), page, 6), qPrintable(expected().name() + QLatin1String(" vs page ") + page.name()));
        } else if (under < 20) {
            // The raised bar's shadow: the row right below the bar is darker
            // than the same content 24 px lower (the tab bar's plain left
            // end, or the list's left edge).
            const QColor shaded = image.pixelColor(1, barBottom + 1);
            const QColor plain = image.pixelColor(1, barBottom + 24);
            QVERIFY2(lightness(shaded) + 12 <= lightness(plain),
                     qPrintable(shaded.name() + QLatin1String(" right below the bar, ") + plain.name() + QLatin1String(" lower")));
        }

        // Back at the top the Material 3 bar holds no tint: nothing is under
        // it.
        flick->setProperty("contentY", 0.0);
        if (standard == 3)
            QTRY_VERIFY(near(header->property("color").value<QColor>(), band, 1));
        Router::instance().go(QStringLiteral("/media-library/albums"));
    }

    // From the offset at which the hero counts as out of view, the bar shows
    // the page's title: behind it, above the title's line and beside the
    // icons, the bar is its own colour alone (no strip of the hero picture
    // left under the small title, above the large one).
    void collapsedBarBehindTitle_data()
    {
        QTest::addColumn<int>("standard");
        QTest::newRow("m3") << 3;
        QTest::newRow("m2") << 2;
    }
    void collapsedBarBehindTitle()
    {
        QFETCH(int, standard);
        m_themes.push_back(mobileTheme(standard));
        Layouts::instance().setTheme(m_themes.back().get());

        QQuickItem *screen = openPage(QStringLiteral("artist"));
        QVERIFY(screen);
        QQuickItem *layout = find(screen, standard == 3 ? QStringLiteral("m3mobile") : QStringLiteral("m2mobile"));
        QPointer<QQuickItem> flick = find(screen, QStringLiteral("heroFlickable"));
        QQuickItem *header = find(screen, QStringLiteral("heroHeader"));
        QVERIFY(layout && flick && header);
        if (QQuickItem *actions = find(screen, QStringLiteral("actionRow")))
            QTRY_COMPARE(actions->height(), 64.0);
        const qreal limit = layout->property("expandedHeight").toReal() - layout->property("topInset").toReal() - 36;
        const qreal offset = std::ceil(limit);
        QTRY_VERIFY(flick->property("contentHeight").toReal() - flick->height() >= offset + 100);
        flick->setProperty("contentY", offset);
        QCOMPARE(flick->property("contentY").toReal(), offset);
        QTRY_VERIFY(!layout->property("heroVisible").toBool());
        QQuickItem *title = find(header, QStringLiteral("toolbarTitle"));
        QVERIFY(title);
        QTRY_COMPARE(title->opacity(), 1.0);
        const int barBottom = int(header->height());
        QCOMPARE(barBottom, standard == 3 ? 64 : 56);

        QImage image;
        int stray = -1;
        QColor colour;
        // Rows 2 to 9 of the bar, 60 px in from each side.
        const auto strayBehindTitle = [&] {
            image = shoot(QStringLiteral("title-") + QString::fromLatin1(QTest::currentDataTag()));
            colour = header->property("color").value<QColor>();
            stray = 0;
            for (int y = 2; y < 10; ++y) {
                for (int x = 60; x < image.width() - 60; ++x) {
                    if (!near(image.pixelColor(x, y), colour, 3))
                        ++stray;
                }
            }
            return stray;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(strayBehindTitle() == 0,
                                  qPrintable(QStringLiteral("%1 pixels behind the title are not the bar's %2 (%3 at the middle)")
                                                 .arg(stray).arg(colour.name(), image.pixelColor(image.width() / 2, 4).name())),
                                  3000);
        Router::instance().go(QStringLiteral("/media-library/albums"));
    }
};

QTEST_MAIN(TestMobileHeroScrollUnder)
#include "tst_mobile_hero_scroll_under.moc"
