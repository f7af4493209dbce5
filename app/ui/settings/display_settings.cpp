/*
 * Takes display choices from QML or C++, writes them through store() to the configuration and
 * passes them to the theme notifier as partial updates. Theme mode and Material standard start
 * from a selection dialog and close one page when done; the animation speed and the colour scheme
 * take their value directly. The order is store first, apply second, so a failed write leaves the
 * theme showing what is stored. Only the animation preview skips the store, which is why
 * setAnimationDuration() also updates the theme after a failure. The QML forms at the end wrap the
 * coroutines for use as QML tasks.
 */
#include "app/ui/settings/display_settings.h"

#include "app/core/configuration/configuration.h"
#include "app/localization/localization.h"
#include "app/state/theme_notifier.h"
#include "app/ui/router/router.h"
#include "app/utils/dialogs/dialogs.h"
#include "platform/async.h"

#include <QLoggingCategory>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcDisplaySettings, "sonarell.settings.display")

namespace {

const Localization &localized()
{
    return Localization::instance();
}

std::chrono::microseconds wholeMilliseconds(double milliseconds)
{
    // std::round rounds halves away from zero.
    return std::chrono::milliseconds(qint64(std::round(milliseconds)));
}

} // namespace

DisplaySettings::DisplaySettings(QObject *parent, Configuration *configuration, ThemeNotifier *theme)
    : QObject(parent), m_configuration(configuration), m_theme(theme)
{
}

DisplaySettings &DisplaySettings::instance()
{
    // Allocated once and held by a pointer, so no destructor runs for it at process exit; the null
    // parent means no QObject deletes it either.
    static auto *settings = new DisplaySettings(nullptr);
    return *settings;
}

DisplaySettings *DisplaySettings::create(QQmlEngine *, QJSEngine *)
{
    DisplaySettings *settings = &instance();
    // C++ code reaches the same object through instance(), so the QML engine must not delete it.
    QQmlEngine::setObjectOwnership(settings, QQmlEngine::CppOwnership);
    return settings;
}

Configuration &DisplaySettings::configuration() const
{
    // Resolved on each call: an injected configuration wins, and the process-wide one is only
    // touched when none was given.
    return m_configuration ? *m_configuration : Configuration::instance();
}

ThemeNotifier *DisplaySettings::theme() const
{
    // The result can be null, so each caller tests it before updating.
    return m_theme ? m_theme : ThemeNotifier::instance();
}

// Dividing by 2.0 and multiplying by 1.5 keep the half milliseconds until the rounding: 75 gives
// 37.5, 75 and 112.5, so 38, 75 and 113 ms. An input of 0 gives three zero durations.
AnimationDuration DisplaySettings::durationsFor(int milliseconds)
{
    AnimationDuration duration;
    duration.fast = wholeMilliseconds(milliseconds / 2.0);
    duration.medium = wholeMilliseconds(milliseconds);
    duration.slow = wholeMilliseconds(milliseconds * 1.5);
    return duration;
}

// Reports success as a bool instead of throwing, so callers just stop on false. Both parameters
// are taken by value because they must live in the coroutine frame across the suspension.
QCoro::Task<bool> DisplaySettings::store(QString what, ConfigurationChanges changes)
{
    try {
        co_await configuration().set(std::move(changes));
        co_return true;
    } catch (...) {
        platform::printError(lcDisplaySettings(), QStringLiteral("storing %1").arg(what), std::current_exception());
    }
    // The message is awaited after the handler because co_await is not allowed inside a catch
    // block; success has already returned above.
    co_await Dialogs::instance().showMessage(localized().ERROR, localized().SETTINGS_NOT_SAVED);
    co_return false;
}

QCoro::Task<> DisplaySettings::chooseThemeMode()
{
    QPointer<DisplaySettings> self(this);
    const QStringList captions{localized().THEME_MODE_SYSTEM, localized().THEME_MODE_LIGHT, localized().THEME_MODE_DARK};
    // The mode's number doubles as the index into the captions, so their order must match the
    // numeric values of ThemeMode.
    const int current = int(configuration().themeMode());
    const std::optional<int> chosen =
        co_await Dialogs::instance().showSelection(localized().THEME, captions, current, false);
    // The object may have been destroyed while the dialog was open, and an empty result means
    // nothing was chosen. The range check is what makes the cast to ThemeMode below valid.
    if (!self || !chosen || *chosen < 0 || *chosen > 2)
        co_return;
    const auto mode = ThemeMode(*chosen);
    ConfigurationChanges changes;
    changes.themeMode = mode;
    if (!co_await store(QStringLiteral("the theme mode"), std::move(changes)))
        co_return;
    if (ThemeNotifier *notifier = theme())
        notifier->update(ThemeSettingsChanges{.themeMode = mode});
    // Back to the screen that opened the settings: exactly one page.
    Router::instance().pop();
}

