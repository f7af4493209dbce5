#pragma once

// The start-up shared by the benchmarks that show the library in a window:
// settings and language in a temporary folder, the application's library,
// the desktop theme, a 1280 x 800 window and the figures' small arithmetic.
// Include only where the application's libraries are linked.

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/theme.h"
#include "layouts/src/utils/layouts.h"
#include "testing/wait_for.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace benchsupport {

// The value at fraction p (0 the least, 0.5 the median, 1 the most) of the
// sorted values; 0 for none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

inline const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// True (with a line saying so) when the program runs on the offscreen
// platform, which draws no frames.
inline bool lacksDisplay(const char *what = nullptr)
{
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        return false;
    std::printf("%s%sneeds a display (run under xvfb-run with QT_QPA_PLATFORM=xcb)\n", what ? what : "",
                what ? ": " : "");
    return true;
}

// The settings and the language of a fresh user whose cache folder is
// `config` inside the given folder; the folder's path.
inline QString startSettings(const QTemporaryDir &dir)
{
    const QString config = dir.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    qputenv("SONARELL_CACHE_DIRECTORY", config.toUtf8());
    testsupport::waitFor(Configuration::ensureInitialized());
    testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
    return config;
}

// The application's library over the cache folder and the music folders,
// its stored lists loaded.
inline ApplicationMediaLibrary &openLibrary(const QString &config, const QStringList &directories = {})
{
    ApplicationMediaLibrary::Options options;
    options.cache = config;
    options.directories = directories;
    testsupport::waitFor(ApplicationMediaLibrary::ensureInitialized(options));
    testsupport::waitFor(ApplicationMediaLibrary::instance().initialLoad());
    return ApplicationMediaLibrary::instance();
}

// The Material style and the light desktop theme of the second design
// generation, put in force; it must outlive the views.
inline std::unique_ptr<Theme> useDesktopTheme(AnimationDuration durations = {})
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    ThemeBuildContext context;
    ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context, ThemeMode::light, durations);
    data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant::desktop};
    data.extensions.materialStandard = MaterialStandard{2};
    auto theme = std::make_unique<Theme>(std::move(data));
    Layouts::instance().setTheme(theme.get());
    return theme;
}

// Shows the window at 1280 x 800 in the theme's background; false when it
// was not exposed.
inline bool showWindow(QQuickWindow &window, const Theme &theme)
{
    window.resize(1280, 800);
    window.setColor(theme.scaffoldBackgroundColor());
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// False, with its errors printed, when the component did not load.
inline bool loaded(const QQmlComponent &component)
{
    if (!component.isError())
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return false;
}

// Spins the event loop until done() holds; false after the time-out.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// The time since the clock started of the first frame swapped once ready()
// holds, or -1 after a minute.
inline double untilFrame(QQuickWindow &window, const QElapsedTimer &clock, const std::function<bool()> &ready)
{
    // frameSwapped comes from the render thread: the call is queued and may
    // arrive after this function has returned, so its state lives on the
    // heap and a late call does nothing.
    struct State
    {
        bool active = true;
        double at = -1;
    };
    auto state = std::make_shared<State>();
    const QElapsedTimer *started = &clock;
    std::function<bool()> check = ready;
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [state, started, check] {
        if (state->active && state->at < 0 && check())
            state->at = started->nsecsElapsed() / 1e6;
    });
    window.update();
    spinUntil([&] {
        // A state reached without a change that draws still gets its frame.
        if (state->at < 0 && check())
            window.update();
        return state->at >= 0;
    });
    state->active = false;
    QObject::disconnect(connection);
    return state->at;
}

} // namespace benchsupport
