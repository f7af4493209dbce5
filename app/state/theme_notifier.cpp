/*
 * Builds a light and a dark theme from the settings and the system's colours, chooses the one in
 * force and hands it to Layouts, either at once or through a short run of blended themes. The
 * shared notifier is made by start-up or by QML's first use, whichever comes first. Changed
 * settings and fonts go through rebuild() to updateCurrent(), while a new desktop preference or
 * theme mode needs updateCurrent() alone; that one calls showCurrent() when a different Theme
 * object is in force. Themes are passed around as plain pointers, so a replaced one is deleted
 * with deleteLater, after its successor has been set. A notifier touches Layouts only once
 * publish() has run on it.
 */
#include "app/state/theme_notifier.h"

#include "layouts/src/utils/layouts.h"
#include "platform/async.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTheme, "sonarell.theme")

namespace {

ThemeNotifier *themeInstance = nullptr;

} // namespace

// Each source has its own try block, so a palette read that throws still lets the accent fill the
// fields. `service` is held by reference across the waits and must outlive the task;
// ensureInitialized keeps it alive through its own `services`.
QCoro::Task<SystemColors> SystemColors::read(ColorService &service, SeedSchemeGenerator generator)
{
    SystemColors result;
    try {
        const std::optional<ColorService::Palette> palette = co_await service.corePalette();
        if (palette) {
            result.lightColorScheme = palette->light;
            result.darkColorScheme = palette->dark;
            result.lightPrimary = palette->light.primary;
            result.darkPrimary = palette->dark.primary;
        }
    } catch (...) {
        platform::printError(lcTheme(), QStringLiteral("Reading the system's colour palette"), std::current_exception());
    }
    try {
        const std::optional<QColor> accent = co_await service.accentColor();
        if (accent && !generator) {
            qCInfo(lcTheme) << "no colour-scheme generator: the system's accent colour is not used";
        } else if (accent) {
            const ColorScheme light = generator(*accent, themecolors::Brightness::light);
            const ColorScheme dark = generator(*accent, themecolors::Brightness::dark);
            // A palette has set all four fields together, so these checks let the accent through
            // only when no palette was read.
            if (!result.lightColorScheme)
                result.lightColorScheme = light;
            if (!result.darkColorScheme)
                result.darkColorScheme = dark;
            if (!result.lightPrimary)
                result.lightPrimary = light.primary;
            if (!result.darkPrimary)
                result.darkPrimary = dark.primary;
        }
    } catch (...) {
        platform::printError(lcTheme(), QStringLiteral("Reading the system's accent colour"), std::current_exception());
    }
    co_return result;
}

QCoro::Task<> ThemeNotifier::ensureInitialized(ThemeSettings settings, ThemeServices services)
{
    static bool started = false;
    if (started)
        co_return;
    // Set before the first co_await, so a second call made during the waits does not start again.
    // That second call finishes at once, which does not mean that instance() is ready.
    started = true;

    const SystemColors colors = co_await SystemColors::read(*services.colors, services.seedScheme);
    auto *appearance = new DesktopAppearance(services.bus);
    co_await appearance->start(services.portalBound);

    // Tested after both waits, because create() can run while they are pending.
    if (themeInstance) {
        // QML asked for the notifier before start-up made it: that one stays
        // the instance and takes the settings now.
        themeInstance->m_systemColors = colors;
        themeInstance->attach(appearance);
        themeInstance->update(ThemeSettingsChanges{settings.animationDuration, settings.materialStandard,
                                                     settings.systemColorScheme, settings.themeMode});
        // update() compares settings, not m_systemColors. If QML had already turned
        // systemColorScheme on and the stored setting is on too, update() sees no change there,
        // and this call is what brings the new colours into the themes.
        themeInstance->rebuild();
        co_return;
    }
    themeInstance = new ThemeNotifier(settings, colors, appearance);
    themeInstance->publish();
}

ThemeNotifier *ThemeNotifier::instance()
{
    return themeInstance;
}

ThemeNotifier *ThemeNotifier::create(QQmlEngine *, QJSEngine *)
{
    if (!themeInstance) {
        qCWarning(lcTheme) << "the theme state is used before start-up made it; using the default settings";
        themeInstance = new ThemeNotifier(ThemeSettings{}, SystemColors{}, nullptr);
        themeInstance->publish();
    }
    // Without this the QML engine would own the singleton and delete it together with itself,
    // while C++ still reaches it through instance().
    QJSEngine::setObjectOwnership(themeInstance, QJSEngine::CppOwnership);
    return themeInstance;
}

