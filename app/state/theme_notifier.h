#pragma once

#include "app/state/color_service.h"
#include "app/state/desktop_appearance.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/m3_theme.h"
#include "layouts/src/theme/seed_color_scheme.h"
#include "layouts/src/theme/theme.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

// The theme settings as stored.
struct ThemeSettings
{
    AnimationDuration animationDuration;
    // 2 or 3; any other stored number counts as 2.
    int materialStandard = 2;
    bool systemColorScheme = false;
    ThemeMode themeMode = ThemeMode::light;
};

// Settings to change in ThemeNotifier::update; empty fields stay.
struct ThemeSettingsChanges
{
    std::optional<AnimationDuration> animationDuration;
    std::optional<int> materialStandard;
    std::optional<bool> systemColorScheme;
    std::optional<ThemeMode> themeMode;
};

// What the platform offered, read once at start-up.
struct SystemColors
{
    std::optional<ColorScheme> lightColorScheme;
    std::optional<ColorScheme> darkColorScheme;
    std::optional<QColor> lightPrimary;
    std::optional<QColor> darkPrimary;

    // The palette's schemes first; what is still missing from the accent
    // (through `generator`, when there is one). Failures of the service are
    // printed and count as nothing offered.
    static QCoro::Task<SystemColors> read(ColorService &service, SeedSchemeGenerator generator);
};

// The style of the system's status and navigation bars (mobile platforms;
// the desktop has no such bars and applies nothing).
struct SystemUiOverlayStyle
{
    enum class Brightness { light, dark };

    QColor statusBarColor;
    Brightness statusBarBrightness = Brightness::light;
    Brightness statusBarIconBrightness = Brightness::dark;
    QColor navigationBarColor;
    QColor navigationBarDividerColor;
    Brightness navigationBarIconBrightness = Brightness::light;
    bool statusBarContrastEnforced = false;
    bool navigationBarContrastEnforced = false;

    bool operator==(const SystemUiOverlayStyle &) const = default;
};

// Where ThemeNotifier::ensureInitialized reads the platform's colours and preference.
struct ThemeServices
{
    std::shared_ptr<ColorService> colors = std::make_shared<NoColorService>();
    SeedSchemeGenerator seedScheme = colorSchemeFromSeed;
    QDBusConnection bus = QDBusConnection::sessionBus();
    std::chrono::milliseconds portalBound = std::chrono::seconds(1);
};


// The application's theme state, the QML singleton `ThemeNotifier` of module
// Sonarell.State: the theme settings, the light and the dark theme built from
// them, and the one in force (`current`: by the theme mode, and for "system"
// by the desktop's preference). Themes are rebuilt only when something they
// are built from changes (the settings, the application font, the layout
// variant); each property notifies on its own. `current` is also the theme
// the layout toolkit's views read (Layouts.theme).
class ThemeNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(LayoutEnums::ThemeMode themeMode READ themeMode NOTIFY themeModeChanged FINAL)
    Q_PROPERTY(int materialStandard READ materialStandard NOTIFY materialStandardChanged FINAL)
    Q_PROPERTY(bool systemColorScheme READ systemColorScheme NOTIFY systemColorSchemeChanged FINAL)
    Q_PROPERTY(AnimationDuration animationDuration READ animationDuration NOTIFY animationDurationChanged FINAL)
    // The desktop prefers dark (from the desktop portal; false without one).
    Q_PROPERTY(bool systemDark READ systemDark NOTIFY systemDarkChanged FINAL)
    Q_PROPERTY(Theme *theme READ theme NOTIFY themeChanged FINAL)
    Q_PROPERTY(Theme *darkTheme READ darkTheme NOTIFY darkThemeChanged FINAL)
    Q_PROPERTY(Theme *current READ current NOTIFY currentChanged FINAL)

