/*
 * Combines, blends and converts text styles, and builds the Material 2014 and 2021 typographies
 * from size tables. A TextStyle may leave values unset and merge keeps the underlying value there,
 * which is how a theme of colours and family can be laid over one of sizes and weights. Both
 * typography builders fill their tables with row, mark the baseline with withBaseline and hand the
 * results to createTypography, which adds the black and white themes. The application font is read
 * there and in font(), so a QGuiApplication has to exist first.
 */
#include "layouts/src/theme/text_theme.h"

#include <QGuiApplication>

#include <cmath>

namespace {

// With both values set it interpolates: 14 and 16 at 0.25 give 14.5. With one missing there is
// nothing to interpolate, so the result switches from a to b at 0.5 and can be empty.
template<typename T>
std::optional<T> lerpOptional(const std::optional<T> &a, const std::optional<T> &b, double t)
{
    if (a && b)
        return T(*a + (*b - *a) * t);
    return t < 0.5 ? a : b;
}

} // namespace

// Values set in over win; the rest comes from this style, including ideographicBaseline, which is
// not looked at here. An invalid colour or an empty family counts as unset.
TextStyle TextStyle::merge(const TextStyle &over) const
{
    TextStyle result = *this;
    if (!over.family.isEmpty())
        result.family = over.family;
    if (over.size)
        result.size = over.size;
    if (over.weight)
        result.weight = over.weight;
    if (over.letterSpacing)
        result.letterSpacing = over.letterSpacing;
    if (over.height)
        result.height = over.height;
    if (over.color.isValid())
        result.color = over.color;
    return result;
}

// Members that are not interpolated, such as the family, switch to the other style at 0.5.
TextStyle TextStyle::lerp(const TextStyle &other, double t) const
{
    TextStyle result = t < 0.5 ? *this : other;
    result.size = lerpOptional(size, other.size, t);
    result.letterSpacing = lerpOptional(letterSpacing, other.letterSpacing, t);
    result.height = lerpOptional(height, other.height, t);
    // Rounded to whole hundreds: 400 to 700 at 0.5 gives 550, hence 600. If either weight is
    // unset, the weight of the style chosen above stands.
    if (weight && other.weight)
        result.weight = int(std::lround((*weight + (*other.weight - *weight) * t) / 100.0) * 100);
    result.color = themecolors::lerp(color, other.color, t);
    return result;
}

// Starts from the application font, which supplies the family when the style has none. The style's
// colour and height are not carried over; code that draws has to take them from the style itself.
QFont TextStyle::font() const
{
    QFont result = QGuiApplication::font();
    if (!family.isEmpty())
        result.setFamily(family);
    // Qt needs a pixel size above zero, and its font weights run from 1 to 1000, hence the limits.
    result.setPixelSize(std::max(1, int(std::lround(resolvedSize()))));
    result.setWeight(QFont::Weight(std::clamp(resolvedWeight(), 1, 1000)));
    if (letterSpacing)
        result.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    return result;
}

// The styles are listed by hand here and in merge and lerp. One added to TextTheme has to be added
// to all three, or it comes back with its default value.
TextTheme TextTheme::map(const std::function<TextStyle(const TextStyle &)> &function) const
{
    TextTheme result;
    result.displayLarge = function(displayLarge);
    result.displayMedium = function(displayMedium);
    result.displaySmall = function(displaySmall);
    result.headlineLarge = function(headlineLarge);
    result.headlineMedium = function(headlineMedium);
    result.headlineSmall = function(headlineSmall);
    result.titleLarge = function(titleLarge);
    result.titleMedium = function(titleMedium);
    result.titleSmall = function(titleSmall);
    result.bodyLarge = function(bodyLarge);
    result.bodyMedium = function(bodyMedium);
    result.bodySmall = function(bodySmall);
    result.labelLarge = function(labelLarge);
    result.labelMedium = function(labelMedium);
    result.labelSmall = function(labelSmall);
    return result;
}

