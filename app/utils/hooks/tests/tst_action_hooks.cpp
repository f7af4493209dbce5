// The player's hooks with a fake navigation, a fake timer and real settings.
#include "app/core/configuration/configuration.h"
#include "app/core/intent/intent_actions.h"
#include "app/core/media_player/actions.h"
#include "app/utils/hooks/action_hooks.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/hooks/integration_resets.h"
#include "testing/wait_for.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Records the requests but leaves current alone: after a push, location() still answers what the
// test set. A second hook therefore does not notice the push of the first.
class FakeNavigator : public HookNavigator
{
public:
    QString current;
    QStringList pushes;
    QStringList gos;
    bool throws = false;
    QString location() const override { return current; }
    void push(const QString &location) override
    {
        // Thrown before the push is recorded, so a failed navigation leaves the list empty.
        if (throws)
            throw std::runtime_error("navigation failed");
        pushes << location;
    }
    void go(const QString &location) override { gos << location; }
};

// All four calls go into one list, so a comparison checks their order as well as their number.
class FakeBar : public HookNowPlayingBar
{
public:
    QStringList calls;
    void showNowPlayingBar() override { calls << QStringLiteral("show"); }
    void maximizeNowPlayingBar() override { calls << QStringLiteral("maximize"); }
    void hideBottomNavigationBar() override { calls << QStringLiteral("hideBottom"); }
    void showBottomNavigationBar() override { calls << QStringLiteral("showBottom"); }
};

// Also one list in call order, which tells a full clear from a reset of the current item.
class FakePalette : public HookPalette
{
public:
    QStringList calls;
    void resetCurrent() override { calls << QStringLiteral("resetCurrent"); }
    void clear() override { calls << QStringLiteral("clear"); }
};

// A timer that runs only when told: fires every due step (and the steps
// they schedule) whose context still lives.
struct FakeTimers
{
    struct Pending
    {
        std::chrono::milliseconds due;
        // Becomes null when the object is destroyed, which gives the fake the same rule as a
        // QTimer::singleShot with a context.
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    // The fake clock; it moves in advance() alone and has no link to real time.
    std::chrono::milliseconds now{0};
    QList<Pending> pending;
    QList<std::chrono::milliseconds> delays;

    // The returned function points back to this object, so the timers must stay at the same
    // address while hooks use them. Assigning a fresh value in init() keeps that address.
    ActionHooks::Scheduler scheduler()
    {
        return [this](std::chrono::milliseconds delay, QObject *context, std::function<void()> fn) {
            delays << delay;
            // Counted from the fake clock at the moment of the call. A step that runs at 1000 ms
            // and asks for 300 ms more is due at 1300 ms.
            pending.append({now + delay, context, std::move(fn)});
        };
    }
    // Picks the earliest due step again and again until none is left within the span. From 999 ms,
    // advance(2s) ends at 2999 ms: a step due at 1000 ms runs, the one it schedules for 1300 ms is
    // found by the next search and runs too, and the clock stops at 2999 ms.
    void advance(std::chrono::milliseconds by)
    {
        const auto end = now + by;
        for (;;) {
            int next = -1;
            for (int i = 0; i < pending.size(); ++i) {
                // The strict comparison between due times lets the step added first win a tie.
                if (pending[i].due <= end && (next < 0 || pending[i].due < pending[next].due))
                    next = i;
            }
            if (next < 0)
                break;
            // Taken out before it runs, since fn may append to the list and would otherwise
            // disturb the entry in use.
            Pending step = pending.takeAt(next);
            // The clock is set to the step's own time before fn runs; with the end time instead, a
            // nested delay would be counted too late and fall outside this call.
            now = step.due;
            if (step.context)
                step.fn();
        }
        // Moves on even if nothing was due, so that successive calls add up.
        now = end;
    }
};

} // namespace