public:
    // Material 2 seeds when the system offers no colours (or is not asked).
    static constexpr QRgb defaultLightSeed = 0xFF651FFF;
    static constexpr QRgb defaultDarkSeed = 0xFF8A5CFF;

    // Reads the system colours and the desktop's preference (at most
    // services.portalBound), creates instance() and makes its current theme
    // the toolkit's. Runs once per process: a later call returns at once.
    static QCoro::Task<> ensureInitialized(ThemeSettings settings, ThemeServices services = ThemeServices());
    // Null before ensureInitialized.
    static ThemeNotifier *instance();
    // The QML singleton: instance(), or, used before start-up made one, a
    // notifier with the default settings (printed).
    static ThemeNotifier *create(QQmlEngine *, QJSEngine *);

    // A notifier of its own (tests). `appearance` may be null (light); the
    // notifier takes it as its child.
    ThemeNotifier(ThemeSettings settings, SystemColors systemColors, DesktopAppearance *appearance,
                  QObject *parent = nullptr);
    ~ThemeNotifier() override;

    // Replaces the given settings; each property that changes notifies once.
    void update(const ThemeSettingsChanges &changes);
    // The same for QML: keys "animationDuration" ({fast, medium, slow} in
    // milliseconds), "materialStandard", "systemColorScheme", "themeMode"
    // (LayoutEnums.ThemeMode). Unknown keys and unreadable values are printed
    // and skipped.
    Q_INVOKABLE void update(const QVariantMap &changes);

    // The system bar style for a design generation and theme mode; "system"
    // follows `platformDark`. A platform version of 27 or lower (and -1, the
    // version while the platform has given none, as on the desktop) styles
    // the navigation bar as Material 2 in dark mode. A generation other than
    // 2 or 3 counts as 2.
    static SystemUiOverlayStyle getSystemUiOverlayStyle(int materialStandard, ThemeMode themeMode,
                                                        bool platformDark, int platformVersion = -1);
    // The style for the notifier's own generation and the given mode (its own
    // mode when none is given).
    SystemUiOverlayStyle systemUiOverlayStyle(std::optional<ThemeMode> themeMode = std::nullopt) const;

    // The stored design generation as the notifier uses it: 3 stays 3, every
    // other number is 2 (printed once).
    static int normalizedStandard(int stored);

    ThemeMode themeMode() const { return m_settings.themeMode; }
    int materialStandard() const { return m_settings.materialStandard; }
    bool systemColorScheme() const { return m_settings.systemColorScheme; }
    AnimationDuration animationDuration() const { return m_settings.animationDuration; }
    bool systemDark() const;
    Theme *theme() const { return m_light; }
    Theme *darkTheme() const { return m_dark; }
    Theme *current() const;
    const SystemColors &systemColors() const { return m_systemColors; }

    // A change of the theme in force is shown over this time with a linear
    // curve: the window goes through themes between the old and the new one
    // (ThemeData::lerp) and ends on the new one. With every animation
    // duration at zero (the user's animation speed set to none) it shows at
    // once.
    static constexpr int kTransitionMs = 200;
    // Whether such a change is being shown.
    bool transitioning() const { return m_transition.state() == QAbstractAnimation::Running; }

    // The built-in Material 3 schemes' seed.
    static constexpr QRgb defaultM3Seed = 0xFF6750A4;
    // The schemes generated from that seed, made at first use and kept.
    static const ColorScheme &defaultLightColorSchemeM3();
    static const ColorScheme &defaultDarkColorSchemeM3();
    // The schemes of the Material 3 themes: the system's when the system
    // colours are asked for and offered, else the built-in ones.
    const ColorScheme &lightColorScheme() const;
    const ColorScheme &darkColorScheme() const;

signals:
    void themeModeChanged();
    void materialStandardChanged();
    void systemColorSchemeChanged();
    void animationDurationChanged();
    void systemDarkChanged();
    void themeChanged();
    void darkThemeChanged();
    void currentChanged();

protected:
    // A change of the application font rebuilds the themes.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Rebuilds both themes from the settings and the build context; replaces
    // (and notifies) only those that came out different.
    void rebuild();
    ThemeData build(ThemeMode mode, const ThemeBuildContext &context) const;
    void updateCurrent();
    void publish();
    // Shows m_current in the window, through a transition when one applies.
    void showCurrent();
    void showTransitionFrame(double t);
    void attach(DesktopAppearance *appearance);

    ThemeSettings m_settings;
    SystemColors m_systemColors;
    QPointer<DesktopAppearance> m_appearance;
    // Children of the notifier; a replaced theme is deleted once the views
    // have moved on to its successor.
    Theme *m_light = nullptr;
    Theme *m_dark = nullptr;
    Theme *m_current = nullptr;
    bool m_publishes = false;
    // The transition to m_current: from the theme shown when it began; the
    // frame shown now (a child, replaced at every step).
    QVariantAnimation m_transition;
    ThemeData m_transitionFrom;
    Theme *m_frame = nullptr;
};
