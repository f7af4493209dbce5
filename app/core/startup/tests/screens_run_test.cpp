// The whole program on a real X server, over a library of generated audio
// files: from every page that offers "Edit tags" in a track's menu, the user
// opens the editor through that menu (a right click on the track's row), edits
// the title or only the date, saves (the button or Ctrl+S) and leaves (Escape
// or the back arrow). The program goes on: the file holds the new tag, the
// library shows it, and the window is back at the library's tab (from the
// search's show-all page: at the search page).

#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/core/startup/application.h"
#include "app/models/playable.h"
#include "app/localization/localization.h"
#include "app/ui/router/router.h"
#include "app/ui/tag_editor/tag_editor_notifier.h"
#include "tags/tag_writer.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"
#include "window/framewright.h"
#include "app/core/startup/tests/program_run.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QUrl>

namespace {

using testsupport::screenshotPath;

} // namespace

class ScreensRunTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Application> m_application;
    int m_run = 0;
    static constexpr int kSets = 4;

    QQuickWindow *window() const { return m_application->window(); }

    static QQuickItem *first(QQuickItem *from, const std::function<bool(QQuickItem *)> &test)
    {
        return programrun::firstVisible(from, test);
    }
    QQuickItem *named(const QString &name, QQuickItem *from = nullptr) const
    {
        return programrun::namedIn(window(), name, from);
    }
    // Popups (menus, dialogs) live in the window's overlay.
    QQuickItem *overlayRoot() const { return window()->contentItem(); }

    // The item showing exactly this text inside the area of the window that
    // from covers.
    QQuickItem *showing(QQuickItem *from, const QString &text) const
    {
        if (!from)
            return nullptr;
        const QRectF area = from->mapRectToScene(QRectF(0, 0, from->width(), from->height()));
        return first(from, [&](QQuickItem *item) {
            const QVariant value = item->property("text");
            // Styled texts (the tappable titles) count by what they show.
            if (!value.isValid() || value.toString().remove(QRegularExpression(QStringLiteral("<[^>]*>"))) != text
                || item->width() <= 0 || item->height() <= 0)
                return false;
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            return area.contains(centre);
        });
    }

    void click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton)
    {
        QVERIFY(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), button, {}, centre.toPoint());
    }

    // The page on top of the navigator that shows the current location.
    QQuickItem *topPage() const
    {
        return programrun::topPageIn(window());
    }

    // Every navigator has ended its transition.
    bool idle() const
    {
        return programrun::navigatorsIdle(window());
    }

    // Clicks the item showing text on the top page.
    void clickText(const QString &text)
    {
        QQuickItem *target = nullptr;
        QTRY_VERIFY((target = showing(topPage(), text)));
        click(target);
    }

    TagEditorNotifier *editor() const
    {
        QQuickItem *screen = named(QStringLiteral("tagEditorScreen"));
        return screen ? qobject_cast<TagEditorNotifier *>(screen->property("notifier").value<QObject *>()) : nullptr;
    }

    // Goes to the page the case names, through the views a user would use.
    void openPage(const QString &page)
    {
        Router &router = Router::instance();
        if (page == u"album" || page == u"artist" || page == u"genre") {
            router.go(QStringLiteral("/media-library/") + page + u's');
            QTRY_VERIFY(topPage() && topPage()->isVisible());
            QTRY_VERIFY(idle());
            // The first tile of the tab.
            QQuickItem *tile = nullptr;
            QTRY_VERIFY((tile = first(topPage(), [](QQuickItem *item) {
                             return item->objectName() == u"albumItem" || item->objectName() == u"artistItem"
                                    || item->objectName() == u"genreItem" || item->objectName() == u"nameTile";
                         })));
            click(tile);
            QTRY_COMPARE(router.snapshot().path, QStringLiteral("/media-library/") + page);
            QTRY_VERIFY(idle());
            // The artist's page opens on its albums: its tracks are a tab.
            if (page == u"artist")
                clickText(Localization::instance().TRACKS);
        } else if (page == u"search") {
            router.go(QStringLiteral("/media-library/search?query=Tone"));
            QQuickItem *seeAll = nullptr;
            QTRY_VERIFY(idle());
            QTRY_VERIFY((seeAll = named(QStringLiteral("showAllButton"), topPage())));
            QTRY_VERIFY(idle());
            click(seeAll);
            QTRY_COMPARE(router.snapshot().path, QStringLiteral("/media-library/search-items"));
        } else {
            router.go(QStringLiteral("/media-library/") + page);
            QTRY_COMPARE(router.snapshot().path, QStringLiteral("/media-library/") + page);
            QTRY_VERIFY(idle());
            // The music folder holds the sets' folders: into the first.
            if (page == u"folders") {
                clickText(QStringLiteral("music"));
                clickText(QStringLiteral("set1"));
            }
        }
        QTRY_VERIFY(idle());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(programrun::useThrowAwayHome(m_dir));
        // Four sets: more tracks than a search shows without "See all".
        for (int set = 1; set <= kSets; ++set) {
            const QString folder = m_dir.filePath(QStringLiteral("music/set%1").arg(set));
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(testsupport::copyFixtures(folder).size(), testsupport::audioFixtureNames().size());
        }

        m_application = std::make_unique<Application>(QStringList{});
        QVERIFY(m_application->createWindow());
        QVERIFY(testsupport::waitFor(m_application->start()));
        QTRY_VERIFY_WITH_TIMEOUT(m_application->rootStarted(), 20000);
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!library.refreshing() && !library.scanning(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(library.tracks().size(), kSets * testsupport::audioFixtureNames().size(), 60000);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        window()->requestActivate();
    }

    void saveAndLeave_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("shortcut");
        QTest::addColumn<bool>("escape");
        const QStringList pages{QStringLiteral("album"),  QStringLiteral("artist"), QStringLiteral("genre"),
                                QStringLiteral("search"), QStringLiteral("tracks"), QStringLiteral("folders")};
        int n = 0;
        for (const QString &page : pages) {
            for (const QString &key : {QStringLiteral("TITLE"), QStringLiteral("DATE")}) {
                // Every way of saving and of leaving, over the pages.
                const bool shortcut = n % 2 == 1;
                const bool escape = (n / 2) % 2 == 0;
                QTest::addRow("%s, %s", qPrintable(page), qPrintable(key.toLower())) << page << key << shortcut << escape;
                ++n;
            }
        }
    }
    void saveAndLeave()
    {
        QFETCH(QString, page);
        QFETCH(QString, key);
        QFETCH(bool, shortcut);
        QFETCH(bool, escape);
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        Router &router = Router::instance();
        ++m_run;

        openPage(page);
        if (QTest::currentTestFailed())
            return;
        const QString tabLocation = page == u"search" ? QStringLiteral("/media-library/search")
                                    : page == u"tracks" || page == u"folders"
                                        ? QStringLiteral("/media-library/") + page
                                        : QStringLiteral("/media-library/") + page + u's';

        // A track shown on the page: its row's menu offers "Edit tags".
        QQuickItem *row = nullptr;
        QTRY_VERIFY([&] {
            for (const medialibrary::Track &track : library.tracks()) {
                if ((row = showing(topPage(), track.title())))
                    return true;
            }
            return false;
        }());
        click(row, Qt::RightButton);
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = showing(overlayRoot(), Localization::instance().EDIT_TAGS)));
        click(entry);
        QTRY_COMPARE(router.snapshot().path, QStringLiteral("/tag-editor"));
        QTRY_VERIFY(editor() && !editor()->loading());
        const QString file = editor()->resource();
        QVERIFY(library.lookupTrack(medialibrary::TrackLookupKey{file}));

        // The user's edit, typed into the field.
        const QString value = key == u"DATE" ? QString::number(1990 + m_run) : QStringLiteral("Edited %1").arg(m_run);
        QQuickItem *property = named(QStringLiteral("property_") + key);
        QVERIFY(property);
        QQuickItem *field = named(QStringLiteral("field"), property);
        QVERIFY(field);
        // (The field may lie below the window's edge: the focus as a click
        // or Tab would give it.)
        field->forceActiveFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : value)
            QTest::keyClick(window(), c.toLatin1());
        QTRY_VERIFY(editor()->propertiesChanged());
        if (shortcut) {
            QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
        } else {
            QQuickItem *save = named(QStringLiteral("saveButton"));
            QVERIFY(save);
            // It grows in: clicked once it stands still.
            QTRY_VERIFY([&] {
                for (QQuickItem *item = save; item; item = item->parentItem()) {
                    if (item->scale() != 1.0 || item->opacity() < 1.0)
                        return false;
                }
                return true;
            }());
            click(save);
        }
        QTRY_VERIFY_WITH_TIMEOUT(editor() && editor()->saved() && !editor()->saving(), 30000);

        // The file holds the new tag.
        {
            tags::TagWriter reader(file);
            QCOMPARE(testsupport::waitFor(reader.getProperties()).value(key), QStringList{value});
            testsupport::waitFor(reader.dispose());
        }

        if (escape) {
            // Out of the text field first, as a user does.
            QTest::keyClick(window(), Qt::Key_Escape);
            QTest::keyClick(window(), Qt::Key_Escape);
        } else {
            QQuickItem *back = named(QStringLiteral("backButton"), named(QStringLiteral("tagEditorScreen")));
            QVERIFY(back);
            // The pointer comes to the arrow, then clicks it.
            QTest::mouseMove(window(), back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
            QTRY_VERIFY(back->property("hovered").toBool());
            click(back);
        }
        // Back at the library's level, with every page gone in order.
        QTRY_COMPARE_WITH_TIMEOUT(router.snapshot().path, tabLocation, 10000);
        QTRY_VERIFY(!named(QStringLiteral("tagEditorScreen")));
        QTest::qWait(600); // the pages' transitions end; nothing freed is touched meanwhile
        QVERIFY(window()->isVisible());
        // The library holds the new tag.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto found = library.lookupTrack(medialibrary::TrackLookupKey{file});
                return found && (key == u"DATE" ? found->year() == value.toLongLong() : found->title() == value);
            }(),
            20000);
        if (m_run == 1)
            QVERIFY(window()->grabWindow().save(screenshotPath(QStringLiteral("tag-save-back.png"))));
    }

    // Leaving the now-playing screen in full screen (Escape or its back
    // button, which shows only out of full screen: Escape then) ends full
    // screen, and the window is as it was before, maximised or normal.
    void fullscreenEndsWithTheScreen_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void fullscreenEndsWithTheScreen()
    {
        QFETCH(bool, maximized);
        Router &router = Router::instance();
        PlatformWindow *host = Framewright::instance();
        QVERIFY(host);
        router.go(QStringLiteral("/media-library/albums"));
        QTRY_VERIFY(idle());
        if (maximized)
            window()->showMaximized();
        else
            window()->showNormal();
        QTRY_COMPARE(bool(window()->windowStates() & Qt::WindowMaximized), maximized);

        router.push(QStringLiteral("/now-playing"));
        QTRY_COMPARE(router.snapshot().path, QStringLiteral("/now-playing"));
        QTRY_VERIFY(idle());
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = named(QStringLiteral("fullscreenButton"))));
        click(button);
        QTRY_VERIFY(host->fullscreen());

        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_COMPARE(router.snapshot().path, QStringLiteral("/media-library/albums"));
        QTRY_VERIFY(!host->fullscreen());
        QTRY_COMPARE(bool(window()->windowStates() & Qt::WindowMaximized), maximized);
        QTRY_VERIFY(idle());
        // Nothing brings full screen back by itself.
        QTest::qWait(300);
        QVERIFY(!host->fullscreen());
        window()->showNormal();
    }

    // The wheel over the settings page scrolls it, also where a slider lies
    // under the pointer; a slider changes by the wheel only once it has the
    // focus, and then the page stays.
    void wheelOverSettingsSliders()
    {
        // Crossfading, 5 s: the wheel steps it by a second.
        testsupport::waitFor(MediaPlayer::instance().setCrossfadeDuration(std::chrono::seconds(5)));
        Router &router = Router::instance();
        router.go(QStringLiteral("/media-library/albums"));
        QTRY_VERIFY(idle());
        router.push(QStringLiteral("/settings"));
        QTRY_COMPARE(router.snapshot().path, QStringLiteral("/settings"));
        QTRY_VERIFY(idle());
        QQuickItem *page = named(QStringLiteral("settingsScreen"));
        QVERIFY(page);
        QQuickItem *flickable = first(page, [](QQuickItem *item) { return item->inherits("QQuickFlickable"); });
        QVERIFY(flickable);
        QQuickItem *slider = nullptr;
        QTRY_VERIFY((slider = named(QStringLiteral("crossfadeSlider"), page)));
        // The page scrolled by hand until the slider is in the window's
        // middle, under the pointer.
        const auto centre = [&] { return slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2)); };
        flickable->setProperty("contentY", std::max(0.0, flickable->property("contentY").toReal() + centre().y()
                                                              - window()->height() / 2.0));
        QTRY_VERIFY(centre().y() > 0 && centre().y() < window()->height() - 40);
        // The page's wheel glides (an animation of its offset, which a
        // loaded machine may not advance between two reads): settled is the
        // glide over and the view still.
        const auto settled = [&] {
            for (QObject *child : flickable->findChildren<QObject *>()) {
                if (child->property("flickable").value<QObject *>() == flickable
                    && child->property("animating").toBool())
                    return false;
            }
            return !flickable->property("moving").toBool();
        };
        const auto wheel = [&](int notches) {
            const QPointF at = centre();
            QWheelEvent event(at, window()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(window(), &event);
        };
        QQuickItem *text = named(QStringLiteral("crossfadeText"), page);
        QVERIFY(text);
        const QString value = text->property("text").toString();
        const qreal before = flickable->property("contentY").toReal();
        wheel(1);
        QTRY_VERIFY(flickable->property("contentY").toReal() > before);
        // The page's glide ends.
        QTRY_VERIFY(settled());
        QCOMPARE(text->property("text").toString(), value);

        // Focused (a click on it, or Tab): the wheel is the slider's.
        QQuickItem *control = slider->property("slider").value<QQuickItem *>();
        QVERIFY(control);
        control->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasActiveFocus());
        QTRY_VERIFY(settled());
        const qreal held = flickable->property("contentY").toReal();
        wheel(1);
        QTRY_VERIFY(text->property("text").toString() != value);
        QCOMPARE(flickable->property("contentY").toReal(), held);
        router.pop();
        QTRY_COMPARE(router.snapshot().path, QStringLiteral("/media-library/albums"));
        testsupport::waitFor(MediaPlayer::instance().setCrossfadeDuration(std::chrono::seconds(0)));
    }

    // The queue dialog: a "−" leaves the list where it was, and Space plays
    // and pauses while the dialog is open.
    void queueDialogKeepsItsPlace()
    {
        Router &router = Router::instance();
        router.go(QStringLiteral("/media-library/albums"));
        QTRY_VERIFY(idle());
        MediaPlayer &player = MediaPlayer::instance();
        QList<Playable> queue;
        for (const medialibrary::Track &track : ApplicationMediaLibrary::instance().tracks())
            queue << Playable{track.uri(), track.title(), {}, {}};
        MediaPlayer::OpenOptions options;
        options.mix = false;
        options.play = false;
        testsupport::waitFor(player.open(queue, options));
        QTRY_COMPARE(player.state().playables.size(), queue.size());

        click(named(QStringLiteral("queueButton")));
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = named(QStringLiteral("queueList"))));
        QObject *dialog = overlayRoot()->findChild<QObject *>(QStringLiteral("nowPlayingPlaylist"));
        QVERIFY(dialog);
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height() * 2);
        // The user scrolled down a little as soon as the rows showed, while
        // the dialog was still sliding in: it stays there once open.
        const int rows = list->property("count").toInt();
        const qreal y = std::floor(list->property("contentHeight").toReal() / 3);
        list->setProperty("contentY", y);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(list->property("contentY").toReal(), y);
        QQuickItem *remove = nullptr;
        QTRY_VERIFY((remove = first(list, [&](QQuickItem *item) {
                         if (item->objectName() != u"removeButton")
                             return false;
                         const QPointF at = item->mapToItem(list, QPointF(0, item->height() / 2));
                         return at.y() > list->height() / 3 && at.y() < list->height() * 2 / 3;
                     })));
        click(remove);
        QTRY_COMPARE(player.state().playables.size(), queue.size() - 1);
        QTRY_COMPARE(list->property("count").toInt(), rows - 1);
        // The new rows laid out, the list is where it was.
        QTRY_VERIFY(!dialog->property("keepingPosition").toBool());
        QCOMPARE(list->property("contentY").toReal(), y);

        const bool playing = player.state().playing;
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_COMPARE(player.state().playing, !playing);
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_COMPARE(player.state().playing, playing);
        QVERIFY(named(QStringLiteral("queueList")));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!named(QStringLiteral("queueList")));
    }

    void cleanupTestCase()
    {
        QVERIFY(programrun::closeProgram());
    }
};

int main(int argc, char **argv)
{
    return programrun::runAsTheProgram<ScreensRunTest>(argc, argv);
}
#include "screens_run_test.moc"