// Each test builds hooks on the same fakes and on one real settings store in a temporary folder.
// init() renews the fakes, but the settings and m_desktop carry over from row to row, so a test
// that depends on them sets them itself.
class TestActionHooks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir and so destroyed before it: the store is gone by the time its folder is
    // removed.
    std::unique_ptr<Configuration> m_settings;
    FakeNavigator m_navigator;
    FakeBar m_bar;
    FakePalette m_palette;
    FakeTimers m_timers;
    // The context of the delayed steps. Destroying it is how a test closes the window.
    std::unique_ptr<QObject> m_rootView;
    QStringList m_dialogs;
    int m_integrationResets = 0;
    bool m_desktop = true;

    // Hands out pointers to the members, so the fakes must outlive the hooks' calls. Without
    // covers, the hook for an updated item does nothing.
    ActionHooks::Environment environment(CoverResolver *covers = nullptr)
    {
        ActionHooks::Environment environment;
        environment.navigator = &m_navigator;
        environment.settings = m_settings.get();
        environment.rootView = m_rootView.get();
        environment.schedule = m_timers.scheduler();
        // The layout is read at each call and the two answers are opposites, so one flag switches
        // the whole environment.
        environment.isDesktop = [this] { return m_desktop; };
        environment.isMobile = [this] { return !m_desktop; };
        environment.showMessage = [this](const QString &title, const QString &text) {
            // Title and text are joined, so that one comparison checks both and their order.
            m_dialogs << title + QLatin1Char('|') + text;
        };
        environment.errorTitle = [] { return QStringLiteral("Error"); };
        environment.crossfadeExclusiveAudioError = [] { return QStringLiteral("Not both"); };
        environment.nowPlayingBar = &m_bar;
        environment.palette = &m_palette;
        environment.covers = covers;
        environment.resetIntegrations = [this] { ++m_integrationResets; };
        return environment;
    }

    // Waits for the change to be finished, so that a hook run afterwards reads the new value.
    void setDisplayUponPlay(bool value)
    {
        ConfigurationChanges changes;
        changes.nowPlayingDisplayUponPlay = value;
        testsupport::waitFor(m_settings->set(std::move(changes)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_settings = std::make_unique<Configuration>(m_dir.path());
        // The stored values are loaded once, before the first test reads or changes them.
        testsupport::waitFor(m_settings->refresh());
    }

    // Runs before each data row as well. The new FakeTimers drops steps left by the row before and
    // sets the clock back to 0.
    void init()
    {
        m_navigator = FakeNavigator();
        m_bar = FakeBar();
        m_palette = FakePalette();
        m_timers = FakeTimers();
        m_rootView = std::make_unique<QObject>();
        m_dialogs.clear();
        m_integrationResets = 0;
    }

    // The first four columns set up the call: slot name, layout, setting and current location. The
    // other five are the complete expected effects, so an empty list states that nothing of that
    // kind may happen.
    void hooks_data()
    {
        QTest::addColumn<QString>("hook");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("displayUponPlay");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("pushes");
        QTest::addColumn<QStringList>("gos");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QStringList>("bar");
        QTest::addColumn<QStringList>("palette");

        const QString albums = QStringLiteral("/media-library/albums");
        const QStringList none;
        const QStringList nowPlaying = {QStringLiteral("/now-playing")};
        QTest::newRow("open, desktop, display") << "mediaPlayerOpenOnOpen" << true << true << albums << nowPlaying
                                                << none << 0 << none << none;
        QTest::newRow("open, desktop, no display") << "mediaPlayerOpenOnOpen" << true << false << albums << none
                                                   << none << 0 << none << none;
        // The lyrics page shares the prefix of the now-playing page, so no second page is pushed
        // on top of it.
        QTest::newRow("open, desktop, on lyrics") << "mediaPlayerOpenOnOpen" << true << true
                                                  << "/now-playing-lyrics" << none << none << 0 << none << none;
        QTest::newRow("open, mobile, display") << "mediaPlayerOpenOnOpen" << false << true << albums << none << none
                                               << 0 << QStringList{"show", "maximize"} << none;
        QTest::newRow("open, mobile, no display") << "mediaPlayerOpenOnOpen" << false << false << albums << none
                                                  << none << 0 << QStringList{"show"} << none;
        // The setting is off and the page is still expected: a launch request shows it regardless.
        QTest::newRow("intent, desktop, no display") << "intentPlayOnMediaPlayerOpen" << true << false << albums
                                                     << nowPlaying << none << 0 << none << none;
        QTest::newRow("intent, desktop, on now playing") << "intentPlayOnMediaPlayerOpen" << true << true
                                                         << "/now-playing" << none << none << 0 << none << none;
        QTest::newRow("intent, mobile") << "intentPlayOnMediaPlayerOpen" << false << true << albums << none << none
                                        << 0 << QStringList{"show"} << none;
        QTest::newRow("restore, desktop") << "intentNotifyOnPlaybackStateRestore" << true << true << albums << none
                                          << none << 0 << none << none;
        QTest::newRow("restore, mobile") << "intentNotifyOnPlaybackStateRestore" << false << true << albums << none
                                         << none << 0 << QStringList{"show"} << none;
        // Leaves by go to the root and not by a push; the page would otherwise remain underneath.
        QTest::newRow("player reset, desktop, now playing")
            << "mediaPlayerSetCrossfadeDurationPlayerReset" << true << true << "/now-playing" << none
            << QStringList{"/"} << 0 << none << QStringList{"clear"};
        QTest::newRow("player reset, desktop, library") << "mediaPlayerSetCrossfadeDurationPlayerReset" << true
                                                        << true << albums << none << none << 0 << none
                                                        << QStringList{"clear"};
        // The order counts: hidden first, then shown.
        QTest::newRow("player reset, mobile")
            << "mediaPlayerSetCrossfadeDurationPlayerReset" << false << true << albums << none << none << 0
            << QStringList{"hideBottom", "showBottom"} << QStringList{"clear"};
        QTest::newRow("crossfade refused") << "mediaPlayerSetCrossfadeDurationOnError" << true << true << albums
                                           << none << none << 1 << none << none;
        QTest::newRow("exclusive refused") << "mediaPlayerSetExclusiveAudioOnError" << true << true << albums << none
                                           << none << 1 << none << none;
    }

    void hooks()
    {
        QFETCH(QString, hook);
        QFETCH(bool, desktop);
        QFETCH(bool, displayUponPlay);
        QFETCH(QString, location);
        QFETCH(QStringList, pushes);
        QFETCH(QStringList, gos);
        QFETCH(int, dialogs);
        QFETCH(QStringList, bar);
        QFETCH(QStringList, palette);

        m_desktop = desktop;
        m_navigator.current = location;
        setDisplayUponPlay(displayUponPlay);
        // Replaces the hooks of the previous row in the global slots. The call below goes through
        // a slot, so the wiring done by install() is tested along with the hook.
        ActionHooks::install(std::make_shared<ActionHooks>(environment()));

        // Not just a filter: Qt Test fails the test if the announced message does not arrive.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("actions: ") + hook));
        const QHash<QString, std::function<void()> *> hookSlots = {
            {QStringLiteral("mediaPlayerOpenOnOpen"), &actions::mediaPlayerOpenOnOpen},
            {QStringLiteral("intentPlayOnMediaPlayerOpen"), &actions::intentPlayOnMediaPlayerOpen},
            {QStringLiteral("intentNotifyOnPlaybackStateRestore"), &actions::intentNotifyOnPlaybackStateRestore},
            {QStringLiteral("mediaPlayerSetCrossfadeDurationPlayerReset"),
             &actions::mediaPlayerSetCrossfadeDurationPlayerReset},
            {QStringLiteral("mediaPlayerSetCrossfadeDurationOnError"),
             &actions::mediaPlayerSetCrossfadeDurationOnError},
            {QStringLiteral("mediaPlayerSetExclusiveAudioOnError"), &actions::mediaPlayerSetExclusiveAudioOnError},
        };
        // value() gives a null pointer for an unknown name, which the next line would call
        // through.
        QVERIFY(hookSlots.contains(hook));
        (*hookSlots.value(hook))();

        // Nothing navigates before the screens had their second to settle.
        m_timers.advance(999ms);
        if (hook != QStringLiteral("mediaPlayerSetCrossfadeDurationPlayerReset") || desktop)
            QCOMPARE(m_navigator.pushes, QStringList());
        // The clock now stands at 2999 ms, past both the 1000 ms step and the 1300 ms one that
        // follows it on mobile.
        m_timers.advance(2s);
        QCOMPARE(m_navigator.pushes, pushes);
        QCOMPARE(m_navigator.gos, gos);
        QCOMPARE(m_dialogs.size(), dialogs);
        // first() needs an entry, so the text is compared just for the rows that expect a dialog.
        if (dialogs)
            QCOMPARE(m_dialogs.first(), QStringLiteral("Error|Not both"));
        QCOMPARE(m_bar.calls, bar);
        QCOMPARE(m_palette.calls, palette);
    }

    // A launch request whose open failed within the settle time (an
    // address where nothing answers): the window stays where it was, on the
    // desktop and on the mobile layout. A later request that plays is shown.
    void failedLaunchRevealsNothing_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop") << true;
        QTest::newRow("mobile") << false;
    }

    // Open 1 is due at 1000 ms and its failure comes at 300 ms, so the step finds its own number
    // marked and stops. Open 2 starts at 3300 ms with a new number and is shown at 4300 ms on the
    // desktop and 4600 ms on mobile, before the clock ends at 6300 ms.
    void failedLaunchRevealsNothing()
    {
        QFETCH(bool, desktop);
        m_desktop = desktop;
        m_navigator.current = QStringLiteral("/media-library/albums");
        setDisplayUponPlay(true);
        ActionHooks::install(std::make_shared<ActionHooks>(environment()));
        QTest::ignoreMessage(QtDebugMsg, "actions: intentPlayOnMediaPlayerOpen");
        actions::intentPlayOnMediaPlayerOpen();
        m_timers.advance(300ms);
        // The failure is made up here and nothing is contacted; the hook ignores the details and
        // marks the latest open.
        actions::intentPlayOnFailure(actions::IntentFailure{actions::IntentFailure::Kind::OpenFailed,
                                                            QStringLiteral("http://127.0.0.1:9/stream.mp3"),
                                                            QStringLiteral("connection refused")});
        m_timers.advance(3s);
        QCOMPARE(m_navigator.pushes, QStringList());
        QCOMPARE(m_bar.calls, QStringList());

        QTest::ignoreMessage(QtDebugMsg, "actions: intentPlayOnMediaPlayerOpen");
        actions::intentPlayOnMediaPlayerOpen();
        m_timers.advance(3s);
        if (desktop)
            QCOMPARE(m_navigator.pushes, QStringList{ActionHooks::nowPlaying});
        else
            QCOMPARE(m_bar.calls, QStringList{QStringLiteral("show")});
    }

    void mixIsStored_data()
    {
        QTest::addColumn<bool>("mix");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void mixIsStored()
    {
        QFETCH(bool, mix);
        ConfigurationChanges before;
        // The opposite value is stored first, so the test cannot pass on a value that was already
        // there.
        before.nowPlayingStartMixAfterEnding = !mix;
        testsupport::waitFor(m_settings->set(std::move(before)));
        ActionHooks::install(std::make_shared<ActionHooks>(environment()));
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("actions: mediaPlayerSetMixOnMix: ")
                                        + (mix ? QStringLiteral("true") : QStringLiteral("false"))));
        actions::mediaPlayerSetMixOnMix(mix);
        // The hook starts the write and returns, so the value is polled for instead of being read
        // at once.
        QTRY_COMPARE(m_settings->nowPlayingStartMixAfterEnding(), mix);
        // The stored row, read by a second store over the same folder.
        QTRY_VERIFY([&] {
            Configuration reader(m_dir.path());
            testsupport::waitFor(reader.refresh());
            return reader.nowPlayingStartMixAfterEnding() == mix;
        }());
    }

    void updateCurrent_data()
    {
        QTest::addColumn<bool>("fallback");
        QTest::newRow("fallback cover") << true;
        QTest::newRow("real cover") << false;
    }
    // One picture file serves as the real cover in one row and as the fallback in the other, so
    // the rows differ in where the cover came from and not in its content. The hook should act for
    // the fallback alone.
    void updateCurrent()
    {
        QFETCH(bool, fallback);
        QTemporaryDir files;
        const QString picture = files.filePath(QStringLiteral("a.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        CoverResolver covers(nullptr);
        const QString uri = QStringLiteral("/music/current.mp3");
        CoverSubject subject;
        subject.key = uri;
        subject.getFile = [fallback, picture]() -> QCoro::Task<std::optional<QString>> {
            // No file of its own: the resolver has to take the fallback.
            if (fallback)
                co_return std::nullopt;
            co_return picture;
        };
        subject.getFallbackFile = [picture]() -> QCoro::Task<QString> { co_return picture; };
        covers.cover(subject);
        // The cover must be resolved before the hook runs, because isFallback() decides whether
        // the hook does anything. The next line checks that starting point.
        testsupport::waitFor(covers.resolveFile(uri));
        QCOMPARE(covers.isFallback(uri), fallback);
        const QString before = covers.address(uri);

        ActionHooks hooks(environment(&covers));
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("actions: mediaPlayerUpdateCurrentOnUpdateCurrent: ") + uri));
        hooks.mediaPlayerUpdateCurrentOnUpdateCurrent(uri);
        // A fallback is forgotten, so there is no image until it is resolved again; a real cover
        // is still there.
        QCOMPARE(covers.getFileImage(uri).has_value(), !fallback);
        // Two booleans are compared: the address must change for the fallback and must stay the
        // same for the real cover.
        QCOMPARE(covers.address(uri) != before, fallback);
        QCOMPARE(m_integrationResets, fallback ? 1 : 0);
        QCOMPARE(m_palette.calls, fallback ? QStringList{"resetCurrent"} : QStringList());
    }

    // The current item's picture changed: every integration publishes again,
    // the media-player service's too, even when one before it fails.
    void integrationsAllReset()
    {
        // The failing reset is registered first, so the second name in the list proves that the
        // loop went on after the exception.
        QStringList calls;
        integrations::addReset(QStringLiteral("discord"), [&] {
            calls << QStringLiteral("discord");
            throw std::runtime_error("presence is gone");
        });
        integrations::addReset(QStringLiteral("mpris"), [&] { calls << QStringLiteral("mpris"); });
        QTemporaryDir files;
        const QString picture = files.filePath(QStringLiteral("d.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(picture));
        CoverResolver covers(nullptr);
        const QString uri = QStringLiteral("/music/playing.mp3");
        CoverSubject subject;
        subject.key = uri;
        subject.getFile = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        subject.getFallbackFile = [picture]() -> QCoro::Task<QString> { co_return picture; };
        covers.cover(subject);
        testsupport::waitFor(covers.resolveFile(uri));
        // this-> is needed, as the new variable hides the member function of the same name.
        ActionHooks::Environment environment = this->environment(&covers);
        // The real registry takes the place of the counter, so the path from the hook to each
        // integration is covered.
        environment.resetIntegrations = [] { integrations::resetAll(); };
        ActionHooks hooks(environment);
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("actions: mediaPlayerUpdateCurrentOnUpdateCurrent: ") + uri));
        // The exception is caught and printed by resetAll() itself and does not reach the hook's
        // own guard.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("presence is gone")));
        hooks.mediaPlayerUpdateCurrentOnUpdateCurrent(uri);
        QCOMPARE(calls, (QStringList{QStringLiteral("discord"), QStringLiteral("mpris")}));
        // The registry outlives this test and the callbacks refer to the local list, so they must
        // be taken out before it goes away.
        integrations::removeReset(QStringLiteral("discord"));
        integrations::removeReset(QStringLiteral("mpris"));
    }

    // A failing dependency is printed inside the hook; the caller goes on.
    void throwingDependencyStaysInside()
    {
        // Two ways to fail: the first hook throws later, inside a timer step, and the second
        // throws at once, during the call. Both must end as a warning with the hook's name; an
        // exception that got out would end the test here.
        m_desktop = true;
        m_navigator.current = QStringLiteral("/media-library/albums");
        m_navigator.throws = true;
        setDisplayUponPlay(true);
        ActionHooks hooks(environment());
        QTest::ignoreMessage(QtDebugMsg, "actions: mediaPlayerOpenOnOpen");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("actions: mediaPlayerOpenOnOpen")));
        hooks.mediaPlayerOpenOnOpen();
        // The push is tried at 1000 ms; an uncaught exception would come out of this call.
        m_timers.advance(2s);
        QCOMPARE(m_navigator.pushes, QStringList());

        ActionHooks::Environment failing = environment();
        failing.showMessage = [](const QString &, const QString &) { throw std::runtime_error("no window"); };
        ActionHooks refusing(failing);
        QTest::ignoreMessage(QtDebugMsg, "actions: mediaPlayerSetExclusiveAudioOnError");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("actions: mediaPlayerSetExclusiveAudioOnError")));
        // No timer is involved, so the hook returning normally shows that the direct guard works.
        refusing.mediaPlayerSetExclusiveAudioOnError();
    }

    // Delayed steps belong to the root view: real timers, the view closed
    // before they are due, nothing fires; a living view gets its push.
    void rootViewGoneFiresNothing_data()
    {
        QTest::addColumn<bool>("closeView");
        QTest::newRow("view closed") << true;
        QTest::newRow("view open") << false;
    }
    void rootViewGoneFiresNothing()
    {
        QFETCH(bool, closeView);
        m_desktop = true;
        m_navigator.current = QStringLiteral("/media-library/albums");
        setDisplayUponPlay(true);
        ActionHooks::Environment real = environment();
        // An empty scheduler makes the constructor put in the real timer.
        real.schedule = nullptr; // QTimer::singleShot
        ActionHooks hooks(real);
        QTest::ignoreMessage(QtDebugMsg, "actions: mediaPlayerOpenOnOpen");
        hooks.mediaPlayerOpenOnOpen();
        QTest::ignoreMessage(QtDebugMsg, "actions: intentPlayOnMediaPlayerOpen");
        hooks.intentPlayOnMediaPlayerOpen();
        // Closed after both steps were scheduled, so what is tested is the timer's tie to its
        // context and not the check for a missing view in later().
        if (closeView)
            m_rootView.reset();
        // Real time: 300 ms more than the settle delay, so that both steps have had their chance
        // to fire.
        QTest::qWait(1300);
        // Two pushes with the view open, one from each hook: the fake's location does not follow
        // the first, so the second hook does not find itself on the page.
        QCOMPARE(m_navigator.pushes.size(), closeView ? 0 : 2);
    }
};

QTEST_MAIN(TestActionHooks)
#include "tst_action_hooks.moc"
