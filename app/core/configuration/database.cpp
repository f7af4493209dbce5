#include "app/core/configuration/database.h"

#include "platform/sql/damaged_file.h"
#include "platform/sql/database.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace configuration {

using platform::sql::Params;
using platform::sql::Row;
using platform::sql::Session;

namespace {

const QString createTable = QStringLiteral(
    "CREATE TABLE entries ("
    "\"key\" TEXT NOT NULL, "
    "\"type\" INTEGER NOT NULL, "
    "\"boolean\" INTEGER NULL CHECK (\"boolean\" IN (0, 1)), "
    "\"integer\" INTEGER NULL, "
    "\"double\" REAL NULL, "
    "\"string\" TEXT NULL, "
    "\"json\" TEXT NULL, "
    "PRIMARY KEY (\"key\"))");
const QString createIndex = QStringLiteral("CREATE INDEX index_entries_table_key ON entries (\"key\")");

const QString selectRow = QStringLiteral(
    "SELECT \"key\", \"type\", \"boolean\", \"integer\", \"double\", \"string\", \"json\" "
    "FROM entries WHERE \"key\" = ?1 LIMIT 1");

const QString selectAllRows = QStringLiteral(
    "SELECT \"key\", \"type\", \"boolean\", \"integer\", \"double\", \"string\", \"json\" FROM entries");
const QString selectAllRowsBut = selectAllRows + QStringLiteral(" WHERE \"key\" IS NOT ?1");

template<typename T>
QVariant bindable(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

Entry entryFromRow(const Row &row)
{
    Entry entry;
    entry.key = row.toText(0);
    entry.type = row.toInt(1);
    if (!row.isNull(2))
        entry.booleanValue = row.toInt(2) != 0;
    if (!row.isNull(3))
        entry.integerValue = row.toInt(3);
    if (!row.isNull(4))
        entry.doubleValue = row.toDouble(4);
    if (!row.isNull(5))
        entry.stringValue = row.toText(5);
    if (!row.isNull(6))
        entry.jsonValue = row.toText(6);
    return entry;
}

platform::sql::Options openOptions(const QString &path)
{
    platform::sql::Options options;
    options.path = path;
    options.readers = 0;
    // A few rows written rarely: no set-up statements, no WAL, so that a home
    // folder on a file system without shared memory works too.
    options.wal = false;
    options.createMode = 0600; // holds session keys
    platform::sql::Migration create;
    create.version = Database::schemaVersion;
    create.apply = [](Session &session) {
        session.exec(createTable);
        session.exec(createIndex);
    };
    options.migrations.append(create);
    return options;
}

} // namespace

// A row with the value columns as SQLite holds them: the storage class of a
// column may differ from its declared type (a text in the integer column).
struct StoredRow
{
    // Read before entry: converting a column (as entry does) changes the
    // storage class SQLite reports for it.
    QVariant boolean, integer, real, text, json;
    Entry entry;
};

namespace {

StoredRow storedRowFromRow(const Row &row)
{
    // Braced initialisers run in order: the raw values first.
    return StoredRow{row.value(2), row.value(3), row.value(4), row.value(5), row.value(6), entryFromRow(row)};
}

const char *storageClassName(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong: return "an integer";
    case QMetaType::Double: return "a real number";
    case QMetaType::QString: return "a text";
    default: return "a blob";
    }
}

// The column's value when it has the storage class asked for; none when it is
// NULL; an error naming the key and the column otherwise.
template<typename T>
std::optional<T> columnValue(const QString &key, const char *column, const QVariant &value,
                             std::initializer_list<int> accepted)
{
    if (value.isNull())
        return std::nullopt;
    if (std::find(accepted.begin(), accepted.end(), value.typeId()) == accepted.end())
        throw std::runtime_error(QStringLiteral("the %1 column of \"%2\" holds %3")
                                     .arg(QLatin1String(column), key, QLatin1String(storageClassName(value)))
                                     .toStdString());
    return value.value<T>();
}

} // namespace

Database::Database(QString directory) : m_directory(std::move(directory)) {}

Database::~Database() = default;

QString Database::path() const
{
    return QDir(m_directory).filePath(QLatin1String(fileName));
}

void Database::validate(qint64 type, const EntryValues &v)
{
    const auto fail = [](const char *name) {
        throw ArgumentError(QStringLiteral("type"), QStringLiteral("Invalid type: %1").arg(QLatin1String(name)));
    };
    switch (type) {
    case EntryType::boolean:
        if (!v.booleanValue)
            fail("boolean");
        break;
    case EntryType::integer:
        if (v.booleanValue || !v.integerValue)
            fail("integer");
        break;
    case EntryType::double_:
        // A double row needs its value: a row of NULLs would read back as
        // nothing at all.
        if (v.booleanValue || v.integerValue || v.stringValue || v.hasJson() || !v.doubleValue)
            fail("double");
        break;
    case EntryType::string:
        if (v.booleanValue || v.integerValue || !v.stringValue)
            fail("string");
        break;
    case EntryType::json:
        if (v.booleanValue || v.integerValue || v.stringValue || !v.hasJson())
            fail("json");
        break;
    default:
        break;
    }
}

