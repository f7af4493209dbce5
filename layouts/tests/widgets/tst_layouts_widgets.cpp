// The sectioned scroll view, scroll helpers, tappable text, the context-menu
// listener and the item menus under Qt Quick Test, offscreen.

#include "layouts/tests/widgets/widget_test_host.h"

#include <QFontDatabase>
#include <QQmlEngine>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
    }
    void qmlEngineAvailable(QQmlEngine *) { qmlRegisterSingletonInstance("WidgetsTest", 1, 0, "TestHost", &m_host); }

private:
    WidgetTestHost m_host;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_layouts_widgets, Setup)
#include "tst_layouts_widgets.moc"