TextTheme TextTheme::merge(const TextTheme &over) const
{
    TextTheme result;
    result.displayLarge = displayLarge.merge(over.displayLarge);
    result.displayMedium = displayMedium.merge(over.displayMedium);
    result.displaySmall = displaySmall.merge(over.displaySmall);
    result.headlineLarge = headlineLarge.merge(over.headlineLarge);
    result.headlineMedium = headlineMedium.merge(over.headlineMedium);
    result.headlineSmall = headlineSmall.merge(over.headlineSmall);
    result.titleLarge = titleLarge.merge(over.titleLarge);
    result.titleMedium = titleMedium.merge(over.titleMedium);
    result.titleSmall = titleSmall.merge(over.titleSmall);
    result.bodyLarge = bodyLarge.merge(over.bodyLarge);
    result.bodyMedium = bodyMedium.merge(over.bodyMedium);
    result.bodySmall = bodySmall.merge(over.bodySmall);
    result.labelLarge = labelLarge.merge(over.labelLarge);
    result.labelMedium = labelMedium.merge(over.labelMedium);
    result.labelSmall = labelSmall.merge(over.labelSmall);
    return result;
}

TextTheme TextTheme::lerp(const TextTheme &other, double t) const
{
    TextTheme result;
    result.displayLarge = displayLarge.lerp(other.displayLarge, t);
    result.displayMedium = displayMedium.lerp(other.displayMedium, t);
    result.displaySmall = displaySmall.lerp(other.displaySmall, t);
    result.headlineLarge = headlineLarge.lerp(other.headlineLarge, t);
    result.headlineMedium = headlineMedium.lerp(other.headlineMedium, t);
    result.headlineSmall = headlineSmall.lerp(other.headlineSmall, t);
    result.titleLarge = titleLarge.lerp(other.titleLarge, t);
    result.titleMedium = titleMedium.lerp(other.titleMedium, t);
    result.titleSmall = titleSmall.lerp(other.titleSmall, t);
    result.bodyLarge = bodyLarge.lerp(other.bodyLarge, t);
    result.bodyMedium = bodyMedium.lerp(other.bodyMedium, t);
    result.bodySmall = bodySmall.lerp(other.bodySmall, t);
    result.labelLarge = labelLarge.lerp(other.labelLarge, t);
    result.labelMedium = labelMedium.lerp(other.labelMedium, t);
    result.labelSmall = labelSmall.lerp(other.labelSmall, t);
    return result;
}

TextTheme TextTheme::apply(const QColor &color) const
{
    return map([&](const TextStyle &style) { return style.withColor(color); });
}

namespace {

// Leaves family and colour unset, so that merging the black or white theme over it can supply
// them.
TextStyle row(qreal size, int weight, std::optional<qreal> letterSpacing = {}, std::optional<qreal> height = {})
{
    TextStyle style;
    style.size = size;
    style.weight = weight;
    style.letterSpacing = letterSpacing;
    style.height = height;
    return style;
}

// merge keeps the flag of the style underneath, so marking the size tables is enough.
TextTheme withBaseline(TextTheme theme, bool ideographic)
{
    return theme.map([&](const TextStyle &style) {
        auto copy = style;
        copy.ideographicBaseline = ideographic;
        return copy;
    });
}

// The platform's black and white text themes: the application font, dark text
// on light backgrounds and light text on dark ones, in the Material opacities.
Typography createTypography(const TextTheme &englishLike, const TextTheme &dense, const TextTheme &tall)
{
    // The family is fixed at this point; a later change of the application font needs a newly
    // built typography.
    const QString family = QGuiApplication::font().family();
    // The styles made here carry only a colour and the family, so merging them over a size table
    // changes neither sizes nor weights.
    const auto shade = [&](const QColor &strong, const QColor &medium, const QColor &full) {
        TextTheme theme;
        theme.displayLarge = theme.displayMedium = theme.displaySmall = TextStyle{.color = medium};
        theme.headlineLarge = theme.headlineMedium = TextStyle{.color = medium};
        theme.headlineSmall = theme.titleLarge = theme.titleMedium = TextStyle{.color = strong};
        theme.titleSmall = TextStyle{.color = full};
        theme.bodyLarge = theme.bodyMedium = TextStyle{.color = strong};
        theme.bodySmall = TextStyle{.color = medium};
        theme.labelLarge = TextStyle{.color = strong};
        theme.labelMedium = theme.labelSmall = TextStyle{.color = full};
        return theme.map([&](const TextStyle &style) {
            auto copy = style;
            copy.family = family;
            return copy;
        });
    };
    Typography typography;
    typography.englishLike = englishLike;
    typography.dense = dense;
    typography.tall = tall;
    // 0xDD is 221 of 255, about 87 %; 0x8A is about 54 % and, in the white theme, 0xB3 about 70 %.
    typography.black = shade(QColor(0, 0, 0, 0xDD), QColor(0, 0, 0, 0x8A), QColor(Qt::black));
    typography.white = shade(QColor(Qt::white), QColor(255, 255, 255, 0xB3), QColor(Qt::white));
    return typography;
}

} // namespace

