// The layout toolkit's texts follow the application's language.

#include "app/localization/localization.h"
#include "app/state/layouts_localizations_binding.h"
#include "layouts/src/localizations.h"
#include "testing/wait_for.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Writes three language tables into a temporary folder, binds a Localization reading them to the
// toolkit's shared text object, then switches language and compares the two sides text by text.
// The tables must exist before the Localization is built on the folder, and each switch is waited
// for before its texts are compared.
class LayoutsLocalizationsBindingTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;

    // A table set with the shipped English table and a copy under "de_DE"
    // whose texts are marked, and a second English one, "en_GB", that differs
    // only in its back text.
    bool writeTables()
    {
        // The source folder comes from the environment. Without SONARELL_SOURCE_DIR the path
        // starts at "/assets", the open fails and the caller's QVERIFY stops the test.
        QFile shipped(qEnvironmentVariable("SONARELL_SOURCE_DIR") + "/assets/localizations/localizations/en_US.json");
        if (!shipped.open(QIODevice::ReadOnly))
            return false;
        const QJsonObject english = QJsonDocument::fromJson(shipped.readAll()).object();
        QJsonObject german = english;
        // The suffix tells a text that really came from the German table from an English one left
        // in place: "Back" becomes "Back (de)".
        for (auto it = german.begin(); it != german.end(); ++it)
            it.value() = it.value().toString() + " (de)";
        QJsonObject british = english;
        british["BACK"] = "Go Back";
        QDir(m_root.path()).mkpath("localizations");
        // QFile::write answers -1 on failure, so the result is compared with 0 instead of being
        // used as a truth value. The file is closed when the lambda returns.
        const auto write = [&](const QString &name, const QJsonObject &table) {
            QFile file(m_root.filePath("localizations/" + name + ".json"));
            return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(table).toJson()) > 0;
        };
        QFile index(m_root.filePath("index.json"));
        return write("en_US", english) && write("de_DE", german) && write("en_GB", british)
            && index.open(QIODevice::WriteOnly)
            && index.write(R"([{"code":"en_US","name":"English","country":"United States"},
                               {"code":"de_DE","name":"Deutsch","country":"Deutschland"},
                               {"code":"en_GB","name":"English","country":"United Kingdom"}])") > 0;
    }

private slots:
    void followsTheLanguage()
    {
        QVERIFY(writeTables());
        Localization localization(m_root.path());
        auto &texts = AdaptiveLayoutsLocalizations::instance();
        bindLayoutsLocalizations(localization, texts);
        // Nothing loaded yet: the English texts stay.
        QCOMPARE(texts.texts(), AdaptiveLayoutsLocalizations::enUS());

        testsupport::waitFor(localization.set({"de_DE", "Deutsch", "Deutschland"}));
        QCOMPARE(texts.locale(), "de_DE");
        QCOMPARE(texts.back(), localization.BACK);
        // Equality alone would also hold if both sides had stayed English; the suffix rules that
        // out.
        QVERIFY(texts.back().endsWith(" (de)"));
        QCOMPARE(texts.files(), localization.FILES);
        QCOMPARE(texts.folders(), localization.FOLDERS);
        QCOMPARE(texts.grid(), localization.GRID);
        QCOMPARE(texts.hideHiddenFiles(), localization.HIDE_HIDDEN_FILES);
        QCOMPARE(texts.list(), localization.LIST);
        QCOMPARE(texts.more(), localization.MORE);
        QCOMPARE(texts.select(), localization.SELECT);
        QCOMPARE(texts.showHiddenFiles(), localization.SHOW_HIDDEN_FILES);
        QCOMPARE(texts.unselect(), localization.UNSELECT);

        testsupport::waitFor(localization.set({"en_US", "English", "United States"}));
        QCOMPARE(texts.back(), "Back");

        // Another table under an English code: its texts arrive too.
        QSignalSpy back(&texts, &AdaptiveLayoutsLocalizations::backChanged);
        // The spy starts after the return to English, so it counts just this switch: "Back" to "Go
        // Back" gives one signal.
        testsupport::waitFor(localization.set({"en_GB", "English", "United Kingdom"}));
        QCOMPARE(texts.back(), "Go Back");
        QCOMPARE(back.size(), 1);
    }
};

QTEST_MAIN(LayoutsLocalizationsBindingTest)
#include "tst_layouts_localizations_binding.moc"
