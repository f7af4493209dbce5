/*
 * Answers layout questions from the root theme, which is read again on each call. The free
 * functions hold the rules and throw when a metric has no value for the theme's variant. The
 * Rendering object passes them on to QML, where the throwing metrics are caught and replaced by
 * their desktop value. Its signals relay changes of the theme, the caption height, the window
 * insets and the language, so bindings read again. The label function belongs to one QML engine
 * and has to be attached before QML can use it.
 */
#include "app/utils/window/rendering.h"

#include "app/localization/localization.h"
#include "layouts/src/theme/theme.h"
#include "layouts/src/utils/layouts.h"
#include "layouts/src/utils/window_insets.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>

#include <functional>

Q_LOGGING_CATEGORY(lcRendering, "sonarell.rendering")

namespace rendering {

namespace {

// Both candidates are evaluated by the caller before the variant is checked, so a value that is
// costly or may itself throw has to be passed as a function and called on the result.
template <typename T>
T byVariant(const char *metric, T desktop, T mobile)
{
    if (isDesktop())
        return desktop;
    if (isTablet())
        throw NotImplementedError(std::string(metric) + ": the tablet layout is not implemented");
    if (isMobile())
        return mobile;
    throw NotImplementedError(std::string(metric) + ": the theme names no layout variant");
}

} // namespace

const Theme &rootTheme()
{
    return *Layouts::instance().theme();
}

std::optional<LayoutVariant> layoutVariant()
{
    const int variant = rootTheme().layoutVariant();
    // A negative number stands for a theme without the extension and must not be cast to the
    // enumeration.
    if (variant < 0)
        return std::nullopt;
    return LayoutVariant(variant);
}

int materialStandard()
{
    return rootTheme().materialStandard();
}

// An empty optional equals no variant, so all three predicates are false for a theme that names
// none.
bool isDesktop() { return layoutVariant() == LayoutVariant::desktop; }
bool isTablet() { return layoutVariant() == LayoutVariant::tablet; }
bool isMobile() { return layoutVariant() == LayoutVariant::mobile; }
bool isMaterial2() { return materialStandard() == 2; }
bool isMaterial3() { return materialStandard() == 3; }
bool isMaterial3OrGreater() { return materialStandard() >= 3; }

double margin() { return byVariant("margin", 16.0, 8.0); }
double linearTileHeight() { return byVariant("linearTileHeight", 52.0, 72.0); }
double albumTileWidth() { return byVariant("albumTileWidth", 148.0, 168.0); }
double albumTileHeight() { return byVariant("albumTileHeight", 212.0, 240.0); }

EdgeInsets mediaLibraryScrollViewBuilderPadding()
{
    // Passing functions delays margin() until the mobile branch is chosen; otherwise a tablet
    // theme would fail inside margin() and the error would name the wrong metric. On mobile with a
    // top inset of 24 the top padding is 24 + 8 + 56 = 88.
    return byVariant<std::function<EdgeInsets()>>("mediaLibraryScrollViewBuilderPadding",
        [] { return EdgeInsets{}; },
        [] { return EdgeInsets{0, WindowInsets::instance().top() + margin() + 56, 0, 64}; })();
}

double textButtonPadding()
{
    if (isMaterial3())
        return 12;
    if (isMaterial2())
        return 8;
    return 0;
}

double captionHeight()
{
    // The host of this platform draws no caption; Layouts holds what a host
    // that does reports, 0 until then.
    return Layouts::instance().captionHeight();
}

QString label(const QString &text)
{
    if (isMaterial3OrGreater())
        return text;
    return StringExtensions::uppercase(text);
}

} // namespace rendering

Rendering &Rendering::instance()
{
    static Rendering *rendering = new Rendering; // lives until the process ends
    return *rendering;
}

Rendering *Rendering::create(QQmlEngine *engine, QJSEngine *)
{
    Rendering *rendering = &instance();
    // Without this the QML engine would own the singleton and delete it with itself, while
    // instance() goes on handing it out. It is set before attach() wraps the object for
    // JavaScript.
    QJSEngine::setObjectOwnership(rendering, QJSEngine::CppOwnership);
    rendering->attach(engine);
    return rendering;
}

Rendering::Rendering()
{
    // A theme can change both the metrics and the design generation that decides the case of
    // captions, hence two signals.
    connect(&Layouts::instance(), &Layouts::themeChanged, this, [this] {
        emit changed();
        emit labelChanged();
    });
    connect(&Layouts::instance(), &Layouts::captionHeightChanged, this, &Rendering::captionHeightChanged);
    // The mobile scroll padding contains the top inset, so an inset change has to refresh the
    // metrics as well.
    connect(&WindowInsets::instance(), &WindowInsets::changed, this, &Rendering::changed);
    connect(&Localization::instance(), &Localization::changed, this, &Rendering::labelChanged);
}

namespace {

// The desktop argument repeats the number given to byVariant() for the same metric; the two have
// to be changed together.
template <typename Metric>
qreal forQml(const char *name, Metric metric, qreal desktop)
{
    try {
        return metric();
    } catch (const std::exception &error) {
        qCWarning(lcRendering).noquote() << name << "read under" << error.what() << "- using the desktop value";
        return desktop;
    }
}

} // namespace

qreal Rendering::margin() const { return forQml("margin", rendering::margin, 16); }
qreal Rendering::linearTileHeight() const { return forQml("linearTileHeight", rendering::linearTileHeight, 52); }
qreal Rendering::albumTileWidth() const { return forQml("albumTileWidth", rendering::albumTileWidth, 148); }
qreal Rendering::albumTileHeight() const { return forQml("albumTileHeight", rendering::albumTileHeight, 212); }

EdgeInsets Rendering::mediaLibraryScrollViewBuilderPadding() const
{
    try {
        return rendering::mediaLibraryScrollViewBuilderPadding();
    } catch (const std::exception &error) {
        qCWarning(lcRendering).noquote() << "mediaLibraryScrollViewBuilderPadding read under" << error.what()
                                         << "- using the desktop value";
        return EdgeInsets{};
    }
}

void Rendering::attach(QJSEngine *engine)
{
    // Attaching the same engine again would rebuild the function and add a second connection.
    if (!engine || engine == m_engine)
        return;
    m_engine = engine;
    // A function of the engine that reads the labels; made once per engine.
    m_label = engine->evaluate(QStringLiteral(
        "(function (rendering) { return function (text) { return rendering.labelText(text); }; })"))
                  .call({engine->newQObject(this)});
    // The QPointer may already be null when destroyed() arrives, so null also counts as this
    // engine. If another engine has been attached since, m_engine points to that one and its label
    // is kept.
    connect(engine, &QObject::destroyed, this, [this, engine] {
        if (m_engine == engine || !m_engine)
            m_label = QJSValue();
    });
}

QJSValue Rendering::labelFunction()
{
    // The same function is returned on each read; it is the property's labelChanged signal that
    // makes a binding call it again and get the new caption.
    return m_engine ? m_label : QJSValue();
}
