// Language descriptors, the language index, loading string tables (the shipped
// ones and broken ones), the upper-case rule and placeholder filling.

#include "app/localization/localization.h"
#include "testing/wait_for.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <stdexcept>

namespace {

using Placeholders = QSet<QString>;

// The placeholders each text must carry because the views fill them in. Every
// other text must carry none: it is shown unchanged.
const QHash<QString, Placeholders> &requiredPlaceholders() {
    // A key that is not listed here yields an empty set from value(), which is how the table test
    // demands that its text carries no placeholder. A new text with a placeholder therefore needs
    // an entry here.
    static const QHash<QString, Placeholders> table{
        {"N_ALBUMS", {"N"}},
        {"N_ARTISTS", {"N"}},
        {"N_GENRES", {"N"}},
        {"N_TRACKS", {"N"}},
        {"N_FILES", {"N"}},
        {"N_FOLDERS", {"N"}},
        {"N_CHANNELS", {"N"}},
        {"N_ALBUMS_ONE_TRACK", {"N"}},
        {"ONE_ALBUM_N_TRACKS", {"N"}},
        {"M_ALBUMS_AND_N_TRACKS", {"M", "N"}},
        {"N_FOLDERS_AND_ONE_FILE", {"N"}},
        {"ONE_FOLDER_AND_N_FILES", {"N"}},
        {"M_FOLDERS_AND_N_FILES", {"M", "N"}},
        {"ADDED_M_OF_N_FILES", {"M", "N"}},
        {"TRACKS_DELETE_DIALOG_SUBTITLE", {"N"}},
        {"TRACK_DELETE_DIALOG_SUBTITLE", {"NAME"}},
        {"PLAYLIST_DELETE_DIALOG_SUBTITLE", {"NAME"}},
        {"PLAYLIST_RENAME_DIALOG_SUBTITLE", {"NAME"}},
        {"PLAYLIST_ENTRY_REMOVE_DIALOG_SUBTITLE", {"ENTRY", "PLAYLIST"}},
        {"RESULTS_FOR_QUERY", {"QUERY"}},
        {"TAG_EDITOR_KEY", {"KEY"}},
        {"TAG_EDITOR_ERROR_VALUE_REFUSED_KEY", {"KEY"}},
        {"PLAYLISTS_DATABASE_SET_ASIDE_X", {"X"}},
        {"MEDIA_LIBRARY_DATABASE_SET_ASIDE_X", {"X"}},
        {"CONFIGURATION_DATABASE_SET_ASIDE_X", {"X"}},
        {"PLAYLIST_CREATE_NAME_RESERVED_NAME", {"NAME"}},
        {"LINKED_AS_X", {"X"}},
        {"FOLLOW_ON_X", {"X"}},
        {"LASTFM_LINK_FAILED_X", {"X"}},
        {"UPDATE_CHECK_UP_TO_DATE_X", {"X"}},
        {"MEDIA_LIBRARY_INACCESSIBLE_FOLDERS_SUBTITLE", {"OPERATING_SYSTEM"}},
        {"REINDEX_WARNING", {"REFRESH"}},
        {"ADDRESS_TOO_LONG_N", {"N"}},
        {"CANNOT_PLAY_X_REASON", {"X", "REASON"}},
        {"FOLDER_WITHOUT_AUDIO_X", {"X"}},
        {"FOLDER_OVERLAPS_X_Y", {"X", "Y"}},
        {"NOT_FOUND_X", {"X"}},
        {"NOT_PLAYABLE_X", {"X"}},
    };
    return table;
}

QStringList allKeys() {
    QStringList keys;
    for (std::string_view key : localization_keys::kAll) {
        // The length is passed along because a string_view need not end in a null character.
        keys << QString::fromLatin1(key.data(), qsizetype(key.size()));
    }
    return keys;
}

Placeholders placeholdersIn(const QString &text) {
    // Only capitals and underscores between quotes count, so a quoted word such as "hi" is not
    // taken for a placeholder. The result is a set, so a name used twice counts once.
    static const QRegularExpression pattern(QStringLiteral("\"([A-Z_]+)\""));
    Placeholders found;
    for (const auto &match : pattern.globalMatch(text)) {
        found.insert(match.captured(1));
    }
    return found;
}

QJsonObject readJsonObject(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Ends the whole run, since the tests that compare against this table mean nothing without
        // it. A file that opens but holds no JSON object gives an empty object instead.
        qFatal("cannot read %s", qPrintable(path));
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject shippedEnglish() {
    return readJsonObject(Localization::defaultAssetRoot() + "/localizations/en_US.json");
}

// The shipped English table with every text marked, so that texts of this
// table can never be mistaken for the English ones.
QJsonObject otherTable() {
    QJsonObject table = shippedEnglish();
    // The iterator refers into the table, so assigning through it changes the member in place:
    // "Mono" would become "Mono [xx]". The keys stay as they are, so the result is still a
    // complete table.
    for (auto it = table.begin(); it != table.end(); ++it) {
        *it = it->toString() + " [xx]";
    }
    return table;
}

QByteArray toBytes(const QJsonObject &object) {
    return QJsonDocument(object).toJson();
}

// The defaults serve tests that care about the code alone. Note that language("en_US") is not
// equal to english, because its name is "Name" and its country is "Country".
LocalizationData language(const QString &code, const QString &name = "Name",
                          const QString &country = "Country") {
    return LocalizationData{.code = code, .name = name, .country = country};
}

const LocalizationData english = Localization::fallbackLanguage();

// A folder laid out like the shipped assets: index.json and
// localizations/<code>.json.
class TableFolder {
public:
    // QFile does not create missing folders, so the subfolder has to exist before writeTable() can
    // open a file in it.
    TableFolder() { QVERIFY(QDir(dir_.path()).mkpath("localizations")); }
    QString root() const { return dir_.path(); }
    void writeTable(const QString &code, const QByteArray &content) {
        write("localizations/" + code + ".json", content);
    }
    void writeIndex(const QByteArray &content) { write("index.json", content); }
    void write(const QString &relativePath, const QByteArray &content) {
        QFile file(dir_.filePath(relativePath));
        // Truncate lets a test write the same file again without leaving the end of a longer old
        // content behind.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
    }

private:
    // Removes the folder when it is destroyed, so a TableFolder has to live as long as the
    // Localization that still reads from it.
    QTemporaryDir dir_;
};

// Every text of the instance, read through its generic properties.
void verifyTexts(const Localization &localization, const QJsonObject &table) {
    for (const QString &key : allKeys()) {
        // Reading by name goes through the getters that QML uses, not through the C++ fields. An
        // unknown name gives an invalid QVariant, which is told apart here from a text that merely
        // differs.
        const QVariant text = localization.property(key.toLatin1().constData());
        QVERIFY2(text.isValid(), qPrintable(key));
        QCOMPARE(text.toString(), table.value(key).toString());
    }
}

} // namespace

// QCOMPARE finds this overload through the argument's namespace, so it stands outside the unnamed
// one. QtTest frees the returned array itself, which is why it must come from QTest::toString().
char *toString(const LocalizationData &data) {
    return QTest::toString(data.toString());
}

// QtTest runs the private slots as tests and feeds each one the rows of the slot with the same
// name plus "_data". Tests that load a language build their own Localization over a temporary
// folder or the shipped tables. None loads through instance(), because its one-time start-up flag
// would carry over from test to test.
class TestLocalization : public QObject {
    Q_OBJECT

private slots:
    // LocalizationData

