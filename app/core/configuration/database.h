#pragma once

#include "app/core/configuration/entry.h"
#include "platform/async_mutex.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <type_traits>
#include <optional>

namespace platform::sql {
class Database;
class Session;
}

namespace configuration {

struct StoredRow;

// The values given with a row; the type code says which one is required.
struct EntryValues
{
    std::optional<bool> booleanValue;
    std::optional<qint64> integerValue;
    std::optional<double> doubleValue;
    std::optional<QString> stringValue;
    std::optional<QJsonValue> jsonValue; // any JSON value; stored as JSON text
    // JSON text already written (keys in a fixed order, say); stored as it is
    // after checking that it parses. Counts as the JSON value.
    std::optional<QString> jsonText;

    bool hasJson() const { return jsonValue.has_value() || jsonText.has_value(); }
};

// One row to write.
struct EntryWrite
{
    QString key;
    qint64 type = 0;
    EntryValues values;
};

// "Configuration.DB": one row per setting in the table entries. All work runs
// on one background connection, opened on the first operation; operations run
// one at a time in the order they are issued.
class Database
{
public:
    static constexpr int schemaVersion = 1;
    static constexpr auto fileName = "Configuration.DB";

    // directory: the configuration directory holding the file.
    explicit Database(QString directory);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString path() const;
    // Where the file went when it was damaged as it opened (kept aside as
    // "Configuration.DB.damaged-<time>"; a new file took its place); empty
    // when the file was sound.
    QString setAside() const { return m_setAside; }

    // Validates the values against the type code (throws ArgumentError named
    // "type" before any database work), then inserts the row, replacing any
    // row with the same key.
    QCoro::Task<> setValue(QString key, qint64 type, EntryValues values = {});
    // Same validation; inserts unless a row with the key exists.
    QCoro::Task<> setValueIfAbsent(QString key, qint64 type, EntryValues values = {});

    // setValueIfAbsent for many rows at once: every row is validated before
    // anything is written, then all are inserted in one transaction.
    QCoro::Task<> setValuesIfAbsent(QList<EntryWrite> rows);
    // setValue for many rows at once: every row is validated before anything
    // is written, then all are written in one transaction; a failure writes
    // none of them.
    QCoro::Task<> setValues(QList<EntryWrite> rows);

    // The column's value, or none when there is no row or the column is NULL.
    // Throws std::runtime_error when the column holds a value of another
    // storage class (a text in the integer column, a real number too large
    // for an integer), and for a double that is not finite.
    QCoro::Task<std::optional<bool>> getBoolean(QString key);
    QCoro::Task<std::optional<qint64>> getInteger(QString key);
    QCoro::Task<std::optional<double>> getDouble(QString key);
    QCoro::Task<std::optional<QString>> getString(QString key);
    // The json column decoded; none when there is no row. Throws
    // std::runtime_error when the column is NULL or not valid JSON.
    QCoro::Task<std::optional<QJsonValue>> getJson(QString key);
    // The json column as the row holds it (an object's members in their
    // written order); the same checks.
    QCoro::Task<std::optional<QString>> getJsonText(QString key);
    // The whole row, or none.
    QCoro::Task<std::optional<Entry>> getEntry(QString key);

    // Deletes the row with the key, if any.
    QCoro::Task<> remove(QString key);

    // Reads every row in one go: until forgetRows() or the next write, the
    // getters above answer from what was read (with the same checks),
    // without a trip to the database each. For reading all settings at once.
    // The row of skippedKey is left in the file (a setting read later, such
    // as a queue of megabytes): its getters read the file.
    QCoro::Task<> readAllRows(std::optional<QString> skippedKey = std::nullopt);
    void forgetRows();
    // Whether the row of the key holds a text in its json column; the text
    // itself is not read.
    QCoro::Task<bool> hasJsonText(QString key);
    // The text of a JSON row as stored, not yet checked to be JSON (a large
    // one is parsed later, off the caller's thread); none without a row.
    // Throws when the row is not a JSON row.
    QCoro::Task<std::optional<QString>> getUncheckedJsonText(QString key);

    // Finishes queued work and closes the connection (it reopens on the next
    // operation).
    QCoro::Task<> close();

    // Throws ArgumentError when the values do not fit the type code.
    static void validate(qint64 type, const EntryValues &values);

    // JSON text of any JSON value, and back (throws std::runtime_error).
    static QString encodeJson(const QJsonValue &value);
    static QJsonValue decodeJson(const QString &text);

private:
    template<typename Fn>
    QCoro::Task<std::invoke_result_t<Fn, platform::sql::Session &>> run(Fn job);
    QCoro::Task<> insert(QString key, qint64 type, EntryValues values, bool replace);
    QCoro::Task<> insertAll(QList<EntryWrite> rows, bool replace);
    QCoro::Task<std::optional<StoredRow>> getStoredRow(QString key);

    QString m_directory;
    QString m_setAside;
    // What readAllRows() read, by key; none when the getters read the file.
    std::unique_ptr<QHash<QString, StoredRow>> m_rows;
    // The key readAllRows() left out of m_rows.
    std::optional<QString> m_skippedKey;
    std::shared_ptr<platform::sql::Database> m_connection;
    platform::AsyncMutex m_openLock;
};

} // namespace configuration
