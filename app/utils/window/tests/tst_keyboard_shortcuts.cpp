// The global shortcut table: which combinations match, and what each row does.

#include "app/localization/localization.h"
#include "app/utils/window/keyboard_shortcuts.h"
#include "app/utils/window/tests/test_helpers.h"

#include <QtTest>

using Action = KeyboardShortcuts::Action;

// Checks the shortcuts in two stages: match() rows cover which key and modifiers select an action,
// trigger() rows cover what an action asks of the fake. The remaining tests send keys through
// handle(), which joins both stages.
class KeyboardShortcutsTest : public QObject
{
    Q_OBJECT

private slots:
    void table()
    {
        // Counts key combinations, not actions: Space and two media keys share playOrPause, and
        // Ctrl+F and Ctrl+S share focusSearch. A binding added or removed has to be counted here.
        QCOMPARE(KeyboardShortcuts::bindings().size(), 16);
    }

    void match_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("action"); // -1: none

        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Space") << int(Qt::Key_Space) << 0 << int(Action::playOrPause);
        // Modifiers have to match exactly: an extra Shift, Alt or Meta turns a bound key into no
        // match, as the rows with -1 show.
        QTest::newRow("Shift+Space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << -1;
        QTest::newRow("media play/pause") << int(Qt::Key_MediaTogglePlayPause) << 0 << int(Action::playOrPause);
        QTest::newRow("media play (XF86AudioPlay)") << int(Qt::Key_MediaPlay) << 0 << int(Action::playOrPause);
        QTest::newRow("media next") << int(Qt::Key_MediaNext) << 0 << int(Action::next);
        QTest::newRow("media previous") << int(Qt::Key_MediaPrevious) << 0 << int(Action::previous);
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << ctrl << int(Action::focusSearch);
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << ctrl << int(Action::focusSearch);
        QTest::newRow("Ctrl+Shift+F") << int(Qt::Key_F) << int(ctrl | Qt::ShiftModifier) << -1;
        QTest::newRow("Ctrl+Alt+F") << int(Qt::Key_F) << int(ctrl | Qt::AltModifier) << -1;
        QTest::newRow("Meta+Ctrl+Q") << int(Qt::Key_Q) << int(ctrl | Qt::MetaModifier) << -1;
        QTest::newRow("F alone") << int(Qt::Key_F) << 0 << -1;
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << ctrl << int(Action::quit);
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << ctrl << int(Action::refresh);
        QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << ctrl << int(Action::back);
        // The keypad flag is tolerated on the arrow key, while the digit row further down shows
        // that it rules out a match for digits.
        QTest::newRow("Ctrl+Left from the keypad") << int(Qt::Key_Left) << int(ctrl | Qt::KeypadModifier) << int(Action::back);
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << ctrl << int(Action::albums);
        QTest::newRow("Ctrl+6") << int(Qt::Key_6) << ctrl << int(Action::playlists);
        // Ctrl+6 is the last digit bound, so 7 marks the upper edge.
        QTest::newRow("Ctrl+7") << int(Qt::Key_7) << ctrl << -1;
        QTest::newRow("1 alone") << int(Qt::Key_1) << 0 << -1;
        // Keypad digits are not the main row's.
        QTest::newRow("Ctrl+keypad 3") << int(Qt::Key_3) << int(ctrl | Qt::KeypadModifier) << -1;
        // Num Lock state is not a modifier Qt reports; the group switch is not compared.
        QTest::newRow("Ctrl+R with group switch") << int(Qt::Key_R) << int(ctrl | Qt::GroupSwitchModifier) << int(Action::refresh);
    }

