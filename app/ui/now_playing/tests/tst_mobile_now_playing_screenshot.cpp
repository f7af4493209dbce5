// Pictures of the mobile now-playing bars (Material 2 and 3, light and dark)
// collapsed, grown, and with the queue panel open, in a 412 x 915 window on a
// real X server, saved as PNG files in the build folder.

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/state/theme_notifier.h"
#include "app/ui/now_playing/now_playing.h"
#include "app/ui/now_playing/tests/now_playing_test_support.h"
#include "app/utils/window/tests/test_helpers.h"
#include "layouts/src/theme/m3_theme.h"

#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

// Opens a five-item queue, paused and with the mix on, in one phone-sized window, then takes the
// bar through collapsed, grown and queue-open states under four themes. The window, the player and
// the queue are set up once and shared by the data rows, so bars() first brings the bar back to
// its collapsed state and closes the panel at the end. Each state is reached by invoking a QML
// method and waiting for a property to arrive at its end value; only then is the window grabbed,
// and single pixels of the picture are compared with expected colours. The plugin imports link the
// static QML modules into the executable.
Q_IMPORT_QML_PLUGIN(Sonarell_NowPlayingPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)

using namespace mediaplayertest;

namespace {

// Pixel positions in bars() are worked out from this size and used directly as image coordinates,
// which holds at a device pixel ratio of 1.
constexpr int kWidth = 412;
constexpr int kHeight = 915;

// The fixtures' embedded cover: a flat 0xC03020.
bool isCover(const QColor &color)
{
    // The bounds are exclusive, so red may be 169..215, green 25..71 and blue 9..55.
    return std::abs(color.red() - 0xC0) < 24 && std::abs(color.green() - 0x30) < 24 && std::abs(color.blue() - 0x20) < 24;
}

// Compares channel by channel with an inclusive bound: at the default tolerance a difference of 6
// passes and 7 fails. Alpha is not looked at.
bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class MobileNowPlayingScreenshotTest : public QObject
{
    Q_OBJECT

    Environment m_env;
    // Owns the themes, as Layouts is handed only a raw pointer. Earlier ones are kept because QML
    // may still refer to them while it switches. Members are destroyed in reverse order, so
    // m_view, declared after this, goes before the themes it shows.
    std::vector<std::unique_ptr<Theme>> m_themes;
    QQuickView m_view;

    // Builds a mobile theme of the given Material generation and makes it the current one. Any
    // standard other than 3 gives the Material 2 theme.
    void useTheme(int standard, bool dark)
    {
        ThemeBuildContext context;
        context.variant = LayoutVariant::mobile;
        AnimationDuration durations;
        durations.fast = std::chrono::milliseconds(150);
        durations.medium = std::chrono::milliseconds(300);
        durations.slow = std::chrono::milliseconds(450);
        const ThemeMode mode = dark ? ThemeMode::dark : ThemeMode::light;
        ThemeData data = standard == 3 ? createM3Theme(durations, ThemeNotifier::defaultDarkColorSchemeM3(),
                                                       ThemeNotifier::defaultLightColorSchemeM3(), mode, context)
                                       : createM2Theme(QColor::fromRgba(0xFF651FFF), context, mode, durations);
        // The layout variant and the Material generation are stored in the theme data as well,
        // beside the choice of the create function.
        data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant::mobile};
        data.extensions.materialStandard = MaterialStandard{standard};
        auto theme = std::make_unique<Theme>(std::move(data));
        Layouts::instance().setTheme(theme.get());
        // Moving the unique_ptr does not move the Theme, so the pointer given to Layouts stays
        // valid.
        m_themes.push_back(std::move(theme));
    }

    QImage grab(const QString &name)
    {
        // Keeps the event loop running for longer than the slowest theme duration (450 ms), so
        // that animations begun before the call can end before the picture is taken.
        QTest::qWait(600);
        const QImage image = m_view.grabWindow();
        // The name carries state and theme, as in mobile_now_playing_collapsed_m2_light.png, so
        // the data rows do not overwrite each other's pictures.
        image.save(QString::fromLocal8Bit(qgetenv("SONARELL_BINARY_DIR")) + QStringLiteral("/mobile_now_playing_")
                   + name + QStringLiteral(".png"));
        return image;
    }

