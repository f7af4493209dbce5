#pragma once

#include "app/localization/localization_data.h"
#include "app/localization/localization_keys.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <stdexcept>

class QJSEngine;
class QQmlEngine;

// The string table of one language: a text per key, named exactly like the
// key (Localization::instance().MONO). Texts may carry placeholders, a name in
// double quotes such as "N", that the showing code replaces with plain text
// (StringExtensions::fillPlaceholders).
struct Values {
#define SONARELL_LOCALIZATION_FIELD(key) QString key;
    SONARELL_LOCALIZATION_KEYS(SONARELL_LOCALIZATION_FIELD)
#undef SONARELL_LOCALIZATION_FIELD
};

// A language table or the language index could not be read, is not valid
// JSON, or lacks a key or holds a non-text under one.
class LocalizationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every key is also a read-only QML property of the singleton, notified by
// changed(): `Localization.MONO`.
#define SONARELL_LOCALIZATION_PROPERTY(key) \
    Q_PROPERTY(QString key READ qmlText_##key NOTIFY changed FINAL)
#define SONARELL_LOCALIZATION_QML_GETTER(key) \
    QString qmlText_##key() const { return qmlText(key, #key); }

// The process-wide string table. Views read the text fields (in QML the
// properties of the `Localization` singleton of module Sonarell.Localization)
// and rebuild on changed(). The instance is never replaced: a load overwrites
// the texts in place.
class Localization : public QObject, public Values {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(LocalizationData current READ current NOTIFY changed FINAL)
    SONARELL_LOCALIZATION_KEYS(SONARELL_LOCALIZATION_PROPERTY)

public:
    // Where the shipped tables live: index.json and localizations/<code>.json.
    static QString defaultAssetRoot(); // ":/assets/localizations"

    // The process-wide instance over the shipped tables; before the first load
    // every text is a null string and current() is empty.
    static Localization &instance();

    // The QML singleton factory: hands out instance(), owned by C++.
    static Localization *create(QQmlEngine *, QJSEngine *);

    // Loads the given language into instance() once for the whole process:
    // the first call loads (and fails with the load's error); every later call
    // returns at once, also when the first load failed.
    static QCoro::Task<> ensureInitialized(LocalizationData language);

    // Start-up's entry: like ensureInitialized(), but loads through
    // setWithFallback(), so a configured language that cannot be loaded falls
    // back to "en_US" instead of keeping the application from starting. Yields
    // the language that is loaded; a later call returns current() at once.
    static QCoro::Task<LocalizationData> ensureInitializedWithFallback(LocalizationData configured);

    // "en_US", "English", "United States".
    static LocalizationData fallbackLanguage();

    // A table set read from another folder laid out like the shipped assets.
    explicit Localization(QString assetRoot, QObject *parent = nullptr);

    // Loads the language's table and then emits changed(). The load is all or
    // nothing: a table that cannot be read, is not a JSON object, lacks a key
    // or holds a non-text under one fails with LocalizationError and leaves
    // current() and every text as they were, without a notification. Members
    // that are not keys are ignored.
    QCoro::Task<> set(LocalizationData language);

    // set(configured); when that fails, prints why and set(fallbackLanguage())
    // instead. Yields the language that is loaded; fails only when the
    // fallback cannot be loaded either (or is the language that failed).
    QCoro::Task<LocalizationData> setWithFallback(LocalizationData configured);

    // The languages of the index, in its order; an entry equal to an earlier
    // one is listed once. Fails as a whole on a malformed index
    // (LocalizationError, or std::invalid_argument for a bad entry). Does not
    // depend on the current language.
    QCoro::Task<QList<LocalizationData>> values() const;

    // The language loaded last; empty before the first load.
    LocalizationData current() const;

    // The text in upper case when the current language is exactly "en_US",
    // otherwise unchanged.
    Q_INVOKABLE QString uppercase(const QString &text) const;

    // QML form of StringExtensions::fillPlaceholders: {N: 3, M: 2}.
    Q_INVOKABLE static QString fillPlaceholders(const QString &text, const QVariantMap &values);

signals:
    // A language was loaded; every text may have changed.
    void changed();

private:
    void load(const LocalizationData &language);
    QString qmlText(const QString &text, const char *key) const;

    SONARELL_LOCALIZATION_KEYS(SONARELL_LOCALIZATION_QML_GETTER)

    QString assetRoot_;
    LocalizationData current_;
};

#undef SONARELL_LOCALIZATION_PROPERTY
#undef SONARELL_LOCALIZATION_QML_GETTER

namespace StringExtensions {

// Localization::instance().uppercase(text): upper case under "en_US" only.
QString uppercase(const QString &text);

// Replaces each placeholder "NAME" (quotes included) whose NAME is a key of
// values with that value, as plain text and in one pass, so a value that
// itself looks like a placeholder is left alone. Placeholders without a value
// stay as they are.
QString fillPlaceholders(const QString &text, const QHash<QString, QString> &values);

} // namespace StringExtensions