    void dataFromJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::newRow("complete") << QByteArray(R"({"code":"en_US","name":"English","country":"United States"})") << true;
        // Unknown members are ignored, so this row must still give the plain English descriptor.
        QTest::newRow("extra member") << QByteArray(R"({"code":"en_US","name":"English","country":"United States","x":1})") << true;
        // The failing rows first leave out each member in turn and then give members another JSON
        // type: number, null, array, object and flag.
        QTest::newRow("no code") << QByteArray(R"({"name":"English","country":"United States"})") << false;
        QTest::newRow("no name") << QByteArray(R"({"code":"en_US","country":"United States"})") << false;
        QTest::newRow("no country") << QByteArray(R"({"code":"en_US","name":"English"})") << false;
        QTest::newRow("code is a number") << QByteArray(R"({"code":1,"name":"English","country":"United States"})") << false;
        QTest::newRow("name is null") << QByteArray(R"({"code":"en_US","name":null,"country":"United States"})") << false;
        QTest::newRow("country is an array") << QByteArray(R"({"code":"en_US","name":"English","country":["US"]})") << false;
        QTest::newRow("country is an object") << QByteArray(R"({"code":"en_US","name":"English","country":{}})") << false;
        QTest::newRow("name is a flag") << QByteArray(R"({"code":"en_US","name":true,"country":"United States"})") << false;
        QTest::newRow("empty") << QByteArray("{}") << false;
    }