QString Database::encodeJson(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isUndefined())
        return QStringLiteral("null");
    // A scalar: write it as the only element of an array and take it out.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

QJsonValue Database::decodeJson(const QString &text)
{
    // Parse inside an array so that any JSON value is accepted at the top.
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        throw std::runtime_error("the stored value is not valid JSON");
    return document.array().first();
}

// Every operation passes the FIFO lock, opens the connection when needed and
// queues its job before letting the next operation in: jobs reach the
// connection in the order the operations were issued, also while it opens.
template<typename Fn>
QCoro::Task<std::invoke_result_t<Fn, Session &>> Database::run(Fn job)
{
    auto guard = co_await m_openLock.lock();
    if (!m_connection) {
        // A damaged file is kept aside and the settings start from their
        // defaults in a new one.
        const platform::sql::Options options = openOptions(path());
        const QStringList tables{QStringLiteral("entries")};
        auto opening = platform::sql::openSettingDamagedAside(options, tables, QStringLiteral("Configuration DB"));
        platform::sql::OpenedDatabase opened = co_await std::move(opening);
        m_connection = std::move(opened.database);
        m_setAside = opened.setAside;
    }
    const std::shared_ptr<platform::sql::Database> connection = m_connection;
    auto pending = connection->write(std::move(job)); // queued on this call
    guard.unlock();
    co_return co_await pending;
}

