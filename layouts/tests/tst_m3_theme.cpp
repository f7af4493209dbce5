// The Material 3 theme builder: role stand-ins, surfaces mixed towards the
// surface tint, typography, component settings and extensions.

#include "layouts/src/theme/m3_theme.h"
#include "layouts/src/theme/seed_color_scheme.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

using Brightness = themecolors::Brightness;

// The function-local static builds the scheme on the first call and hands the same object to every
// test after that. The const reference keeps one test from changing what another sees, so a test
// that needs a variation copies the scheme first, as surfacesMixTowardsTheTint() does.
const ColorScheme &lightBaseline()
{
    static const ColorScheme scheme = colorSchemeFromSeed(QColor::fromRgba(0xFF6750A4), Brightness::light);
    return scheme;
}

// Uses the same seed as lightBaseline(), so the two form a matching pair and a test can tell them
// apart only by brightness, not by hue.
const ColorScheme &darkBaseline()
{
    static const ColorScheme scheme = colorSchemeFromSeed(QColor::fromRgba(0xFF6750A4), Brightness::dark);
    return scheme;
}

// The first value is a scale that eats into button padding as it grows: buttons() expects 24 at
// 1.0 and 6 at 3.0. Tests that are not about scale or layout use this neutral context.
ThemeBuildContext desktopContext()
{
    return ThemeBuildContext{1.0, LayoutVariant::desktop};
}

// Expected colours go through the library's own lerp, so the tests that use this check which two
// colours are mixed and in what share, not the interpolation itself.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return themecolors::lerp(a, b, t);
}

