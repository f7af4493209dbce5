// Start-up with a configured language that cannot be loaded falls back to the
// shipped English table instead of failing.

#include "app/localization/localization.h"
#include "testing/wait_for.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// Kept in a program of its own because the fallback can only be seen while nothing is loaded;
// after one successful start-up the process-wide instance ignores later requests.
class TestLocalizationStartup : public QObject {
    Q_OBJECT

private slots:
    void brokenConfiguredLanguageFallsBackToEnglish() {
        Localization &localization = Localization::instance();
        QSignalSpy changed(&localization, &Localization::changed);
        const LocalizationData configured{.code = "zz_ZZ", .name = "None", .country = "Nowhere"};

        // The expectation has to be registered before the call that logs. Qt Test also fails the
        // test if no matching warning arrives, so this line checks that the failure is reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("language \"zz_ZZ\" cannot be loaded"));
        const LocalizationData loaded = testsupport::waitFor(Localization::ensureInitializedWithFallback(configured));
        QCOMPARE(loaded, Localization::fallbackLanguage());
        QCOMPARE(localization.current(), Localization::fallbackLanguage());
        // One signal for two attempts: the failed load of zz_ZZ emits nothing, and only the
        // English table counts.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!localization.MONO.isEmpty());
        QCOMPARE(StringExtensions::uppercase("Albums"), QStringLiteral("ALBUMS"));

        // Initialisation has happened: later calls load nothing.
        testsupport::waitFor(Localization::ensureInitialized(configured));
        QCOMPARE(testsupport::waitFor(Localization::ensureInitializedWithFallback(configured)),
                 Localization::fallbackLanguage());
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLocalizationStartup)
#include "tst_localization_startup.moc"
