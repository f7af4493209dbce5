// QML reads the texts through the `Localization` singleton of module
// Sonarell.Localization; bindings follow a change of language.

#include "app/localization/localization.h"
#include "testing/wait_for.h"

#include <QCoro/QCoroTask>
#include <QQmlEngine>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

// Lets the QML test switch the language the way the language settings do.
class LanguageSwitcher : public QObject {
    Q_OBJECT

public:
    // False when the language cannot be loaded.
    Q_INVOKABLE bool switchTo(const QString &code) {
        try {
            testsupport::waitFor(Localization::instance().set(
                LocalizationData{.code = code, .name = code, .country = code}));
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *) {
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        qmlRegisterSingletonInstance("LocalizationTest", 1, 0, "LanguageSwitcher", &switcher_);
    }

private:
    LanguageSwitcher switcher_;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_localization_qml, Setup)
#include "tst_localization_qml.moc"
