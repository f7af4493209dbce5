// The item table under Qt Quick Test, offscreen.

#include "layouts/tests/list_item_table/item_table_test_host.h"

#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)

// A double click as the window system delivers one: both clicks carry one
// moment (the Qt Quick Test functions space every click by the double-click
// interval, so that separate clicks never make a double click).
class Pointer : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void doubleClick(QQuickItem *item, qreal x, qreal y)
    {
        if (!item || !item->window())
            return;
        QTest::mouseDClick(item->window(), Qt::LeftButton, {}, item->mapToScene(QPointF(x, y)).toPoint());
    }
};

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
        qmlRegisterSingletonInstance("LayoutsTest", 1, 0, "Pointer", &m_pointer);
    }

private:
    Pointer m_pointer;
    TestThemes m_themes;
    PlatformTheme m_platform;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_item_table_qml, Setup)
#include "tst_item_table_qml.moc"
