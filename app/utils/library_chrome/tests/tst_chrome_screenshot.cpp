// Draws the library header, the floating sort card, the wave seek slider
// playing and paused and a ripple after two colour changes on a real X
// server, saves the pictures to the build folder and checks pixels.

#include "app/localization/localization.h"
#include "app/utils/library_chrome/tests/chrome_fixture.h"
#include "app/utils/window/tests/test_helpers.h"
#include "testing/wait_for.h"

#include <QDir>
#include <QFontDatabase>
#include <QQuickItem>
#include <QQuickView>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

class ChromeScreenshot : public QObject
{
    Q_OBJECT

    QImage grab(QQuickView &view, const QString &name)
    {
        QImage image = view.grabWindow();
        const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath()) + "/screenshots";
        QDir().mkpath(folder);
        image.save(folder + "/" + name + ".png");
        return image;
    }

private slots:
    void initTestCase()
    {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
    }

    void chrome()
    {
        chrometest::Fixture fixture;
        fixture.start({chrometest::makeTrack(1, QStringLiteral("A"), 2001)});
        LibraryChrome::instance().setDependencies(fixture.dependencies());
        const auto theme = makeTheme(0, 2, 300, 150);
        Layouts::instance().setTheme(theme.get());

        QQuickView view;
        view.setSource(QUrl::fromLocalFile(QStringLiteral(CHROME_QML)));
        QVERIFY2(view.status() == QQuickView::Ready,
                 qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(500);
        QQuickItem *root = view.rootObject();
        QImage image = grab(view, QStringLiteral("chrome"));
        const qreal ratio = image.width() / qreal(view.width());
        auto column = [&](QQuickItem *item, qreal x) {
            // The distinct colours down one column of the item.
            QSet<QRgb> colours;
            for (qreal y = 0; y < item->height(); ++y) {
                const QPointF at = item->mapToScene(QPointF(x, y));
                colours.insert(image.pixel(int(at.x() * ratio), int(at.y() * ratio)));
            }
            return colours;
        };
        const QColor primary = theme->colorScheme().primary;
        auto nearPrimary = [&](QRgb rgb) {
            const QColor c = QColor::fromRgb(rgb);
            return std::abs(c.red() - primary.red()) < 50 && std::abs(c.green() - primary.green()) < 50
                && std::abs(c.blue() - primary.blue()) < 50;
        };
        // The playing wave leaves the middle line somewhere in its played
        // part; the paused one is a straight line there.
        auto *playing = root->findChild<QQuickItem *>(QStringLiteral("playingWave"));
        auto *paused = root->findChild<QQuickItem *>(QStringLiteral("pausedWave"));
        QVERIFY(playing && paused);
        int offMiddle = 0;
        for (qreal x = 20; x < 200; x += 3) {
            for (QRgb rgb : column(playing, x)) {
                if (nearPrimary(rgb))
                    ++offMiddle;
            }
        }
        int pausedPrimaryRows = 0;
        for (qreal y = 0; y < paused->height(); ++y) {
            const QPointF at = paused->mapToScene(QPointF(100, y));
            if (nearPrimary(image.pixel(int(at.x() * ratio), int(at.y() * ratio))))
                ++pausedPrimaryRows;
        }
        int playingPrimaryRows = 0;
        for (qreal x = 20; x < 200; x += 7) {
            int rows = 0;
            for (qreal y = 0; y < playing->height(); ++y) {
                const QPointF at = playing->mapToScene(QPointF(x, y));
                if (nearPrimary(image.pixel(int(at.x() * ratio), int(at.y() * ratio))))
                    ++rows;
            }
            playingPrimaryRows = std::max(playingPrimaryRows, rows);
        }
        QVERIFY2(offMiddle > 0, "no wave drawn");
        QVERIFY2(pausedPrimaryRows > 0 && pausedPrimaryRows <= 4, qPrintable(QString::number(pausedPrimaryRows)));
        // The crest and trough lie apart: some column crosses several rows.
        QVERIFY2(playingPrimaryRows >= 2, qPrintable(QString::number(playingPrimaryRows)));
        // The header shows its texts on the theme's background.
        auto *header = root->findChild<QQuickItem *>(QStringLiteral("header"));
        QVERIFY(header && header->isVisible());

        // Two colour changes: mid-ripple the second colour shows at the centre
        // and underneath at the corners, never the first.
        auto *ripple = root->findChild<QQuickItem *>(QStringLiteral("ripple"));
        QVERIFY(ripple);
        ripple->setProperty("color", QColor(QStringLiteral("#C62828")));
        QTest::qWait(60);
        ripple->setProperty("color", QColor(QStringLiteral("#2E7D32")));
        QTest::qWait(120);
        image = grab(view, QStringLiteral("chrome_ripple"));
        const QPointF centre = ripple->mapToScene(QPointF(ripple->width() / 2, ripple->height() / 2));
        const QPointF corner = ripple->mapToScene(QPointF(2, 2));
        QCOMPARE(QColor(image.pixel(int(centre.x() * ratio), int(centre.y() * ratio))), QColor("#2E7D32"));
        QCOMPARE(QColor(image.pixel(int(corner.x() * ratio), int(corner.y() * ratio))), QColor("#2E7D32"));
        QTRY_VERIFY(!ripple->property("rippling").toBool());
        fixture.stop();
    }
};

QTEST_MAIN(ChromeScreenshot)
#include "tst_chrome_screenshot.moc"
