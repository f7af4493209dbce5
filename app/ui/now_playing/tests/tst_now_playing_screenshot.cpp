// Pictures of the bar (Material 2 and 3, cover shown and hovered, an artist
// tapped) and of the queue dialog in a 1024 x 600 window, and of the
// now-playing screen in a 1280 x 720 one (Material 2 and 3, light and dark,
// with and without lyrics from a file beside the track), on a real X server,
// saved as PNG files in the build folder; and how often the moving
// gradient is drawn on the default renderer (tst_now_playing_gradient_steps).

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/state/lyrics_notifier.h"
#include "app/state/theme_notifier.h"
#include "app/ui/now_playing/now_playing.h"
#include "app/ui/now_playing/now_playing_colors.h"
#include "app/ui/now_playing/tests/now_playing_test_support.h"
#include "app/ui/router/router.h"
#include "app/utils/window/tests/test_helpers.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>

#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/m3_theme.h"

Q_IMPORT_QML_PLUGIN(Sonarell_NowPlayingPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_WindowPlugin)

using namespace mediaplayertest;

namespace {

// The items of a name under an item, visible or not, through the item tree.
QList<QQuickItem *> itemsNamed(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> found;
    if (item->objectName() == name)
        found << item;
    for (QQuickItem *child : item->childItems())
        found << itemsNamed(child, name);
    return found;
}

// Writes `qml` into `path` and loads it into `view`: an empty text when the
// view is ready, else what went wrong.
QString loadScene(QQuickView &view, const QString &path, const char *qml)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(qml) < 0)
        return QStringLiteral("%1 cannot be written").arg(path);
    file.close();
    view.setSource(QUrl::fromLocalFile(path));
    if (view.status() == QQuickView::Ready)
        return QString();
    return view.errors().isEmpty() ? QStringLiteral("%1 is not ready").arg(path) : view.errors().first().toString();
}

} // namespace

class NowPlayingScreenshotTest : public QObject
{
    Q_OBJECT

    Environment m_env;
    std::vector<std::unique_ptr<Theme>> m_themes;
    QQuickView m_view;
    // The track with lyrics beside it.
    QString m_song;

    void useTheme(int standard)
    {
        auto theme = makeTheme(0, standard);
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
    }

