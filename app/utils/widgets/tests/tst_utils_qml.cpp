// The shared controls and the shortcut views under Qt Quick Test, in a real
// window of the offscreen platform.

#include "app/localization/localization.h"
#include "app/utils/window/keyboard_shortcuts.h"
#include "app/utils/window/tests/test_helpers.h"
#include "testing/wait_for.h"

#include <QFontDatabase>
#include <QQmlEngine>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

// Puts themes and languages in force for the QML tests.
class TestHost : public QObject
{
    Q_OBJECT

public:
    // variant: 0 desktop, 1 tablet, 2 mobile, -1 none; standard 2, 3 or -1.
    Q_INVOKABLE void useTheme(int variant, int standard, int medium = 300, int fast = 150)
    {
        auto theme = makeTheme(variant, standard, medium, fast);
        Layouts::instance().setTheme(theme.get());
        m_theme = std::move(theme);
    }
    Q_INVOKABLE void loadEnglish()
    {
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
    }
    Q_INVOKABLE QString language() const { return Localization::instance().current().code; }

private:
    std::unique_ptr<Theme> m_theme;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *)
    {
        static const int iconFont = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        Q_UNUSED(iconFont);
        KeyboardShortcuts::instance().setActions(&m_actions);
        qmlRegisterSingletonInstance("UtilsTest", 1, 0, "FakeActions", &m_actions);
        qmlRegisterSingletonInstance("UtilsTest", 1, 0, "TestHost", &m_host);
    }

private:
    FakeShortcutActions m_actions;
    TestHost m_host;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_utils_qml, Setup)
#include "tst_utils_qml.moc"
