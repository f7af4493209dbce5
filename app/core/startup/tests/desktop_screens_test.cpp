// The whole program on a real X server the size of a small laptop screen
// (1024 × 600), over a library of generated files (a folder holding a
// sub-folder and untagged files among them), in the light and dark themes of
// both designs: every visible tab can be clicked; the round refresh button is
// drawn opaque over the rows under it; dialogs and menus of the dark themes
// stand out from the black page as grey cards; a double click opens its track
// once; and using the screens prints no QML warning.

#include "app/core/media_library/application_media_library.h"
#include "app/core/configuration/configuration.h"
#include "app/core/media_player/media_player.h"
#include "app/core/startup/application.h"
#include "app/state/theme_notifier.h"
#include "app/ui/media_library/library_frame.h"
#include "app/ui/router/router.h"
#include "app/ui/settings/display_settings.h"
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

    void cleanupTestCase()
    {
        qInstallMessageHandler(previousHandler);
        QVERIFY(programrun::closeProgram());
    }
};

int main(int argc, char **argv)
{
    return programrun::runAsTheProgram<DesktopScreensTest>(argc, argv);
}
#include "desktop_screens_test.moc"