ThemeNotifier::ThemeNotifier(ThemeSettings settings, SystemColors systemColors, DesktopAppearance *appearance,
                             QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_systemColors(std::move(systemColors))
{
    // Done before the first rebuild(), so m_settings holds 2 or 3 from here on and build() needs
    // to test for 3 alone.
    m_settings.materialStandard = normalizedStandard(m_settings.materialStandard);
    connect(&m_transition, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { showTransitionFrame(value.toDouble()); });
    // Qt emits finished when the animation reaches its end, not when stop() is called, so a
    // transition cut short does not jump to its final theme. A second call with 1.0 just sets the
    // same theme again.
    connect(&m_transition, &QAbstractAnimation::finished, this, [this] { showTransitionFrame(1.0); });
    // Runs while both themes are still null, so an updateCurrent() from here finds nothing new;
    // the rebuild() below makes the first real choice.
    attach(appearance);
    if (auto *application = QCoreApplication::instance())
        application->installEventFilter(this);
    rebuild();
}

ThemeNotifier::~ThemeNotifier()
{
    // A notifier made on its own, as in tests, never published and must leave the shared pointer
    // alone.
    if (m_publishes && themeInstance == this)
        themeInstance = nullptr;
}

void ThemeNotifier::attach(DesktopAppearance *appearance)
{
    if (!appearance)
        return;
    if (m_appearance)
        m_appearance->deleteLater();
    // Assigned before the signals below, so slots that ask systemDark() get the new object's
    // answer.
    m_appearance = appearance;
    appearance->setParent(this);
    connect(appearance, &DesktopAppearance::darkChanged, this, [this] {
        emit systemDarkChanged();
        updateCurrent();
    });
    // The preference was read before this connection existed, so its darkChanged went unheard and
    // dark has to be announced here. Light needs no signal on a first attach, since systemDark()
    // is false without an appearance.
    if (appearance->dark()) {
        emit systemDarkChanged();
        updateCurrent();
    }
}

bool ThemeNotifier::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of the application's other objects too,
    // hence the test on `watched`.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationFontChange)
        rebuild();
    return QObject::eventFilter(watched, event);
}

int ThemeNotifier::normalizedStandard(int stored)
{
    if (stored == 2 || stored == 3)
        return stored;
    // One flag serves the whole process: after 7 has been printed, a later 9 also becomes 2 but
    // without a message.
    static bool reported = false;
    if (!reported) {
        reported = true;
        qCWarning(lcTheme) << "THEME_MATERIAL_STANDARD" << stored << "is not a design generation; using Material 2";
    }
    return 2;
}

SystemUiOverlayStyle ThemeNotifier::getSystemUiOverlayStyle(int materialStandard, ThemeMode themeMode,
                                                            bool platformDark, int platformVersion)
{
    using Brightness = SystemUiOverlayStyle::Brightness;
    bool dark = themeMode == ThemeMode::system ? platformDark : themeMode == ThemeMode::dark;
    SystemUiOverlayStyle style;
    style.statusBarColor = QColor(0, 0, 0, 0);
    style.statusBarBrightness = dark ? Brightness::dark : Brightness::light;
    style.statusBarIconBrightness = dark ? Brightness::light : Brightness::dark;
    int standard = materialStandard == 3 ? 3 : 2;
    // The status bar is already filled in, so an old platform alters the navigation bar alone.
    // Generation 3 in light mode at version 27 keeps dark status icons but gets a black navigation
    // bar with light icons; at 28 that bar is transparent with dark icons.
    if (platformVersion <= 27) {
        standard = 2;
        dark = true;
    }
    if (standard == 3) {
        style.navigationBarColor = QColor(0, 0, 0, 0);
        style.navigationBarIconBrightness = dark ? Brightness::light : Brightness::dark;
    } else {
        style.navigationBarColor = QColor(Qt::black);
        style.navigationBarIconBrightness = Brightness::light;
    }
    style.navigationBarDividerColor = style.navigationBarColor;
    return style;
}

SystemUiOverlayStyle ThemeNotifier::systemUiOverlayStyle(std::optional<ThemeMode> themeMode) const
{
    return getSystemUiOverlayStyle(m_settings.materialStandard, themeMode.value_or(m_settings.themeMode), systemDark());
}

