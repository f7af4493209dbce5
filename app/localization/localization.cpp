/*
 * Loads one language's string table from JSON and serves its texts to C++ and QML. The two
 * process-wide entry points share one flag, so whichever is called first decides the load. Both
 * end in set(), which has load() read, check and swap in the table and then emits changed().
 * Failures leave the coroutines as exceptions for the awaiting caller. The texts and the current
 * language change only after the whole table has passed its checks.
 */
#include "app/localization/localization.h"

#include <QFile>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

#include <array>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcLocalization, "sonarell.localization")

struct Field {
    std::string_view key;
    // A member pointer, so the one constant list can fill any Values object.
    QString Values::*text;
};

#define SONARELL_LOCALIZATION_FIELD_ENTRY(key) Field{#key, &Values::key},
// The JSON name and the member it fills come from the same macro argument, so the two cannot drift
// apart.
constexpr std::array kFields{SONARELL_LOCALIZATION_KEYS(SONARELL_LOCALIZATION_FIELD_ENTRY)};
#undef SONARELL_LOCALIZATION_FIELD_ENTRY

static_assert(kFields.size() == localization_keys::kCount);

// Set by the first ensureInitialized() call, before its load starts.
bool initializationStarted = false;

QByteArray readAsset(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw LocalizationError(
            QStringLiteral("cannot read \"%1\": %2").arg(path, file.errorString()).toStdString());
    }
    return file.readAll();
}

QJsonDocument decodeAsset(const QString &path) {
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(readAsset(path), &error);
    if (error.error != QJsonParseError::NoError) {
        throw LocalizationError(QStringLiteral("\"%1\" is not valid JSON (offset %2): %3")
                                    .arg(path)
                                    .arg(error.offset)
                                    .arg(error.errorString())
                                    .toStdString());
    }
    return document;
}

// A code names a file; it may only be letters and digits in "_"-joined parts.
bool isValidCode(const QString &code) {
    // "en_US" matches; an empty code, "en-US" and "../outside" do not. No slash or dot can get
    // into the path that load() builds.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]+(_[A-Za-z0-9]+)*$"));
    return pattern.match(code).hasMatch();
}

} // namespace

QString Localization::defaultAssetRoot() {
    return QStringLiteral(":/assets/localizations");
}

Localization &Localization::instance() {
    static Localization localization(defaultAssetRoot());
    return localization;
}

Localization *Localization::create(QQmlEngine *, QJSEngine *) {
    Localization *localization = &instance();
    // Without this the QML engine would take ownership of the returned object and could delete it,
    // but it is a function-local static that C++ destroys.
    QJSEngine::setObjectOwnership(localization, QJSEngine::CppOwnership);
    return localization;
}

QCoro::Task<> Localization::ensureInitialized(LocalizationData language) {
    if (initializationStarted) {
        co_return;
    }
    // Set before the load and not reset when it fails, so a second call, even one made during the
    // load, does not start another.
    initializationStarted = true;
    co_await instance().set(std::move(language));
}

QCoro::Task<LocalizationData> Localization::ensureInitializedWithFallback(LocalizationData configured) {
    if (initializationStarted) {
        // Empty when the earlier load failed.
        co_return instance().current();
    }
    initializationStarted = true;
    co_return co_await instance().setWithFallback(std::move(configured));
}

LocalizationData Localization::fallbackLanguage() {
    return LocalizationData{
        .code = QStringLiteral("en_US"),
        .name = QStringLiteral("English"),
        .country = QStringLiteral("United States"),
    };
}

Localization::Localization(QString assetRoot, QObject *parent)
    : QObject(parent), assetRoot_(std::move(assetRoot)) {}

QCoro::Task<> Localization::set(LocalizationData language) {
    // A throw here skips the signal, so listeners are told only once the new texts are in place.
    load(language);
    emit changed();
    co_return;
}

QCoro::Task<LocalizationData> Localization::setWithFallback(LocalizationData configured) {
    const LocalizationData fallback = fallbackLanguage();
    try {
        co_await set(configured);
        co_return configured;
    } catch (const std::exception &error) {
        // The code alone names the table file, so trying the fallback would read the same file
        // again; the first error is passed on instead.
        if (configured.code == fallback.code) {
            throw;
        }
        qCWarning(lcLocalization).noquote()
            << QStringLiteral("The language \"%1\" cannot be loaded, using \"%2\" instead: %3")
                   .arg(configured.code, fallback.code, QString::fromUtf8(error.what()));
    }
    // This stands after the handler because C++ does not allow co_await inside a catch block.
    co_await set(fallback);
    co_return fallback;
}

