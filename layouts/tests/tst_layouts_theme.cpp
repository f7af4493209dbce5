// Theme records, colour tests and the Material 2 builder.

#include "layouts/src/theme/m2_theme.h"

#include <QJsonDocument>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class LayoutsThemeTest : public QObject
{
    Q_OBJECT

private slots:
    void animationDurationJson()
    {
        const AnimationDuration defaults;
        QCOMPARE(defaults.toJson(), parse(R"({"fast":150,"medium":300,"slow":450})"));
        QCOMPARE(AnimationDuration::fromJson(parse(R"({"fast":150,"medium":300,"slow":450})")), defaults);
        QCOMPARE(AnimationDuration::fromJson(parse(R"({"fast":0,"medium":0,"slow":0,"extra":"x"})")),
                 (AnimationDuration{0us, 0us, 0us}));
        // Milliseconds are truncated: 150.9 ms writes 150.
        QCOMPARE((AnimationDuration{150'900us, 300ms, 450ms}).toJson().value("fast").toInteger(), 150);
        QCOMPARE(defaults.toString(),
                 "AnimationDuration(fast: 0:00:00.150000, medium: 0:00:00.300000, slow: 0:00:00.450000)");
        QCOMPARE(qHash(AnimationDuration{}), qHash(defaults));
    }

    void animationDurationRange_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zero") << QByteArray(R"({"fast":0,"medium":0,"slow":0})") << true;
        QTest::newRow("ten seconds") << QByteArray(R"({"fast":10000,"medium":10000,"slow":10000})") << true;
        QTest::newRow("negative") << QByteArray(R"({"fast":-1,"medium":300,"slow":450})") << false;
        QTest::newRow("above ten seconds") << QByteArray(R"({"fast":150,"medium":10001,"slow":450})") << false;
        QTest::newRow("huge") << QByteArray(R"({"fast":150,"medium":300,"slow":9223372036854775807})") << false;
        QTest::newRow("beyond 64 bits") << QByteArray(R"({"fast":1e300,"medium":300,"slow":450})") << false;
        QTest::newRow("missing slow") << QByteArray(R"({"fast":150,"medium":300})") << false;
        QTest::newRow("fraction") << QByteArray(R"({"fast":150.5,"medium":300,"slow":450})") << false;
        QTest::newRow("text") << QByteArray(R"({"fast":"150","medium":300,"slow":450})") << false;
        QTest::newRow("null") << QByteArray(R"({"fast":null,"medium":300,"slow":450})") << false;
    }
    void animationDurationRange()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        if (accepted)
            AnimationDuration::fromJson(parse(json.constData()));
        else
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AnimationDuration::fromJson(parse(json.constData())));
    }
};

QTEST_MAIN(LayoutsThemeTest)
#include "tst_layouts_theme.moc"