// A scheme with only the roles every scheme has.
ColorScheme sparseScheme(Brightness brightness)
{
    ColorScheme s;
    s.brightness = brightness;
    const bool light = brightness == Brightness::light;
    // The QColor constructor that takes a QRgb ignores the alpha byte and gives an opaque colour.
    // The baselines use fromRgba instead, which keeps the alpha; with 0xFF on top both come out
    // opaque.
    s.primary = QColor(light ? 0xFF204080 : 0xFF90B0F0);
    s.onPrimary = QColor(light ? Qt::white : Qt::black);
    s.secondary = QColor(0xFF607060);
    s.onSecondary = QColor(light ? Qt::white : Qt::black);
    s.error = QColor(0xFFB00020);
    s.onError = QColor(Qt::white);
    s.surface = QColor(light ? 0xFFF8F8F0 : 0xFF181818);
    s.onSurface = QColor(light ? 0xFF101010 : 0xFFE8E8E8);
    return s;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds each one from the slot
// of the same name ending in _data, if there is one. Nearly every test builds a complete theme
// with createM3Theme() and then reads fields back, so a changed default in the builder shows up
// here as a failed comparison.
class M3ThemeTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. createM3Theme() publishes its durations
    // in process-wide state, and without this reset the value from an earlier test could still be
    // set when extensionsAndDurations() checks that there is none.
    void init() { setActiveAnimationDuration(std::nullopt); }

    void lightAndDarkByMode_data()
    {
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << ThemeMode::light << false;
        QTest::newRow("dark") << ThemeMode::dark << true;
        // The system mode has a fixed expected result, so the outcome does not depend on whether
        // the machine running the test prefers light or dark.
        QTest::newRow("system builds the dark theme") << ThemeMode::system << true;
    }
    void lightAndDarkByMode()
    {
        QFETCH(ThemeMode, mode);
        QFETCH(bool, dark);
        // The dark scheme comes before the light one in the argument list. Both have the same
        // type, so swapping them would still compile and only comparisons like the ones below
        // would notice.
        const ThemeData theme = createM3Theme(AnimationDuration{}, darkBaseline(), lightBaseline(), mode, desktopContext());
        const ColorScheme &c = dark ? darkBaseline() : lightBaseline();
        QCOMPARE(theme.isDark(), dark);
        QCOMPARE(theme.colorScheme, c);
        QCOMPARE(theme.scaffoldBackgroundColor, c.surface);
        QCOMPARE(theme.dividerColor, c.outlineVariant);
        QCOMPARE(theme.appBar.backgroundColor, c.surface);
        QCOMPARE(theme.appBar.foregroundColor, c.onSurface);
        QCOMPARE(theme.floatingActionButton.backgroundColor, c.primaryContainer);
        QCOMPARE(theme.floatingActionButton.foregroundColor, c.onPrimaryContainer);
        QCOMPARE(theme.iconTheme.color, c.onSecondaryContainer);
        QCOMPARE(theme.iconTheme.size, 24.0);
        // The flag is the opposite of the theme's darkness: a light app bar needs dark status
        // icons to stay readable, and a dark one needs light icons.
        QCOMPARE(theme.appBar.statusBarDarkIcons, !dark);
        QCOMPARE(theme.extensions.materialStandard, MaterialStandard{3});
    }

    // The contrast colours come from both schemes whichever theme is built.
    void darkThemeCarriesTheLightSchemesColours()
    {
        // The dark mode is the telling case: a builder that filled the light entries from the
        // active scheme would put dark colours there and fail the first comparison below.
        const ThemeData theme = createM3Theme(AnimationDuration{}, darkBaseline(), lightBaseline(), ThemeMode::dark,
                                              desktopContext());
        // These references point into the theme, so it has to stay alive while they are used. The
        // extension is dereferenced without a check because the builder is expected to fill it,
        // which extensionsAndDurations() asserts separately.
        const TextColors &text = *theme.extensions.textColors;
        const IconColors &icons = *theme.extensions.iconColors;
        QCOMPARE(text.lightPrimary, lightBaseline().onSurface);
        QCOMPARE(text.darkPrimary, darkBaseline().onSurface);
        QCOMPARE(text.lightSecondary, lightBaseline().onSurfaceVariant);
        QCOMPARE(text.darkSecondary, darkBaseline().onSurfaceVariant);
        QCOMPARE(icons.lightAppBarIcon, lightBaseline().onSurface);
        QCOMPARE(icons.darkAppBarIcon, darkBaseline().onSurface);
        QCOMPARE(icons.lightIcon, lightBaseline().onSecondaryContainer);
        QCOMPARE(icons.darkIcon, darkBaseline().onSecondaryContainer);
        QCOMPARE(icons.lightAppBarActionIcon, lightBaseline().onSurfaceVariant);
        QCOMPARE(icons.darkAppBarActionIcon, darkBaseline().onSurfaceVariant);
        // Disabled icons have no role of their own; they are the On Surface colour at 38% opacity,
        // taken from the matching scheme on each side.
        QCOMPARE(icons.lightDisabledIcon, themecolors::withOpacity(lightBaseline().onSurface, 0.38));
        QCOMPARE(icons.darkDisabledIcon, themecolors::withOpacity(darkBaseline().onSurface, 0.38));
        // The dark theme's own text is the dark scheme's.
        QCOMPARE(theme.textTheme.titleLarge.color, darkBaseline().onSurface);
        // Unlike the light and dark pairs above, the app bar carries a single colour for each
        // purpose, and it has to come from the scheme that was built.
        QCOMPARE(theme.appBar.iconColor, darkBaseline().onSurface);
        QCOMPARE(theme.appBar.actionsIconColor, darkBaseline().onSurfaceVariant);
    }

    // Cards, menus, dialogs, bars and the search bar: the surface mixed
    // towards the surface tint, or towards the primary without one.
    void surfacesMixTowardsTheTint_data()
    {
        QTest::addColumn<bool>("withTint");
        QTest::newRow("own surface tint") << true;
        QTest::newRow("no surface tint: the primary") << false;
    }
    void surfacesMixTowardsTheTint()
    {
        QFETCH(bool, withTint);
        ColorScheme light = lightBaseline();
        // Assigning a default QColor makes the role invalid, which is how a scheme says it has no
        // surface tint. The change is made on a copy, so the shared baseline stays intact.
        light.surfaceTint = withTint ? QColor(0xFF00C000) : QColor();
        const QColor tint = withTint ? QColor(0xFF00C000) : light.primary;
        const ThemeData theme = createM3Theme(AnimationDuration{}, darkBaseline(), light, ThemeMode::light, desktopContext());
        QCOMPARE(theme.colorScheme.surfaceTint, tint);
        // The share of tint sets the level of the surface: 5% for cards, 8% for menus and bars,
        // 11% for dialogs and the search bar. With a surface red of 255 and the green tint's red
        // of 0, the red channel falls to about 242, 235 and 227.
        QCOMPARE(theme.card.color, mix(light.surface, tint, 0.05));
        QCOMPARE(theme.card.surfaceTintColor, mix(light.surface, tint, 0.05));
        QCOMPARE(theme.popupMenu.color, mix(light.surface, tint, 0.08));
        QCOMPARE(theme.navigationBar.backgroundColor, mix(light.surface, tint, 0.08));
        QCOMPARE(theme.bottomAppBar.color, mix(light.surface, tint, 0.08));
        QCOMPARE(theme.dialog.color, mix(light.surface, tint, 0.11));
        QCOMPARE(theme.searchBar.backgroundColor, mix(light.surface, tint, 0.11));
        QCOMPARE(theme.appBar.surfaceTintColor, tint);
        // Guards the comparisons above: if the tint happened to equal the surface, every mix would
        // give the surface back and the shares would go untested.
        QVERIFY(theme.card.color != light.surface);
    }

    // Takes away a single role from an otherwise complete scheme, so the field fill can be traced
    // to that role alone. The second theme, built from the untouched baseline, shows that the role
    // is used when it is there.
    void missingSurfaceContainerHighestFillsFieldsWithSurface()
    {
        ColorScheme dark = darkBaseline();
        dark.surfaceContainerHighest = QColor();
        const ThemeData theme = createM3Theme(AnimationDuration{}, dark, lightBaseline(), ThemeMode::dark, desktopContext());
        QVERIFY(theme.inputDecoration.filled);
        QCOMPARE(theme.inputDecoration.fillColor, dark.surface);
        const ThemeData full = createM3Theme(AnimationDuration{}, darkBaseline(), lightBaseline(), ThemeMode::dark,
                                             desktopContext());
        QCOMPARE(full.inputDecoration.fillColor, darkBaseline().surfaceContainerHighest);
        // The two colours must differ in the baseline, or the fallback and the normal case could
        // not be told apart.
        QVERIFY(full.inputDecoration.fillColor != darkBaseline().surface);
    }

    // The stand-ins of a scheme that lacks roles.
    void roleStandIns()
    {
        // The light sparse scheme is the one under test. The dark one is passed along because the
        // builder takes both and reads contrast colours from each.
        const ColorScheme sparse = sparseScheme(Brightness::light);
        const ThemeData theme = createM3Theme(AnimationDuration{}, sparseScheme(Brightness::dark), sparse,
                                              ThemeMode::light, desktopContext());
        const ColorScheme &c = theme.colorScheme;
        QCOMPARE(c.onSurfaceVariant, sparse.onSurface);
        QCOMPARE(c.onSecondaryContainer, sparse.onSecondary);
        QCOMPARE(c.primaryContainer, sparse.primary);
        QCOMPARE(c.onPrimaryContainer, sparse.onPrimary);
        QCOMPARE(c.surfaceTint, sparse.primary);
        QCOMPARE(c.surfaceContainerHighest, sparse.surface);
        // With neither Outline Variant nor On Background set, the search ends at On Surface. The
        // steps before that are checked further down.
        QCOMPARE(c.outlineVariant, sparse.onSurface);
        QCOMPARE(theme.dividerColor, sparse.onSurface);
        QCOMPARE(theme.textTheme.bodyMedium.color, sparse.onSurface);
        QCOMPARE(theme.extensions.iconColors->lightIcon, sparse.onSecondary);

        // Outline Variant: On Background before On Surface.
        ColorScheme withBackground = sparse;
        // Calls withM3Fallbacks() directly, without building a theme, and sets one role at a time
        // to walk the order: On Surface with neither set, then On Background, then the scheme's
        // own Outline Variant, which wins even though On Background is still set.
        withBackground.onBackground = QColor(0xFF445566);
        QCOMPARE(withM3Fallbacks(withBackground).outlineVariant, QColor(0xFF445566));
        withBackground.outlineVariant = QColor(0xFF778899);
        QCOMPARE(withM3Fallbacks(withBackground).outlineVariant, QColor(0xFF778899));

        // Every role is present after the stand-ins.
        const ColorScheme filled = withM3Fallbacks(sparse);
        for (const QColor &role : {filled.tertiaryContainer, filled.onErrorContainer, filled.background,
                                   filled.surfaceVariant, filled.outline, filled.shadow, filled.inverseSurface,
                                   filled.onInverseSurface, filled.inversePrimary, filled.surfaceContainerLow})
            QVERIFY(role.isValid());
    }

    // The 2021 type scale with Body Large at 14; every role in the text
    // colour, Body Medium and Body Small in the secondary one.
    void typography()
    {
        const ThemeData theme = createM3Theme(AnimationDuration{}, darkBaseline(), lightBaseline(), ThemeMode::light,
                                              desktopContext());
        const TextTheme &t = theme.textTheme;
        QCOMPARE(theme.primaryTextTheme, t);
        QCOMPARE(t.displayLarge.resolvedSize(), 57.0);
        // The letter spacing is optional and is dereferenced here, so the type scale has to set it
        // explicitly for this style.
        QCOMPARE(*t.displayLarge.letterSpacing, -0.25);
        QCOMPARE(t.headlineSmall.resolvedSize(), 24.0);
        QCOMPARE(t.titleLarge.resolvedSize(), 22.0);
        QCOMPARE(t.titleMedium.resolvedWeight(), 500);
        QCOMPARE(t.titleMedium.resolvedHeight(), 1.5);
        QCOMPARE(t.bodyLarge.resolvedSize(), 14.0);
        // Body Large and Body Medium share the size 14, so only the colour comparisons below tell
        // them apart: Body Large takes On Surface, Body Medium takes On Surface Variant.
        QCOMPARE(t.bodyMedium.resolvedSize(), 14.0);
        QCOMPARE(t.labelSmall.resolvedSize(), 11.0);
        QCOMPARE(t.titleLarge.color, lightBaseline().onSurface);
        QCOMPARE(t.labelLarge.color, lightBaseline().onSurface);
        QCOMPARE(t.bodyLarge.color, lightBaseline().onSurface);
        QCOMPARE(t.bodyMedium.color, lightBaseline().onSurfaceVariant);
        QCOMPARE(t.bodySmall.color, lightBaseline().onSurfaceVariant);
        QCOMPARE(theme.dialog.titleStyle.resolvedSize(), 24.0);
        QCOMPARE(theme.dialog.titleStyle.color, lightBaseline().onSurface);
        QCOMPARE(theme.dialog.contentStyle.color, lightBaseline().onSurfaceVariant);
        QCOMPARE(theme.searchBar.hintStyle.color, lightBaseline().onSurfaceVariant);
        QCOMPARE(theme.searchBar.textStyle.resolvedSize(), 14.0);
    }

    void componentSettings()
    {
        const ThemeData theme = createM3Theme(AnimationDuration{}, darkBaseline(), lightBaseline(), ThemeMode::light,
                                              desktopContext());
        const ColorScheme &c = lightBaseline();
        QCOMPARE(theme.card.radius, 16.0);
        QCOMPARE(theme.card.elevation, 0.0);
        QCOMPARE(theme.popupMenu.radius, 4.0);
        QCOMPARE(theme.popupMenu.elevation, 4.0);
        QCOMPARE(theme.dialog.radius, 28.0);
        QCOMPARE(theme.dialog.elevation, 0.0);
        // Only the alpha is compared, so any fully transparent colour passes whatever its red,
        // green and blue are. The same holds for the other alpha checks in this test.
        QCOMPARE(theme.dialog.shadowColor.alpha(), 0);
        QCOMPARE(theme.dialog.actionsPadding, 8.0);
        QCOMPARE(theme.searchBar.radius, 28.0);
        QCOMPARE(theme.searchBar.elevation, 4.0);
        QCOMPARE(theme.searchBar.overlayColor.alpha(), 0);
        QCOMPARE(theme.appBar.elevation, 0.0);
        QCOMPARE(theme.appBar.statusBarColor.alpha(), 0);
        QCOMPARE(theme.bottomAppBar.elevation, 0.0);
        QCOMPARE(theme.bottomAppBar.surfaceTintColor.alpha(), 0);
        // The extra parentheses are needed because QCOMPARE is a macro: the preprocessor does not
        // treat braces as grouping, so the commas inside them would split the value into several
        // arguments. The tooltip comparison below needs them for the same reason.
        QCOMPARE(theme.divider, (DividerThemeData{c.outlineVariant, 1, 0, 0}));
        QCOMPARE(theme.chip.elevation, 0.0);
        QCOMPARE(theme.chip.pressElevation, 0.0);
        QCOMPARE(theme.navigationBar.elevation, 0.0);
        QCOMPARE(theme.navigationBar.labelStyle.resolvedSize(), 12.0);
        QCOMPARE(theme.navigationBar.selectedItemColor, c.onSurface);
        QCOMPARE(theme.navigationBar.unselectedItemColor, c.onSurfaceVariant);
        QCOMPARE(theme.navigationBar.selectedIconColor, c.onSecondaryContainer);
        QCOMPARE(theme.navigationBar.unselectedIconColor, c.onSurfaceVariant);
        QCOMPARE(theme.scrollbar.thickness, 8.0);
        QCOMPARE(theme.scrollbar.minThumbLength, 96.0);
        // The light scroll bar is black at different strengths: 0x42 is 66 of 255, about 26%, for
        // the thumb at rest, 0x8A about 54% when active, and 0x1F about 12% for the track.
        QCOMPARE(theme.scrollbar.thumbColor, QColor(0, 0, 0, 0x42));
        QCOMPARE(theme.scrollbar.thumbActiveColor, QColor(0, 0, 0, 0x8A));
        QCOMPARE(theme.scrollbar.trackColor, QColor(0, 0, 0, 0x1F));
        QCOMPARE(theme.pageTransition, QStringLiteral("zoom"));
        // Desktop: fast tooltip, filled underlined fields.
        QCOMPARE(theme.tooltip, (TooltipThemeData{true, 12, Qt::white, Qt::black, 4, 36, true, 0}));
        const InputDecorationThemeData &input = theme.inputDecoration;
        QVERIFY(input.underline);
        QCOMPARE(input.radius, 4.0);
        QCOMPARE(input.lineColor, c.onSurfaceVariant);
        QCOMPARE(input.focusedLineColor, c.primary);
        // QCOMPARE compares doubles with a relative tolerance, so values such as 1.8 and 0.01,
        // which have no exact binary form, need no rounding here.
        QCOMPARE(input.lineWidth, 1.8);
        QCOMPARE(input.errorLineHeight, 0.01);
        QCOMPARE(input.contentPadding, 12.0);
        QCOMPARE(input.suffixIconColor, c.onSurfaceVariant);
        QCOMPARE(input.hintStyle.color, c.onSurfaceVariant);
        QCOMPARE(input.fillColor, c.surfaceContainerHighest);
        // The dark scroll bar.
        const ThemeData dark = createM3Theme(AnimationDuration{}, darkBaseline(), lightBaseline(), ThemeMode::dark,
                                             desktopContext());
        // In the dark theme thumb and track share one value, white at 0x3D, which is 61 of 255 or
        // about 24%; the light theme keeps them different.
        QCOMPARE(dark.scrollbar.thumbColor, QColor(255, 255, 255, 0x3D));
        QCOMPARE(dark.scrollbar.trackColor, QColor(255, 255, 255, 0x3D));
        QCOMPARE(dark.tooltip.backgroundColor, QColor(Qt::white));
    }

    // The layout variant in the context decides these settings, not the platform the test runs on.
    // Mobile turns off tooltips and the underline and fill of input fields, but keeps the line
    // width and focus colour of the desktop layout.
    void mobileLayout()
    {
        const ThemeData theme = createM3Theme(AnimationDuration{}, darkBaseline(), lightBaseline(), ThemeMode::light,
                                              ThemeBuildContext{1.0, LayoutVariant::mobile});
        QVERIFY(!theme.tooltip.enabled);
        QVERIFY(!theme.inputDecoration.underline);
        QVERIFY(!theme.inputDecoration.filled);
        QCOMPARE(theme.inputDecoration.lineWidth, 1.8);
        QCOMPARE(theme.inputDecoration.focusedLineColor, lightBaseline().primary);
        QCOMPARE(theme.extensions.layoutVariant->variant, LayoutVariant::mobile);
        QCOMPARE(theme.pageTransition, QStringLiteral("fadeForwards"));
        const ThemeData desktop = createM3Theme(AnimationDuration{}, darkBaseline(), lightBaseline(), ThemeMode::light,
                                                desktopContext());
        QCOMPARE(desktop.extensions.layoutVariant->variant, LayoutVariant::desktop);
    }

    void extensionsAndDurations()
    {
        const AnimationDuration durations{0us, 0us, 0us};
        // Relies on init() having cleared the process-wide value; without that, the next
        // comparison could pass on a duration left by another test.
        QVERIFY(!activeAnimationDuration());
        const ThemeData theme = createM3Theme(durations, darkBaseline(), lightBaseline(), ThemeMode::light, desktopContext());
        // Building a theme has a side effect: the durations given to it become the active ones,
        // besides being stored in the theme's extensions.
        QCOMPARE(activeAnimationDuration(), std::optional<AnimationDuration>(durations));
        QCOMPARE(theme.extensions.animationDuration, std::optional<AnimationDuration>(durations));
        QCOMPARE(theme.extensions.materialStandard->value, 3);
        QVERIFY(theme.extensions.iconColors && theme.extensions.textColors && theme.extensions.layoutVariant);
        // The wrapper has to report the same standard as the extension in the data it was built
        // from.
        Theme object(theme);
        QCOMPARE(object.materialStandard(), 3);
    }

    // Buttons are Material 3 stadiums; the filled one carries the primary.
    void buttons()
    {
        const ThemeData theme = createM3Theme(AnimationDuration{}, darkBaseline(), lightBaseline(), ThemeMode::light,
                                              desktopContext());
        const ColorScheme &c = lightBaseline();
        QCOMPARE(theme.filledButton.backgroundColor, c.primary);
        QCOMPARE(theme.filledButton.foregroundColor, c.onPrimary);
        QCOMPARE(theme.textButton.foregroundColor, c.primary);
        QCOMPARE(theme.outlinedButton.borderColor, c.outline);
        QCOMPARE(theme.elevatedButton.minimumHeight, 40.0);
        // A radius of 20 is half the minimum height of 40, which makes the ends full half circles.
        // If one of the two changes, the other has to follow to keep the shape.
        QCOMPARE(theme.elevatedButton.radius, 20.0);
        QCOMPARE(theme.elevatedButton.paddingLeft, 24.0);
        // A context scale of 3.0 brings the left padding from 24 down to 6, so large text does not
        // also get wide margins.
        const ThemeData large = createM3Theme(AnimationDuration{}, darkBaseline(), lightBaseline(), ThemeMode::light,
                                              ThemeBuildContext{3.0, LayoutVariant::desktop});
        QCOMPARE(large.elevatedButton.paddingLeft, 6.0);
    }
};

// Generates the main() of this test program. The moc output is included after it because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(M3ThemeTest)
#include "tst_m3_theme.moc"