bool ThemeNotifier::systemDark() const
{
    return m_appearance && m_appearance->dark();
}

Theme *ThemeNotifier::current() const
{
    // Worked out afresh on each call, so it can be ahead of m_current: in a slot of
    // systemDarkChanged it may already return the dark theme while m_current is still the light
    // one.
    switch (m_settings.themeMode) {
    case ThemeMode::light: return m_light;
    case ThemeMode::dark: return m_dark;
    case ThemeMode::system: return systemDark() ? m_dark : m_light;
    }
    return m_light;
}

void ThemeNotifier::update(const ThemeSettingsChanges &changes)
{
    const ThemeSettings old = m_settings;
    if (changes.animationDuration)
        m_settings.animationDuration = *changes.animationDuration;
    if (changes.materialStandard)
        m_settings.materialStandard = normalizedStandard(*changes.materialStandard);
    if (changes.systemColorScheme)
        m_settings.systemColorScheme = *changes.systemColorScheme;
    if (changes.themeMode)
        m_settings.themeMode = *changes.themeMode;

    // Compared after every field is stored and normalized: 7 given to a notifier at 2 is no
    // change, and a slot of one signal sees all the new settings. The themes are rebuilt after
    // these signals, so theme() read in such a slot is still the old one.
    const bool durations = old.animationDuration != m_settings.animationDuration;
    const bool standard = old.materialStandard != m_settings.materialStandard;
    const bool systemColors = old.systemColorScheme != m_settings.systemColorScheme;
    if (durations)
        emit animationDurationChanged();
    if (standard)
        emit materialStandardChanged();
    if (systemColors)
        emit systemColorSchemeChanged();
    if (old.themeMode != m_settings.themeMode)
        emit themeModeChanged();
    // The theme mode only chooses between the two existing themes, so it needs no rebuild.
    if (durations || standard || systemColors)
        rebuild();
    else
        updateCurrent();
}

void ThemeNotifier::update(const QVariantMap &changes)
{
    ThemeSettingsChanges parsed;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const QString &key = it.key();
        bool ok = true;
        if (key == u"animationDuration") {
            try {
                parsed.animationDuration = AnimationDuration::fromJson(QJsonObject::fromVariantMap(it.value().toMap()));
            } catch (const std::exception &error) {
                platform::printError(lcTheme(), QStringLiteral("Reading the animation durations"), error);
            }
        } else if (key == u"materialStandard") {
            parsed.materialStandard = it.value().toInt(&ok);
        } else if (key == u"systemColorScheme") {
            parsed.systemColorScheme = it.value().toBool();
        } else if (key == u"themeMode") {
            const int mode = it.value().toInt(&ok);
            // Keeps numbers outside the enum from being cast to a mode that current() has no case
            // for. The upper bound counts on `dark` being the highest enumerator.
            ok = ok && mode >= 0 && mode <= int(ThemeMode::dark);
            if (ok)
                parsed.themeMode = ThemeMode(mode);
        } else {
            ok = false;
        }
        if (!ok)
            qCWarning(lcTheme).noquote() << "theme update: skipped" << key;
    }
    // One call for the whole map, so several changed keys cost a single rebuild.
    update(parsed);
}

const ColorScheme &ThemeNotifier::defaultLightColorSchemeM3()
{
    static const ColorScheme scheme = colorSchemeFromSeed(QColor::fromRgba(defaultM3Seed), themecolors::Brightness::light);
    return scheme;
}

const ColorScheme &ThemeNotifier::defaultDarkColorSchemeM3()
{
    static const ColorScheme scheme = colorSchemeFromSeed(QColor::fromRgba(defaultM3Seed), themecolors::Brightness::dark);
    return scheme;
}

const ColorScheme &ThemeNotifier::lightColorScheme() const
{
    // The reference returned may point into m_systemColors, which start-up overwrites, so use it
    // at once rather than keep it.
    if (m_settings.systemColorScheme && m_systemColors.lightColorScheme)
        return *m_systemColors.lightColorScheme;
    return defaultLightColorSchemeM3();
}

const ColorScheme &ThemeNotifier::darkColorScheme() const
{
    if (m_settings.systemColorScheme && m_systemColors.darkColorScheme)
        return *m_systemColors.darkColorScheme;
    return defaultDarkColorSchemeM3();
}

