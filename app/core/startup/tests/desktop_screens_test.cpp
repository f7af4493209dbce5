// The whole program on a real X server the size of a small laptop screen
// (1024 × 600), over a library of generated files (a folder holding a
// sub-folder and untagged files among them), in the light and dark themes of
// both designs: every visible tab can be clicked; the round refresh button is
// drawn opaque over the rows under it; dialogs and menus of the dark themes
// stand out from the black page as grey cards, and Material 3 rounds the
// dialogs' corners; a double click opens its track once; the queue dialog's
// mix switch shows whether a mix is set, and its keys (Escape after a drag,
// Ctrl+Q) work; and using the screens, and quitting, print no QML warning.

#include "app/core/media_library/application_media_library.h"
#include "app/core/configuration/configuration.h"
#include "app/core/media_player/media_player.h"
#include "app/core/startup/application.h"
#include "app/state/theme_notifier.h"
#include "app/ui/media_library/library_frame.h"
#include "app/ui/router/router.h"
#include "app/ui/settings/display_settings.h"
#include "app/utils/dialogs/dialogs.h"
#include "layouts/src/theme/theme.h"
#include "layouts/src/utils/layouts.h"
#include "platform/async.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"
#include "window/framewright.h"
#include "app/core/startup/tests/program_run.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

using testsupport::screenshotPath;

// The QML warnings printed while the test runs.
QMutex warningsLock;
QStringList warnings;
QtMessageHandler previousHandler = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        const bool qml = qstrcmp(context.category, "qml") == 0 || qstrcmp(context.category, "js") == 0
                         || message.contains(QLatin1String(".qml:"));
        if (qml) {
            QMutexLocker lock(&warningsLock);
            warnings << message;
        }
    }
    previousHandler(type, context, message);
}

QStringList takeWarnings()
{
    QMutexLocker lock(&warningsLock);
    return std::exchange(warnings, {});
}

// A WAV file of a short silence, written byte by byte: a file with no tags.
bool writeSilence(const QString &path)
{
    const quint32 rate = 8000, samples = 4000;
    QByteArray data;
    auto u32 = [&](quint32 v) { data.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](quint16 v) { data.append(reinterpret_cast<const char *>(&v), 2); };
    data.append("RIFF");
    u32(36 + samples * 2);
    data.append("WAVEfmt ");
    u32(16);
    u16(1);        // PCM
    u16(1);        // mono
    u32(rate);
    u32(rate * 2); // bytes per second
    u16(2);        // block
    u16(16);       // bits
    data.append("data");
    u32(samples * 2);
    data.append(QByteArray(samples * 2, '\0'));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString name(QRgb c)
{
    return QColor(c).name();
}

} // namespace

class DesktopScreensTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Application> m_application;

    QQuickWindow *window() const { return m_application->window(); }

    static QQuickItem *first(QQuickItem *from, const std::function<bool(QQuickItem *)> &test)
    {
        return programrun::firstVisible(from, test);
    }
    QQuickItem *named(const QString &name, QQuickItem *from = nullptr) const
    {
        return programrun::namedIn(window(), name, from);
    }
    QQuickItem *showing(QQuickItem *from, const QString &text) const
    {
        return first(from, [&](QQuickItem *item) {
            return item->property("text").toString() == text && item->width() > 0 && item->height() > 0;
        });
    }
    // Any item of that name along the visual tree, shown or not, and the
    // objects (menus) it holds.
    static QObject *anyNamed(QQuickItem *from, const QString &name)
    {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        if (QObject *held = from->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
            return held;
        for (QQuickItem *child : from->childItems()) {
            if (QObject *found = anyNamed(child, name))
                return found;
        }
        return nullptr;
    }
    QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(target));
    }
    QQuickItem *topPage() const
    {
        return programrun::topPageIn(window());
    }
    bool idle() const
    {
        return programrun::navigatorsIdle(window());
    }
    void go(const QString &location)
    {
        Router::instance().go(location);
        QTRY_VERIFY(topPage() && topPage()->isVisible());
        QTRY_VERIFY(idle());
    }
    // The theme of the design and brightness given, in force once the window
    // shows it.
    void useTheme(int standard, bool dark)
    {
        ThemeNotifier *notifier = ThemeNotifier::instance();
        QVERIFY(notifier);
        ThemeSettingsChanges changes;
        changes.materialStandard = standard;
        changes.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
        notifier->update(changes);
        QTRY_COMPARE(Layouts::instance().theme()->materialStandard(), standard);
        QTRY_COMPARE(Layouts::instance().theme()->isDark(), dark);
    }
    QImage grab(const QString &file)
    {
        QTest::qWait(400); // the theme's colours and the popups' transitions end
        QImage image = window()->grabWindow();
        image.save(screenshotPath(file));
        return image;
    }

    // A queue of the library's tracks over and over, `count` items, paused,
    // without a mix. With `displayUponPlay` (the default setting) the
    // now-playing screen comes up by itself once the queue is open, and is
    // shown when this returns; without it the screen does not come up (nor
    // after a mix reopens the queue).
    void openQueue(int count, bool displayUponPlay = false)
    {
        ConfigurationChanges display;
        display.nowPlayingDisplayUponPlay = displayUponPlay;
        testsupport::waitFor(Configuration::instance().set(std::move(display)));
        if (displayUponPlay)
            go(QStringLiteral("/media-library/albums"));
        const QList<medialibrary::Track> tracks = ApplicationMediaLibrary::instance().tracks();
        QVERIFY(!tracks.isEmpty());
        QList<Playable> queue;
        for (int i = 0; i < count; ++i) {
            const medialibrary::Track &track = tracks.at(i % tracks.size());
            queue << Playable{track.uri(), track.title(), {}, {}};
        }
        MediaPlayer::OpenOptions options;
        options.mix = false;
        options.play = false;
        MediaPlayer &player = MediaPlayer::instance();
        testsupport::waitFor(player.open(queue, options));
        QTRY_COMPARE(player.state().playables.size(), count);
        QVERIFY(!player.state().mixOffset);
        if (displayUponPlay) {
            QTRY_COMPARE(Router::instance().snapshot().path, QStringLiteral("/now-playing"));
            QTRY_VERIFY(idle());
        }
    }

    // Opens the queue dialog from the library's now-playing bar or from the
    // now-playing screen; answers the dialog once it is open.
    QObject *openQueueDialog(bool fromScreen)
    {
        go(QStringLiteral("/media-library/albums"));
        QQuickItem *button = nullptr;
        if (fromScreen) {
            Router::instance().push(QStringLiteral("/now-playing"));
            [&] { QTRY_COMPARE(Router::instance().snapshot().path, QStringLiteral("/now-playing")); }();
            [&] { QTRY_VERIFY(idle()); }();
            [&] { QTRY_VERIFY((button = named(QStringLiteral("pageQueueButton")))); }();
        } else {
            [&] { QTRY_VERIFY((button = named(QStringLiteral("queueButton")))); }();
        }
        if (!button)
            return nullptr;
        click(button);
        QObject *dialog = nullptr;
        [&] {
            QTRY_VERIFY((dialog = window()->contentItem()->findChild<QObject *>(QStringLiteral("nowPlayingPlaylist"))));
            QTRY_VERIFY(dialog->property("opened").toBool());
        }();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(programrun::useThrowAwayHome(m_dir));
        // Tagged tracks, enough to fill the tracks table, a sub-folder and
        // untagged files beside it.
        for (const char *folder : {"music/set1", "music/set2", "music/set1/sub"}) {
            const QString path = m_dir.filePath(QString::fromLatin1(folder));
            QVERIFY(QDir().mkpath(path));
            QCOMPARE(testsupport::copyFixtures(path).size(), testsupport::audioFixtureNames().size());
        }
        for (int i = 1; i <= 3; ++i)
            QVERIFY(writeSilence(m_dir.filePath(QStringLiteral("music/set1/untagged %1.wav").arg(i))));
        previousHandler = qInstallMessageHandler(collectWarnings);

        m_application = std::make_unique<Application>(QStringList{});
        QVERIFY(m_application->createWindow());
        QVERIFY(testsupport::waitFor(m_application->start()));
        QTRY_VERIFY_WITH_TIMEOUT(m_application->rootStarted(), 20000);
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!library.refreshing() && !library.scanning(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(library.tracks().size() >= 3 * testsupport::audioFixtureNames().size(), 60000);
        window()->showNormal();
        window()->resize(1024, 600);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_COMPARE(window()->width(), 1024);
        window()->requestActivate();
    }

    void init() { takeWarnings(); }
    // What the case did printed no QML warning.
    void cleanup()
    {
        const QStringList printed = takeWarnings();
        QVERIFY2(printed.isEmpty(), qPrintable(printed.join(QStringLiteral("\n"))));
    }

    // All six tabs at 1024 px, in both designs: each is seen and clicked.
    void everyTabTakesAClick_data()
    {
        QTest::addColumn<int>("standard");
        QTest::newRow("Material 2") << 2;
        QTest::newRow("Material 3") << 3;
    }
    void everyTabTakesAClick()
    {
        QFETCH(int, standard);
        useTheme(standard, false);
        ConfigurationChanges all;
        all.mediaLibraryVisibleTabs = MediaLibraryTabs{}; // none chosen: all six
        testsupport::waitFor(Configuration::instance().set(std::move(all)));
        LibraryFrame::instance().reloadTabs();
        go(QStringLiteral("/media-library/albums"));
        QTRY_VERIFY(named(QStringLiteral("libraryTab-playlists")) && named(QStringLiteral("libraryTab-genres")));
        grab(QStringLiteral("desktop-tabs-m%1.png").arg(standard));
        for (const char *path : {"playlists", "folders", "genres", "artists", "tracks", "albums"}) {
            QQuickItem *tab = named(QStringLiteral("libraryTab-") + QLatin1String(path));
            QVERIFY(tab);
            QQuickItem *label = named(QStringLiteral("tabLabelLight"), tab);
            QVERIFY(label);
            // The item under the label's last letter is the tab's own.
            const QPointF end = label->mapToScene(QPointF(label->implicitWidth() - 2, label->height() / 2));
            QVERIFY2(end.x() < window()->width(), path);
            click(tab);
            QTRY_COMPARE(LibraryFrame::instance().path(), QLatin1String(path));
            QTest::mouseClick(window(), Qt::LeftButton, {}, end.toPoint());
            QCOMPARE(LibraryFrame::instance().path(), QLatin1String(path));
        }
    }

    // The refresh button over a full tracks table is drawn in the theme's
    // colour of floating buttons: nothing of the rows shows through it.
    void refreshButtonIsOpaque_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<bool>("dark");
        QTest::newRow("Material 2, dark") << 2 << true;
        QTest::newRow("Material 3, dark") << 3 << true;
        QTest::newRow("Material 2, light") << 2 << false;
        QTest::newRow("Material 3, light") << 3 << false;
    }
    void refreshButtonIsOpaque()
    {
        QFETCH(int, standard);
        QFETCH(bool, dark);
        useTheme(standard, dark);
        go(QStringLiteral("/media-library/tracks"));
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = named(QStringLiteral("refreshButton"))));
        QTest::mouseMove(window(), QPoint(window()->width() / 2, window()->height() / 2));
        const QImage image = grab(QStringLiteral("desktop-refresh-m%1-%2.png").arg(standard).arg(dark ? "dark" : "light"));
        const qreal ratio = image.devicePixelRatio();
        const QRgb expected = Layouts::instance().theme()->floatingActionButton().backgroundColor.rgb();
        const QPoint centre = centreOf(button);
        // Around the icon, inside the button's face.
        for (const QPoint offset : {QPoint(-16, 0), QPoint(16, 0), QPoint(0, -16), QPoint(0, 16)}) {
            const QPoint at = (centre + offset) * ratio;
            QVERIFY2(near(image.pixel(at), expected, 6),
                     qPrintable(QStringLiteral("%1 at %2,%3, expected %4")
                                    .arg(name(image.pixel(at)))
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(name(expected))));
        }
    }

    // The dark Material 2 theme: the theme dialog is a card of 0xFF202020 on
    // the dimmed black page, the sort menu one of 0xFF282828.
    void darkDialogsAndMenusStandOut()
    {
        useTheme(2, true);
        go(QStringLiteral("/media-library/albums"));
        bool done = false;
        platform::runDetached(
            [](bool &finished) -> QCoro::Task<> {
                co_await DisplaySettings::instance().chooseThemeMode();
                finished = true;
            }(done),
            QStringLiteral("test: theme dialog"));
        QQuickItem *dialog = nullptr;
        QTRY_VERIFY((dialog = first(window()->contentItem(), [](QQuickItem *item) {
                         return item->inherits("QQuickPopupItem") && item->parent()
                                && item->parent()->inherits("QQuickDialog");
                     })));
        QTRY_COMPARE(dialog->opacity(), 1.0);
        QTRY_COMPARE(dialog->scale(), 1.0);
        QImage image = grab(QStringLiteral("desktop-dialog-m2-dark.png"));
        qreal ratio = image.devicePixelRatio();
        const QRectF card = dialog->mapRectToScene(QRectF(0, 0, dialog->width(), dialog->height()));
        const QPoint inside = QPoint(int(card.left() + 8), int(card.center().y())) * ratio;
        const QPoint outside = QPoint(int(card.right() + 40), int(card.center().y())) * ratio;
        QVERIFY2(near(image.pixel(inside), qRgb(0x20, 0x20, 0x20), 3), qPrintable(name(image.pixel(inside))));
        QVERIFY2(qGray(image.pixel(outside)) < 0x10, qPrintable(name(image.pixel(outside))));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(done);

        QObject *menu = nullptr;
        QTRY_VERIFY((menu = anyNamed(topPage(), QStringLiteral("sortTypeMenu"))));
        QMetaObject::invokeMethod(menu, "open");
        QTRY_VERIFY(menu->property("opened").toBool());
        auto *background = menu->property("background").value<QQuickItem *>();
        QVERIFY(background);
        image = grab(QStringLiteral("desktop-menu-m2-dark.png"));
        ratio = image.devicePixelRatio();
        const QPoint top = background->mapToScene(QPointF(background->width() / 2, 3)).toPoint() * ratio;
        QVERIFY2(near(image.pixel(top), qRgb(0x28, 0x28, 0x28), 3), qPrintable(name(image.pixel(top))));
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!menu->property("visible").toBool());
    }

    // A double click on a track's row opens the track once.
    void doubleClickOpensOnce()
    {
        useTheme(2, false);
        go(QStringLiteral("/media-library/tracks"));
        QQuickItem *table = nullptr;
        QTRY_VERIFY((table = first(topPage(), [](QQuickItem *item) { return item->inherits("QQuickItem")
                                                                             && item->metaObject()->indexOfSignal("tapped(int)") >= 0
                                                                             && item->property("tableModel").isValid(); })));
        QSignalSpy taps(table, SIGNAL(tapped(int)));
        MediaPlayer &player = MediaPlayer::instance();
        const medialibrary::Track track = ApplicationMediaLibrary::instance().tracks().at(2);
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = showing(topPage(), track.title())));
        QTest::mouseDClick(window(), Qt::LeftButton, {}, centreOf(row));
        QTRY_COMPARE(taps.count(), 1);
        QTRY_VERIFY(!player.state().playables.isEmpty());
        QTest::qWait(500); // a second open would come now
        QCOMPARE(taps.count(), 1);
        // With the default settings the now-playing screen comes up a moment
        // after the open; it is waited for here, so that it cannot come up
        // over the page the next case opens.
        QTRY_COMPARE(Router::instance().snapshot().path, QStringLiteral("/now-playing"));
        QTRY_VERIFY(idle());
        QCOMPARE(taps.count(), 1);
        testsupport::waitFor(player.pause());
    }

    // An album page and a folder holding a sub-folder and untagged files,
    // in the list view: no warning (checked after each case).
    void albumAndFolderPagesPrintNothing()
    {
        useTheme(2, false);
        go(QStringLiteral("/media-library/albums"));
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = first(topPage(), [](QQuickItem *item) { return item->objectName() == u"albumItem"; })));
        click(tile);
        QTRY_COMPARE(Router::instance().snapshot().path, QStringLiteral("/media-library/album"));
        QTRY_VERIFY(idle());
        QObject *cover = nullptr;
        QTRY_VERIFY((cover = anyNamed(window()->contentItem(), QStringLiteral("albumCover"))));
        QTRY_COMPARE(cover->property("status").toInt(), 1); // Image.Ready
        grab(QStringLiteral("desktop-album.png"));

        go(QStringLiteral("/media-library/folders"));
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = showing(topPage(), QStringLiteral("music"))));
        click(entry);
        QTRY_VERIFY((entry = showing(topPage(), QStringLiteral("set1"))));
        click(entry);
        QTRY_VERIFY(showing(topPage(), QStringLiteral("untagged 1.wav")) && showing(topPage(), QStringLiteral("sub")));
        QTRY_VERIFY(idle());
        grab(QStringLiteral("desktop-folder.png"));
    }

    // The lyrics sizes' slider, focused: the wheel turned up raises the
    // sizes (as on every slider), down lowers them.
    void lyricsSizesFollowTheWheel()
    {
        useTheme(2, false);
        go(QStringLiteral("/media-library/albums"));
        Router::instance().push(QStringLiteral("/settings"));
        QTRY_COMPARE(Router::instance().snapshot().path, QStringLiteral("/settings"));
        QTRY_VERIFY(idle());
        QQuickItem *page = named(QStringLiteral("settingsScreen"));
        QVERIFY(page);
        QQuickItem *flickable = first(page, [](QQuickItem *item) { return item->inherits("QQuickFlickable"); });
        QQuickItem *slider = nullptr;
        QTRY_VERIFY((slider = named(QStringLiteral("lyricsSizeSlider"), page)));
        const auto centre = [&] { return slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2)); };
        flickable->setProperty("contentY", std::max(0.0, flickable->property("contentY").toReal() + centre().y()
                                                              - window()->height() / 2.0));
        QTRY_VERIFY(centre().y() > 0 && centre().y() < window()->height() - 40);
        QQuickItem *text = named(QStringLiteral("lyricsSizeText"), page);
        QVERIFY(text);
        QQuickItem *control = slider->property("slider").value<QQuickItem *>();
        QVERIFY(control);
        control->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasActiveFocus());
        const auto sizes = [&] {
            const QStringList parts = text->property("text").toString().section(u' ', -1).split(u'/');
            return parts.size() == 2 ? std::pair{parts.at(0).toInt(), parts.at(1).toInt()} : std::pair{-1, -1};
        };
        const auto wheel = [&](int notches) {
            const QPointF at = centre();
            QWheelEvent event(at, window()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(window(), &event);
        };
        const auto before = sizes();
        QVERIFY(before.first > 0);
        wheel(1);
        QTRY_VERIFY2(sizes() != before, qPrintable(text->property("text").toString()));
        const auto up = sizes();
        QVERIFY2(up.first > before.first && up.second > before.second, qPrintable(text->property("text").toString()));
        wheel(-1);
        QTRY_COMPARE(sizes(), before);
        Router::instance().pop();
        QTRY_VERIFY(idle());
    }

    // The standard dialogs keep the design's corners: Material 2 nearly
    // square, Material 3 rounded by 28 px (the page shows in the corner, the
    // dialog's surface 14 px in from it).
    void dialogCornersFollowTheDesign_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("kind");
        for (const int standard : {2, 3}) {
            for (const char *kind : {"input", "selection", "resource", "message"})
                QTest::addRow("Material %d, %s", standard, kind) << standard << false << QString::fromLatin1(kind);
        }
        QTest::newRow("Material 3 dark, input") << 3 << true << QStringLiteral("input");
    }
    void dialogCornersFollowTheDesign()
    {
        QFETCH(int, standard);
        QFETCH(bool, dark);
        QFETCH(QString, kind);
        useTheme(standard, dark);
        go(QStringLiteral("/media-library/albums"));
        // The pointer rests away from the dialog's rows and buttons.
        QTest::mouseMove(window(), QPoint(4, 4));
        bool done = false;
        platform::runDetached(
            [](QString kind, bool &finished) -> QCoro::Task<> {
                Dialogs &dialogs = Dialogs::instance();
                if (kind == u"input")
                    co_await dialogs.showInput(QStringLiteral("Rename"), QStringLiteral("Name"), QStringLiteral("Rename"),
                                               [](const QString &) { return std::optional<QString>{}; });
                else if (kind == u"selection")
                    co_await DisplaySettings::instance().chooseMaterialStandard();
                else if (kind == u"resource")
                    co_await dialogs.pickResource(QStringLiteral("Open file or URL"));
                else
                    co_await dialogs.showMessage(QStringLiteral("Title"), QStringLiteral("Text"));
                finished = true;
            }(kind, done),
            QStringLiteral("test: dialog"));
        QPointer<QQuickItem> popup;
        QTRY_VERIFY((popup = first(window()->contentItem(), [](QQuickItem *item) {
                         return item->inherits("QQuickPopupItem") && item->parent()
                                && item->parent()->inherits("QQuickDialog") && item->parent()->property("opened").toBool();
                     })));
        QPointer<QObject> dialog = popup->parent();
        // Closed also when a check failed (Escape closes it after them).
        const auto closeDialog = qScopeGuard([&] {
            if (dialog)
                QMetaObject::invokeMethod(dialog, "close");
            QVERIFY(QTest::qWaitFor([&] { return !popup || !popup->isVisible(); }));
        });
        QTRY_COMPARE(popup->opacity(), 1.0);
        QTRY_COMPARE(popup->scale(), 1.0);
        auto *surface = dialog->property("background").value<QQuickItem *>();
        QVERIFY(surface);
        const QRgb colour = surface->property("color").value<QColor>().rgb();
        QImage image = window()->grabWindow();
        image.save(screenshotPath(QStringLiteral("desktop-dialog-corners-m%1-%2-%3.png")
                                      .arg(standard)
                                      .arg(dark ? "dark" : "light", kind)));
        const qreal ratio = image.devicePixelRatio();
        const QRectF card = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
        const auto pixel = [&](QPointF at) { return image.pixel((at * ratio).toPoint()); };
        const auto describe = [&](const char *what, QPointF at) {
            return QStringLiteral("%1 at %2,%3 is %4 (the dialog's surface: %5)")
                .arg(QLatin1String(what))
                .arg(at.x())
                .arg(at.y())
                .arg(name(pixel(at)), name(colour));
        };
        // The surface is there: its left edge's middle.
        const QPointF edge(card.left() + 6, card.center().y());
        QVERIFY2(near(pixel(edge), colour, 6), qPrintable(describe("edge", edge)));
        // Each corner, 4 px in along both edges.
        const QPointF corners[] = {card.topLeft() + QPointF(4, 4), card.topRight() + QPointF(-5, 4),
                                   card.bottomLeft() + QPointF(4, -5), card.bottomRight() + QPointF(-5, -5)};
        for (const QPointF at : corners) {
            if (standard == 3)
                QVERIFY2(!near(pixel(at), colour, 6), qPrintable(describe("corner", at)));
            else
                QVERIFY2(near(pixel(at), colour, 6), qPrintable(describe("corner", at)));
        }
        // Inside the curve of a 28 px radius, the surface again.
        const QPointF inner = card.topLeft() + QPointF(14, 14);
        QVERIFY2(near(pixel(inner), colour, 6), qPrintable(describe("inside the curve", inner)));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(done);
    }

    // The mix switch of the queue dialog shows whether a mix is set: a
    // click turns one on for a queue of fewer than 100 items; from 100 items
    // on no mix is made and the switch stays off.
    void queueMixSwitchShowsTheMix_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("mixed");
        QTest::newRow("99 items") << 99 << true;
        QTest::newRow("100 items") << 100 << false;
        QTest::newRow("348 items") << 348 << false;
    }
    void queueMixSwitchShowsTheMix()
    {
        QFETCH(int, count);
        QFETCH(bool, mixed);
        useTheme(3, false);
        ConfigurationChanges off;
        off.nowPlayingStartMixAfterEnding = false;
        testsupport::waitFor(Configuration::instance().set(std::move(off)));
        openQueue(count);
        if (QTest::currentTestFailed())
            return;
        MediaPlayer &player = MediaPlayer::instance();
        QObject *dialog = openQueueDialog(false);
        QVERIFY(dialog);
        // Closed also when a check failed.
        const auto closeDialog = qScopeGuard([&, held = QPointer<QObject>(dialog)] {
            if (held)
                QMetaObject::invokeMethod(held, "close");
            QVERIFY(QTest::qWaitFor([&] { return !named(QStringLiteral("queueList")); }));
        });
        QQuickItem *list = named(QStringLiteral("queueList"));
        QVERIFY(list);
        // Down to the mix row, the last.
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
        list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
        const auto mixSwitch = [&] { return named(QStringLiteral("mixSwitch"), list); };
        QTRY_VERIFY(mixSwitch());
        QVERIFY(!mixSwitch()->property("checked").toBool());
        click(mixSwitch());
        // The mix was asked for (the choice is kept for the next queues).
        QTRY_VERIFY_WITH_TIMEOUT(Configuration::instance().nowPlayingStartMixAfterEnding(), 20000);
        if (mixed) {
            QTRY_COMPARE_WITH_TIMEOUT(player.state().mixOffset.value_or(-1), qint64(count), 20000);
            QTRY_VERIFY(player.state().playables.size() > count);
        } else {
            QVERIFY(!player.state().mixOffset);
            QCOMPARE(player.state().playables.size(), count);
        }
        QTRY_VERIFY(mixSwitch());
        QTRY_COMPARE(mixSwitch()->property("checked").toBool(), mixed);
        grab(QStringLiteral("desktop-queue-mix-%1.png").arg(count));
        QCOMPARE(mixSwitch()->property("checked").toBool(), mixed);
        // A second click turns the mix off again.
        if (mixed) {
            QQuickItem *again = mixSwitch();
            list->setProperty("contentY", again->mapToItem(list->property("contentItem").value<QQuickItem *>(),
                                                           QPointF()).y() - list->height() / 2);
            QTRY_VERIFY(mixSwitch() && mixSwitch()->mapToItem(list, QPointF()).y() > 0
                        && mixSwitch()->mapToItem(list, QPointF()).y() < list->height() - 40);
            click(mixSwitch());
            QTRY_VERIFY_WITH_TIMEOUT(!player.state().mixOffset, 20000);
            QTRY_VERIFY(mixSwitch());
            QTRY_VERIFY(!mixSwitch()->property("checked").toBool());
        }
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!named(QStringLiteral("queueList")));
        ConfigurationChanges reset;
        reset.nowPlayingStartMixAfterEnding = false;
        testsupport::waitFor(Configuration::instance().set(std::move(reset)));
        testsupport::waitFor(player.pause());
    }

    // After a row was dragged to another place, Escape closes the queue
    // dialog, opened from the library's bar or from the now-playing screen
    // (the settings as a new user has them: the screen comes up upon play),
    // also when the now-playing screen came up under the open dialog, or
    // the page under it took the keys (the dialog takes them back).
    void queueDialogClosesByEscapeAfterADrag_data()
    {
        QTest::addColumn<bool>("fromScreen");
        QTest::addColumn<bool>("pushedUnder");
        QTest::addColumn<bool>("pageTakesKeys");
        QTest::newRow("library bar") << false << false << false;
        QTest::newRow("now-playing screen") << true << false << false;
        QTest::newRow("library bar, the screen coming up under it") << false << true << false;
        QTest::newRow("library bar, the page taking the keys") << false << false << true;
        QTest::newRow("now-playing screen, the page taking the keys") << true << false << true;
    }
    void queueDialogClosesByEscapeAfterADrag()
    {
        QFETCH(bool, fromScreen);
        QFETCH(bool, pushedUnder);
        QFETCH(bool, pageTakesKeys);
        useTheme(2, false);
        openQueue(12, true);
        if (QTest::currentTestFailed())
            return;
        MediaPlayer &player = MediaPlayer::instance();
        const QList<Playable> before = player.state().playables;
        QObject *dialog = openQueueDialog(fromScreen);
        QVERIFY(dialog);
        if (pushedUnder) {
            Router::instance().push(QStringLiteral("/now-playing"));
            QTRY_COMPARE(Router::instance().snapshot().path, QStringLiteral("/now-playing"));
            QTRY_VERIFY(idle());
            QVERIFY(dialog->property("opened").toBool());
        }
        // Closed also when a check failed.
        const auto closeDialog = qScopeGuard([&, held = QPointer<QObject>(dialog)] {
            if (held)
                QMetaObject::invokeMethod(held, "close");
            QVERIFY(QTest::qWaitFor([&] { return !named(QStringLiteral("queueList")); }));
        });
        QQuickItem *list = named(QStringLiteral("queueList"));
        QVERIFY(list);
        // The handle of the second row shown, dragged down by two rows.
        QQuickItem *handle = nullptr;
        QTRY_VERIFY((handle = first(list, [&](QQuickItem *item) {
                         if (item->objectName() != u"dragHandle")
                             return false;
                         const QPointF at = item->mapToItem(list, QPointF(0, item->height() / 2));
                         return at.y() > item->height() && at.y() < item->height() * 2;
                     })));
        const qreal rowHeight = dialog->property("rowHeight").toReal();
        QVERIFY(rowHeight > 0);
        const QPoint start = centreOf(handle);
        QTest::mousePress(window(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window(), start + QPoint(0, int(step * rowHeight * 2.2 / 10)));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, start + QPoint(0, int(rowHeight * 2.2)));
        QTRY_VERIFY_WITH_TIMEOUT(player.state().playables != before, 10000);
        QTRY_VERIFY(dialog->property("pendingDrop").isNull());
        QVERIFY(named(QStringLiteral("queueList")));
        const auto keysInDialog = [&] {
            for (QQuickItem *item = window()->activeFocusItem(); item; item = item->parentItem()) {
                if (item->inherits("QQuickPopupItem") && item->parent() == dialog)
                    return true;
            }
            return false;
        };
        if (pageTakesKeys) {
            QVERIFY(topPage());
            topPage()->forceActiveFocus();
        }
        const auto keysAt = [&] {
            QQuickItem *item = window()->activeFocusItem();
            return QStringLiteral("the keys are with %1")
                .arg(item ? QString::fromLatin1(item->metaObject()->className()) + u' ' + item->objectName()
                          : QStringLiteral("nothing"));
        };
        QTRY_VERIFY2(keysInDialog(), qPrintable(keysAt()));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY2(!named(QStringLiteral("queueList")), qPrintable(keysAt()));
        go(QStringLiteral("/media-library/albums"));
    }

    // Ctrl+Q quits while the queue dialog is open, and neither the close nor
    // the program's end prints a warning (checked after the case). The
    // program is over after it.
    void ctrlQQuitsFromTheQueueDialog()
    {
        useTheme(2, false);
        openQueue(12);
        if (QTest::currentTestFailed())
            return;
        QObject *dialog = openQueueDialog(false);
        QVERIFY(dialog);
        QTest::keyClick(window(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(Framewright::instance()->isDestroyed(), 20000);
        // The program's end: its views go with it, the dialog among them.
        m_application.reset();
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(previousHandler);
        // (Ended already when the last case quit it.)
        if (m_application)
            QVERIFY(programrun::closeProgram());
    }
};

int main(int argc, char **argv)
{
    return programrun::runAsTheProgram<DesktopScreensTest>(argc, argv);
}
#include "desktop_screens_test.moc"