void Localization::load(const LocalizationData &language) {
    // Checked first, because the code becomes part of a file path below.
    if (!isValidCode(language.code)) {
        throw LocalizationError(
            QStringLiteral("\"%1\" is not a language code").arg(language.code).toStdString());
    }
    const QString path = assetRoot_ + QStringLiteral("/localizations/") + language.code +
                         QStringLiteral(".json");
    const QJsonDocument document = decodeAsset(path);
    if (!document.isObject()) {
        throw LocalizationError(
            QStringLiteral("\"%1\" does not hold a JSON object").arg(path).toStdString());
    }
    const QJsonObject table = document.object();

    // Every key is checked before anything is assigned, so a broken table
    // never leaves a mix of two languages behind.
    Values texts;
    for (const Field &field : kFields) {
        const QLatin1StringView key(field.key.data(), qsizetype(field.key.size()));
        const auto it = table.constFind(key);
        if (it == table.constEnd()) {
            throw LocalizationError(QStringLiteral("the \"%1\" table has no text for %2")
                                        .arg(language.code, key)
                                        .toStdString());
        }
        if (!it->isString()) {
            throw LocalizationError(QStringLiteral("the \"%1\" table's %2 is not a text")
                                        .arg(language.code, key)
                                        .toStdString());
        }
        texts.*field.text = it->toString();
    }
    // The cast limits the assignment to the Values base; the QObject part and assetRoot_ keep
    // their state.
    static_cast<Values &>(*this) = std::move(texts);
    current_ = language;
}

QCoro::Task<QList<LocalizationData>> Localization::values() const {
    const QString path = assetRoot_ + QStringLiteral("/index.json");
    const QJsonDocument document = decodeAsset(path);
    if (!document.isArray()) {
        throw LocalizationError(
            QStringLiteral("\"%1\" does not hold a JSON array").arg(path).toStdString());
    }
    QList<LocalizationData> languages;
    // The set finds repeats while the list keeps the index order. Equality covers all three
    // members, so two entries with one code but different names both stay.
    QSet<LocalizationData> seen;
    for (const QJsonValue &entry : document.array()) {
        if (!entry.isObject()) {
            throw LocalizationError(
                QStringLiteral("\"%1\" holds an entry that is not an object").arg(path).toStdString());
        }
        LocalizationData language = LocalizationData::fromJson(entry.toObject());
        if (!seen.contains(language)) {
            // Copied into the set before the move below empties it.
            seen.insert(language);
            languages.append(std::move(language));
        }
    }
    co_return languages;
}

LocalizationData Localization::current() const {
    return current_;
}

QString Localization::uppercase(const QString &text) const {
    return current_.code == QLatin1StringView("en_US") ? text.toUpper() : text;
}

QString Localization::fillPlaceholders(const QString &text, const QVariantMap &values) {
    QHash<QString, QString> strings;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // QVariant does the conversion, so QML may pass numbers: 3 becomes "3".
        strings.insert(it.key(), it.value().toString());
    }
    return StringExtensions::fillPlaceholders(text, strings);
}

QString Localization::qmlText(const QString &text, const char *key) const {
    // The fields start as null strings, so null marks a read before the first load. The text is
    // returned all the same.
    if (text.isNull()) {
        qCWarning(lcLocalization, "%s was read before a language was loaded", key);
    }
    return text;
}

namespace StringExtensions {

QString uppercase(const QString &text) {
    return Localization::instance().uppercase(text);
}

QString fillPlaceholders(const QString &text, const QHash<QString, QString> &values) {
    if (values.isEmpty()) {
        return text;
    }
    QString result;
    result.reserve(text.size());
    // The input before done is already in the result; open is the quote under test.
    qsizetype done = 0;
    qsizetype open = text.indexOf(QLatin1Char('"'));
    while (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('"'), open + 1);
        if (close < 0) {
            break;
        }
        const auto found = values.constFind(text.sliced(open + 1, close - open - 1));
        if (found == values.constEnd()) {
            // Not a placeholder we fill: its closing quote may open the next one.
            open = close;
            continue;
        }
        // Copies the text between the last replacement and this quote, then the value. The scan
        // goes on behind the closing quote, so inserted values are not searched.
        result += QStringView(text).sliced(done, open - done);
        result += *found;
        done = close + 1;
        open = text.indexOf(QLatin1Char('"'), done);
    }
    // Also copies what follows a quote that has no partner.
    result += QStringView(text).sliced(done);
    return result;
}

} // namespace StringExtensions
