/*
 * Checks JSON helpers in both directions. The readers take a member of one exact kind or throw
 * JsonReadError with a message naming the key, and the parsers do the same for malformed text or a
 * wrong top-level kind. On the writing side, strings, numbers and whole objects are compared with
 * exact text. QJsonDocument serves as the reference for escaping and values, but not for member
 * order, since QJsonObject sorts its keys.
 */
#include "platform/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace platform;

namespace {

// Text that does not parse, or is not an object, gives an empty object here, so a typo in a test's
// JSON shows up as a missing member.
QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class JsonTest : public QObject
{
    Q_OBJECT

private slots:
    void readersAcceptTheirKind();
    void readersRefuse_data();
    void readersRefuse();
    void integers_data();
    void integers();
    void parseRefusesOtherKinds();
    void stringsMatchQJsonDocument();
    void loneSurrogates();
    void numbers_data();
    void numbers();
    void writerKeepsOrder();
    void objectMembersInTextOrder_data();
    void objectMembersInTextOrder();
};

void JsonTest::readersAcceptTheirKind()
{
    const QJsonObject json = object(R"({"s":"a\u00e9","l":["x","y"],"b":false,"n":1.5,"o":{"k":1},"a":[1]})");
    QCOMPARE(json::requireString(json, u"s"), QString::fromUtf8("a\u00e9"));
    QCOMPARE(json::requireStringList(json, u"l"), QStringList({"x", "y"}));
    QCOMPARE(json::requireBool(json, u"b"), false);
    QCOMPARE(json::requireNumber(json, u"n"), 1.5);
    QCOMPARE(json::requireObject(json, u"o").value("k").toInt(), 1);
    QCOMPARE(json::requireArray(json, u"a").size(), 1);
}

void JsonTest::readersRefuse_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing text") << QByteArray(R"({})") << "string" << R"(missing "v")";
    QTest::newRow("number as text") << QByteArray(R"({"v":1})") << "string" << R"("v" must be a text)";
    QTest::newRow("null as text") << QByteArray(R"({"v":null})") << "string" << R"("v" must be a text)";
    // One element of the wrong kind refuses the whole list; it is neither skipped nor converted.
    QTest::newRow("list with a number") << QByteArray(R"({"v":["a",1]})") << "list" << R"("v" must be a list of texts)";
    QTest::newRow("text as list") << QByteArray(R"({"v":"a"})") << "list" << R"("v" must be a list of texts)";
    // Zero is not taken as false: the readers do not convert between kinds.
    QTest::newRow("number as boolean") << QByteArray(R"({"v":0})") << "bool" << R"("v" must be a boolean)";
    QTest::newRow("text as number") << QByteArray(R"({"v":"1"})") << "number" << R"("v" must be a finite number)";
    QTest::newRow("real as integer") << QByteArray(R"({"v":1.5})") << "integer" << R"("v" must be an integer)";
    // Truncation may drop a fraction but not excuse the range: 1e300 is far beyond the qint64
    // limit of about 9.2e18, and casting such a double would be undefined behaviour.
    QTest::newRow("huge truncated") << QByteArray(R"({"v":1e300})") << "truncated" << R"("v" is out of range)";
    QTest::newRow("array as object") << QByteArray(R"({"v":[]})") << "object" << R"("v" must be an object)";
    QTest::newRow("object as array") << QByteArray(R"({"v":{}})") << "array" << R"("v" must be a list)";
}