ThemeData ThemeNotifier::build(ThemeMode mode, const ThemeBuildContext &context) const
{
    if (m_settings.materialStandard == 3)
        return createM3Theme(m_settings.animationDuration, darkColorScheme(), lightColorScheme(), mode, context);
    const bool lightTheme = mode == ThemeMode::light;
    const std::optional<QColor> &system = lightTheme ? m_systemColors.lightPrimary : m_systemColors.darkPrimary;
    // The system's primary needs both the setting and an offered colour. With the setting on but
    // no lightPrimary, the light theme still grows from defaultLightSeed.
    const QColor seed = m_settings.systemColorScheme && system
        ? *system
        : QColor::fromRgba(lightTheme ? defaultLightSeed : defaultDarkSeed);
    return createM2Theme(seed, context, mode, m_settings.animationDuration);
}

void ThemeNotifier::rebuild()
{
    const ThemeBuildContext context = ThemeBuildContext::current();
    ThemeData light = build(ThemeMode::light, context);
    ThemeData dark = build(ThemeMode::dark, context);
    QList<Theme *> replaced;
    // Compared by content, so an equal result keeps the old object: pointers held by QML stay
    // valid and no transition starts.
    if (!m_light || m_light->data() != light) {
        if (m_light)
            replaced.append(m_light);
        m_light = new Theme(std::move(light), this);
        QJSEngine::setObjectOwnership(m_light, QJSEngine::CppOwnership);
        emit themeChanged();
    }
    if (!m_dark || m_dark->data() != dark) {
        if (m_dark)
            replaced.append(m_dark);
        m_dark = new Theme(std::move(dark), this);
        QJSEngine::setObjectOwnership(m_dark, QJSEngine::CppOwnership);
        emit darkThemeChanged();
    }
    updateCurrent();
    // Must follow updateCurrent(), since until then m_current and Layouts may still point to a
    // replaced theme.
    for (Theme *theme : replaced)
        theme->deleteLater();
}

void ThemeNotifier::updateCurrent()
{
    Theme *now = current();
    // Compares objects, not modes: going from light to system on a light desktop gives the same
    // pointer, so nothing is shown or signalled.
    if (now == m_current)
        return;
    m_current = now;
    if (m_publishes)
        showCurrent();
    emit currentChanged();
}

void ThemeNotifier::publish()
{
    // The constructor's rebuild() ran with this false and left Layouts alone, so the first theme
    // is set here, without a transition.
    m_publishes = true;
    Layouts::instance().setTheme(m_current);
}

void ThemeNotifier::showCurrent()
{
    using namespace std::chrono_literals;
    Layouts &layouts = Layouts::instance();
    Theme *shown = layouts.theme();
    // A transition starts only from a theme this notifier made; one set by other code, or none, is
    // replaced at once.
    const bool ours = shown && (shown == m_frame || shown->parent() == this);
    if (!ours || shown == m_current || m_settings.animationDuration == AnimationDuration{0us, 0us, 0us}) {
        // Stopped first, so no later step puts a blended frame over the theme set next.
        m_transition.stop();
        layouts.setTheme(m_current);
        if (m_frame) {
            m_frame->deleteLater();
            m_frame = nullptr;
        }
        return;
    }
    // From what the window shows now, also a frame of a transition that
    // this one cuts short.
    m_transitionFrom = shown->data();
    // start() does nothing on a running animation, so an interrupted one has to be stopped to
    // begin again from 0.
    m_transition.stop();
    m_transition.setDuration(kTransitionMs);
    m_transition.setEasingCurve(QEasingCurve::Linear);
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    m_transition.start();
    // The theme shown until now may be deleted before the first step.
    showTransitionFrame(0.0);
}

void ThemeNotifier::showTransitionFrame(double t)
{
    if (!m_current)
        return;
    Theme *previous = m_frame;
    // The end shows m_current itself, not a blended copy, so Layouts' theme and current() are the
    // same object again. Before that, 50 ms into the 200 gives t = 0.25, a theme a quarter of the
    // way.
    if (t >= 1.0) {
        m_frame = nullptr;
        Layouts::instance().setTheme(m_current);
    } else {
        m_frame = new Theme(m_transitionFrom.lerp(m_current->data(), t), this);
        QJSEngine::setObjectOwnership(m_frame, QJSEngine::CppOwnership);
        Layouts::instance().setTheme(m_frame);
    }
    // The views have moved on to the next frame.
    if (previous)
        previous->deleteLater();
}
