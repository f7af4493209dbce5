// The process-wide instance: loaded once by ensureInitialized, and the
// upper-case rule following its current language. The test program carries a
// second table, "en_GB", next to the shipped ones.

#include "app/localization/localization.h"
#include "testing/wait_for.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

const LocalizationData english = Localization::fallbackLanguage();
const LocalizationData british{.code = "en_GB", .name = "English", .country = "United Kingdom"};

// Reads the expected text straight from the embedded table, so the comparison does not rest on
// Localization itself. A missing file ends the whole run through qFatal; a missing key gives an
// empty string.
QString shippedText(const QString &key) {
    QFile file(":/assets/localizations/localizations/en_US.json");
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("the shipped English table is missing");
    }
    return QJsonDocument::fromJson(file.readAll()).object().value(key).toString();
}

} // namespace

// Qt Test runs the slots in the order they are declared, and all of them share the one
// process-wide instance. The first slot needs it untouched, and the third starts from the English
// table that the second has loaded.
class TestLocalizationOnce : public QObject {
    Q_OBJECT

private slots:
    void nothingIsLoadedBeforeStartUp() {
        QCOMPARE(Localization::instance().current().code, QString());
        // isNull is stricter than isEmpty: it holds for a string that was never assigned, not for
        // one loaded as "".
        QVERIFY(Localization::instance().MONO.isNull());
        QCOMPARE(StringExtensions::uppercase("Albums"), QStringLiteral("Albums"));
    }

    void ensureInitializedLoadsOnlyTheFirstLanguage() {
        Localization &localization = Localization::instance();
        QSignalSpy changed(&localization, &Localization::changed);

        testsupport::waitFor(Localization::ensureInitialized(english));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(localization.current(), english);
        QCOMPARE(localization.MONO, shippedText("MONO"));

        // This table can be loaded, as the next test shows, so an unchanged state here means the
        // call was skipped rather than that it failed.
        testsupport::waitFor(Localization::ensureInitialized(british));
        const LocalizationData missing{.code = "zz_ZZ", .name = "None", .country = "Nowhere"};
        testsupport::waitFor(Localization::ensureInitialized(missing)); // returns at once, no error
        // The result is the language already in use, not the one asked for.
        QCOMPARE(testsupport::waitFor(Localization::ensureInitializedWithFallback(missing)), english);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(localization.current(), english);
        QCOMPARE(localization.MONO, shippedText("MONO"));
    }

    void uppercaseFollowsTheCurrentLanguage() {
        Localization &localization = Localization::instance();
        QCOMPARE(StringExtensions::uppercase("Albums"), QStringLiteral("ALBUMS"));

        // Unlike ensureInitialized, set replaces a language that is already loaded.
        testsupport::waitFor(localization.set(british));
        QCOMPARE(localization.current(), british);
        QCOMPARE(localization.MONO, shippedText("MONO") + " (en_GB)");
        // The rule tells en_GB from en_US, so sharing the "en" prefix is not enough to get upper
        // case.
        QCOMPARE(StringExtensions::uppercase("Albums"), QStringLiteral("Albums"));

        testsupport::waitFor(localization.set(english));
        QCOMPARE(StringExtensions::uppercase("Albums"), QStringLiteral("ALBUMS"));
    }
};

QTEST_GUILESS_MAIN(TestLocalizationOnce)
#include "tst_localization_once.moc"
