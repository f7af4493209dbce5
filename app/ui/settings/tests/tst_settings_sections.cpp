// The now-playing, Last.fm, language and miscellaneous sections on the
// settings page in a real window: the crossfade slider that the wheel never
// switches on and that applies a drag once when let go (against the real
// coordinator on the null output), the Last.fm wait that Cancel closes, the
// language choice that closes the page, and the miscellaneous rows. With
// the argument "screenshots" (under Xvfb) it saves pictures of the sections
// under Material 2 and 3, light and dark.

#include "app/api/discord_ipc_client.h"
#include "app/api/lastfm_client.h"
#include "app/api/tests/fakes.h"
#include "app/core/configuration/configuration.h"
#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/state/theme_notifier.h"
#include "app/ui/router/router.h"
#include "app/ui/settings/general_settings.h"
#include "app/ui/settings/lastfm_link.h"
#include "app/ui/settings/now_playing_settings.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/link_opener.h"
#include "layouts/src/theme/m3_theme.h"
#include "layouts/src/utils/layouts.h"

#include <QDir>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTimer>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <sqlite3.h>

// Drives the real settings page, loaded from its QML module in a desktop-sized window, with
// synthetic clicks, drags and wheel turns, then checks both what the page shows and what the
// player and the configuration hold. The QML modules are static plugins, so they have to be named
// here for their imports to resolve. The environment, language, dialog presenter, link handler and
// theme are installed once before the tests. A test gives the page's singletons their player or
// client, opens the page, acts, and destroys the window before it withdraws those parts.
Q_IMPORT_QML_PLUGIN(Sonarell_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaLibraryPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

using namespace mediaplayertest;
using namespace std::chrono_literals;
using fakes::HttpRequest;
using fakes::HttpResponse;
using fakes::HttpServer;

namespace {

// Records every dialog and answers it on the next turn of the event loop
// with the next queued answer (none queued: dismissed).
class FakePresenter : public DialogPresenter
{
public:
    // The kind and arguments of the dialogs opened since the last clear, oldest first. Tests read
    // the size to prove that exactly one dialog came up.
    QList<QPair<QString, QVariantMap>> shown;
    // Taken from the front, one for each dialog that is not a "message"; a message is always
    // dismissed and leaves the queue untouched.
    QList<QVariant> answers;
    void open(int id, const QString &kind, const QVariantMap &arguments) override
    {
        shown.append({kind, arguments});
        QVariant answer = kind == QLatin1String("message") || answers.isEmpty() ? QVariant() : answers.takeFirst();
        // Finishing inside open() would answer the dialog before the call that opened it has
        // returned, so the answer is posted with a zero timer instead. The id and answer are
        // captured by value because both are gone by then.
        QTimer::singleShot(0, &Dialogs::instance(), [id, answer] { Dialogs::instance().finish(id, answer); });
    }
    bool closeTop() override { return false; }
};

// Runs SQL on a database file through a connection of its own, beside the one the store uses. The
// test macros return from this helper alone: a failure is recorded, but the calling test carries
// on with its next line.
void runSql(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    // Without the create flag a wrong path fails here instead of leaving a new, empty database
    // behind.
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char *error = nullptr;
    const int result = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    // The text belongs to SQLite, so it is copied before it is freed; error stays null when the
    // SQL succeeds, and freeing null does nothing.
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(result == SQLITE_OK, qPrintable(message));
}

} // namespace

class SettingsSectionsTest : public QObject
{
    Q_OBJECT

    Environment m_env;
    FakePresenter m_presenter;
    // Layouts is handed a raw pointer, so the themes built so far stay owned here for the whole
    // run. The view is declared after them and therefore destroyed first, while its theme still
    // exists.
    std::vector<std::unique_ptr<Theme>> m_themes;
    std::unique_ptr<QQuickView> m_view;
    // Links the page asked to open; the handler set in initTestCase() records them and reports
    // success, so no browser starts.
    QList<QUrl> m_opened;
    QNetworkAccessManager m_network;
    // The coordinator's mix hook as the program has it (it stores the
    // setting); some tests silence the hooks.
    std::function<void(bool)> m_mixHook;

    // Builds a Material 2 or 3 theme and makes it the current one. It has to run before
    // showScreen() for a page to come up in that theme, which is why the screenshots build a new
    // window after each call.
    void useTheme(int standard, bool dark = false)
    {
        ThemeBuildContext context;
        ThemeData data = standard == 3
            ? createM3Theme(AnimationDuration{}, ThemeNotifier::defaultDarkColorSchemeM3(),
                            ThemeNotifier::defaultLightColorSchemeM3(), dark ? ThemeMode::dark : ThemeMode::light, context)
            : createM2Theme(QColor::fromRgba(0xFF651FFF), context, dark ? ThemeMode::dark : ThemeMode::light,
                            AnimationDuration{});
        // The layout variant and the standard are set by hand on the finished theme data; the
        // desktop variant is what the row list in miscellaneousRows() relies on.
        data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant::desktop};
        data.extensions.materialStandard = MaterialStandard{standard};
        auto theme = std::make_unique<Theme>(std::move(data));
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
    }

    // Depth-first search of the visual tree, returning the first match or null. isVisible() is
    // also false below a hidden parent, so a row the page hides counts as absent. Popups are not
    // visual children of the page, so a dialog's buttons have to be searched from the dialog's own
    // footer.
    QQuickItem *find(QQuickItem *from, const QString &name)
    {
        if (!from)
            return nullptr;
        if (from->objectName() == name && from->isVisible())
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *find(const QString &name) { return find(m_view->rootObject(), name); }

    // Replaces any earlier window with a fresh page and returns its root, or null after printing
    // the QML errors, so callers wrap it in QVERIFY. The qrc source loads synchronously, which is
    // why the status can be read straight after setSource().
    QQuickItem *showScreen()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1280, 800);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Sonarell/Settings/SettingsScreen.qml")));
        if (m_view->status() != QQuickView::Ready) {
            for (const QQmlError &error : m_view->errors())
                qWarning() << error.toString();
            return nullptr;
        }
        m_view->show();
        return m_view->rootObject();
    }

    // Scrolls the page so that item is in view, near the top.
    void scrollTo(QQuickItem *item)
    {
        QQuickItem *flickable = find(QStringLiteral("scrollView"));
        QVERIFY(flickable);
        // The flickable's first child is its content item, so the position does not depend on how
        // far the page is already scrolled. An item at 900 gives a contentY of 700; one at 150
        // would give -50 and is held at 0.
        const QPointF top = item->mapToItem(flickable->childItems().first(), QPointF(0, 0));
        flickable->setProperty("contentY", std::max(0.0, top.y() - 200));
        QTest::qWait(50);
    }

    // Clicks the centre of the item in window coordinates, so an item further down the page must
    // be brought into view with scrollTo() first, or the click lands outside the window.
    void click(QQuickItem *item)
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Sends one wheel event over the item's centre straight to the window. A notch is 120 units of
    // angle delta, so -1 gives -120; positive turns are upwards.
    void wheel(QQuickItem *item, int notches)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QWheelEvent event(centre, m_view->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_view.get(), &event);
    }