void JsonTest::readersRefuse()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reader);
    QFETCH(QString, message);
    const QJsonObject value = QJsonDocument::fromJson(json).object();
    try {
        // The row's name picks the reader. A name that matches no branch falls through to the
        // failure below, just like a reader that returns without throwing.
        if (reader == "string") json::requireString(value, u"v");
        else if (reader == "list") json::requireStringList(value, u"v");
        else if (reader == "bool") json::requireBool(value, u"v");
        else if (reader == "number") json::requireNumber(value, u"v");
        else if (reader == "integer") json::requireInteger(value, u"v");
        else if (reader == "truncated") json::requireTruncatedInteger(value, u"v");
        else if (reader == "object") json::requireObject(value, u"v");
        else if (reader == "array") json::requireArray(value, u"v");
        QFAIL("no error");
    } catch (const JsonReadError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

void JsonTest::integers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("whole");
    QTest::addColumn<qint64>("truncated");
    QTest::newRow("integer") << QByteArray(R"({"v":42})") << qint64(42) << qint64(42);
    // A number written with a point still counts as an integer while its fraction is zero; 1.5 is
    // refused by the same reader.
    QTest::newRow("real without fraction") << QByteArray(R"({"v":150.0})") << qint64(150) << qint64(150);
    QTest::newRow("negative") << QByteArray(R"({"v":-7})") << qint64(-7) << qint64(-7);
    // Beyond 2^53 an integer is taken exactly, not through a double.
    QTest::newRow("largest") << QByteArray(R"({"v":9223372036854775807})")
                             << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max();
    // A double would round this to 9007199254740992, so an off-by-one here reveals a detour
    // through floating point.
    QTest::newRow("2^53+1") << QByteArray(R"({"v":9007199254740993})") << qint64(9007199254740993LL)
                            << qint64(9007199254740993LL);
}

void JsonTest::integers()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, whole);
    QFETCH(qint64, truncated);
    const QJsonObject value = QJsonDocument::fromJson(json).object();
    QCOMPARE(json::requireInteger(value, u"v"), whole);
    QCOMPARE(json::requireTruncatedInteger(value, u"v"), truncated);
    // Truncation goes towards zero: -1.9 becomes -1, where rounding down would give -2. This check
    // and the next do not depend on the row.
    QCOMPARE(json::requireTruncatedInteger(object(R"({"v":-1.9})"), u"v"), qint64(-1));
    QCOMPARE(json::requireTruncatedInteger(object(R"({"v":1.5})"), u"v"), qint64(1));
}

void JsonTest::parseRefusesOtherKinds()
{
    QCOMPARE(json::parseObject("{\"a\":1}", u"the test text").value("a").toInt(), 1);
    QCOMPARE(json::parseArray("[1,2]", u"the test text").size(), 2);
    QVERIFY_THROWS_EXCEPTION(JsonReadError, json::parseObject("[1,2]", u"the test text"));
    QVERIFY_THROWS_EXCEPTION(JsonReadError, json::parseArray("{}", u"the test text"));
    // Text that is cut off and text that is empty are both errors, not a null or partial value.
    QVERIFY_THROWS_EXCEPTION(JsonReadError, json::parse("{\"a\":", u"the test text"));
    QVERIFY_THROWS_EXCEPTION(JsonReadError, json::parse("", u"the test text"));
    try {
        json::parse("nope", u"\"Configuration.DB\" row A");
        QFAIL("no error");
    } catch (const JsonReadError &error) {
        // The caller's description of the source opens the message, so an error tells which text
        // was bad. Only the start is compared, leaving what follows open.
        QVERIFY(QString::fromUtf8(error.what()).startsWith(QStringLiteral("\"Configuration.DB\" row A is not JSON")));
    }
}

void JsonTest::stringsMatchQJsonDocument()
{
    // Every character QJsonDocument escapes is escaped the same way; the rest,
    // non-ASCII and pairs of surrogates included, are written as themselves.
    QString text;
    // Covers the control characters, the quote, the backslash and the rest of Latin-1; U+0000 is
    // left out.
    for (char16_t u = 1; u < 0x100; ++u)
        text.append(QChar(u));
    // Adds a slash, a character in one UTF-16 unit and one that needs a surrogate pair.
    text += QString::fromUtf8("/\u266B\U0001F3B5");
    const QByteArray expected = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // The text was wrapped in an array because the document's top level is an array or object;
    // mid() takes off the two brackets again.
    QCOMPARE(json::string(text).toUtf8(), expected.mid(1, expected.size() - 2));
    QCOMPARE(json::string(QStringLiteral("a\"b\\c\x1f")), QStringLiteral("\"a\\\"b\\\\c\\u001f\""));
}

void JsonTest::loneSurrogates()
{
    // Neither half has its partner: the high surrogate is followed by "b", and the low one comes
    // after "b".
    const QString text = QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b") + QChar(0xdc0f);
    QCOMPARE(json::string(text), QStringLiteral(R"("a\ud800b\udc0f")"));
    // Escaped, the halves are plain ASCII and survive the conversion to UTF-8, which cannot
    // represent a lone surrogate. Parsing then restores the very same string.
    QCOMPARE(json::parse(QByteArray("[") + json::string(text).toUtf8() + "]", u"t").array().at(0).toString(), text);
    // In this mode the halves stay in the text unescaped, so it is compared as a QString and not
    // taken through UTF-8.
    QCOMPARE(json::string(text, json::LoneSurrogates::keep), QLatin1Char('"') + text + QLatin1Char('"'));
}

