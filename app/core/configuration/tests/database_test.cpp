/*
 * Exercises the configuration store against a real SQLite file in a temporary folder, using Qt
 * Test. A fresh store is made before each test row, and afterwards it is closed before the folder
 * is emptied, so no row sees another's data. Store calls return coroutine tasks; waiting on one
 * yields its result or throws its error. Where a test must see or change the file as another
 * program would, it uses a second, plain SQLite connection, in most cases after closing the store,
 * which opens the file again on its next call.
 */
#include "app/core/configuration/database.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <sqlite3.h>
#include <sys/stat.h>

using configuration::ArgumentError;
using configuration::Database;
using configuration::Entry;
using configuration::EntryValues;
using configuration::EntryWrite;
namespace EntryType = configuration::EntryType;

// Lets EntryValues travel inside a QVariant, as the "values" column of validation_data() and its
// QFETCH need. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(EntryValues)


namespace {

// Direct access to the file, beside the store's own connection.
struct RawFile
{
    // Opened without SQLITE_OPEN_CREATE, so the file must exist already: a wrong path ends the run
    // instead of leaving an empty database that later checks would read.
    explicit RawFile(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
        // Waits up to five seconds for a lock held by another connection before giving up with
        // SQLITE_BUSY. This matters where the store still has the file open, as in the last part
        // of gettersFromOneRead().
        sqlite3_busy_timeout(db, 5000);
    }
    // Tests that go on using the store put the RawFile in an inner block, so this connection is
    // gone before the store reads the file again.
    ~RawFile() { sqlite3_close(db); }
    // Returns the first column of each row as text, whatever its type: SQLite converts numbers, so
    // a user_version of 1 arrives as "1". A NULL becomes "<null>", which keeps it apart from a
    // text without characters.
    QStringList column(const char *sql)
    {
        QStringList values;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            qFatal("bad statement %s", sql);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // The pointer belongs to the statement and is valid only until the next step or the
            // finalize, so the text is copied into a QString at once.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            values.append(text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(statement);
        return values;
    }
    // Hands back SQLite's result code unjudged, so a test can expect a particular failure such as
    // SQLITE_CONSTRAINT as well as success.
    int exec(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    sqlite3 *db = nullptr;
};

} // namespace

class DatabaseTest : public QObject
{
    Q_OBJECT

private:
    // One folder serves all tests of the object, so they depend on cleanup() to empty it between
    // rows.
    QTemporaryDir m_dir;
    // Tests also replace the store halfway, to meet the file with one that has not opened it yet.
    std::unique_ptr<Database> m_db;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(QDir(m_dir.path()).filePath("Configuration.DB"));
        m_db = std::make_unique<Database>(m_dir.path());
    }
    void cleanup()
    {
        // Closing has to finish before the files are deleted. Some tests, such as schema(), have
        // closed the store themselves by now, so closing twice must work.
        testsupport::waitFor(m_db->close());
        m_db.reset();
        // Takes in the database and any copy set aside as damaged, but no folders: a test that
        // leaves a folder behind has to remove it itself.
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(QDir(m_dir.path()).filePath(name));
    }