private slots:
    void initTestCase()
    {
        // Copied before the environment is set up and before any test swaps the hooks, so
        // switchesShowWhatIsStored() can put the storing hook back.
        m_mixHook = actions::mediaPlayerSetMixOnMix;
        m_env.setUp();
        // The tests compare English texts, so the language must be loaded before the first page is
        // built.
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        Dialogs::instance().setPresenter(&m_presenter);
        LinkOpener::instance().setHandler([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
        useTheme(2);
    }

    // Runs before each test function, so the counts of dialogs and links checked in a test are its
    // own.
    void init()
    {
        m_presenter.shown.clear();
        m_presenter.answers.clear();
        m_opened.clear();
    }

    // The wheel over the crossfade slider is the page's until the slider has
    // the focus; a drag shows each step and applies once, when let go. The
    // focused slider's wheel steps the crossfade by a second within 2 to 30,
    // so from off either way it turns crossfading on at 2 seconds.
    void crossfadeSlider()
    {
        // Counts calls of the coordinator's hooks; its reset count shows how often a crossfade
        // change was really applied.
        HookCounter hooks;
        MediaPlayer *player = makePlayer();
        NowPlayingSettings::instance().setParts(nullptr, player);
        QVERIFY(showScreen());
        QQuickItem *slider = find(QStringLiteral("crossfadeSlider"));
        QVERIFY(slider);
        scrollTo(slider);
        QQuickItem *text = find(QStringLiteral("crossfadeText"));
        // Off: the text names the value the slider shows (its least), not 0.
        QCOMPARE(text->property("text").toString(), QStringLiteral("Crossfade duration 2s"));

        wheel(slider, 1);
        wheel(slider, -1);
        // Leaves time for a change that might be applied late; checking at once could pass too
        // early.
        QTest::qWait(300);
        QCOMPARE(player->crossfadeDurationMs(), 0);
        QCOMPARE(hooks.reset, 0);
        QVERIFY(!find(QStringLiteral("crossfadeRow"))->property("switchedOn").toBool());

        QQuickItem *inner = slider->property("slider").value<QQuickItem *>();
        QVERIFY(inner);
        // The handle's centre travels the width less 6 pixels at either end, and that track covers
        // 2 to 30 seconds, or 28 steps. Starting at 3/28 presses on 5 seconds. The point is mapped
        // after the wheel turns because they may have scrolled the page.
        const qreal track = inner->width() - 12;
        const QPointF start = inner->mapToScene(QPointF(6 + track * (3.0 / 28.0), inner->height() / 2));
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, start.toPoint());
        // Twenty moves of half a step add up to 10 seconds, so the drag ends at 5 + 10 = 15. The
        // short waits let the page handle the moves one by one.
        for (int i = 1; i <= 20; ++i) {
            QTest::mouseMove(m_view.get(), (start + QPointF(i * track * (0.5 / 28.0), 0)).toPoint());
            QTest::qWait(5);
        }
        // Still mid-drag: the text already follows the handle while the player stays at 0 with no
        // reset counted.
        QTRY_VERIFY(text->property("text").toString() != QStringLiteral("Crossfade duration 2s"));
        QCOMPARE(player->crossfadeDurationMs(), 0);
        QCOMPARE(hooks.reset, 0);
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, (start + QPointF(20 * track * (0.5 / 28.0), 0)).toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(player->crossfadeDurationMs(), 15000, kTimeout);
        QTRY_COMPARE(text->property("text").toString(), QStringLiteral("Crossfade duration 15s"));
        // The wait before counting would let a second application show up, so a count of 1 proves
        // that the whole drag caused a single one.
        QTest::qWait(300);
        QCOMPARE(hooks.reset, 1);
        QVERIFY(find(QStringLiteral("crossfadeRow"))->property("switchedOn").toBool());

        // Now on: the wheel moves it by a second.
        wheel(slider, 1);
        QTRY_COMPARE_WITH_TIMEOUT(player->crossfadeDurationMs(), 16000, kTimeout);

        // Off again, the focused slider's wheel turns it on at 2 seconds,
        // down as well as up.
        QVERIFY(inner->hasActiveFocus());
        // While off, the slider rests on its least value, 2. A turn down cannot go below that, and
        // a turn up must give 2 as well, not 3.
        for (const int notches : {-1, 1}) {
            testsupport::waitFor(player->setCrossfadeDuration(std::chrono::microseconds(0)));
            QTRY_VERIFY(!find(QStringLiteral("crossfadeRow"))->property("switchedOn").toBool());
            wheel(slider, notches);
            QTRY_COMPARE_WITH_TIMEOUT(player->crossfadeDurationMs(), 2000, kTimeout);
            QTRY_VERIFY(find(QStringLiteral("crossfadeRow"))->property("switchedOn").toBool());
            QTRY_COMPARE(text->property("text").toString(), QStringLiteral("Crossfade duration 2s"));
        }
        // The page goes first, so nothing on it is still bound to the player when the player is
        // withdrawn; crossfading is then left off.
        m_view.reset();
        NowPlayingSettings::instance().setParts(nullptr, nullptr);
        testsupport::waitFor(player->setCrossfadeDuration(std::chrono::microseconds(0)));
    }

    // The Last.fm row links through a wait that Cancel closes.
    void lastfmWaitCloses()
    {
        HttpServer server;
        // Hands out a token but answers any other request with error 14, so the link is never
        // granted and the wait stays open until Cancel is clicked.
        server.handler = [](const HttpRequest &request) {
            if (request.form().value(QStringLiteral("method")) == u"auth.getToken")
                return HttpResponse{200, R"({"token":"token-1"})"};
            return HttpResponse{403, R"({"error":14,"message":"not yet"})"};
        };
        api::LastFmClient client(&m_network, {QStringLiteral("key"), QStringLiteral("secret"),
                                              server.url(QStringLiteral("/2.0/")),
                                              QUrl(QStringLiteral("https://www.last.fm/api/auth/"))});
        // The lambda holds a reference to the local client, so the dependencies must be emptied
        // again before this function returns.
        LastfmLink::instance().setDependencies({[&client] { return &client; }, nullptr, 50ms, 60000ms});
        QVERIFY(showScreen());
        QQuickItem *row = find(QStringLiteral("lastfmRow"));
        QVERIFY(row);
        scrollTo(row);
        QCOMPARE(row->property("title").toString(), QStringLiteral("Connect"));
        QCOMPARE(row->property("subtitle").toString(), QStringLiteral("Link your account"));
        click(row);
        QTRY_VERIFY(LastfmLink::instance().linking());
        QTRY_COMPARE(m_opened.size(), 1);
        // A dialog is an object rather than an item, so it is looked up among the root's QObject
        // children instead of with find().
        QObject *dialog = m_view->rootObject()->findChild<QObject *>(QStringLiteral("lastfmProgressDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QQuickItem *cancel = nullptr;
        // The assignment sits inside the retried condition, so the search is repeated until the
        // button is visible and cancel then holds it.
        QTRY_VERIFY((cancel = find(qvariant_cast<QQuickItem *>(dialog->property("footer")),
                                   QStringLiteral("lastfmCancelButton"))));
        click(cancel);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(!LastfmLink::instance().linking());
        // An empty session shows that cancelling stored no account.
        QCOMPARE(Configuration::instance().lastfmSession(), LastfmSession{});
        QCOMPARE(row->property("title").toString(), QStringLiteral("Connect"));
        m_view.reset();
        LastfmLink::instance().setDependencies({});
    }

    // Choosing the current language stores it, loads it and closes the page.
    void languageChoiceClosesThePage()
    {
        Router &router = Router::instance();
        // The albums page goes underneath first, so closing the settings has a place to return to,
        // and the location checked below can prove it.
        router.go(QStringLiteral("/media-library/albums"));
        QVERIFY(router.push(QStringLiteral("/settings")));
        QVERIFY(showScreen());
        QQuickItem *row = find(QStringLiteral("languageRow"));
        QVERIFY(row);
        scrollTo(row);
        QCOMPARE(row->property("title").toString(), QStringLiteral("English"));
        // The spy is connected before the click so the load cannot be missed; it expects the
        // signal even though the language stays the same.
        QSignalSpy loaded(&Localization::instance(), &Localization::changed);
        // The answer for the selection dialog the row opens; the presenter delivers it once the
        // dialog call has returned.
        m_presenter.answers << 0;
        click(row);
        QTRY_COMPARE(loaded.count(), 1);
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/albums"));
        QCOMPARE(m_presenter.shown.size(), 1);
        QCOMPARE(m_presenter.shown[0].first, QStringLiteral("selection"));
        // A second configuration on the same directory has to read what was written to disk, so
        // the check does not rest on values the first one holds in memory.
        Configuration fresh(Configuration::instance().directory());
        testsupport::waitFor(fresh.refresh());
        QCOMPARE(fresh.localization().code, QStringLiteral("en_US"));
        m_view.reset();
    }

    // Desktop: the lyric files row, then the Discord row only when the
    // build can show a presence (it has an application id); a tap stores
    // the opposite.
    void miscellaneousRows()
    {
        QVERIFY(showScreen());
        QQuickItem *section = find(QStringLiteral("miscellaneousSection"));
        QVERIFY(section);
        QQuickItem *rows = find(section, QStringLiteral("sectionRows"));
        QVERIFY(rows);
        QStringList shown;
        for (QQuickItem *child : rows->childItems()) {
            // Rows that are hidden or have no height take no space on the page and are left out.
            // The names keep their order, so the comparison also checks which row comes first.
            if (child->isVisible() && child->height() > 0)
                shown << child->objectName();
        }
        QStringList expected{QStringLiteral("lrcFromDirectoryRow")};
        if (!api::DiscordIpcClient::buildApplicationId().isEmpty())
            expected << QStringLiteral("discordRpcRow");
        QCOMPARE(shown, expected);
        scrollTo(section);
        // The test works from whatever value is stored and leaves the opposite behind; later tests
        // read the value afresh too.
        const bool before = Configuration::instance().lrcFromDirectory();
        click(find(QStringLiteral("lrcFromDirectoryRow")));
        QTRY_COMPARE(Configuration::instance().lrcFromDirectory(), !before);
        Configuration fresh(Configuration::instance().directory());
        testsupport::waitFor(fresh.refresh());
        QCOMPARE(fresh.lrcFromDirectory(), !before);
        m_view.reset();
    }

    // A switch shows what is stored: the mix row, whose setting the
    // coordinator's hook stores after the change, shows it once stored; a
    // switch whose save failed goes back to the stored position.
    void switchesShowWhatIsStored()
    {
        Configuration &store = Configuration::instance();
        actions::mediaPlayerSetMixOnMix = m_mixHook;
        MediaPlayer *player = makePlayer();
        testsupport::waitFor(player->open(m_env.playables(QStringLiteral("ABC"))));
        NowPlayingSettings::instance().setParts(nullptr, player);
        // The row turns the mix on when the queue has none, else off; the
        // setting starts at the other value.
        const bool mixed = !player->state().mixOffset.has_value();
        ConfigurationChanges other;
        other.nowPlayingStartMixAfterEnding = !mixed;
        testsupport::waitFor(store.set(other));
        QVERIFY(showScreen());

        QQuickItem *mixRow = find(QStringLiteral("startMixRow"));
        QVERIFY(mixRow);
        scrollTo(mixRow);
        QQuickItem *mixSwitch = find(mixRow, QStringLiteral("rowSwitch"));
        QVERIFY(mixSwitch);
        QCOMPARE(mixSwitch->property("checked").toBool(), !mixed);
        click(mixRow);
        // The checks follow the order of events: the queue changes, the hook stores the setting,
        // then the switch follows the store.
        QTRY_COMPARE_WITH_TIMEOUT(player->state().mixOffset.has_value(), mixed, kTimeout);
        QTRY_COMPARE(store.nowPlayingStartMixAfterEnding(), mixed);
        QTRY_COMPARE(mixSwitch->property("checked").toBool(), mixed);

        struct Case
        {
            const char *row;
            const char *key;
            std::function<bool()> stored;
        };
        const QList<Case> cases{
            {"audioFormatRow", "NOW_PLAYING_AUDIO_FORMAT", [&store] { return store.nowPlayingAudioFormat(); }},
            {"lrcFromDirectoryRow", "LRC_FROM_DIRECTORY", [&store] { return store.lrcFromDirectory(); }},
        };
        const QString database = QDir(store.directory()).filePath(QStringLiteral("Configuration.DB"));
        // Each setting is clicked twice: once while the database refuses its key, so the switch
        // must fall back, and once after the refusal is lifted.
        for (const Case &c : cases) {
            QQuickItem *row = find(QString::fromLatin1(c.row));
            QVERIFY2(row, c.row);
            scrollTo(row);
            QQuickItem *rowSwitch = find(row, QStringLiteral("rowSwitch"));
            QVERIFY(rowSwitch);
            const bool before = c.stored();
            QCOMPARE(rowSwitch->property("checked").toBool(), before);
            // The store lets go of the file before another connection changes the schema, here and
            // again before the trigger is dropped.
            testsupport::waitFor(store.database().close());
            // The trigger aborts inserts of this one key, for example LRC_FROM_DIRECTORY, and
            // leaves other entries writable. That makes a real save fail inside SQLite without a
            // fake store.
            runSql(database, QByteArray("CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.\"key\" = '") + c.key
                                 + "' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
            // Cleared so that the single dialog counted next is the message for this failed save.
            m_presenter.shown.clear();
            click(rowSwitch);
            QTRY_COMPARE_WITH_TIMEOUT(m_presenter.shown.size(), 1, kTimeout);
            QCOMPARE(m_presenter.shown[0].first, QStringLiteral("message"));
            QCOMPARE(c.stored(), before);
            QTRY_COMPARE(rowSwitch->property("checked").toBool(), before);
            testsupport::waitFor(store.database().close());
            // Dropping the trigger lets the second click save, and frees the name "refuse" for the
            // next case, whose CREATE would otherwise fail.
            runSql(database, "DROP TRIGGER refuse;");

            // Stored: the switch shows the new value.
            click(rowSwitch);
            QTRY_COMPARE(c.stored(), !before);
            QTRY_COMPARE(rowSwitch->property("checked").toBool(), !before);
        }
        m_view.reset();
        NowPlayingSettings::instance().setParts(nullptr, nullptr);
        // Leaves a hook that does nothing, so mix changes after this test no longer write the
        // setting.
        actions::mediaPlayerSetMixOnMix = [](bool) {};
    }

    // Saves twelve pictures: two standards, light and dark, three positions on the page each. A
    // name looks like sections_m3_dark_lastfmSection.png, in the directory given by
    // SONARELL_BINARY_DIR; if that cannot be written to, save() returns false and the test fails.
    void screenshots()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("pictures are taken on a real X server");
        for (const int standard : {2, 3}) {
            for (const bool dark : {false, true}) {
                useTheme(standard, dark);
                QVERIFY(showScreen());
                // The window must be on screen before it is grabbed, and the wait after each
                // scroll gives the page time to settle.
                QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
                for (const char *name : {"nowPlayingScreenSection", "crossfadeText", "lastfmSection"}) {
                    scrollTo(find(QString::fromLatin1(name)));
                    QTest::qWait(300);
                    const QString path = QStringLiteral("%1/sections_m%2_%3_%4.png")
                                             .arg(qEnvironmentVariable("SONARELL_BINARY_DIR"))
                                             .arg(standard)
                                             .arg(dark ? "dark" : "light", QString::fromLatin1(name));
                    QVERIFY(m_view->grabWindow().save(path));
                }
                m_view.reset();
            }
        }
        // Returns to the light Material 2 theme that initTestCase() set.
        useTheme(2);
    }
};

// The generated main creates the application before the test object, which matters because members
// such as the network manager need it. Naming a test function on the command line runs that one
// alone.
QTEST_MAIN(SettingsSectionsTest)
#include "tst_settings_sections.moc"