namespace {

struct Statement
{
    QString sql;
    Params params;
    // JSON text to check before the statement runs (on the database's
    // thread: the saved queue is tens of megabytes of it).
    bool checkJson = false;
};

// Runs on the database's thread; throws when a JSON text is not JSON.
void execChecked(Session &session, const Statement &statement)
{
    if (statement.checkJson)
        Database::decodeJson(statement.params.at(6).toString()); // throws when it is not JSON
    session.exec(statement.sql, statement.params);
}

// Built outside the coroutine: the statement and its bound values.
Statement insertStatement(const QString &key, qint64 type, const EntryValues &values, bool replace)
{
    Params params;
    params.reserve(7);
    params.append(key);
    params.append(type);
    params.append(values.booleanValue ? QVariant(int(*values.booleanValue)) : QVariant());
    params.append(bindable(values.integerValue));
    params.append(bindable(values.doubleValue));
    params.append(bindable(values.stringValue));
    const bool checkJson = values.jsonText.has_value();
    if (values.jsonText) {
        params.append(*values.jsonText);
    } else {
        params.append(values.jsonValue ? QVariant(Database::encodeJson(*values.jsonValue)) : QVariant());
    }
    QString sql = replace ? QStringLiteral("INSERT OR REPLACE") : QStringLiteral("INSERT OR IGNORE");
    sql += QStringLiteral(" INTO entries (\"key\", \"type\", \"boolean\", \"integer\", \"double\", \"string\", "
                          "\"json\") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    return Statement{sql, params, checkJson};
}

} // namespace

QCoro::Task<> Database::insert(QString key, qint64 type, EntryValues values, bool replace)
{
    m_rows.reset();
    validate(type, values);
    const Statement statement = insertStatement(key, type, values, replace);
    // Jobs are named before they are awaited: GCC 12 mishandles temporaries
    // with destructors inside co_await expressions.
    auto job = [statement](Session &session) { execChecked(session, statement); };
    co_await run(std::move(job));
}

QCoro::Task<> Database::setValue(QString key, qint64 type, EntryValues values)
{
    co_await insert(std::move(key), type, std::move(values), true);
}

QCoro::Task<> Database::setValueIfAbsent(QString key, qint64 type, EntryValues values)
{
    co_await insert(std::move(key), type, std::move(values), false);
}

QCoro::Task<> Database::setValuesIfAbsent(QList<EntryWrite> rows)
{
    // One transaction: a first start seeds every row with a single commit.
    co_await insertAll(std::move(rows), false);
}

QCoro::Task<> Database::setValues(QList<EntryWrite> rows)
{
    co_await insertAll(std::move(rows), true);
}

QCoro::Task<> Database::insertAll(QList<EntryWrite> rows, bool replace)
{
    m_rows.reset();
    QList<Statement> statements;
    statements.reserve(rows.size());
    for (const EntryWrite &row : rows) {
        validate(row.type, row.values);
        statements.append(insertStatement(row.key, row.type, row.values, replace));
    }
    if (statements.isEmpty())
        co_return;
    auto job = [statements](Session &session) {
        platform::sql::Transaction transaction(session);
        for (const Statement &statement : statements)
            execChecked(session, statement);
        transaction.commit();
    };
    co_await run(std::move(job));
}

QCoro::Task<std::optional<Entry>> Database::getEntry(QString key)
{
    auto job = [key](Session &session) { return session.selectOne<Entry>(selectRow, Params{key}, entryFromRow); };
    const std::optional<Entry> entry = co_await run(std::move(job));
    co_return entry;
}

QCoro::Task<std::optional<StoredRow>> Database::getStoredRow(QString key)
{
    if (m_rows && key != m_skippedKey) {
        const auto found = m_rows->constFind(key);
        co_return found == m_rows->cend() ? std::nullopt : std::optional<StoredRow>(*found);
    }
    auto job = [key](Session &session) {
        return session.selectOne<StoredRow>(selectRow, Params{key}, storedRowFromRow);
    };
    const std::optional<StoredRow> row = co_await run(std::move(job));
    co_return row;
}

QCoro::Task<std::optional<bool>> Database::getBoolean(QString key)
{
    const auto row = co_await getStoredRow(key);
    if (!row)
        co_return std::nullopt;
    const auto value = columnValue<qint64>(key, "boolean", row->boolean, {QMetaType::LongLong});
    if (value && *value != 0 && *value != 1)
        throw std::runtime_error(QStringLiteral("the boolean column of \"%1\" is neither 0 nor 1").arg(key).toStdString());
    co_return value ? std::optional<bool>(*value == 1) : std::nullopt;
}

QCoro::Task<std::optional<qint64>> Database::getInteger(QString key)
{
    const auto row = co_await getStoredRow(key);
    if (!row)
        co_return std::nullopt;
    // A real number here is one that SQLite could not store as an integer:
    // it has a fraction or lies beyond the 64-bit range.
    co_return columnValue<qint64>(key, "integer", row->integer, {QMetaType::LongLong});
}

QCoro::Task<std::optional<double>> Database::getDouble(QString key)
{
    const auto row = co_await getStoredRow(key);
    if (!row)
        co_return std::nullopt;
    const auto value = columnValue<double>(key, "double", row->real, {QMetaType::Double, QMetaType::LongLong});
    if (value && !std::isfinite(*value))
        throw std::runtime_error(QStringLiteral("the double column of \"%1\" is not finite").arg(key).toStdString());
    co_return value;
}

QCoro::Task<std::optional<QString>> Database::getString(QString key)
{
    const auto row = co_await getStoredRow(key);
    if (!row)
        co_return std::nullopt;
    co_return columnValue<QString>(key, "string", row->text, {QMetaType::QString});
}

QCoro::Task<std::optional<QJsonValue>> Database::getJson(QString key)
{
    const std::optional<QString> text = co_await getJsonText(std::move(key));
    if (!text)
        co_return std::nullopt;
    co_return decodeJson(*text);
}

QCoro::Task<std::optional<QString>> Database::getJsonText(QString key)
{
    auto reading = getUncheckedJsonText(std::move(key));
    const std::optional<QString> text = co_await std::move(reading);
    if (text)
        decodeJson(*text); // throws when it is not JSON
    co_return text;
}

QCoro::Task<std::optional<QString>> Database::getUncheckedJsonText(QString key)
{
    const auto row = co_await getStoredRow(key);
    if (!row)
        co_return std::nullopt;
    const auto text = columnValue<QString>(key, "json", row->json, {QMetaType::QString});
    if (!text)
        throw std::runtime_error(QStringLiteral("the json column of \"%1\" is NULL").arg(key).toStdString());
    co_return *text;
}

QCoro::Task<> Database::readAllRows(std::optional<QString> skippedKey)
{
    m_rows.reset();
    m_skippedKey = skippedKey;
    auto job = [skippedKey](Session &session) {
        if (skippedKey)
            return session.select<StoredRow>(selectAllRowsBut, Params{*skippedKey}, storedRowFromRow);
        return session.select<StoredRow>(selectAllRows, Params{}, storedRowFromRow);
    };
    const QList<StoredRow> rows = co_await run(std::move(job));
    auto byKey = std::make_unique<QHash<QString, StoredRow>>();
    byKey->reserve(rows.size());
    for (const StoredRow &row : rows)
        byKey->insert(row.entry.key, row);
    m_rows = std::move(byKey);
}

void Database::forgetRows()
{
    m_rows.reset();
    m_skippedKey.reset();
}

QCoro::Task<bool> Database::hasJsonText(QString key)
{
    // typeof() needs only the row's header, not a text of megabytes.
    auto job = [key](Session &session) {
        return session.selectOne<bool>(QStringLiteral("SELECT typeof(\"json\") = 'text' FROM entries WHERE \"key\" = ?1"),
                                       Params{key}, [](const Row &row) { return row.toInt(0) == 1; });
    };
    const std::optional<bool> text = co_await run(std::move(job));
    co_return text.value_or(false);
}

QCoro::Task<> Database::remove(QString key)
{
    m_rows.reset();
    auto job = [key](Session &session) {
        session.exec(QStringLiteral("DELETE FROM entries WHERE \"key\" = ?1"), Params{key});
    };
    co_await run(std::move(job));
}

QCoro::Task<> Database::close()
{
    auto guard = co_await m_openLock.lock();
    if (auto db = std::exchange(m_connection, nullptr))
        co_await db->close();
}

} // namespace configuration
