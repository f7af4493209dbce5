// Layout predicates, metrics and caption case over the root theme.

#include "app/localization/localization.h"
#include "app/utils/window/rendering.h"
#include "app/utils/window/tests/test_helpers.h"
#include "testing/wait_for.h"

#include <QSignalSpy>
#include <QtTest>

class RenderingTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Layouts::instance().setTheme(nullptr); }

    void predicates_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("standard");
        QTest::addColumn<QList<bool>>("expected"); // desktop tablet mobile m2 m3 m3+
        QTest::addColumn<double>("textButtonPadding");

        QTest::newRow("desktop M2") << 0 << 2 << QList<bool>{true, false, false, true, false, false} << 8.0;
        QTest::newRow("desktop M3") << 0 << 3 << QList<bool>{true, false, false, false, true, true} << 12.0;
        QTest::newRow("mobile M2") << 2 << 2 << QList<bool>{false, false, true, true, false, false} << 8.0;
        QTest::newRow("tablet M3") << 1 << 3 << QList<bool>{false, true, false, false, true, true} << 12.0;
        QTest::newRow("no variant, no standard") << -1 << -1 << QList<bool>{false, false, false, false, false, false} << 0.0;
        QTest::newRow("future standard") << 0 << 4 << QList<bool>{true, false, false, false, false, true} << 0.0;
    }

    void predicates()
    {
        QFETCH(int, variant);
        QFETCH(int, standard);
        QFETCH(QList<bool>, expected);
        QFETCH(double, textButtonPadding);
        const auto theme = makeTheme(variant, standard);
        Layouts::instance().setTheme(theme.get());
        const QList<bool> got{rendering::isDesktop(), rendering::isTablet(), rendering::isMobile(),
                              rendering::isMaterial2(), rendering::isMaterial3(), rendering::isMaterial3OrGreater()};
        QCOMPARE(got, expected);
        QCOMPARE(rendering::textButtonPadding(), textButtonPadding);
        QCOMPARE(rendering::captionHeight(), 0.0);
    }

    void metrics_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QList<double>>("expected"); // margin linear albumW albumH paddingTop paddingBottom
        QTest::newRow("desktop") << 0 << QList<double>{16, 52, 148, 212, 0, 0};
        QTest::newRow("mobile") << 2 << QList<double>{8, 72, 168, 240, 8 + 56, 64};
    }

    void metrics()
    {
        QFETCH(int, variant);
        QFETCH(QList<double>, expected);
        const auto theme = makeTheme(variant, 2);
        Layouts::instance().setTheme(theme.get());
        const EdgeInsets padding = rendering::mediaLibraryScrollViewBuilderPadding();
        const QList<double> got{rendering::margin(), rendering::linearTileHeight(), rendering::albumTileWidth(),
                                rendering::albumTileHeight(), padding.top, padding.bottom};
        QCOMPARE(got, expected);
        QCOMPARE(padding.left, 0.0);
        QCOMPARE(padding.right, 0.0);
        // QML reads the same values.
        QCOMPARE(Rendering::instance().margin(), expected[0]);
    }

    // Tablet and a theme without a variant: every metric throws, the
    // predicates and the padding by standard still answer; QML gets the
    // desktop value.
    void unbuiltVariants_data()
    {
        QTest::addColumn<int>("variant");
        QTest::newRow("tablet") << 1;
        QTest::newRow("none") << -1;
    }

    void unbuiltVariants()
    {
        QFETCH(int, variant);
        const auto theme = makeTheme(variant, 3);
        Layouts::instance().setTheme(theme.get());
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, rendering::margin());
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, rendering::linearTileHeight());
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, rendering::albumTileWidth());
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, rendering::albumTileHeight());
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, rendering::mediaLibraryScrollViewBuilderPadding());
        QCOMPARE(rendering::isTablet(), variant == 1);
        QCOMPARE(rendering::textButtonPadding(), 12.0);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("margin read under"));
        QCOMPARE(Rendering::instance().margin(), 16.0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("albumTileHeight read under"));
        QCOMPARE(Rendering::instance().albumTileHeight(), 212.0);
    }

    // Before the theme state has published a theme (the close handler runs
    // during the splash), the predicates answer desktop and Material 2
    // instead of failing.
    void beforeTheThemeState()
    {
        Layouts::instance().setTheme(nullptr);
        QVERIFY(rendering::isDesktop());
        QVERIFY(rendering::isMaterial2());
        QVERIFY(!rendering::isMaterial3OrGreater());
        QCOMPARE(rendering::margin(), 16.0);
        QCOMPARE(rendering::captionHeight(), 0.0);
    }

    // label by standard and language: upper case only under Material 2 (or
    // none) while the language is en_US.
    void label_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("expected");
        QTest::newRow("M2, no language yet") << 2 << false << "Remove cover";
        QTest::newRow("M3, no language yet") << 3 << false << "Remove cover";
        QTest::newRow("M2, en_US") << 2 << true << "REMOVE COVER";
        QTest::newRow("no standard, en_US") << -1 << true << "REMOVE COVER";
        QTest::newRow("M3, en_US") << 3 << true << "Remove cover";
    }

    void label()
    {
        QFETCH(int, standard);
        QFETCH(bool, english);
        QFETCH(QString, expected);
        // The language can only be loaded once per process here (the index
        // ships en_US alone): rows without it run first.
        if (english && Localization::instance().current().code != u"en_US")
            testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        QCOMPARE(Localization::instance().current().code == u"en_US", english);
        const auto theme = makeTheme(0, standard);
        Layouts::instance().setTheme(theme.get());
        QCOMPARE(rendering::label(QStringLiteral("Remove cover")), expected);
        QCOMPARE(Rendering::instance().labelText(QStringLiteral("Remove cover")), expected);
    }

    // Every property notifies when the root theme changes, and label when
    // the language does.
    void notifications()
    {
        QSignalSpy changed(&Rendering::instance(), &Rendering::changed);
        QSignalSpy label(&Rendering::instance(), &Rendering::labelChanged);
        const auto theme = makeTheme(2, 3);
        Layouts::instance().setTheme(theme.get());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(label.count(), 1);
        QVERIFY(Rendering::instance().isMobile());
        emit Localization::instance().changed();
        QCOMPARE(label.count(), 2);
    }
};

QTEST_MAIN(RenderingTest)
#include "tst_rendering.moc"