    // Pins the form of the file on disk: its name, permissions, version number, index and columns.
    // A change to any of these fails here first.
    void schema()
    {
        QVERIFY(!QFile::exists(m_db->path())); // opened on first use only
        testsupport::waitFor(m_db->setValue("K", EntryType::string, {.stringValue = "v"}));
        QCOMPARE(QFileInfo(m_db->path()).fileName(), "Configuration.DB");
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(m_db->path()).constData(), &info), 0);
        // The mask drops the file type bits of st_mode and keeps the permissions; 0600 means that
        // the owner may read and write and nobody else may do either.
        QCOMPARE(info.st_mode & 0777, 0600u);
        testsupport::waitFor(m_db->close());

        RawFile raw(m_db->path());
        QCOMPARE(raw.column("PRAGMA user_version"), QStringList{"1"});
        QCOMPARE(raw.column("SELECT sql FROM sqlite_master WHERE name = 'index_entries_table_key'"),
                 QStringList{"CREATE INDEX index_entries_table_key ON entries (\"key\")"});
        // Joins four facts about each column into one text: "key:TEXT:1:1" is the column key, of
        // type TEXT, NOT NULL, first in the primary key. The five value columns end in "0:0"
        // because a row fills only those it was given. "notnull" is quoted because it is also an
        // SQL keyword.
        QCOMPARE(raw.column("SELECT name || ':' || type || ':' || \"notnull\" || ':' || pk FROM pragma_table_info('entries')"),
                 (QStringList{"key:TEXT:1:1", "type:INTEGER:1:0", "boolean:INTEGER:0:0", "integer:INTEGER:0:0",
                              "double:REAL:0:0", "string:TEXT:0:0", "json:TEXT:0:0"}));
        // The CHECK constraint keeps booleans to 0 and 1.
        QCOMPARE(raw.exec("INSERT INTO entries (key, type, boolean) VALUES ('B', 0, 2)"), SQLITE_CONSTRAINT);
        // The same key can be used again because the refused insert left no row; otherwise the
        // primary key would reject this one too.
        QCOMPARE(raw.exec("INSERT INTO entries (key, type, boolean) VALUES ('B', 0, 1)"), SQLITE_OK);
    }

    void validation_data()
    {
        // Values streamed into a row must have exactly the type of their column, which is why the
        // unknown type further down is written as qint64(9).
        QTest::addColumn<qint64>("type");
        QTest::addColumn<EntryValues>("values");
        QTest::addColumn<QString>("error"); // empty: accepted

        // A value of false is still a value: what counts is whether the field is set, not whether
        // it is true.
        QTest::newRow("boolean ok") << EntryType::boolean << EntryValues{.booleanValue = false} << "";
        QTest::newRow("boolean absent") << EntryType::boolean << EntryValues{.integerValue = 1}
                                        << "Invalid type: boolean";
        QTest::newRow("integer ok") << EntryType::integer << EntryValues{.integerValue = -5} << "";
        QTest::newRow("integer with boolean")
            << EntryType::integer << EntryValues{.booleanValue = true, .integerValue = 1} << "Invalid type: integer";
        // The text "1" is not converted: only the field that belongs to the type can satisfy it.
        QTest::newRow("integer absent") << EntryType::integer << EntryValues{.stringValue = "1"}
                                        << "Invalid type: integer";
        QTest::newRow("double ok") << EntryType::double_ << EntryValues{.doubleValue = 2.5} << "";
        QTest::newRow("double with integer")
            << EntryType::double_ << EntryValues{.integerValue = 1, .doubleValue = 1.0} << "Invalid type: double";
        QTest::newRow("double with string")
            << EntryType::double_ << EntryValues{.doubleValue = 1.0, .stringValue = "x"} << "Invalid type: double";
        QTest::newRow("double with json")
            << EntryType::double_ << EntryValues{.doubleValue = 1.0, .jsonValue = QJsonValue(1)}
            << "Invalid type: double";
        // A double row without its value would be a row of NULLs.
        QTest::newRow("double absent") << EntryType::double_ << EntryValues{} << "Invalid type: double";
        QTest::newRow("string ok") << EntryType::string << EntryValues{.stringValue = ""} << "";
        QTest::newRow("string with integer")
            << EntryType::string << EntryValues{.integerValue = 1, .stringValue = "x"} << "Invalid type: string";
        QTest::newRow("string absent") << EntryType::string << EntryValues{.jsonValue = QJsonValue("x")}
                                       << "Invalid type: string";
        QTest::newRow("json ok") << EntryType::json << EntryValues{.jsonValue = QJsonArray{1, 2}} << "";
        QTest::newRow("json with double beside") // not checked: lands in the double column
            << EntryType::json << EntryValues{.doubleValue = 3.0, .jsonValue = QJsonValue(true)} << "";
        QTest::newRow("json with string")
            << EntryType::json << EntryValues{.stringValue = "x", .jsonValue = QJsonObject{}} << "Invalid type: json";
        QTest::newRow("json absent") << EntryType::json << EntryValues{} << "Invalid type: json";
        QTest::newRow("unknown type unchecked") << qint64(9) << EntryValues{.stringValue = "x"} << "";
    }
    // Sends each row through both ways of writing. They use separate keys, so that
    // setValueIfAbsent() finds no row from setValue(), which it would leave alone without writing.
    void validation()
    {
        QFETCH(qint64, type);
        QFETCH(EntryValues, values);
        QFETCH(QString, error);
        for (bool ifAbsent : {false, true}) {
            const QString key = ifAbsent ? "IF_ABSENT" : "SET";
            // The task is made outside the try block, so a refusal has to come out of waiting for
            // the task, not out of the call itself.
            auto task = ifAbsent ? m_db->setValueIfAbsent(key, type, values) : m_db->setValue(key, type, values);
            if (error.isEmpty()) {
                testsupport::waitFor(std::move(task));
                const auto entry = testsupport::waitFor(m_db->getEntry(key));
                QVERIFY(entry);
                QCOMPARE(entry->type, type);
                QCOMPARE(entry->booleanValue, values.booleanValue);
                QCOMPARE(entry->integerValue, values.integerValue);
                QCOMPARE(entry->doubleValue, values.doubleValue);
                QCOMPARE(entry->stringValue, values.stringValue);
                // Only presence is compared, because the two sides differ in type: the entry
                // carries its JSON as text, while the input carries a QJsonValue.
                QCOMPARE(entry->jsonValue.has_value(), values.jsonValue.has_value());
            } else {
                try {
                    testsupport::waitFor(std::move(task));
                    // Reached only when the wait threw nothing, that is, when an invalid
                    // combination was written.
                    QFAIL("accepted");
                } catch (const ArgumentError &e) {
                    QCOMPARE(e.name(), "type");
                    QCOMPARE(QString::fromStdString(e.what()), error);
                }
                // A refused write must leave no trace: there is no row under the key, not even one
                // holding just the type.
                QCOMPARE(testsupport::waitFor(m_db->getEntry(key)), std::nullopt);
            }
        }
    }

    void setValueIfAbsentKeepsRow()
    {
        testsupport::waitFor(m_db->setValue("K", EntryType::integer, {.integerValue = 7}));
        testsupport::waitFor(m_db->setValueIfAbsent("K", EntryType::string, {.stringValue = "x"}));
        const auto entry = testsupport::waitFor(m_db->getEntry("K"));
        // Comparing the whole entry shows that neither the type nor any value column was touched:
        // the integer is still 7 and no string has appeared beside it.
        QCOMPARE(*entry, (Entry{.key = "K", .type = 1, .integerValue = 7}));
    }

    void batchSeeding()
    {
        testsupport::waitFor(m_db->setValue("KEPT", EntryType::integer, {.integerValue = 7}));
        // One invalid row: nothing of the batch is written.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, testsupport::waitFor(m_db->setValuesIfAbsent({
            {"A", EntryType::boolean, {.booleanValue = true}},
            {"B", EntryType::double_, {}},
        })));
        // A is valid and stands before the faulty B, so its absence shows that a batch does not
        // keep the rows that preceded the failure.
        QCOMPARE(testsupport::waitFor(m_db->getEntry("A")), std::nullopt);
        // In a valid batch each row is decided by itself: A is new and gets written, while KEPT
        // exists and stays the integer 7 without stopping the rest.
        testsupport::waitFor(m_db->setValuesIfAbsent({
            {"A", EntryType::boolean, {.booleanValue = true}},
            {"KEPT", EntryType::string, {.stringValue = "x"}},
        }));
        QCOMPARE(testsupport::waitFor(m_db->getBoolean("A")), std::optional<bool>(true));
        QCOMPARE(*testsupport::waitFor(m_db->getEntry("KEPT")), (Entry{.key = "KEPT", .type = 1, .integerValue = 7}));
    }

    void setValueReplacesWholeRow()
    {
        testsupport::waitFor(m_db->setValue("K", EntryType::integer, {.integerValue = 7}));
        testsupport::waitFor(m_db->setValue("K", EntryType::string, {.stringValue = "seven"}));
        // The integer column must have been emptied by the second write. An update of only the
        // given columns would leave the 7 there, and this getter would still find it.
        QCOMPARE(testsupport::waitFor(m_db->getInteger("K")), std::nullopt);
        QCOMPARE(testsupport::waitFor(m_db->getString("K")), std::optional<QString>("seven"));
        QCOMPARE(*testsupport::waitFor(m_db->getEntry("K")), (Entry{.key = "K", .type = 3, .stringValue = "seven"}));
    }

    void typedGetters()
    {
        testsupport::waitFor(m_db->setValue("B", EntryType::boolean, {.booleanValue = true}));
        // This is 2^53 + 1, the smallest positive integer a double cannot hold. Passing through a
        // double anywhere would turn it into 9007199254740992.
        testsupport::waitFor(m_db->setValue("I", EntryType::integer, {.integerValue = Q_INT64_C(9007199254740993)}));
        testsupport::waitFor(m_db->setValue("D", EntryType::double_, {.doubleValue = 0.1}));
        // Quotes and SQL inside the value would break or change a statement put together from
        // text; they come back unaltered only when the value is passed as data. The accented
        // letters check the encoding.
        testsupport::waitFor(m_db->setValue("S", EntryType::string, {.stringValue = "Ünïcode \"'; DROP TABLE entries;--"}));
        QCOMPARE(testsupport::waitFor(m_db->getBoolean("B")), std::optional<bool>(true));
        QCOMPARE(testsupport::waitFor(m_db->getInteger("I")), std::optional<qint64>(Q_INT64_C(9007199254740993)));
        QCOMPARE(testsupport::waitFor(m_db->getDouble("D")), std::optional<double>(0.1));
        QCOMPARE(testsupport::waitFor(m_db->getString("S")), std::optional<QString>("Ünïcode \"'; DROP TABLE entries;--"));
        // Another column of the row, and a key without a row.
        QCOMPARE(testsupport::waitFor(m_db->getInteger("S")), std::nullopt);
        QCOMPARE(testsupport::waitFor(m_db->getBoolean("I")), std::nullopt);
        QCOMPARE(testsupport::waitFor(m_db->getString("nothing")), std::nullopt);
    }

    void json_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}, {"b", QJsonArray{"x", true}}});
        QTest::newRow("array") << QJsonValue(QJsonArray{0, 1, 2, 4, 5});
        QTest::newRow("empty array") << QJsonValue(QJsonArray{});
        QTest::newRow("number") << QJsonValue(1.5);
        QTest::newRow("text") << QJsonValue("a \"quoted\" text");
        QTest::newRow("boolean") << QJsonValue(false);
        // JSON null is a value of its own: it must come back as an optional that holds Null, not
        // as an empty optional, which would mean that there is no such row.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    }
    void json()
    {
        QFETCH(QJsonValue, value);
        testsupport::waitFor(m_db->setValue("J", EntryType::json, {.jsonValue = value}));
        QCOMPARE(testsupport::waitFor(m_db->getJson("J")), std::optional<QJsonValue>(value));
    }

    void jsonText()
    {
        testsupport::waitFor(m_db->setValue("T", EntryType::json, {.jsonText = R"({"z":1,"a":[1.0]})"}));
        // The text is kept as it was written. Parsing it and writing it out again through
        // QJsonObject would sort the keys and shorten the number, giving {"a":[1],"z":1}.
        QCOMPARE(testsupport::waitFor(m_db->getEntry("T"))->jsonValue, std::optional<QString>(R"({"z":1,"a":[1.0]})"));
        QCOMPARE(testsupport::waitFor(m_db->getJson("T")),
                 std::optional<QJsonValue>(QJsonObject{{"z", 1}, {"a", QJsonArray{1.0}}}));
        // Text that is not JSON is refused before anything is written.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 testsupport::waitFor(m_db->setValue("U", EntryType::json, {.jsonText = "{"})));
        QCOMPARE(testsupport::waitFor(m_db->getEntry("U")), std::nullopt);
    }

    void jsonFailures()
    {
        // A missing row is an ordinary answer, whereas a row without usable JSON is an error; the
        // checks below cover the second case.
        QCOMPARE(testsupport::waitFor(m_db->getJson("none")), std::nullopt);
        // A row whose json column is NULL.
        testsupport::waitFor(m_db->setValue("B", EntryType::boolean, {.booleanValue = true}));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(m_db->getJson("B")));
        // A json column that is not JSON (written by something else).
        testsupport::waitFor(m_db->close());
        {
            RawFile raw(m_db->path());
            QCOMPARE(raw.exec("INSERT INTO entries (key, type, json) VALUES ('bad', 4, '[1, 2')"), SQLITE_OK);
            // Put between brackets, this text reads "[1], [2]", which begins with a complete
            // array. A reader that wraps single values in an array before parsing must still
            // refuse it rather than answer 1.
            QCOMPARE(raw.exec("INSERT INTO entries (key, type, json) VALUES ('two', 4, '1], [2')"), SQLITE_OK);
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(m_db->getJson("bad")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(m_db->getJson("two")));
    }

    // After readAllRows() every getter answers what it answers from the
    // file, failures included; a write afterwards is seen by the next read.
    void gettersFromOneRead()
    {
        testsupport::waitFor(m_db->setValue("B", EntryType::boolean, {.booleanValue = true}));
        testsupport::waitFor(m_db->setValue("I", EntryType::integer, {.integerValue = Q_INT64_C(9007199254740993)}));
        testsupport::waitFor(m_db->setValue("D", EntryType::double_, {.doubleValue = 0.1}));
        testsupport::waitFor(m_db->setValue("S", EntryType::string, {.stringValue = "text"}));
        testsupport::waitFor(m_db->setValue("J", EntryType::json, {.jsonText = R"({"z":1,"a":[1.0]})"}));
        testsupport::waitFor(m_db->close());
        {
            RawFile raw(m_db->path());
            // Written by something else: texts in number columns, JSON that
            // does not parse, a NULL json column.
            QCOMPARE(raw.exec("INSERT INTO entries (key, type, integer) VALUES ('textInteger', 1, 'seven')"), SQLITE_OK);
            // SQLite's column types are only preferences: text that cannot be read as a number is
            // stored as text. So these inserts succeed, and it is the getter that has to notice.
            QCOMPARE(raw.exec("INSERT INTO entries (key, type, double) VALUES ('textDouble', 2, 'x')"), SQLITE_OK);
            QCOMPARE(raw.exec("INSERT INTO entries (key, type, json) VALUES ('badJson', 4, '[1, 2')"), SQLITE_OK);
            QCOMPARE(raw.exec("INSERT INTO entries (key, type) VALUES ('nullJson', 4)"), SQLITE_OK);
        }
        // Covers a value of each type, each kind of bad content and a key without a row, so that
        // rows held in memory must also tell a NULL column from a missing row.
        const QStringList keys{"B", "I", "D", "S", "J", "textInteger", "textDouble", "badJson", "nullJson", "none"};
        // What each getter answers for each key, or "throws".
        const auto answers = [this, &keys] {
            QStringList all;
            // Reduces a task of any result type to one word: the value as text, "none" for an
            // empty optional, or "throws". Failures can then be compared like values.
            const auto text = [](auto getting) {
                try {
                    const auto value = testsupport::waitFor(std::move(getting));
                    return value ? QVariant::fromValue(*value).toString() : QStringLiteral("none");
                } catch (const std::exception &) {
                    return QStringLiteral("throws");
                }
            };
            for (const QString &key : keys) {
                // One line per key, with the answers in the order boolean, integer, double,
                // string, JSON text.
                all << key + QStringLiteral(": ") + text(m_db->getBoolean(key)) + u' ' + text(m_db->getInteger(key)) + u' '
                        + text(m_db->getDouble(key)) + u' ' + text(m_db->getString(key)) + u' '
                        + text(m_db->getJsonText(key));
            }
            return all;
        };
        const QStringList fromTheFile = answers();
        // Keeps the comparison below from passing on two equally useless lists. For this key the
        // boolean, double and string columns are NULL and give "none", the text in the integer
        // column throws, and so does the NULL json column.
        QVERIFY(fromTheFile.contains("textInteger: none throws none none throws"));
        testsupport::waitFor(m_db->readAllRows());
        QCOMPARE(answers(), fromTheFile);

        // Writes and removals after the read are seen.
        testsupport::waitFor(m_db->setValue("S", EntryType::string, {.stringValue = "changed"}));
        QCOMPARE(testsupport::waitFor(m_db->getString("S")), std::optional<QString>("changed"));
        // The rows are read again before each kind of write, since the write before may have ended
        // the use of those held. Setting, batch seeding and removing are thus each tried against
        // rows in memory.
        testsupport::waitFor(m_db->readAllRows());
        testsupport::waitFor(m_db->setValuesIfAbsent({EntryWrite{"New", EntryType::integer, {.integerValue = 4}}}));
        QCOMPARE(testsupport::waitFor(m_db->getInteger("New")), std::optional<qint64>(4));
        testsupport::waitFor(m_db->readAllRows());
        testsupport::waitFor(m_db->remove("New"));
        QCOMPARE(testsupport::waitFor(m_db->getInteger("New")), std::nullopt);
        // And by a store reading the file again after forgetRows().
        testsupport::waitFor(m_db->readAllRows());
        {
            RawFile raw(m_db->path());
            QCOMPARE(raw.exec("UPDATE entries SET string = 'outside' WHERE key = 'S'"), SQLITE_OK);
        }
        // The update above went past the store, which still holds the rows it read earlier.
        // Without this call the next getter could answer "changed" from memory.
        m_db->forgetRows();
        QCOMPARE(testsupport::waitFor(m_db->getString("S")), std::optional<QString>("outside"));
    }

    void remove()
    {
        testsupport::waitFor(m_db->setValue("K", EntryType::string, {.stringValue = "v"}));
        testsupport::waitFor(m_db->remove("K"));
        QCOMPARE(testsupport::waitFor(m_db->getString("K")), std::nullopt);
        testsupport::waitFor(m_db->remove("K")); // nothing there: no error
    }

    void keepsOrderOfIssuedWrites()
    {
        // Issued without waiting in between: the last one wins.
        std::vector<QCoro::Task<>> writes;
        // All 50 calls are made before the first is waited for, so their order has to come from
        // the store and not from the waits below. The last value issued is 49.
        for (int i = 0; i < 50; ++i)
            writes.push_back(m_db->setValue("K", EntryType::integer, {.integerValue = i}));
        for (auto &write : writes)
            testsupport::waitFor(std::move(write));
        QCOMPARE(testsupport::waitFor(m_db->getInteger("K")), std::optional<qint64>(49));
    }

    // A damaged file is kept aside byte for byte; a new file takes its
    // place and works.
    void damagedFileIsKeptAside_data() { testsupport::addDatabaseDamageRows(); }
    void damagedFileIsKeptAside()
    {
        QFETCH(QString, damage);
        // Makes the file span many pages: 200 values of 100 characters are 20,000 bytes before
        // keys and overhead, while SQLite's default page has 4096.
        if (damage == QLatin1String("pages")) {
            QList<EntryWrite> rows;
            for (int i = 0; i < 200; ++i)
                rows.append(EntryWrite{QStringLiteral("KEY_%1").arg(i), EntryType::string,
                                       {.stringValue = QString(100, QLatin1Char('v'))}});
            testsupport::waitFor(m_db->setValues(rows));
        }
        testsupport::waitFor(m_db->close());
        // A new store meets the damage on its first opening; the one that wrote the rows had
        // already opened the file while it was sound.
        m_db = std::make_unique<Database>(m_dir.path());
        const QByteArray original = testsupport::damageDatabaseFile(m_db->path(), damage);
        // A failed check inside the helper returns only from the helper, so the test has to stop
        // by itself.
        if (QTest::currentTestFailed())
            return;

        // This first read is what runs into the damage. It answers from the new file, so KEY_1 is
        // missing even in the "pages" case, where it had been written.
        QCOMPARE(testsupport::waitFor(m_db->getString("KEY_1")), std::nullopt);
        const QString aside = m_db->setAside();
        QVERIFY2(aside.startsWith(m_db->path() + QStringLiteral(".damaged-")), qPrintable(aside));
        if (damage == QLatin1String("folder")) {
            // In this case a folder stands where the database should be, and it must be moved with
            // its contents. It is removed here because cleanup() deletes files only.
            QVERIFY(QFileInfo(aside + QStringLiteral("/inside")).isDir());
            QVERIFY(QDir(aside).removeRecursively());
        } else {
            QFile kept(aside);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), original);
        }
        testsupport::waitFor(m_db->setValue("K", EntryType::string, {.stringValue = QStringLiteral("v")}));
        QCOMPARE(testsupport::waitFor(m_db->getString("K")), std::optional<QString>(QStringLiteral("v")));
    }

    // A file of a newer kind, or one another program holds locked, is no
    // damaged file: it stays where it is and the failure reaches the caller.
    void lockedFileStaysInPlace()
    {
        testsupport::waitFor(m_db->setValue("K", EntryType::string, {.stringValue = QStringLiteral("v")}));
        testsupport::waitFor(m_db->close());
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(m_db->path()).constData(), &other), SQLITE_OK);
        // Takes the lock at once, without a write, and holds it until the ROLLBACK below, so the
        // new store makes its first attempt while the file is locked.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        m_db = std::make_unique<Database>(m_dir.path());
        QVERIFY_THROWS_EXCEPTION(std::exception, testsupport::waitFor(m_db->getString("K")));
        // An empty path says that nothing was set aside; the folder listing then confirms it on
        // disk.
        QVERIFY(m_db->setAside().isEmpty());
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*.damaged-*")}), QStringList());
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        testsupport::waitFor(m_db->close());
        // Starting over with a new store keeps the last check independent of whatever the failed
        // opening left behind. The old value shows that the file was neither moved nor replaced.
        m_db = std::make_unique<Database>(m_dir.path());
        QCOMPARE(testsupport::waitFor(m_db->getString("K")), std::optional<QString>(QStringLiteral("v")));
    }

    void entryForms()
    {
        const Entry entry{.key = "K", .type = 2, .doubleValue = 1.5};
        QCOMPARE(entry.toString(),
                 "Entry(key: K, type: 2, booleanValue: null, integerValue: null, doubleValue: 1.5, "
                 "stringValue: null, jsonValue: null)");
        // All seven fields are written even though only three are set; the others appear as null.
        QCOMPARE(entry.toJson().keys().size(), 7);
        QCOMPARE(entry.toJson().value("doubleValue").toDouble(), 1.5);
        // isNull() is false for a key that is missing, so this also shows that the key is there.
        QVERIFY(entry.toJson().value("jsonValue").isNull());
        Entry other = entry;
        // Equal entries must have equal hashes, or a QHash could not find them. Nothing is checked
        // for unequal ones, whose hashes may coincide.
        QCOMPARE(qHash(other), qHash(entry));
        // The text "null" is a stored JSON null, which must not equal an entry without any JSON.
        other.jsonValue = "null";
        QVERIFY(other != entry);
    }
};

// Runs the tests under a QCoreApplication, which provides an event loop but needs no display.
QTEST_GUILESS_MAIN(DatabaseTest)
#include "database_test.moc"
