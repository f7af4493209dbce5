/*
 * Pins down a base-62 text form of byte arrays. The bytes are read as one big-endian number with
 * the digits 0-9, a-z, A-Z, and each leading zero byte becomes one leading "0", since the number
 * alone would lose it. Fixed pairs settle the format, round trips and foreign characters test
 * decoding, and a slow long division in plainEncode gives an independent result to compare with.
 */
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
    void matchesPlainConversion_data();
    void matchesPlainConversion();
};

void Base62Test::knownValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Empty input is valid both ways: decoding the empty text must still report success.
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("zero byte") << QByteArray(1, '\0') << "0";
    QTest::newRow("three zero bytes") << QByteArray(3, '\0') << "000";
    QTest::newRow("one") << QByteArray("\x01") << "1";
    QTest::newRow("ten is a") << QByteArray("\x0a") << "a";
    QTest::newRow("35 is z") << QByteArray("\x23") << "z";
    QTest::newRow("36 is A") << QByteArray("\x24") << "A";
    QTest::newRow("61 is Z") << QByteArray("\x3d") << "Z";
    QTest::newRow("62") << QByteArray("\x3e") << "10";
    // 255 = 4*62 + 7, hence the digits 4 and 7.
    QTest::newRow("255") << QByteArray("\xff") << "47";
    // The length is passed because the constructor would otherwise stop at the zero byte inside
    // the literal.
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
    // Starts as the opposite of the expected result, so a decoder that never sets the flag is
    // caught.
    bool ok = false;
    QCOMPARE(platform::base62Decode(text, &ok), bytes);
    QVERIFY(ok);
}

void Base62Test::roundTrips_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("address") << QByteArray("file:///m/a.mp3");
    QTest::newRow("utf-8 address") << QString::fromUtf8("https://example.com/\u266B \u00E9t\u00E9?x=1").toUtf8();
    // Only leading zero bytes are special; the ones after "a" are ordinary parts of the number and
    // must survive too.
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

    // Counted from the data because random bytes may themselves begin with zero, beyond the number
    // named in the row. The number that follows starts with a nonzero digit, so both counts must
    // agree.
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
    // The valid digits before the foreign character must not come back as a partial result.
    QTest::newRow("after zeros") << "00+";
}

void Base62Test::rejectsForeignCharacters()
{
    QFETCH(QString, text);
    // Starts true so that the decoder has to clear it.
    bool ok = true;
    QCOMPARE(platform::base62Decode(text, &ok), QByteArray());
    QVERIFY(!ok);
}

namespace {

// The textbook conversion, one byte and one digit at a time.
QString plainEncode(const QByteArray &bytes)
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    qsizetype zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == '\0')
        ++zeros;
    QByteArray number = bytes.mid(zeros);
    QString digits;
    // Each pass divides the number by 62 and yields its lowest digit. For "Hi", bytes 72 and 105:
    // 72 gives quotient 1, remainder 10; then 10*256 + 105 = 2665 gives 42, remainder 61, which is
    // Z. The quotient bytes 1 and 42 (298) give 4, remainder 50, which is O, and the last pass
    // gives 4.
    while (!number.isEmpty()) {
        unsigned remainder = 0;
        QByteArray quotient;
        for (char byte : std::as_const(number)) {
            // The cast keeps bytes from 0x80 up from being sign-extended where char is signed. The
            // remainder is at most 61, so value is at most 15871 and its quotient at most 255,
            // which fits one byte.
            const unsigned value = (remainder << 8) | static_cast<unsigned char>(byte);
            remainder = value % 62;
            // Leading zeros of the quotient are dropped, so the number shrinks to empty and the
            // outer loop ends. Zeros after the first nonzero byte hold their place and must stay.
            if (!quotient.isEmpty() || value / 62 != 0)
                quotient.append(char(value / 62));
        }
        digits.prepend(QLatin1Char(alphabet[remainder]));
        number = quotient;
    }
    // For input of zero bytes alone the loop never runs and only this prefix remains.
    return QString(zeros, u'0') + digits;
}

} // namespace

void Base62Test::matchesPlainConversion_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QRandomGenerator generator(6262); // fixed seed: the same table every run
    // The small sizes lie around 4 and 8 bytes, and 64 and 65 around a larger boundary, where a
    // conversion working on several bytes at a time handles a partly filled unit.
    for (int size : {3, 4, 5, 8, 9, 31, 64, 65, 1000, 4099}) {
        for (int zeros : {0, 2}) {
            QByteArray bytes(zeros, '\0');
            for (int i = 0; i < size; ++i)
                bytes.append(char(generator.bounded(256)));
            QTest::addRow("random %d bytes after %d zeros", size, zeros) << bytes;
        }
    }
    // Numbers whose top limb or top digits are small.
    QTest::newRow("1 then zeros") << QByteArray("\x01", 1) + QByteArray(12, '\0');
    QTest::newRow("ff then zeros") << QByteArray("\xff", 1) + QByteArray(21, '\0');
    QTest::newRow("long address") << QByteArray("https://example.org/").append(QByteArray(3000, 'a'));
}

// The same text as the textbook conversion, both ways, long inputs included.
void Base62Test::matchesPlainConversion()
{
    QFETCH(QByteArray, bytes);
    const QString expected = plainEncode(bytes);
    // Encoding and decoding are each held against the reference, because a round trip alone would
    // hide a mistake that both share.
    QCOMPARE(platform::base62Encode(bytes), expected);
    bool ok = false;
    QCOMPARE(platform::base62Decode(expected, &ok), bytes);
    QVERIFY(ok);
}

QTEST_GUILESS_MAIN(Base62Test)
#include "tst_base62.moc"
