// Pictures of the desktop item table under a real X server: dividers, a
// hovered row's check box and a sideways scroll, saved as PNG in the build
// folder, with pixel checks.

#include "layouts/tests/list_item_table/item_table_test_host.h"

#include <QDir>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)

namespace {
const char *scene = R"(
import QtQuick
import Sonarell.Layouts
Rectangle {
    width: 900; height: 420
    color: Layouts.theme.scaffoldBackgroundColor
    property alias table: table
    property QtObject rows
    property QtObject selected
    ListItemTable {
        id: table
        anchors.fill: parent
        model: parent.rows
        columnLabels: ["Title", "Artist", "Album", "Genre"]
        cellRoles: ["title", "artist", "album", "genre"]
        columnWidths: [300, 260, 260, 200]
        leadingRole: "number"
        dividers: true
        isItemSelected: (i) => parent.selected.contains(i)
        selectionNotifier: parent.selected
        popupMenuItemsBuilder: (i) => [{ value: 1, text: "Play" }]
    }
}
)";

QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/pictures");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}
} // namespace

class TstItemTablePixels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        m_themes.use({{"medium", 0}});
    }

    void pictures()
    {
        TrackRowsModel rows;
        rows.setCount(500);
        RowSelection selection;
        selection.set(1, true);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(scene, QUrl(QStringLiteral("qrc:/scene.qml")));
        QScopedPointer<QObject> object(component.createWithInitialProperties(
            {{"rows", QVariant::fromValue<QObject *>(&rows)}, {"selected", QVariant::fromValue<QObject *>(&selection)}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *root = qobject_cast<QQuickItem *>(object.data());
        QQuickWindow window;
        window.resize(900, 420);
        root->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200);

        const QColor background = root->property("color").value<QColor>();
        // Dividers: the border after the leading column (x 51) and after
        // the first data column (x 52 + 300 - 1), through a row.
        QImage image = window.grabWindow();
        QVERIFY(image.save(outputPath(QStringLiteral("item_table_dividers.png"))));
        // Below the 1-pixel divider under the (absent) header view.
        const int rowY = 1 + 52 + 52 * 3 + 30;
        QVERIFY(image.pixelColor(51, rowY) != background);
        QVERIFY(image.pixelColor(52 + 299, rowY) != background);
        QCOMPARE(image.pixelColor(52 + 150, 1 + 52 + 52 * 3 + 4), background);
        // Row borders under every row.
        QVERIFY(image.pixelColor(52 + 150, 1 + 52 + 52 * 4 - 1) != background);

        // Hovering row 4 shows its check box in the leading square; row 1 is
        // selected and shows a checked box.
        const QImage leadingBefore = image.copy(0, 1 + 52 + 52 * 4, 52, 52);
        QTest::mouseMove(&window, QPoint(400, 1 + 52 + 52 * 4 + 26));
        QTRY_COMPARE(root->property("table").value<QObject *>()->property("hoverIndex").toInt(), 4);
        QTest::qWait(100);
        image = window.grabWindow();
        QVERIFY(image.save(outputPath(QStringLiteral("item_table_hover.png"))));
        QVERIFY(image.copy(0, 1 + 52 + 52 * 4, 52, 52) != leadingBefore);

        // Sideways: the data columns and the header move, the leading and
        // menu columns stay.
        auto *table = root->property("table").value<QObject *>();
        auto *view = table->property("view").value<QObject *>();
        auto *dataView = view->property("dataView").value<QObject *>();
        dataView->setProperty("contentX", 180.0);
        QTest::qWait(100);
        image = window.grabWindow();
        QVERIFY(image.save(outputPath(QStringLiteral("item_table_sideways.png"))));
        // The leading border stays at x 51 and row 0's number in its square.
        QVERIFY(image.pixelColor(51, rowY) != background);
        bool numberDrawn = false;
        for (int x = 10; x < 42 && !numberDrawn; ++x)
            for (int y = 1 + 52 + 10; y < 1 + 52 + 42 && !numberDrawn; ++y)
                numberDrawn = image.pixelColor(x, y) != background;
        QVERIFY(numberDrawn);
        QVERIFY(image.pixelColor(52 + 299 - 180, rowY) != background);
    }

private:
    TestThemes m_themes;
};

QTEST_MAIN(TstItemTablePixels)
#include "tst_item_table_pixels.moc"
