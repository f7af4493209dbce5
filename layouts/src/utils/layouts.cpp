/*
 * Keeps the one Layouts object that C++ reaches through instance() and QML through create(). The
 * setters return early on an unchanged value and otherwise store before they emit, so a handler
 * reads the new state. theme() falls back to a default theme built on first need, which stays in
 * m_default beside whatever theme is set later. The colour helpers hold no state and lean on
 * themecolors, while reportUnbuiltVariant() remembers in a static set what it has printed.
 */
#include "layouts/src/utils/layouts.h"

#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/theme_extensions.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutex>
#include <QQmlEngine>
#include <QSet>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLayouts, "sonarell.layouts")

Layouts &Layouts::instance()
{
    static Layouts *layouts = new Layouts; // lives until the process ends
    return *layouts;
}

Layouts *Layouts::create(QQmlEngine *, QJSEngine *)
{
    Layouts *layouts = &instance();
    // The QML engine must not delete this object, because instance() goes on handing it out.
    QJSEngine::setObjectOwnership(layouts, QJSEngine::CppOwnership);
    return layouts;
}

Layouts::Layouts() = default;

Theme *Layouts::theme() const
{
    if (m_theme)
        return m_theme.data();
    if (!m_default) {
        // Built without touching activeAnimationDuration: only real builds set it.
        const auto before = activeAnimationDuration();
        auto &self = const_cast<Layouts &>(*this);
        self.m_default = std::make_unique<Theme>(
            createM2Theme(QColor::fromRgba(0xFF651FFF), ThemeBuildContext::current(), ThemeMode::light));
        // Puts back the durations read before the build, so activeMediumDuration() does not answer
        // from a default theme nobody set.
        setActiveAnimationDuration(before);
        QJSEngine::setObjectOwnership(self.m_default.get(), QJSEngine::CppOwnership);
    }
    return m_default.get();
}

void Layouts::setTheme(Theme *theme)
{
    if (m_theme == theme)
        return;
    // Drops the destroyed connection made below; otherwise the end of a replaced theme would still
    // emit themeChanged().
    if (m_theme)
        disconnect(m_theme, nullptr, this, nullptr);
    m_theme = theme;
    if (theme) {
        QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
        // QPointer is already cleared when destroyed is emitted, so handlers that call theme()
        // here get the default theme.
        connect(theme, &QObject::destroyed, this, [this] { emit themeChanged(); });
    }
    emit themeChanged();
}

void Layouts::setCaptionHeight(qreal height)
{
    height = std::max<qreal>(0, height);
    // qFuzzyCompare is unreliable when a value is 0, the initial height, so both sides are shifted
    // by 1.
    if (qFuzzyCompare(m_captionHeight + 1, height + 1))
        return;
    m_captionHeight = height;
    emit captionHeightChanged();
}

void Layouts::pop()
{
    emit popRequested();
}

bool Layouts::isDark(const QColor &color, bool fallbackDark) const
{
    return themecolors::dark(color, fallbackDark ? themecolors::Brightness::dark : themecolors::Brightness::light);
}

bool Layouts::isLight(const QColor &color, bool fallbackDark) const
{
    return !isDark(color, fallbackDark);
}

QColor Layouts::lerpColor(const QColor &a, const QColor &b, qreal t) const
{
    return themecolors::lerp(a, b, t);
}

QFont Layouts::mixedCase(const QFont &font) const
{
    QFont mixed = font;
    mixed.setCapitalization(QFont::MixedCase);
    return mixed;
}

QColor Layouts::withOpacity(const QColor &color, qreal opacity) const
{
    return themecolors::withOpacity(color, opacity);
}

namespace {

// a drawn over an opaque b.
QColor over(const QColor &a, const QColor &b)
{
    QColor base = b;
    base.setAlphaF(1.0);
    QColor top = a;
    top.setAlphaF(1.0);
    // The alpha of a is the blend weight: at alpha 0.25 the result lies a quarter of the way from
    // b to a.
    return themecolors::lerp(base, top, a.alphaF());
}

qreal contrastOf(const QColor &a, const QColor &b)
{
    const double one = themecolors::relativeLuminance(a);
    const double two = themecolors::relativeLuminance(b);
    return (std::max(one, two) + 0.05) / (std::min(one, two) + 0.05);
}

} // namespace

QColor Layouts::secondaryText(const QColor &foreground, const QColor &background) const
{
    if (!foreground.isValid())
        return foreground;
    QColor base = background.isValid() ? background : QColor(Qt::white);
    base.setAlphaF(1.0);
    const QColor text = over(foreground, base);
    // Fainter in steps while the contrast stays high enough.
    QColor chosen = text;
    // Fades by 2 % a step up to 20 × 0.02 = 0.40 and stops at the first step below 4.5. If step 1
    // already fails, the text stays unfaded, whatever its own contrast is.
    for (int step = 1; step <= 20; ++step) {
        const QColor faded = themecolors::lerp(text, base, step * 0.02);
        if (contrastOf(faded, base) < 4.5)
            break;
        chosen = faded;
    }
    return chosen;
}

int Layouts::activeMediumDuration() const
{
    const auto active = activeAnimationDuration();
    return active ? active->mediumMilliseconds() : 300;
}

bool Layouts::isSliver(QObject *view) const
{
    if (!view)
        return true;
    const QVariant flag = view->property("sliver");
    if (flag.isValid())
        return flag.toBool();
    // Only the start of the name is compared, since Qt appends a suffix to the class names of
    // types defined in QML.
    return QString::fromLatin1(view->metaObject()->className()).startsWith(u"Sliver");
}

void Layouts::reportUnbuiltVariant(const QString &view, int variant) const
{
    static QMutex mutex;
    static QSet<QString> reported;
    // Both statics are shared by all callers, so the lock covers the lookup and the insert
    // together.
    QMutexLocker lock(&mutex);
    const QString key = view + QLatin1Char('/') + QString::number(variant);
    if (reported.contains(key))
        return;
    reported.insert(key);
    // A negative variant is sorted out before the cast to LayoutVariant.
    const QString name = variant < 0 ? QStringLiteral("no layout variant")
                                     : layoutVariantToString(LayoutVariant(variant));
    qCWarning(lcLayouts).noquote() << view << "is not implemented for" << name << "- showing the desktop layout";
}
