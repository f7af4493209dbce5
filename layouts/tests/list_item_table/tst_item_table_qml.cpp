// The item table under Qt Quick Test, offscreen.

#include "layouts/tests/list_item_table/item_table_test_host.h"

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
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
    }
    void qmlEngineAvailable(QQmlEngine *)
    {
        qmlRegisterSingletonInstance("LayoutsTest", 1, 0, "TestThemes", &m_themes);
        qmlRegisterType<TrackRowsModel>("LayoutsTest", 1, 0, "TrackRowsModel");
        qmlRegisterType<RowSelection>("LayoutsTest", 1, 0, "RowSelection");
        qmlRegisterSingletonInstance("LayoutsTest", 1, 0, "VariantTheme", &m_platform);
    }

private:
    TestThemes m_themes;
    PlatformTheme m_platform;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_item_table_qml, Setup)
#include "tst_item_table_qml.moc"
