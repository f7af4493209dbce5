/*
 * Holds one process-wide set of interface texts and gives C++ and QML the same object. instance()
 * builds it with the enUS() texts on first use, and create() passes that object to a QML engine.
 * setTexts() swaps the whole set, then signals the texts that differ so that bindings read their
 * getters again.
 */
#include "layouts/src/localizations.h"

#include <QJSEngine>

AdaptiveLayoutsLocalizations::Texts AdaptiveLayoutsLocalizations::enUS()
{
    // The values fill Texts by position, so their order has to match the struct's members; a
    // swapped pair would still compile, as each is a QString.
    return Texts{
        QStringLiteral("en_US"),
        QStringLiteral("Back"),
        QStringLiteral("Files"),
        QStringLiteral("Folders"),
        QStringLiteral("Grid"),
        QStringLiteral("Hide Hidden Files"),
        QStringLiteral("List"),
        QStringLiteral("More"),
        QStringLiteral("Select"),
        QStringLiteral("Show Hidden Files"),
        QStringLiteral("Unselect"),
    };
}

AdaptiveLayoutsLocalizations &AdaptiveLayoutsLocalizations::instance()
{
    static auto *localizations = new AdaptiveLayoutsLocalizations; // lives until the process ends
    return *localizations;
}

AdaptiveLayoutsLocalizations *AdaptiveLayoutsLocalizations::create(QQmlEngine *, QJSEngine *)
{
    auto *localizations = &instance();
    // With JavaScript ownership an engine could delete the object that instance() goes on
    // returning.
    QJSEngine::setObjectOwnership(localizations, QJSEngine::CppOwnership);
    return localizations;
}

AdaptiveLayoutsLocalizations::AdaptiveLayoutsLocalizations()
    : m_texts(enUS())
{
}

void AdaptiveLayoutsLocalizations::setTexts(const Texts &texts)
{
    // The new set is stored before the first signal, so a slot that calls a getter already reads
    // the new text.
    const Texts old = std::exchange(m_texts, texts);
    if (old.locale != texts.locale) emit localeChanged();
    if (old.back != texts.back) emit backChanged();
    if (old.files != texts.files) emit filesChanged();
    if (old.folders != texts.folders) emit foldersChanged();
    if (old.grid != texts.grid) emit gridChanged();
    if (old.hideHiddenFiles != texts.hideHiddenFiles) emit hideHiddenFilesChanged();
    if (old.list != texts.list) emit listChanged();
    if (old.more != texts.more) emit moreChanged();
    if (old.select != texts.select) emit selectChanged();
    if (old.showHiddenFiles != texts.showHiddenFiles) emit showHiddenFilesChanged();
    if (old.unselect != texts.unselect) emit unselectChanged();
}