    // The window's theme and the screens' dark one, as the theme state makes
    // them under each design generation.
    void useThemes(int standard, bool dark)
    {
        AnimationDuration durations;
        durations.fast = std::chrono::milliseconds(150);
        durations.medium = std::chrono::milliseconds(300);
        durations.slow = std::chrono::milliseconds(500);
        const auto build = [&](ThemeMode mode) {
            ThemeBuildContext context;
            ThemeData data = standard == 3
                ? createM3Theme(durations, ThemeNotifier::defaultDarkColorSchemeM3(),
                                ThemeNotifier::defaultLightColorSchemeM3(), mode, context)
                : createM2Theme(QColor::fromRgba(0xFF651FFF), context, mode, durations);
            data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant::desktop};
            data.extensions.materialStandard = MaterialStandard{standard};
            return std::make_unique<Theme>(std::move(data));
        };
        auto window = build(dark ? ThemeMode::dark : ThemeMode::light);
        auto screens = build(ThemeMode::dark);
        Layouts::instance().setTheme(window.get());
        NowPlaying::instance().setDarkTheme(screens.get());
        m_themes.push_back(std::move(window));
        m_themes.push_back(std::move(screens));
    }

    QImage grab(const QString &name)
    {
        QTest::qWait(400);
        const QImage image = m_view.grabWindow();
        const QString path = QString::fromLocal8Bit(qgetenv("SONARELL_BINARY_DIR")) + QStringLiteral("/now_playing_")
                             + name + QStringLiteral(".png");
        image.save(path);
        return image;
    }

    QQuickItem *bar() const { return m_view.rootObject()->findChild<QQuickItem *>(QStringLiteral("desktopNowPlayingBar")); }

    // The queue dialog that is open, if any (a closing one may still exist).
    QObject *openQueueDialog() const
    {
        const auto dialogs = m_view.contentItem()->findChildren<QObject *>(QStringLiteral("nowPlayingPlaylist"));
        for (QObject *dialog : dialogs)
            if (dialog->property("opened").toBool())
                return dialog;
        return nullptr;
    }

    // Closes the queue dialog and waits until none is visible: a popup that
    // is still closing takes the next click.
    bool closeQueueDialog() const
    {
        const auto dialogs = m_view.contentItem()->findChildren<QObject *>(QStringLiteral("nowPlayingPlaylist"));
        for (QObject *dialog : dialogs)
            QMetaObject::invokeMethod(dialog, "close");
        QDeadlineTimer deadline(kTimeout);
        while (!deadline.hasExpired()) {
            bool visible = false;
            for (QObject *dialog : m_view.contentItem()->findChildren<QObject *>(QStringLiteral("nowPlayingPlaylist")))
                visible = visible || dialog->property("visible").toBool();
            if (!visible)
                return true;
            QTest::qWait(20);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        m_env.setUp();
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        testsupport::waitFor(MediaPlayer::instance().ensureInitializedPlayer(std::chrono::microseconds(0)));
        MediaPlayer::OpenOptions options;
        options.play = false;
        options.mix = true;
        options.onOpen = MediaPlayer::OnOpen{};
        // A track outside the library (4 s) with its lyrics in a file beside
        // it: a line every 0.4 s.
        const QString other = m_env.dir.filePath(QStringLiteral("Other"));
        QVERIFY(QDir().mkpath(other));
        m_song = QDir(other).filePath(QStringLiteral("song.wav"));
        QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("tone.wav")), m_song));
        {
            QFile lrc(QDir(other).filePath(QStringLiteral("song.lrc")));
            QVERIFY(lrc.open(QIODevice::WriteOnly));
            const QStringList words{QStringLiteral("Morning light"), QStringLiteral("over the harbour"),
                                    QStringLiteral("the boats are leaving"), QStringLiteral("one by one"),
                                    QStringLiteral("and the gulls"), QStringLiteral("follow them out"),
                                    QStringLiteral("past the lighthouse"), QStringLiteral("into the grey"),
                                    QStringLiteral("until the evening"), QStringLiteral("brings them home")};
            for (int i = 0; i < words.size(); ++i) {
                const int ms = i * 400;
                lrc.write(QStringLiteral("[00:%1.%2]%3\n")
                              .arg(ms / 1000, 2, 10, QLatin1Char('0'))
                              .arg(ms % 1000 / 10, 2, 10, QLatin1Char('0'))
                              .arg(words[i])
                              .toUtf8());
            }
        }
        ConfigurationChanges lrcChanges;
        lrcChanges.lrcFromDirectory = true;
        testsupport::waitFor(Configuration::instance().set(std::move(lrcChanges)));
        testsupport::waitFor(LyricsNotifier::ensureInitialized(nullptr));
        testsupport::waitFor(
            MediaPlayer::instance().open(nowplayingtest::taggedPlayables(m_env, QStringLiteral("ABCDE")), options));
        QTRY_VERIFY_WITH_TIMEOUT(MediaPlayer::instance().hasCurrent(), kTimeout);
        useTheme(2);
        nowplayingtest::installCovers(m_view.engine());
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.setColor(Qt::white);
        const QString loaded = loadScene(m_view, m_env.dir.filePath(QStringLiteral("Dock.qml")), R"(
            import QtQuick
            import Sonarell.NowPlaying
            Item {
                NowPlayingBar { objectName: "dock"; anchors.bottom: parent.bottom; width: parent.width; height: implicitHeight }
            })");
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded));
        m_view.resize(1024, 600);
        m_view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_view));
    }

    // The bar's height by design generation; its top row is the bar's colour,
    // the row above it the page's.
    void heights_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<int>("height");
        QTest::newRow("Material 2") << 2 << 84;
        QTest::newRow("Material 3") << 3 << 94;
    }
    void heights()
    {
        QFETCH(int, standard);
        QFETCH(int, height);
        useTheme(standard);
        QTRY_VERIFY(bar());
        QTRY_COMPARE(bar()->height(), qreal(height));
        const QImage image = grab(QStringLiteral("bar_m%1").arg(standard));
        const QColor barColor = Layouts::instance().theme()->bottomAppBar().color;
        QCOMPARE(image.pixelColor(600, 600 - height + 2).rgb(), barColor.rgb());
        QCOMPARE(image.pixelColor(600, 600 - height - 10).rgb(), QColor(Qt::white).rgb());
        // Nothing of the seek slider is drawn beyond the duration label.
        auto *duration = bar()->findChild<QQuickItem *>(QStringLiteral("durationLabel"));
        QVERIFY(duration);
        const QPointF labelEnd = duration->mapToScene(QPointF(duration->width(), duration->height() / 2));
        for (int x = int(labelEnd.x()) + 2; x < int(labelEnd.x()) + 40; ++x) {
            for (int dy = -4; dy <= 4; ++dy)
                QCOMPARE(image.pixelColor(x, int(labelEnd.y()) + dy).rgb(), barColor.rgb());
        }
    }

    // Hovering the cover darkens it: black at 50% over the cover.
    void hoverOverlay()
    {
        useTheme(2);
        QTRY_COMPARE(bar()->height(), 84.0);
        const QImage before = grab(QStringLiteral("bar_plain"));
        QTest::mouseMove(&m_view, QPoint(5, 600 - 42));
        QTRY_COMPARE(bar()->property("hovered").toBool(), true);
        // The cover grows under the pointer as well.
        auto *scale = bar()->findChild<QQuickItem *>(QStringLiteral("coverScale"));
        QVERIFY(scale);
        QTRY_COMPARE(scale->property("contentScale").toReal(), 1.05);
        const QImage after = grab(QStringLiteral("bar_hovered"));
        QVERIFY(after.pixelColor(5, 600 - 80).lightness() < before.pixelColor(5, 600 - 80).lightness() - 30);
        // A tap opens the now-playing screen.
        Router &router = Router::instance();
        router.go(QStringLiteral("/"));
        QTest::mouseClick(&m_view, Qt::LeftButton, {}, QPoint(5, 600 - 42));
        QTRY_COMPARE(router.location(), QStringLiteral("/now-playing"));
        router.go(QStringLiteral("/"));
        QTest::mouseMove(&m_view, QPoint(500, 100));
        QTRY_COMPARE(bar()->property("hovered").toBool(), false);
    }

    // The current item's embedded picture (a flat 0xC03020) fills the
    // cover square.
    void coverShows()
    {
        useTheme(2);
        QTRY_COMPARE(bar()->height(), 84.0);
        QQuickItem *image = bar()->findChild<QQuickItem *>(QStringLiteral("coverImage"));
        QVERIFY(image);
        QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1, kTimeout); // Image.Ready
        // Not hovered: the cover at its own size.
        QTRY_COMPARE(bar()->findChild<QQuickItem *>(QStringLiteral("coverScale"))->property("contentScale").toReal(), 1.0);
        QCOMPARE(image->mapToScene(QPointF(0, 0)), QPointF(0, 600 - 84));
        QCOMPARE(image->width(), 84.0);
        const QImage shot = grab(QStringLiteral("cover"));
        for (const QPoint point : {QPoint(4, 600 - 80), QPoint(42, 600 - 42), QPoint(80, 600 - 4)}) {
            const QColor color = shot.pixelColor(point);
            QVERIFY2(std::abs(color.red() - 0xC0) < 16 && std::abs(color.green() - 0x30) < 16
                         && std::abs(color.blue() - 0x20) < 16,
                     qPrintable(color.name()));
        }
        // Right of the cover: the bar's own colour again.
        QCOMPARE(shot.pixelColor(90, 600 - 80).rgb(), Layouts::instance().theme()->bottomAppBar().color.rgb());
    }

    // A tap on an artist of the bar opens that artist's page.
    void artistTapNavigates()
    {
        Router &router = Router::instance();
        router.go(QStringLiteral("/"));
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QQuickItem *artists = bar()->findChild<QQuickItem *>(QStringLiteral("artists"));
        QVERIFY(artists);
        QTRY_VERIFY(artists->isVisible());
        const QVariantList spans = artists->property("spans").toList();
        QVERIFY(!spans.isEmpty());
        const qreal start = spans.first().toMap().value(QStringLiteral("start")).toReal();
        const qreal end = spans.first().toMap().value(QStringLiteral("end")).toReal();
        const QPointF point = artists->mapToScene(QPointF((start + end) / 2, artists->height() / 2));
        QTest::mouseMove(&m_view, point.toPoint());
        QTRY_COMPARE(artists->property("hoveredIndex").toInt(), 0);
        grab(QStringLiteral("artist_hovered"));
        QTest::mouseClick(&m_view, Qt::LeftButton, {}, point.toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(router.location(), QStringLiteral("/media-library/artist"), kTimeout);
        router.go(QStringLiteral("/"));
        QTest::mouseMove(&m_view, QPoint(500, 100));
    }

    // Under Material 2 with the setting on, the bar and its sliders take the
    // cover palette's colours: the dominant one behind, the last one on the
    // volume slider's track and thumb.
    void paletteColours()
    {
        useTheme(2);
        QTRY_COMPARE(bar()->height(), 84.0);
        NowPlaying::instance().setDesktopNowPlayingBarColorPalette(true);
        bar()->setProperty("palette", QVariantList{QColor(0x20, 0x20, 0x20), QColor(0x00, 0xC0, 0x00)});
        auto *volume = bar()->findChild<QQuickItem *>(QStringLiteral("volumeSlider"));
        QVERIFY(volume);
        QTRY_COMPARE(MediaPlayer::instance().volume(), 100.0);
        // Once the new colour has spread over the bar.
        QTRY_COMPARE_WITH_TIMEOUT(m_view.grabWindow().pixelColor(600, 600 - 82).rgb(), QColor(0x20, 0x20, 0x20).rgb(),
                                  5000);
        const QImage shot = grab(QStringLiteral("bar_palette"));
        NowPlaying::instance().setDesktopNowPlayingBarColorPalette(false);
        bar()->setProperty("palette", QVariantList{});
        const QPointF thumb = volume->mapToScene(QPointF(volume->width() - 6, 16));
        QCOMPARE(shot.pixelColor(thumb.toPoint()).rgb(), QColor(0x00, 0xC0, 0x00).rgb());
        const QPointF track = volume->mapToScene(QPointF(volume->width() / 2, 16));
        QCOMPARE(shot.pixelColor(track.toPoint()).rgb(), QColor(0x00, 0xC0, 0x00).rgb());
    }

    // The queue dialog fits the smallest window with its margins.
    void dialogFits()
    {
        QQuickItem *queueButton = bar()->findChild<QQuickItem *>(QStringLiteral("queueButton"));
        QVERIFY(queueButton);
        const QPointF centre = queueButton->mapToScene(QPointF(queueButton->width() / 2, queueButton->height() / 2));
        QTest::mouseClick(&m_view, Qt::LeftButton, {}, centre.toPoint());
        QObject *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openQueueDialog()), kTimeout);
        QCOMPARE(dialog->property("width").toReal(), 832.0);
        QCOMPARE(dialog->property("height").toReal(), 536.0);
        QCOMPARE(dialog->property("x").toReal(), (1024.0 - 832) / 2);
        QCOMPARE(dialog->property("y").toReal(), 32.0);
        grab(QStringLiteral("queue_1024x600"));
        QVERIFY(closeQueueDialog());
    }

    // While its handle is held, a row follows the pointer over the others,
    // which make room for it; the drop moves the item in the queue.
    void queueRowDragged()
    {
        MediaPlayer &player = MediaPlayer::instance();
        const QString first = player.state().playables.at(0).title;
        const QString second = player.state().playables.at(1).title;
        QQuickItem *queueButton = bar()->findChild<QQuickItem *>(QStringLiteral("queueButton"));
        const QPointF centre = queueButton->mapToScene(QPointF(queueButton->width() / 2, queueButton->height() / 2));
        QTest::mouseClick(&m_view, Qt::LeftButton, {}, centre.toPoint());
        QTest::mouseMove(&m_view, QPoint(500, 20));
        QObject *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openQueueDialog()), kTimeout);
        auto *list = dialog->property("list").value<QQuickItem *>();
        QVERIFY(list);
        QTest::qWait(300);
        QQuickItem *firstRow = nullptr;
        QVERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, firstRow), Q_ARG(int, 0)));
        QVERIFY(firstRow);
        QCOMPARE(firstRow->mapToItem(list, QPointF(0, 0)), QPointF(0, 0));
        auto *handle = firstRow->findChild<QQuickItem *>(QStringLiteral("dragHandle"));
        QVERIFY(handle);
        const qreal rowHeight = dialog->property("rowHeight").toReal();
        const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(&m_view, Qt::LeftButton, {}, start);
        QPoint at = start;
        for (int step = 1; step <= 15; ++step) {
            at = start + QPoint(0, int(1.4 * rowHeight * step / 15));
            QTest::mouseMove(&m_view, at);
            QTest::qWait(10);
        }
        grab(QStringLiteral("queue_dragging"));
        // The held row has taken the second slot; the queue is unchanged.
        QQuickItem *shown = nullptr;
        QVERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, shown), Q_ARG(int, 1)));
        QVERIFY(shown);
        QCOMPARE(shown->property("title").toString(), first);
        QCOMPARE(player.state().playables.at(0).title, first);
        QTest::mouseRelease(&m_view, Qt::LeftButton, {}, at);
        QTRY_COMPARE_WITH_TIMEOUT(player.state().playables.at(0).title, second, kTimeout);
        QCOMPARE(player.state().playables.at(1).title, first);
        grab(QStringLiteral("queue_dropped"));
        QVERIFY(closeQueueDialog());
    }

    // The now-playing screen under its dark theme whatever the window's,
    // over the animated background, with the lyrics of a file beside the
    // playing track and without them.
    void screen_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("lyrics");
        for (const int standard : {2, 3}) {
            for (const bool dark : {false, true}) {
                for (const bool lyrics : {true, false}) {
                    QTest::addRow("m%d %s %s", standard, dark ? "dark" : "light", lyrics ? "lyrics" : "no lyrics")
                        << standard << dark << lyrics;
                }
            }
        }
    }
    void screen()
    {
        QFETCH(int, standard);
        QFETCH(bool, dark);
        QFETCH(bool, lyrics);
        MediaPlayer &player = MediaPlayer::instance();
        LyricsNotifier &notifier = LyricsNotifier::instance();
        // The track plays until its lyrics are read, then rests on its third
        // line.
        if (notifier.lyrics().isEmpty()) {
            MediaPlayer::OpenOptions options;
            options.play = true;
            options.mix = false;
            options.onOpen = MediaPlayer::OnOpen{};
            testsupport::waitFor(player.open({Playable{m_song, QStringLiteral("Harbour"), {QStringLiteral("The Gulls")}, {}}},
                                             options));
            QTRY_COMPARE_WITH_TIMEOUT(notifier.lines().size(), 10, kTimeout);
            testsupport::waitFor(player.pause());
        }
        testsupport::waitFor(player.seek(std::chrono::milliseconds(1000)));
        QTRY_COMPARE_WITH_TIMEOUT(notifier.index(), 2, kTimeout);

        useThemes(standard, dark);
        ConfigurationChanges changes;
        changes.desktopNowPlayingCarousel = 0;
        changes.desktopNowPlayingLyrics = lyrics;
        testsupport::waitFor(Configuration::instance().set(std::move(changes)));

        QQuickView view;
        nowplayingtest::installCovers(view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        const QString loaded = loadScene(view, m_env.dir.filePath(QStringLiteral("Screen.qml")), R"(
            import QtQuick
            import Sonarell.NowPlaying
            DesktopNowPlayingScreen {
                windowHost: QtObject {
                    property bool fullscreen: false
                    function setIsFullscreen(enabled) {}
                }
            })");
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded));
        view.resize(1280, 720);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem *screen = view.rootObject();
        auto *pane = screen->findChild<QQuickItem *>(QStringLiteral("nowPlayingLyrics"));
        if (lyrics) {
            QTRY_VERIFY_WITH_TIMEOUT((pane = screen->findChild<QQuickItem *>(QStringLiteral("nowPlayingLyrics"))),
                                     kTimeout);
            QTRY_COMPARE(pane->opacity(), 1.0);
            auto *layout = pane->property("view").value<QObject *>()->property("layout").value<QObject *>();
            QTRY_COMPARE(layout->property("texts").toStringList().size(), 10);
        } else {
            QVERIFY(!pane);
        }
        // The lyrics view glides to its line and the page strip to its page.
        QTest::qWait(1200);
        const QImage image = view.grabWindow();
        const QString name = QStringLiteral("screen_m%1_%2_%3")
                                 .arg(standard)
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                      lyrics ? QStringLiteral("lyrics") : QStringLiteral("plain"));
        QVERIFY(image.save(QString::fromLocal8Bit(qgetenv("SONARELL_BINARY_DIR")) + QStringLiteral("/now_playing_")
                           + name + QStringLiteral(".png")));

        // Dark whatever the window's theme: the background between the app
        // bar and the lyrics is dark.
        qint64 lightness = 0;
        int count = 0;
        for (int y = 70; y < 120; y += 5) {
            for (int x = 300; x < 1000; x += 10) {
                lightness += image.pixelColor(x, y).lightness();
                ++count;
            }
        }
        QVERIFY2(lightness / count < 90, qPrintable(QString::number(lightness / count)));
        // The current line stands under the top edge in light text (the
        // pane's padding: a tenth of the height and 64 more); without the
        // lyrics that band is background.
        int bright = 0;
        for (int y = 120; y < 200; ++y) {
            for (int x = 32; x < 1248; x += 2)
                bright += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
        }
        if (lyrics)
            QVERIFY2(bright > 100, qPrintable(QString::number(bright)));
        else
            QCOMPARE(bright, 0);
    }

    // The animated gradient of bright covers, as drawn: white text (the
    // current lyric line) and white at the dimmed lines' opacity reach 4.5:1
    // on every pixel of it.
    void gradientReadable_data()
    {
        QTest::addColumn<QVariantList>("palette");
        QTest::newRow("yellow and white") << QVariantList{QColor(0xFFFFFF), QColor(0xF8E71C), QColor(0xFFFDE7)};
        QTest::newRow("light greys") << QVariantList{QColor(0xFAFAFA), QColor(0xB0B0B0), QColor(0xA0A0A0)};
        QTest::newRow("sky, pink, orange")
            << QVariantList{QColor(0x4A90E2), QColor(0xFFC0CB), QColor(0xF5A623), QColor(0x9B9B9B)};
    }
    void gradientReadable()
    {
        QFETCH(QVariantList, palette);
        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        const QString loaded = loadScene(view, m_env.dir.filePath(QStringLiteral("Gradient.qml")), R"(
            import QtQuick
            import Sonarell.NowPlaying
            NowPlayingBackground { playing: false }
            )");
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded));
        QQuickItem *background = view.rootObject();
        background->setProperty("palette", palette);
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The new colours fade in over the slow duration.
        QObject *over = background->property("over").value<QObject *>();
        QTRY_COMPARE(over->property("opacity").toDouble(), 1.0);
        QTest::qWait(100);
        const QImage image = view.grabWindow();
        QVERIFY(image.save(QString::fromLocal8Bit(qgetenv("SONARELL_BINARY_DIR")) + QStringLiteral("/now_playing_gradient_")
                           + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))
                                 .remove(QLatin1Char(','))
                           + QStringLiteral(".png")));
        double worstCurrent = 21;
        double worstDimmed = 21;
        for (int y = 0; y < image.height(); y += 4) {
            for (int x = 0; x < image.width(); x += 4) {
                const QColor ground = image.pixelColor(x, y);
                worstCurrent = std::min(worstCurrent, NowPlayingColors::contrastRatio(QColor(Qt::white), ground));
                worstDimmed = std::min(worstDimmed,
                                       NowPlayingColors::contrastRatio(
                                           NowPlayingColors::whiteOver(ground, NowPlaying::unfocusedLyricsOpacity), ground));
            }
        }
        QVERIFY2(worstCurrent >= 4.5, qPrintable(QString::number(worstCurrent)));
        QVERIFY2(worstDimmed >= 4.5, qPrintable(QString::number(worstDimmed)));
    }

    // While it moves, the gradient drifts in steps, one every 2600 / 28 ms
    // (a pixel of the seek wave's travel), and the window draws only for a
    // step: a slow drift is not drawn at the display's rate.
    void gradientDrawsOnlyItsSteps()
    {
        if (QQuickWindow::sceneGraphBackend() == QLatin1String("software"))
            QSKIP("the software renderer draws a still blend (run as tst_now_playing_gradient_steps)");
        // Counted on the thread that draws; declared before the window, so
        // that it outlives it.
        std::atomic<int> frames{0};
        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        const QString loaded = loadScene(view, m_env.dir.filePath(QStringLiteral("Drift.qml")), R"(
            import QtQuick
            import Sonarell.NowPlaying
            NowPlayingBackground { playing: true }
            )");
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded));
        QQuickItem *background = view.rootObject();
        background->setProperty("palette", QVariantList{QColor(0x203040), QColor(0x402010), QColor(0x104020)});
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QObject *over = background->property("over").value<QObject *>();
        QTRY_COMPARE(over->property("opacity").toDouble(), 1.0);
        QTRY_VERIFY(background->property("animating").toBool());
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&frames] { ++frames; }, Qt::DirectConnection);
        QSignalSpy steps(background, SIGNAL(timeChanged()));
        frames = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 6, kTimeout);
        const qint64 ms = elapsed.elapsed();
        const int stepCount = int(steps.count());
        const int frameCount = frames;
        QVERIFY2(stepCount <= ms * 28 / 2600 + 2, qPrintable(QStringLiteral("%1 steps in %2 ms").arg(stepCount).arg(ms)));
        // A step draws one frame, and nothing draws between steps.
        QVERIFY2(frameCount <= stepCount + 2,
                 qPrintable(QStringLiteral("%1 frames for %2 steps").arg(frameCount).arg(stepCount)));
    }

    // The background carousel on the plain colour, the gradient's page
    // beside it out of view while music plays: the window draws nothing
    // while the clock of the slow motions steps (held here, as the seek
    // wave holds it on the screen).
    void pageOutOfViewDrawsNothing()
    {
        if (QQuickWindow::sceneGraphBackend() == QLatin1String("software"))
            QSKIP("the software renderer draws a still blend (run as tst_now_playing_gradient_steps)");
        std::atomic<int> frames{0};
        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        const QString loaded = loadScene(view, m_env.dir.filePath(QStringLiteral("Carousel.qml")), R"(
            import QtQuick
            import Sonarell.NowPlaying
            import Sonarell.Utils
            DesktopNowPlayingScreenCarousel {
                carouselIndex: 1
                readonly property QtObject clock: StepClock
                Component.onCompleted: StepClock.hold()
                Component.onDestruction: StepClock.release()
            }
            )");
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded));
        QQuickItem *carousel = view.rootObject();
        carousel->setProperty("palette", QVariantList{QColor(0x203040), QColor(0x402010), QColor(0x104020)});
        view.resize(640, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE(itemsNamed(carousel, QStringLiteral("colourPage")).size(), 1);
        QQuickItem *colour = itemsNamed(carousel, QStringLiteral("colourPage")).first();
        QTRY_COMPARE(colour->property("shownColor").value<QColor>().isValid(), true);
        const QList<QQuickItem *> surfaces = itemsNamed(colour, QStringLiteral("colourSurface"));
        QCOMPARE(surfaces.size(), 1);
        QQuickItem *surface = surfaces.first();
        QTRY_COMPARE(surface->property("opacity").toDouble(), 1.0);
        // The gradient's page, where the view keeps it beside the shown one,
        // plays.
        const QList<QQuickItem *> backgrounds = itemsNamed(carousel, QStringLiteral("nowPlayingBackground"));
        for (QQuickItem *background : backgrounds)
            background->setProperty("playing", true);
        // The pictures of the pages beside it, where the view keeps them,
        // are loaded.
        for (QQuickItem *picture : itemsNamed(carousel, QStringLiteral("picturePage")))
            QTRY_VERIFY_WITH_TIMEOUT(picture->property("status").toInt() != 2, kTimeout); // Image.Loading
        QObject *clock = carousel->property("clock").value<QObject *>();
        QVERIFY(clock);
        QSignalSpy steps(clock, SIGNAL(stepChanged()));
        // Frames already asked for are drawn first.
        QTest::qWait(200);
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&frames] { ++frames; }, Qt::DirectConnection);
        frames = 0;
        QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 10, kTimeout);
        QVERIFY2(frames <= 1, qPrintable(QStringLiteral("%1 frames in %2 steps, %3 gradient pages made")
                                              .arg(int(frames))
                                              .arg(steps.count())
                                              .arg(backgrounds.size())));
    }

    void cleanupTestCase() { MediaPlayer::instance().dispose(); }
};

QTEST_MAIN(NowPlayingScreenshotTest)
#include "tst_now_playing_screenshot.moc"