void JsonTest::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // A whole value keeps its ".0", so the text still shows a real number and not an integer.
    QTest::newRow("one") << 1.0 << "1.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("fraction") << 0.1 << "0.1";
    QTest::newRow("negative") << -2.5 << "-2.5";
    // The exponent form gets no ".0" added.
    QTest::newRow("large") << 1e300 << "1e+300";
    // JSON has no notation for NaN or infinity, so both become null.
    QTest::newRow("nan") << std::nan("") << "null";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "null";
}

void JsonTest::numbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(json::number(value), text);
    // The null rows have no number to read back.
    if (std::isfinite(value))
        QCOMPARE(text.toDouble(), value);
}

void JsonTest::writerKeepsOrder()
{
    // The keys are deliberately out of alphabetical order: a detour through QJsonObject would put
    // "a" first and "z" last. The values differ in type, and the raw one must appear as given,
    // without quotes or escaping.
    const QString text = JsonWriter()
                             .add("z", QStringLiteral("last letter"))
                             .add("a", qint64(-3))
                             .add("m", 2.0)
                             .add("b", true)
                             .add("l", QStringList{"x", "y\n"})
                             .addRaw("r", u"[{}]")
                             .finish();
    QCOMPARE(text, QStringLiteral(R"({"z":"last letter","a":-3,"m":2.0,"b":true,"l":["x","y\n"],"r":[{}]})"));
    // The exact comparison above fixes the text; this confirms that a parser accepts it.
    QVERIFY(!QJsonDocument::fromJson(text.toUtf8()).isNull());
    QCOMPARE(JsonWriter().finish(), QStringLiteral("{}"));
}

void JsonTest::objectMembersInTextOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("empty") << QStringLiteral(" { } ") << QStringList{};
    QTest::newRow("out of key order") << QStringLiteral(R"({"z":"1","a":"2","m":"3"})")
                                      << QStringList{"z", "a", "m"};
    QTest::newRow("spaced") << QStringLiteral("{\n  \"b\" : 1 ,\n\t\"a\" :\r\n true }") << QStringList{"b", "a"};
    // Brackets, commas and escaped quotes inside strings must not be taken for structure. The
    // first value ends in an escaped backslash, so the quote after it does close the string. Keys
    // are expected in decoded form.
    QTest::newRow("awkward strings")
        << QStringLiteral(R"({"q\"}":"a,}\\","br{[":"]}","u\u00e9":null})")
        << QStringList{"q\"}", "br{[", QString::fromUtf8("u\u00e9")};
    // Only the outer keys are listed; "y", "x" and the key made of a brace belong to inner values
    // and must be passed over whole.
    QTest::newRow("nested") << QStringLiteral(R"({"o":{"y":[1,{"}":"]"}],"x":2},"a":[[],{}],"n":-1.5e3})")
                            << QStringList{"o", "a", "n"};
    // "b" is listed once, at its first position, but with the value "3" from its last appearance.
    QTest::newRow("repeated key keeps its place") << QStringLiteral(R"({"b":"1","a":"2","b":"3"})")
                                                  << QStringList{"b", "a"};
}

void JsonTest::objectMembersInTextOrder()
{
    QFETCH(QString, text);
    QFETCH(QStringList, keys);
    // Supplies the expected values only; the order comes from the keys column because this object
    // has lost it.
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    const auto members = json::parseObjectMembers(text.toUtf8(), u"test");
    QStringList read;
    for (const auto &[key, value] : members) {
        read << key;
        // Each value as the whole object holds it (a repeated key: the last).
        QCOMPARE(value, object.value(key));
    }
    QCOMPARE(read, keys);
    QVERIFY_THROWS_EXCEPTION(JsonReadError, json::parseObjectMembers("[1]", u"test"));
    QVERIFY_THROWS_EXCEPTION(JsonReadError, json::parseObjectMembers("{\"a\":", u"test"));
}

QTEST_GUILESS_MAIN(JsonTest)
#include "tst_json.moc"