    void match()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, action);
        const std::optional<Action> got = KeyboardShortcuts::match(key, Qt::KeyboardModifiers(modifiers));
        // Presence is compared first, so an unexpected match fails here even though there is no
        // action number to compare. The -1 marker works only while action values are not negative.
        QCOMPARE(got.has_value(), action >= 0);
        if (got)
            QCOMPARE(int(*got), action);
        // The instance's matches() takes plain integers and has to agree with match() on each row.
        QCOMPARE(KeyboardShortcuts::instance().matches(key, modifiers), action >= 0);
    }

    // A held key repeats its press: each one runs the row again.
    void autoRepeat()
    {
        FakeShortcutActions actions;
        KeyboardShortcuts shortcuts(nullptr);
        shortcuts.setActions(&actions);
        QKeyEvent first(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), false);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        // handle() receives only the key and the modifiers, so it cannot tell a repeat from a
        // first press. One press and two repeats therefore give three playOrPause entries.
        for (const QKeyEvent *event : {&first, &repeat, &repeat})
            QVERIFY(shortcuts.handle(event->key(), int(event->modifiers())));
        QCOMPARE(actions.calls(), QStringList(3, QStringLiteral("playOrPause")));
    }

    // Each row sets the fake's state and lists the exact calls expected, so a call too many fails
    // as well as a missing one.
    void trigger_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("refreshing");
        QTest::addColumn<bool>("canPop");
        QTest::addColumn<QStringList>("calls");

        QTest::newRow("quit asks the close flow") << int(Action::quit) << false << true << QStringList{"requestClose"};
        QTest::newRow("refresh") << int(Action::refresh) << false << true << QStringList{"refresh"};
        // While a scan runs, refresh must show the message and start no second scan; the single
        // entry proves both. The fake joins title and subtitle with a bar.
        QTest::newRow("refresh while scanning") << int(Action::refresh) << true << true
                                                << QStringList{"message Warning|The library is being refreshed."};
        QTest::newRow("back") << int(Action::back) << false << true << QStringList{"pop"};
        // With canPop false the list stays empty: back must ask first and then leave the router
        // alone.
        QTest::newRow("back on the last page") << int(Action::back) << false << false << QStringList{};
        QTest::newRow("search") << int(Action::focusSearch) << false << true << QStringList{"focusSearch"};
        QTest::newRow("artists") << int(Action::artists) << false << true << QStringList{"go /media-library/artists"};
        QTest::newRow("folders") << int(Action::folders) << false << true << QStringList{"go /media-library/folders"};
        QTest::newRow("next") << int(Action::next) << false << true << QStringList{"next"};
    }

    void trigger()
    {
        QFETCH(int, action);
        QFETCH(bool, refreshing);
        QFETCH(bool, canPop);
        QFETCH(QStringList, calls);
        // The texts are set here so that the expected message does not depend on a loaded
        // language. They are written to the shared localization object and stay there after this
        // test.
        auto &texts = static_cast<Values &>(Localization::instance());
        texts.WARNING = QStringLiteral("Warning");
        texts.MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE = QStringLiteral("The library is being refreshed.");
        // Declared before the shortcuts, so it is destroyed after them and outlives their use of
        // it.
        FakeShortcutActions actions;
        actions.setRefreshing(refreshing);
        actions.setCanPop(canPop);
        KeyboardShortcuts shortcuts(nullptr);
        shortcuts.setActions(&actions);
        shortcuts.trigger(Action(action));
        QCOMPARE(actions.calls(), calls);
    }

    // Without actions (or after they are gone) a row does nothing.
    void withoutActions()
    {
        KeyboardShortcuts shortcuts(nullptr);
        // The result says that the combination is bound, not that something ran: it is true here
        // although no actions are set.
        QVERIFY(shortcuts.handle(Qt::Key_R, Qt::ControlModifier));
        {
            FakeShortcutActions actions;
            // The fake is destroyed at the end of this block while still installed, without a call
            // to setActions() that would remove it.
            shortcuts.setActions(&actions);
        }
        // The shortcuts must notice the destruction by themselves, or the next handle() would call
        // into a dead object.
        QVERIFY(!shortcuts.actions());
        QVERIFY(shortcuts.handle(Qt::Key_Q, Qt::ControlModifier));
        // An unbound key is the contrast: false lets the caller tell it from a bound key that had
        // nothing to run.
        QVERIFY(!shortcuts.handle(Qt::Key_Z, Qt::NoModifier));
    }
};

// Supplies main() with an application object. The include after it is needed because a class with
// Q_OBJECT is defined in this source file, so its generated code has to be compiled along with it.
QTEST_MAIN(KeyboardShortcutsTest)
#include "tst_keyboard_shortcuts.moc"