QCoro::Task<> DisplaySettings::chooseMaterialStandard()
{
    QPointer<DisplaySettings> self(this);
    // Standard 3 marks index 1 and any other stored value marks index 0; the chosen index is
    // mapped back the same way further down, 0 to 2 and 1 to 3.
    const int current = configuration().themeMaterialStandard() == 3 ? 1 : 0;
    const QStringList captions{QStringLiteral("2"), QStringLiteral("3")};
    const std::optional<int> chosen =
        co_await Dialogs::instance().showSelection(localized().MATERIAL_DESIGN, captions, current, false);
    if (!self || !chosen || *chosen < 0 || *chosen > 1)
        co_return;
    const int standard = *chosen == 1 ? 3 : 2;
    // Both keys in one transaction: never one without the other.
    ConfigurationChanges changes;
    changes.themeMaterialStandard = standard;
    // The colour scheme follows the standard: choosing 3 switches it on and choosing 2 switches it
    // off, replacing whatever setSystemColorScheme() stored before.
    changes.themeSystemColorScheme = standard == 3;
    if (!co_await store(QStringLiteral("the Material standard"), std::move(changes)))
        co_return;
    if (ThemeNotifier *notifier = theme())
        notifier->update(ThemeSettingsChanges{.materialStandard = standard, .systemColorScheme = standard == 3});
    Router::instance().pop();
}

void DisplaySettings::previewAnimationDuration(int milliseconds)
{
    // Negative input counts as 0; there is no upper limit here. Nothing is written, so the preview
    // lasts until another update replaces it.
    if (ThemeNotifier *notifier = theme())
        notifier->update(ThemeSettingsChanges{.animationDuration = durationsFor(std::max(0, milliseconds))});
}

QCoro::Task<> DisplaySettings::setAnimationDuration(int milliseconds)
{
    // Same clamp and derivation as the preview, so storing the value last previewed leaves the
    // visible speed unchanged.
    const AnimationDuration duration = durationsFor(std::max(0, milliseconds));
    ConfigurationChanges changes;
    changes.themeAnimationDuration = duration;
    const bool stored = co_await store(QStringLiteral("the animation speed"), std::move(changes));
    // A speed that could not be stored is not kept: the theme shows the
    // stored one again (a preview may have changed it).
    if (ThemeNotifier *notifier = theme()) {
        notifier->update(ThemeSettingsChanges{
            .animationDuration = stored ? duration : configuration().themeAnimationDuration()});
    }
}

// Unlike the two dialog choices this leaves the page open, and it changes only the colour scheme,
// not the Material standard.
QCoro::Task<> DisplaySettings::setSystemColorScheme(bool value)
{
    ConfigurationChanges changes;
    changes.themeSystemColorScheme = value;
    if (!co_await store(QStringLiteral("the system colour scheme"), std::move(changes)))
        co_return;
    if (ThemeNotifier *notifier = theme())
        notifier->update(ThemeSettingsChanges{.systemColorScheme = value});
}

QCoro::QmlTask DisplaySettings::themeModeChoice()
{
    // The object is passed as a parameter and not captured: parameters are kept in the coroutine
    // frame, while captures would vanish with the temporary lambda at the end of this statement.
    // The other QML forms do the same.
    return [](DisplaySettings *self) -> QCoro::Task<QVariant> {
        co_await self->chooseThemeMode();
        co_return QVariant();
    }(this);
}

QCoro::QmlTask DisplaySettings::materialStandardChoice()
{
    return [](DisplaySettings *self) -> QCoro::Task<QVariant> {
        co_await self->chooseMaterialStandard();
        co_return QVariant();
    }(this);
}

QCoro::QmlTask DisplaySettings::storeAnimationDuration(int milliseconds)
{
    return [](DisplaySettings *self, int milliseconds) -> QCoro::Task<QVariant> {
        co_await self->setAnimationDuration(milliseconds);
        co_return QVariant();
    }(this, milliseconds);
}

QCoro::QmlTask DisplaySettings::storeSystemColorScheme(bool value)
{
    return [](DisplaySettings *self, bool value) -> QCoro::Task<QVariant> {
        co_await self->setSystemColorScheme(value);
        co_return QVariant();
    }(this, value);
}