    void dataFromJson() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        if (valid) {
            // One expected value is enough, because both valid rows describe the same language.
            QCOMPARE(LocalizationData::fromJson(object), english);
        } else {
            // Checked through the standard base class, which is what callers may catch without
            // knowing the JSON helper's own type.
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, LocalizationData::fromJson(object));
        }
    }

    void dataJsonAndTextForms() {
        const LocalizationData data = language("pt_BR", "Português", "Brasil");
        const QJsonObject json = data.toJson();
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into several macro arguments.
        QCOMPARE(json, (QJsonObject{{"code", "pt_BR"}, {"name", "Português"}, {"country", "Brasil"}}));
        QCOMPARE(LocalizationData::fromJson(json), data);
        QCOMPARE(data.toString(), QStringLiteral("LocalizationData(code: pt_BR, name: Português, country: Brasil)"));
    }

    void dataEqualityAndHash() {
        const LocalizationData base = english;
        const LocalizationData same = language("en_US", "English", "United States");
        QCOMPARE(same, base);
        QCOMPARE(qHash(same), qHash(base));
        // Each of these differs from base in exactly one member, so an equality that skipped a
        // member would fail on one of them.
        const QList<LocalizationData> others{
            language("en_GB", "English", "United States"),
            language("en_US", "Inglés", "United States"),
            language("en_US", "English", "Estados Unidos"),
        };
        QSet<LocalizationData> set{base, same};
        for (const LocalizationData &other : others) {
            QVERIFY(other != base);
            set.insert(other);
        }
        // base and same collapse into one element, and the three others each add one: 1 + 3 = 4.
        QCOMPARE(set.size(), 4);
    }

    // The key list

    void everyKeyIsAReadOnlyNotifiedProperty() {
        const QMetaObject &meta = Localization::staticMetaObject;
        const QMetaMethod changed = QMetaMethod::fromSignal(&Localization::changed);
        // Pins the length of the key list, so adding or removing a key means changing this number
        // too.
        QCOMPARE(allKeys().size(), 363);
        for (const QString &key : allKeys()) {
            // A negative index means that the key has no property, in which case the two checks
            // below would say nothing.
            const int index = meta.indexOfProperty(key.toLatin1().constData());
            QVERIFY2(index >= 0, qPrintable(key));
            const QMetaProperty property = meta.property(index);
            QVERIFY2(!property.isWritable(), qPrintable(key));
            // Without the notify signal QML bindings would keep the old language's text after a
            // load.
            QCOMPARE(property.notifySignal(), changed);
        }
    }

    // The shipped tables

    void shippedTablesHoldEveryKeyAndPlaceholder() {
        Localization localization(Localization::defaultAssetRoot());
        // The index can be read before any language is loaded, so the list is fetched first and
        // drives the loop below.
        const QList<LocalizationData> languages = testsupport::waitFor(localization.values());
        QVERIFY(languages.contains(english));

        const QStringList keys = allKeys();
        // Makes sure the placeholder table names real keys. A misspelt entry would otherwise go
        // unused, since the loop below looks up real keys only.
        for (auto it = requiredPlaceholders().cbegin(); it != requiredPlaceholders().cend(); ++it) {
            QVERIFY2(keys.contains(it.key()), qPrintable(it.key()));
        }
        for (const LocalizationData &shipped : languages) {
            const QString path = Localization::defaultAssetRoot() + "/localizations/" + shipped.code + ".json";
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QJsonParseError error{};
            // The file is parsed here independently of Localization, so the shipped data is judged
            // on its own before set() is tried with it.
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            QVERIFY(document.isObject());
            const QJsonObject table = document.object();

            for (const QString &key : keys) {
                // Names the language and the key in a failure message, for example "en_US: MONO".
                const QString where = shipped.code + ": " + key;
                QVERIFY2(table.value(key).isString(), qPrintable(where));
                const QString text = table.value(key).toString();
                // Stricter than load(), which accepts an empty or blank string as a text.
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(where));
                // The sets must be equal, so a placeholder that was lost in translation fails just
                // like one that no view would fill.
                QCOMPARE(placeholdersIn(text), requiredPlaceholders().value(key));
            }
            // The opposite direction: load() ignores members that are not keys, so a leftover or
            // misspelt name in a shipped table shows up here and not when loading.
            for (const QString &member : table.keys()) {
                QVERIFY2(keys.contains(member), qPrintable(shipped.code + ": unknown key " + member));
            }

            // Created anew for each language, so its count starts at 0 and one load must give
            // exactly 1.
            QSignalSpy changed(&localization, &Localization::changed);
            testsupport::waitFor(localization.set(shipped));
            QCOMPARE(changed.count(), 1);
            QCOMPARE(localization.current(), shipped);
            verifyTexts(localization, table);
        }
    }

    void englishFieldsHoldTheirTexts() {
        Localization localization(Localization::defaultAssetRoot());
        testsupport::waitFor(localization.set(english));
        const QJsonObject table = shippedEnglish();
        // These read the C++ fields directly, whereas verifyTexts() reads the properties. Together
        // they cover both ways to a text.
        QCOMPARE(localization.ABOUT, table.value("ABOUT").toString());
        QCOMPARE(localization.MONO, table.value("MONO").toString());
        QCOMPARE(localization.N_CHANNELS, table.value("N_CHANNELS").toString());
        QCOMPARE(localization.X, table.value("X").toString());
        QCOMPARE(localization.YES, table.value("YES").toString());
    }

    // Loading

    void failedLoadKeepsTheLanguage_data() {
        QTest::addColumn<QString>("code");
        // No value means that no file is written for the code, which differs from the row with an
        // empty file.
        QTest::addColumn<std::optional<QByteArray>>("content");
        QTest::addColumn<QString>("named"); // what the error names

        // Both helpers start from a complete table and spoil a single key, so no other defect can
        // cause the failure. The table is the marked one, so any text taken over from it would
        // differ from the English one.
        const auto without = [](const QString &key) {
            QJsonObject table = otherTable();
            table.remove(key);
            return std::optional(toBytes(table));
        };
        const auto with = [](const QString &key, const QJsonValue &value) {
            QJsonObject table = otherTable();
            table.insert(key, value);
            return std::optional(toBytes(table));
        };
        QTest::newRow("first key missing") << "xx_XX" << without("ABOUT") << "ABOUT";
        QTest::newRow("middle key missing") << "xx_XX" << without("MONO") << "MONO";
        // The hardest case for all-or-nothing loading: every other key has been read by the time
        // this one is found missing.
        QTest::newRow("last key missing") << "xx_XX" << without("YES") << "YES";
        QTest::newRow("number") << "xx_XX" << with("MONO", 42) << "MONO";
        // A null member is present in the object, so it passes the lookup and is refused by the
        // type check instead.
        QTest::newRow("null") << "xx_XX" << with("MONO", QJsonValue::Null) << "MONO";
        QTest::newRow("array") << "xx_XX" << with("MONO", QJsonArray{"Mono"}) << "MONO";
        QTest::newRow("object") << "xx_XX" << with("LYRICS", QJsonObject{}) << "LYRICS";
        QTest::newRow("flag") << "xx_XX" << with("YES", true) << "YES";
        // A file that does not parse has no key to blame; the error names the path, and the path
        // contains the code.
        QTest::newRow("not JSON") << "xx_XX" << std::optional<QByteArray>("{\"ABOUT\": ") << "xx_XX";
        QTest::newRow("empty file") << "xx_XX" << std::optional<QByteArray>("") << "xx_XX";
        QTest::newRow("array of texts") << "xx_XX" << std::optional<QByteArray>("[\"About\"]") << "xx_XX";
        QTest::newRow("no table") << "xx_XX" << std::optional<QByteArray>() << "xx_XX";
        // A code names a file: it cannot reach outside the tables' folder.
        QTest::newRow("code with a path") << "../outside" << std::optional<QByteArray>() << "../outside";
        // An empty code cannot be searched for in a message, so this row looks for the fixed words
        // of the code check.
        QTest::newRow("empty code") << "" << std::optional<QByteArray>() << "language code";
    }

    void failedLoadKeepsTheLanguage() {
        QFETCH(QString, code);
        QFETCH(std::optional<QByteArray>, content);
        QFETCH(QString, named);

        TableFolder folder;
        // Gives the instance a good language first, so that there is a state which the failing
        // load has to preserve.
        folder.writeTable("en_US", toBytes(shippedEnglish()));
        if (content) {
            folder.writeTable(code, *content);
        }
        // A complete table right outside the tables' folder.
        folder.write("outside.json", toBytes(otherTable()));

        Localization localization(folder.root());
        testsupport::waitFor(localization.set(english));
        // Attached after the English load, whose own signal must not be counted.
        QSignalSpy changed(&localization, &Localization::changed);

        try {
            testsupport::waitFor(localization.set(language(code)));
            QFAIL("the load succeeded");
        } catch (const LocalizationError &error) {
            // For "../outside" the path would lead from the tables' folder to the complete table
            // written above. The load still has to fail, because the code is refused before a path
            // is built.
            QVERIFY2(QString::fromUtf8(error.what()).contains(named), error.what());
        }
        QCOMPARE(changed.count(), 0);
        QCOMPARE(localization.current(), english);
        // The upper-case rule depends on the current code, so this shows through behaviour that
        // the code is still "en_US".
        QCOMPARE(localization.uppercase("Albums"), QStringLiteral("ALBUMS"));
        verifyTexts(localization, shippedEnglish());
    }

    void failedFirstLoadLeavesTheTableUnset() {
        TableFolder folder;
        QJsonObject table = otherTable();
        table.remove("MONO");
        folder.writeTable("xx_XX", toBytes(table));
        Localization localization(folder.root());
        // Here no earlier language exists to keep, so the failure must leave the instance exactly
        // as it was constructed.
        QVERIFY_THROWS_EXCEPTION(LocalizationError, testsupport::waitFor(localization.set(language("xx_XX"))));
        QCOMPARE(localization.current(), LocalizationData{});
        // Null and not just empty: these keys are present in the broken table, so a text assigned
        // before the failure would be seen here.
        QVERIFY(localization.ABOUT.isNull());
        QVERIFY(localization.YES.isNull());
    }

    void extraMembersAreIgnored() {
        TableFolder folder;
        QJsonObject table = otherTable();
        table.insert("NOT_A_KEY", "text");
        // Key names are case-sensitive, so this is not MONO. Its number would make the load fail
        // if the two were taken for the same key.
        table.insert("mono", 3);
        table.insert("ABOUT_", QJsonArray{});
        table.insert("", QJsonValue::Null);
        folder.writeTable("xx_XX", toBytes(table));

        Localization localization(folder.root());
        QSignalSpy changed(&localization, &Localization::changed);
        testsupport::waitFor(localization.set(language("xx_XX")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(localization.current(), language("xx_XX"));
        verifyTexts(localization, otherTable());
        // An ignored member must not turn up as a dynamic property either; property() returns an
        // invalid QVariant for an unknown name.
        QCOMPARE(localization.property("NOT_A_KEY"), QVariant());
    }

    void laterLoadReplacesEveryText() {
        TableFolder folder;
        folder.writeTable("en_US", toBytes(shippedEnglish()));
        folder.writeTable("xx_XX", toBytes(otherTable()));
        Localization localization(folder.root());
        QSignalSpy changed(&localization, &Localization::changed);
        testsupport::waitFor(localization.set(english));
        // Goes to the marked table and back again. Every text differs between the two, so a field
        // that a load skipped would show in either direction. Three loads must give three signals.
        testsupport::waitFor(localization.set(language("xx_XX")));
        verifyTexts(localization, otherTable());
        testsupport::waitFor(localization.set(english));
        verifyTexts(localization, shippedEnglish());
        QCOMPARE(changed.count(), 3);
    }

    void setWithFallback_data() {
        QTest::addColumn<bool>("configuredLoads");
        QTest::addColumn<bool>("englishLoads");
        QTest::addColumn<QString>("configuredCode");
        QTest::addColumn<QString>("expected"); // code loaded, empty when it fails
        QTest::addColumn<bool>("warns");
        QTest::newRow("configured loads") << true << true << "xx_XX" << "xx_XX" << false;
        QTest::newRow("configured broken") << false << true << "xx_XX" << "en_US" << true;
        // No table is written for this code, so a missing file takes the same way to the fallback
        // as a broken one.
        QTest::newRow("configured missing") << false << true << "zz_ZZ" << "en_US" << true;
        // The warning comes before the fallback is tried, so it appears even though the call fails
        // in the end.
        QTest::newRow("both broken") << false << false << "xx_XX" << "" << true;
        // No warning here: the language that failed is the fallback itself, so its error is
        // rethrown before the message is printed.
        QTest::newRow("English broken") << false << false << "en_US" << "" << false;
    }

    void setWithFallback() {
        QFETCH(bool, configuredLoads);
        QFETCH(bool, englishLoads);
        QFETCH(QString, configuredCode);
        QFETCH(QString, expected);
        QFETCH(bool, warns);

        QJsonObject brokenEnglish = shippedEnglish();
        // The two broken tables differ in kind, one lacking the key and the other holding a number
        // under it, so both errors are seen to reach the fallback logic.
        brokenEnglish.remove("PLAY");
        QJsonObject brokenOther = otherTable();
        brokenOther.insert("PLAY", 1);
        TableFolder folder;
        folder.writeTable("en_US", toBytes(englishLoads ? shippedEnglish() : brokenEnglish));
        folder.writeTable("xx_XX", toBytes(configuredLoads ? otherTable() : brokenOther));

        if (warns) {
            // Has to be registered before the call that prints. QtTest then also fails the test if
            // the message does not come.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("language \"" + configuredCode + "\" cannot be loaded"));
        }
        Localization localization(folder.root());
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(LocalizationError,
                                     testsupport::waitFor(localization.setWithFallback(language(configuredCode))));
            // After two failed loads nothing may have been taken over from either table.
            QCOMPARE(localization.current(), LocalizationData{});
            return;
        }
        const LocalizationData loaded = testsupport::waitFor(localization.setWithFallback(language(configuredCode)));
        QCOMPARE(loaded.code, expected);
        QCOMPARE(localization.current(), loaded);
        verifyTexts(localization, expected == "en_US" ? shippedEnglish() : otherTable());
        if (expected == "en_US") {
            // The yielded value must be the full fallback descriptor with its real name and
            // country. A result that merely had the code "en_US" would not pass.
            QCOMPARE(loaded, english);
        }
    }

    // The language index

    void languageIndex_data() {
        QTest::addColumn<std::optional<QByteArray>>("index");
        QTest::addColumn<QList<LocalizationData>>("expected");
        QTest::addColumn<bool>("fails");

        const QByteArray a = R"({"code":"en_US","name":"English","country":"United States"})";
        // Same code as the entry above but another name, to show that entries are compared as a
        // whole.
        const QByteArray aRenamed = R"({"code":"en_US","name":"American English","country":"United States"})";
        const QByteArray b = R"({"code":"de_DE","name":"Deutsch","country":"Deutschland"})";
        const LocalizationData la = english;
        const LocalizationData laRenamed = language("en_US", "American English", "United States");
        const LocalizationData lb = language("de_DE", "Deutsch", "Deutschland");
        // Writes the items between brackets as raw JSON text, so a row can also hold entries that
        // are not objects. An empty list gives "[]".
        const auto array = [](const QList<QByteArray> &items) {
            return std::optional<QByteArray>("[" + items.join(",") + "]");
        };
        using List = QList<LocalizationData>;

        QTest::newRow("one") << array({a}) << List{la} << false;
        QTest::newRow("index order") << array({b, a}) << List{lb, la} << false;
        // The first occurrence keeps its place: a, b, a gives a, b.
        QTest::newRow("identical entries collapse") << array({a, b, a}) << List{la, lb} << false;
        QTest::newRow("name differs") << array({a, aRenamed}) << List{la, laRenamed} << false;
        QTest::newRow("extra member") << array({R"({"code":"de_DE","name":"Deutsch","country":"Deutschland","flag":"de"})"})
                                      << List{lb} << false;
        QTest::newRow("empty") << array({}) << List{} << false;
        // The good entry in front does not help: one bad entry fails the whole index instead of
        // giving a shorter list.
        QTest::newRow("entry without country") << array({a, R"({"code":"de_DE","name":"Deutsch"})"}) << List{} << true;
        QTest::newRow("entry with a number") << array({R"({"code":7,"name":"Deutsch","country":"Deutschland"})"}) << List{} << true;
        QTest::newRow("entry is a text") << array({a, "\"de_DE\""}) << List{} << true;
        QTest::newRow("entry is null") << array({"null"}) << List{} << true;
        // A single valid language that is not wrapped in an array.
        QTest::newRow("object") << std::optional<QByteArray>(a) << List{} << true;
        QTest::newRow("not JSON") << std::optional<QByteArray>("[{") << List{} << true;
        QTest::newRow("no index") << std::optional<QByteArray>() << List{} << true;
    }

    void languageIndex() {
        QFETCH(std::optional<QByteArray>, index);
        QFETCH(QList<LocalizationData>, expected);
        QFETCH(bool, fails);

        TableFolder folder;
        if (index) {
            folder.writeIndex(*index);
        }
        Localization localization(folder.root());
        if (fails) {
            // The broad type is needed because the rows fail in two ways: with LocalizationError
            // for the file, its JSON or an entry that is no object, and with std::invalid_argument
            // for a bad member.
            QVERIFY_THROWS_EXCEPTION(std::exception, testsupport::waitFor(localization.values()));
        } else {
            QCOMPARE(testsupport::waitFor(localization.values()), expected);
        }
        // Listing the languages must not load one, whether it succeeds or fails.
        QCOMPARE(localization.current(), LocalizationData{});
    }

    // Upper case and placeholders

    void uppercase_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_US") << "en_US" << "Albums" << "ALBUMS";
        QTest::newRow("en_US mixed") << "en_US" << "Now playing: 3 tracks" << "NOW PLAYING: 3 TRACKS";
        QTest::newRow("en_GB") << "en_GB" << "Albums" << "Albums";
        QTest::newRow("de_DE") << "de_DE" << "Alben" << "Alben";
        // The code is compared exactly, so another letter case does not count as "en_US".
        QTest::newRow("en_us") << "en_us" << "Albums" << "Albums";
        // An empty code makes the test skip the load, so the text must pass unchanged through an
        // instance without a language.
        QTest::newRow("nothing loaded") << "" << "Albums" << "Albums";
    }

    void uppercase() {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TableFolder folder;
        Localization localization(folder.root());
        if (!code.isEmpty()) {
            // The table's content does not matter here, since the rule looks at the code alone;
            // the same texts therefore serve every language.
            folder.writeTable(code, toBytes(otherTable()));
            testsupport::waitFor(localization.set(language(code)));
        }
        QCOMPARE(localization.uppercase(text), expected);
    }

    void fillPlaceholders_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("expected");
        // The value is a number, and 0 has to be printed like any other count.
        QTest::newRow("one") << "\"N\" tracks" << QVariantMap{{"N", 0}} << "0 tracks";
        QTest::newRow("twice") << "\"N\" of \"N\"" << QVariantMap{{"N", 3}} << "3 of 3";
        QTest::newRow("two names") << "\"M\" albums and \"N\" tracks" << QVariantMap{{"M", 2}, {"N", 11}}
                                   << "2 albums and 11 tracks";
        QTest::newRow("missing in text") << "Tracks" << QVariantMap{{"N", 3}} << "Tracks";
        // Without values the text is returned as it came, with its quotes.
        QTest::newRow("no value given") << "\"N\" tracks" << QVariantMap{} << "\"N\" tracks";
        // "hi" has no value, so its quotes stay, and the search goes on from its closing quote
        // until it finds "NAME".
        QTest::newRow("other quotes stay") << "Say \"hi\" to \"NAME\"" << QVariantMap{{"NAME", "Ann"}}
                                           << "Say \"hi\" to Ann";
        QTest::newRow("stray quote") << "12\" vinyl by \"NAME\"" << QVariantMap{{"NAME", "Ann"}}
                                     << "12\" vinyl by Ann";
        // The first value looks like the second placeholder. Filling name by name over the whole
        // text would turn it into Mix; a single pass leaves it alone. The markup also stays as it
        // is, since values are plain text.
        QTest::newRow("value is plain text")
            << "Remove \"ENTRY\" from \"PLAYLIST\"?" << QVariantMap{{"ENTRY", "\"PLAYLIST\" <b>"}, {"PLAYLIST", "Mix"}}
            << "Remove \"PLAYLIST\" <b> from Mix?";
        // The placeholder's own quotes are replaced with it, so quotes that should be shown have
        // to be part of the value.
        QTest::newRow("quoted value") << "Use \"REFRESH\" instead." << QVariantMap{{"REFRESH", "\"Refresh\""}}
                                      << "Use \"Refresh\" instead.";
        // An empty value still counts as a value: the placeholder goes, and the spaces around it
        // stay.
        QTest::newRow("empty value") << "Delete \"NAME\"?" << QVariantMap{{"NAME", ""}} << "Delete ?";
    }

    void fillPlaceholders() {
        QFETCH(QString, text);
        QFETCH(QVariantMap, values);
        QFETCH(QString, expected);
        QCOMPARE(Localization::fillPlaceholders(text, values), expected);
        // Each row runs through both forms. This repeats the conversion that the QML form does
        // itself, because the C++ form takes strings only.
        QHash<QString, QString> strings;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            strings.insert(it.key(), it.value().toString());
        }
        QCOMPARE(StringExtensions::fillPlaceholders(text, strings), expected);
    }

    void englishCountsRead() {
        Localization localization(Localization::defaultAssetRoot());
        testsupport::waitFor(localization.set(english));
        // Uses the shipped English wording, so a change to these texts in the table means a change
        // here as well.
        QCOMPARE(StringExtensions::fillPlaceholders(localization.N_TRACKS, {{"N", "0"}}), QStringLiteral("0 tracks"));
        QCOMPARE(StringExtensions::fillPlaceholders(localization.M_ALBUMS_AND_N_TRACKS, {{"M", "2"}, {"N", "5"}}),
                 QStringLiteral("2 albums and 5 tracks"));
        QCOMPARE(StringExtensions::fillPlaceholders(localization.ADDED_M_OF_N_FILES, {{"M", "0"}, {"N", "1"}}),
                 QStringLiteral("Added 0 of 1 files"));
        // The button's name is put in with its quotes, as a view would show it. The expected side
        // spells out "Refresh", so this also pins the text of REFRESH.
        QCOMPARE(StringExtensions::fillPlaceholders(localization.REINDEX_WARNING,
                                                    {{"REFRESH", "\"" + localization.REFRESH + "\""}}),
                 QString(localization.REINDEX_WARNING).replace("\"REFRESH\"", "\"Refresh\""));
    }
};

// Creates a QCoreApplication without any GUI, which is enough for the event loop that waiting on a
// task may need.
QTEST_GUILESS_MAIN(TestLocalization)
#include "tst_localization.moc"
