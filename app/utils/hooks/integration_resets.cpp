/*
 * Keeps one process-wide list of named callbacks, which addReset() and removeReset() edit and
 * resetAll() runs.
 */
#include "app/utils/hooks/integration_resets.h"

#include "platform/async.h"

#include <QList>
#include <QPair>

namespace integrations {

namespace {

QList<QPair<QString, std::function<void()>>> &resets()
{
    static QList<QPair<QString, std::function<void()>>> list;
    return list;
}

} // namespace

void addReset(const QString &name, std::function<void()> reset)
{
    for (auto &entry : resets()) {
        if (entry.first == name) {
            // Replaced in place, so the name keeps its position in the running order.
            entry.second = std::move(reset);
            return;
        }
    }
    resets().append({name, std::move(reset)});
}

void removeReset(const QString &name)
{
    resets().removeIf([&name](const auto &entry) { return entry.first == name; });
}

void resetAll()
{
    // A copy, so that a reset may add or remove entries during the loop; such changes count from
    // the next resetAll().
    const auto list = resets();
    for (const auto &entry : list) {
        try {
            if (entry.second)
                entry.second();
        } catch (...) {
            platform::printError(QStringLiteral("reset of %1").arg(entry.first), std::current_exception());
        }
    }
}

} // namespace integrations
