#pragma once

#include "app/utils/window/shortcut_actions.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/utils/layouts.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// A theme of the given layout variant and design generation put in force as
// the toolkit's root theme; -1 leaves the extension out. Durations in ms.
inline std::unique_ptr<Theme> makeTheme(int variant, int standard, int medium = 300, int fast = 150)
{
    ThemeBuildContext context;
    AnimationDuration durations;
    durations.fast = std::chrono::milliseconds(fast);
    durations.medium = std::chrono::milliseconds(medium);
    // The Material 2 theme is the base for any requested generation; only the two extensions below
    // are overridden, each on its own. makeTheme(-1, 3) gives generation 3 without a variant.
    ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context, ThemeMode::light, durations);
    if (variant < 0)
        data.extensions.layoutVariant.reset();
    else
        data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant(variant)};
    if (standard < 0)
        data.extensions.materialStandard.reset();
    else
        data.extensions.materialStandard = MaterialStandard{standard};
    return std::make_unique<Theme>(std::move(data));
}

// Records what the shortcuts asked for, one entry per call ("go
// /media-library/albums", "message WARNING|...").
class FakeShortcutActions : public ShortcutActions
{
    Q_OBJECT
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)
    Q_PROPERTY(bool isRefreshing MEMBER m_refreshing)
    Q_PROPERTY(bool poppable MEMBER m_canPop)

public:
    using ShortcutActions::ShortcutActions;

    QStringList calls() const { return m_calls; }
    Q_INVOKABLE void clear()
    {
        m_calls.clear();
        emit callsChanged();
    }
    // The setters emit nothing, so set the state before triggering the action that reads it.
    void setRefreshing(bool value) { m_refreshing = value; }
    void setCanPop(bool value) { m_canPop = value; }

    void playOrPause() override { record(QStringLiteral("playOrPause")); }
    void next() override { record(QStringLiteral("next")); }
    void previous() override { record(QStringLiteral("previous")); }
    void focusSearch() override { record(QStringLiteral("focusSearch")); }
    void requestClose() override { record(QStringLiteral("requestClose")); }
    // State queries are not recorded, so an expected list contains only actions.
    bool refreshing() const override { return m_refreshing; }
    void refresh() override { record(QStringLiteral("refresh")); }
    void showMessage(const QString &title, const QString &subtitle) override
    {
        // Both texts are filled in by one arg() call, so a "%2" inside the title is not taken for
        // a placeholder.
        record(QStringLiteral("message %1|%2").arg(title, subtitle));
    }
    bool canPop() const override { return m_canPop; }
    void pop() override { record(QStringLiteral("pop")); }
    void go(const QString &location) override { record(QStringLiteral("go ") + location); }

signals:
    void callsChanged();

private:
    void record(const QString &call)
    {
        // Appended before the signal, so a listener that reads calls sees the new entry.
        m_calls.append(call);
        emit callsChanged();
    }

    QStringList m_calls;
    bool m_refreshing = false;
    // By default no scan is running and the router can pop, so a plain fake lets both refresh and
    // back through.
    bool m_canPop = true;
};