Typography TypographyBuilder::material2014()
{
    TextTheme englishLike;
    englishLike.displayLarge = row(112, 100);
    englishLike.displayMedium = row(56, 400);
    englishLike.displaySmall = row(45, 400);
    englishLike.headlineLarge = row(40, 400);
    englishLike.headlineMedium = row(34, 400);
    englishLike.headlineSmall = row(24, 400);
    englishLike.titleLarge = row(20, 500);
    englishLike.titleMedium = row(16, 400);
    englishLike.titleSmall = row(14, 500, 0.1);
    englishLike.bodyLarge = row(14, 500);
    englishLike.bodyMedium = row(14, 400);
    englishLike.bodySmall = row(12, 400);
    englishLike.labelLarge = row(14, 500);
    englishLike.labelMedium = row(12, 400);
    englishLike.labelSmall = row(10, 400, 1.5);

    // Scripts that need more room: larger sizes from Title Large down.
    TextTheme dense = englishLike;
    // Each size grows by one. The displays, the headlines, Label Medium and Label Small keep the
    // English values.
    dense.titleLarge = dense.titleLarge.withSize(21);
    dense.titleMedium = dense.titleMedium.withSize(17);
    dense.titleSmall = dense.titleSmall.withSize(15);
    dense.bodyLarge = dense.bodyLarge.withSize(15);
    dense.bodyMedium = dense.bodyMedium.withSize(15);
    dense.bodySmall = dense.bodySmall.withSize(13);
    dense.labelLarge = dense.labelLarge.withSize(15);
    // Copied after dense has been enlarged, so tall has the same sizes and differs in the four
    // weights below.
    TextTheme tall = dense;
    tall.displayLarge = tall.displayLarge.withWeight(400);
    tall.titleLarge = tall.titleLarge.withWeight(700);
    tall.bodyLarge = tall.bodyLarge.withWeight(700);
    tall.labelLarge = tall.labelLarge.withWeight(700);

    return createTypography(withBaseline(englishLike, false), withBaseline(dense, true), withBaseline(tall, false));
}

Typography TypographyBuilder::material2021(const ColorScheme &scheme)
{
    TextTheme englishLike;
    englishLike.displayLarge = row(57, 400, -0.25, 1.12);
    englishLike.displayMedium = row(45, 400, 0, 1.16);
    englishLike.displaySmall = row(36, 400, 0, 1.22);
    englishLike.headlineLarge = row(32, 400, 0, 1.25);
    englishLike.headlineMedium = row(28, 400, 0, 1.29);
    englishLike.headlineSmall = row(24, 400, 0, 1.33);
    englishLike.titleLarge = row(22, 400, 0, 1.27);
    englishLike.titleMedium = row(16, 500, 0.15, 1.5);
    englishLike.titleSmall = row(14, 500, 0.1, 1.43);
    englishLike.labelLarge = row(14, 500, 0.1, 1.43);
    englishLike.labelMedium = row(12, 500, 0.5, 1.33);
    englishLike.labelSmall = row(11, 500, 0.5, 1.45);
    englishLike.bodyLarge = row(16, 400, 0.5, 1.5);
    englishLike.bodyMedium = row(14, 400, 0.25, 1.43);
    englishLike.bodySmall = row(12, 400, 0.4, 1.33);

    // The three tables have the same rows; the dense one differs only by its ideographic baseline.
    Typography typography = createTypography(
        withBaseline(englishLike, false), withBaseline(englishLike, true), withBaseline(englishLike, false));
    // The black theme always carries the darker, the white one the lighter colour.
    const QColor darker = scheme.isDark() ? scheme.surface : scheme.onSurface;
    // A light scheme thus gives On Surface to the black theme and a dark scheme gives it to the
    // white one, so the theme that matches the scheme contrasts with Surface.
    const QColor lighter = scheme.isDark() ? scheme.onSurface : scheme.surface;
    // apply replaces the graded opacities set in createTypography with a single colour for all
    // styles.
    typography.black = typography.black.apply(darker);
    typography.white = typography.white.apply(lighter);
    return typography;
}
