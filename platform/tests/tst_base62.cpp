#include "platform/base62.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

class Base62Test : public QObject
{
    Q_OBJECT

private slots:
    void knownValues_data();
    void knownValues();
    void roundTrips_data();
    void roundTrips();
    void rejectsForeignCharacters_data();
    void rejectsForeignCharacters();
};

void Base62Test::knownValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("zero byte") << QByteArray(1, '\0') << "0";
    QTest::newRow("three zero bytes") << QByteArray(3, '\0') << "000";
    QTest::newRow("one") << QByteArray("\x01") << "1";
    QTest::newRow("ten is a") << QByteArray("\x0a") << "a";
    QTest::newRow("35 is z") << QByteArray("\x23") << "z";
    QTest::newRow("36 is A") << QByteArray("\x24") << "A";
    QTest::newRow("61 is Z") << QByteArray("\x3d") << "Z";
    QTest::newRow("62") << QByteArray("\x3e") << "10";
    QTest::newRow("255") << QByteArray("\xff") << "47";
    QTest::newRow("256") << QByteArray("\x01\x00", 2) << "48";
    QTest::newRow("zero then 62") << QByteArray("\x00\x3e", 2) << "010";
    QTest::newRow("two zeros then 1") << QByteArray("\x00\x00\x01", 3) << "001";
    // 0x4869 = 18537 = 4*62^2 + 50*62 + 61
    QTest::newRow("Hi") << QByteArray("Hi") << "4OZ";
}

void Base62Test::knownValues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(platform::base62Encode(bytes), text);
    bool ok = false;
    QCOMPARE(platform::base62Decode(text, &ok), bytes);
    QVERIFY(ok);
}

void Base62Test::roundTrips_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("address") << QByteArray("file:///m/a.mp3");
    QTest::newRow("utf-8 address") << QString::fromUtf8("https://example.com/\u266B \u00E9t\u00E9?x=1").toUtf8();
    QTest::newRow("embedded zeros") << QByteArray("a\0\0b\0", 5);
    QTest::newRow("all ff") << QByteArray(40, '\xff');
    QTest::newRow("zeros then ff") << QByteArray(5, '\0') + QByteArray(3, '\xff');
    QRandomGenerator generator(62); // fixed seed: the same table every run
    auto *random = &generator;
    for (int size : {1, 2, 7, 16, 33, 100, 257}) {
        for (int zeros : {0, 1, 3}) {
            QByteArray bytes(zeros, '\0');
            for (int i = 0; i < size; ++i)
                bytes.append(char(random->bounded(256)));
            QTest::addRow("random %d bytes after %d zeros", size, zeros) << bytes;
        }
    }
}

void Base62Test::roundTrips()
{
    QFETCH(QByteArray, bytes);
    const QString text = platform::base62Encode(bytes);
    static const QRegularExpression alphabet(QStringLiteral("^[0-9a-zA-Z]*$"));
    QVERIFY(alphabet.match(text).hasMatch());

    qsizetype zeroBytes = 0;
    while (zeroBytes < bytes.size() && bytes[zeroBytes] == '\0')
        ++zeroBytes;
    qsizetype zeroDigits = 0;
    while (zeroDigits < text.size() && text[zeroDigits] == u'0')
        ++zeroDigits;
    QCOMPARE(zeroDigits, zeroBytes);

    bool ok = false;
    QCOMPARE(platform::base62Decode(text, &ok), bytes);
    QVERIFY(ok);
}

void Base62Test::rejectsForeignCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("dash") << "ab-c";
    QTest::newRow("underscore") << "a_b";
    QTest::newRow("equals") << "abc=";
    QTest::newRow("blank") << "12 3";
    QTest::newRow("non-ascii letter") << QString::fromUtf8("\u00E9");
    QTest::newRow("after zeros") << "00+";
}

void Base62Test::rejectsForeignCharacters()
{
    QFETCH(QString, text);
    bool ok = true;
    QCOMPARE(platform::base62Decode(text, &ok), QByteArray());
    QVERIFY(!ok);
}

QTEST_GUILESS_MAIN(Base62Test)
#include "tst_base62.moc"