    QQuickItem *bar() const
    {
        // Looks the bar up anew on every call, because a change of theme can put another object
        // behind the dispatcher's property.
        QQuickItem *dispatcher = m_view.rootObject()->findChild<QQuickItem *>(QStringLiteral("mobileNowPlayingBar"));
        return dispatcher ? dispatcher->property("bar").value<QQuickItem *>() : nullptr;
    }

    QQuickItem *waitForBar(int standard)
    {
        const QString name = standard == 3 ? QStringLiteral("m3MobileNowPlayingBar") : QStringLiteral("m2MobileNowPlayingBar");
        // Right after useTheme() the dispatcher may still hold the bar of the previous generation,
        // so the wait is for the object name and not just for any bar. The name is tested again
        // after the wait, which may have ended by timeout; the caller then gets null.
        QQuickItem *found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = bar()) && found->objectName() == name; }, kTimeout);
        return found && found->objectName() == name ? found : nullptr;
    }

private slots:
    void initTestCase()
    {
        QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        // The order matters from here on: the environment comes before the player, the player is
        // initialized before the queue is opened, and a theme is set before the QML that reads
        // Layouts.theme is loaded.
        m_env.setUp();
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        testsupport::waitFor(MediaPlayer::instance().ensureInitializedPlayer(std::chrono::microseconds(0)));
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.mix = true;
        options.onOpen = MediaPlayer::OnOpen{};
        testsupport::waitFor(
            MediaPlayer::instance().open(nowplayingtest::taggedPlayables(m_env, QStringLiteral("ABCDE")), options));
        // The queue has to have a current item before the view is built.
        QTRY_VERIFY_WITH_TIMEOUT(MediaPlayer::instance().hasCurrent(), kTimeout);
        useTheme(2, false);
        nowplayingtest::installCovers(m_view.engine());
        // The root item follows the window, so the later resize() also sizes the bar that fills
        // it.
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        QFile file(m_env.dir.filePath(QStringLiteral("Phone.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Sonarell.Layouts
            import Sonarell.NowPlaying
            Rectangle {
                color: Layouts.theme.scaffoldBackgroundColor
                Material.theme: Layouts.theme.dark ? Material.Dark : Material.Light
                Material.primary: Layouts.theme.colorScheme.primary
                Material.accent: Layouts.theme.colorScheme.primary
                NowPlayingBar { objectName: "dock"; anchors.fill: parent }
            })");
        // Closing flushes the text to disk before the view reads the file.
        file.close();
        m_view.setSource(QUrl::fromLocalFile(file.fileName()));
        QVERIFY2(m_view.status() == QQuickView::Ready,
                 qPrintable(m_view.errors().isEmpty() ? QString() : m_view.errors().first().toString()));
        m_view.resize(kWidth, kHeight);
        m_view.show();
        // A window that is not yet exposed may not have rendered anything to grab.
        QVERIFY(QTest::qWaitForWindowExposed(&m_view));
    }

    void bars_data()
    {
        // The number picks the theme in useTheme() and the object name in waitForBar(), and
        // becomes part of the file names.
        QTest::addColumn<int>("standard");
        QTest::addColumn<bool>("dark");
        QTest::newRow("Material 2, light") << 2 << false;
        QTest::newRow("Material 2, dark") << 2 << true;
        QTest::newRow("Material 3, light") << 3 << false;
        QTest::newRow("Material 3, dark") << 3 << true;
    }
    void bars()
    {
        QFETCH(int, standard);
        QFETCH(bool, dark);
        useTheme(standard, dark);
        QQuickItem *shown = waitForBar(standard);
        QVERIFY(shown);
        // The sampled columns count on this width, which a window manager could have changed.
        QCOMPARE(m_view.width(), kWidth);
        const QString suffix = QStringLiteral("m%1_%2").arg(standard).arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        const QColor page = Layouts::instance().theme()->scaffoldBackgroundColor();

        // Collapsed: a 64 px strip at the foot, its cover at the left, the
        // page above it.
        QMetaObject::invokeMethod(shown, "minimizeNowPlayingBar");
        // Waits out the animation; for the first data row the bar may be collapsed already, for
        // later ones it comes down from the grown state.
        QTRY_COMPARE(shown->property("percentage").toReal(), 0.0);
        QQuickItem *image = shown->findChild<QQuickItem *>(QStringLiteral("movingCoverImage"));
        QVERIFY(image);
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1, kTimeout); // Image.Ready
        const QImage collapsed = grab(QStringLiteral("collapsed_") + suffix);
        // The strip covers rows 851..914 of the 915, so (32, 883) is the middle of its leftmost 64
        // px square.
        QVERIFY2(isCover(collapsed.pixelColor(32, kHeight - 32)), qPrintable(collapsed.pixelColor(32, kHeight - 32).name()));
        // Row 831 lies 20 px above the strip, where the page colour has to show.
        QVERIFY2(near(collapsed.pixelColor(200, kHeight - 64 - 20), page),
                 qPrintable(collapsed.pixelColor(200, kHeight - 64 - 20).name()));
        // Row 847, just 4 px above the strip, must not show the cover, so it does not reach out of
        // the strip.
        QVERIFY(!isCover(collapsed.pixelColor(32, kHeight - 64 - 4)));

        // Grown: the cover fills the page view (Material 2) or the
        // carousel's lead item (Material 3); the queue panel's card lies at
        // the foot.
        QMetaObject::invokeMethod(shown, "maximizeNowPlayingBar");
        QTRY_COMPARE(shown->property("percentage").toReal(), 1.0);
        QObject *panelLoader = shown->findChild<QObject *>(QStringLiteral("queuePanelLoader"));
        QVERIFY(panelLoader);
        // The loader's item may appear only some time after the bar has grown.
        QTRY_VERIFY(panelLoader->property("item").value<QObject *>());
        const QImage grown = grab(QStringLiteral("grown_") + suffix);
        // Read once the bar is fully grown, as the two generations keep the cover's height in
        // different properties.
        const qreal coverHeight = standard == 3 ? shown->property("carouselHeight").toReal()
                                                : shown->property("pageViewHeight").toReal();
        const int coverTop = standard == 3 ? 56 : 0;
        // Samples the centre column three quarters down the cover: with a height of 400 that is
        // row 300 under Material 2 and row 356 under Material 3.
        const QColor middle = grown.pixelColor(kWidth / 2, coverTop + int(coverHeight * 0.75));
        QVERIFY2(isCover(middle), qPrintable(middle.name()));
        auto *panel = panelLoader->property("item").value<QQuickItem *>();
        QVERIFY(panel);
        auto *card = panel->findChild<QQuickItem *>(QStringLiteral("panelCard"));
        QVERIFY(card);
        QVERIFY(card->height() >= 33);
        const QColor cardColor = card->property("color").value<QColor>();
        // The handle's row of the card (its left part, clear of the bar).
        const auto inHandleRow = [&](const QImage &image) {
            // The position is worked out at the time of the call, so the picture passed in must
            // show the card where it stands now. The grown picture is therefore checked before the
            // panel opens, the open one after.
            const QPointF top = card->mapToScene(QPointF(24, 8));
            return image.pixelColor(int(top.x()), int(top.y()));
        };
        QVERIFY2(near(inHandleRow(grown), cardColor, 10), qPrintable(inHandleRow(grown).name() + QLatin1Char(' ') + cardColor.name()));

        // The queue panel open over a dimmed view.
        QMetaObject::invokeMethod(panel, "open");
        QTRY_COMPARE(panel->property("position").toReal(), 1.0);
        const QImage open = grab(QStringLiteral("queue_") + suffix);
        QVERIFY2(near(inHandleRow(open), cardColor, 10), qPrintable(inHandleRow(open).name()));
        // The card's top at 72 also puts the pixel sampled below, at row 40, above the card.
        QCOMPARE(card->mapToScene(QPointF(0, 0)).y(), 72.0);
        // Above the card, the view lies under the backdrop (black at 50 %).
        const QColor under = open.pixelColor(4, 40);
        const QColor before = grown.pixelColor(4, 40);
        // Half black halves the lightness, and 8 is allowed for rounding: a pixel of lightness 250
        // may come out at 133 at most.
        QVERIFY2(under.lightness() <= before.lightness() / 2 + 8, qPrintable(under.name() + QLatin1Char(' ') + before.name()));
        QMetaObject::invokeMethod(panel, "close");
        // The next data row uses the same window and must not start while the panel is still
        // closing.
        QTRY_COMPARE(panel->property("position").toReal(), 0.0);
    }

    // The player is a singleton and does not end with this object, so it is shut down here while
    // the application still runs.
    void cleanupTestCase() { MediaPlayer::instance().dispose(); }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(MobileNowPlayingScreenshotTest)
#include "tst_mobile_now_playing_screenshot.moc"
