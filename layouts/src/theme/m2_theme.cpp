/*
 * Builds a complete theme from one seed colour, the theme mode and the platform context.
 * createM2Theme first settles a small palette of contrast colours, then the text theme and the
 * colour scheme, and the component themes after that draw on all three, so the order of these
 * stages matters. The context supplies the text scale, which sets the button padding, and the
 * layout variant, which selects between desktop and mobile values. The small helpers at the top do
 * the blending and the padding interpolation.
 */
#include "layouts/src/theme/m2_theme.h"

#include <QGuiApplication>
#include <QMarginsF>

using themecolors::withAlpha;
using themecolors::withOpacity;
using themebuild::black;
using themebuild::setButtonPadding;
using themebuild::transparent;
using themebuild::white;

namespace {

// Takes 0xAARRGGBB.
QColor argb(quint32 value)
{
    // fromRgba keeps the alpha byte, whereas the QColor constructor taking a QRgb ignores it and
    // yields an opaque colour. Values such as 0x40CCCCCC (alpha 64 of 255, about 25%) depend on
    // this.
    return QColor::fromRgba(value);
}

// The first colour is the base and t the share of the second, so swapping the two turns a
// near-white into a near-black.
QColor mixColors(const QColor &from, const QColor &to, double t)
{
    return themecolors::lerp(from, to, t);
}

// Does not clamp t: a value outside 0 to 1 would extrapolate. scaledPadding only passes fractions
// between 0 and 1.
qreal lerpReal(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

} // namespace

// Spreads the margins over the four separate fields of the button theme. Braced margins in the
// calls below read left, top, right, bottom.
void themebuild::setButtonPadding(ButtonThemeData &button, const QMarginsF &padding)
{
    button.paddingLeft = padding.left();
    button.paddingTop = padding.top();
    button.paddingRight = padding.right();
    button.paddingBottom = padding.bottom();
}

// A snapshot of the application font and the platform. A later font change does not reach a
// context already made, so the theme has to be built again from a new one.
ThemeBuildContext ThemeBuildContext::current()
{
    // pointSizeF is -1 for a font set in pixels, which is why its sign selects the branch below.
    const QFont font = QGuiApplication::font();
    // A font given in pixels counts 96 dpi: 10 points are 13.33 pixels.
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    // A scale of 1 stands for a 10 point font: 15 points give 1.5, and 16 pixels count as 12
    // points and give 1.2. Without a usable size in either unit the scale falls back to 1.
    return ThemeBuildContext{points > 0 ? points / 10.0 : 1.0, platformLayoutVariant()};
}

// Padding for the text scale f, where one, two and three are the margins at scales 1, 2 and 3 and
// the values between are interpolated linearly. With the text button's margins, f 1.5 lies halfway
// between {8, 8, 8, 8} and {8, 0, 8, 0} and gives {8, 4, 8, 4}.
QMarginsF scaledPadding(const QMarginsF &one, const QMarginsF &two, const QMarginsF &three, qreal f)
{
    const auto between = [](const QMarginsF &a, const QMarginsF &b, qreal t) {
        return QMarginsF(lerpReal(a.left(), b.left(), t), lerpReal(a.top(), b.top(), t), lerpReal(a.right(), b.right(), t),
                         lerpReal(a.bottom(), b.bottom(), t));
    };
    // Scales below 1 keep the first margins instead of extrapolating beyond them.
    if (f <= 1)
        return one;
    // The bounds join without a jump: f 2 skips this branch and enters the next with a fraction of
    // 0, which yields exactly the second margins.
    if (f < 2)
        return between(one, two, f - 1);
    if (f < 3)
        return between(two, three, f - 2);
    // Held from scale 3 upwards.
    return three;
}

// Builds the theme in one pass from its arguments, apart from the call to
// setActiveAnimationDuration, which acts outside the returned value.
ThemeData createM2Theme(const QColor &seed, const ThemeBuildContext &context, ThemeMode mode,
                        const AnimationDuration &animationDuration)
{
    // Any mode other than light builds the dark colours, system included, so a caller that wants
    // to follow the desktop has to resolve system to light or dark beforehand.
    const bool light = mode == ThemeMode::light;
    // Tablet counts as desktop throughout, and is also recorded as desktop in the extensions at
    // the end.
    const bool desktop = context.variant != LayoutVariant::mobile;
    // Both arguments are evaluated before the choice, so they must be valid to compute in either
    // mode.
    const auto pick = [light](const QColor &lightValue, const QColor &darkValue) {
        return light ? lightValue : darkValue;
    };

    // Contrast colours.
    const TextColors textColors = desktop
        ? TextColors{black, white, withOpacity(black, 0.87), withOpacity(white, 0.87)}
        : TextColors{withOpacity(black, 0.87), white, withOpacity(black, 0.54), withOpacity(white, 0.87)};
    // Filled by position, so the order has to follow the declaration of IconColors; swapped
    // entries of the same type would still compile.
    const IconColors iconColors{
        withOpacity(black, 0.54), withOpacity(white, 0.54), withOpacity(black, 0.70), white,
        withOpacity(black, 0.70), white, withOpacity(black, 0.38), withOpacity(white, 0.38),
    };
    const QColor text = pick(textColors.lightPrimary, textColors.darkPrimary);
    const QColor secondaryText = pick(textColors.lightSecondary, textColors.darkSecondary);

    // Derived colours.
    const bool lightSeed = themecolors::relativeLuminance(seed) > 0.7;
    // The contrast colour follows the seed, not the mode: a bright seed gets black on top even in
    // the dark theme. A luminance of exactly 0.7 still gets white.
    const QColor onSeed = lightSeed ? black : white;
    // A mixed solid grey, while the line, focus and hover colours below are translucent and take
    // on some of what lies beneath them.
    const QColor hint = pick(mixColors(white, black, 0.54), mixColors(black, white, 0.54));
    const QColor bar = light ? white : (desktop ? argb(0xFF272727) : argb(0xFF202020));
    // withAlpha takes a byte and withOpacity a fraction: 0x1F is 31 of 255, about 12%.
    const QColor line = pick(withAlpha(black, 0x1F), withAlpha(white, 0x1F));
    const QColor focus = pick(withOpacity(black, 0.12), withOpacity(white, 0.12));
    const QColor hover = pick(withOpacity(black, 0.04), withOpacity(white, 0.04));
    const QColor disabled = pick(withOpacity(black, 0.38), withOpacity(white, 0.38));
    const QColor unselected = pick(withAlpha(black, 0x8A), withAlpha(white, 0xB3));
    const QColor surface = pick(white, argb(0xFF222222));

    ThemeData theme;

    // Text theme.
    const Typography typography = TypographyBuilder::material2014();
    TextTheme textTheme = typography.englishLike.merge(light ? typography.black : typography.white).apply(text);
    // Follows apply(text), so that the primary text colour given there does not replace the
    // secondary one on these two styles.
    textTheme.bodyMedium = textTheme.bodyMedium.withColor(secondaryText);
    textTheme.bodySmall = textTheme.bodySmall.withColor(secondaryText);
    // The heavier desktop weight is shared by the headlines and the larger and smaller titles;
    // titleMedium is raised on desktop only.
    const int strong = desktop ? 600 : 500;
    textTheme.displayLarge = textTheme.displayLarge.withWeight(400);
    textTheme.headlineLarge = textTheme.headlineLarge.withWeight(strong);
    textTheme.headlineSmall = textTheme.headlineSmall.withWeight(strong);
    textTheme.titleLarge = textTheme.titleLarge.withWeight(strong);
    textTheme.titleSmall = textTheme.titleSmall.withWeight(strong);
    if (desktop)
        textTheme.titleMedium = textTheme.titleMedium.withWeight(600);
    textTheme.bodyLarge = textTheme.bodyLarge.withWeight(400);
    textTheme.labelLarge = textTheme.labelLarge.withLetterSpacing(desktop ? 1.0 : 0.0);
    // The component themes below read textTheme too, so adjustments to the styles belong above
    // this point to reach both them and the theme.
    theme.textTheme = textTheme;
    theme.primaryTextTheme = textTheme;

    // Colour scheme: every accent role is the seed.
    ColorScheme &scheme = theme.colorScheme;
    // scheme refers into theme, so these assignments fill the result directly. The component
    // sections later read onSurface and secondary back from it.
    scheme.brightness = light ? themecolors::Brightness::light : themecolors::Brightness::dark;
    scheme.primary = scheme.secondary = scheme.tertiary = seed;
    scheme.onPrimary = scheme.onSecondary = scheme.onTertiary = onSeed;
    scheme.error = argb(0xFFC62828);
    scheme.onError = white;
    scheme.surface = surface;
    scheme.onSurface = text;
    scheme.primaryContainer = pick(mixColors(white, black, 0.04), mixColors(black, white, 0.04));
    // The container mixes with the colours swapped, so near-black stands on near-white in the
    // light theme and the reverse in the dark one.
    scheme.onPrimaryContainer = pick(mixColors(black, white, 0.04), mixColors(white, black, 0.04));
    scheme.secondaryContainer = surface;
    scheme.onSecondaryContainer = secondaryText;
    scheme.surfaceContainerLow = surface;
    scheme.surfaceContainer = scheme.surfaceContainerHigh = pick(white, mixColors(black, white, 0.12));
    scheme.surfaceContainerHighest = pick(white, mixColors(black, white, 0.14));
    scheme.onSurfaceVariant = hint;
    scheme.outlineVariant = line;
    scheme.shadow = black;
    scheme.surfaceTint = transparent;
    // Roles the table leaves open take their usual stand-ins.
    scheme.tertiaryContainer = seed;
    scheme.onTertiaryContainer = onSeed;
    scheme.errorContainer = scheme.error;
    scheme.onErrorContainer = scheme.onError;
    scheme.background = surface;
    scheme.onBackground = text;
    // Needs surfaceContainerHighest from above; moved before it, this would copy an invalid
    // colour.
    scheme.surfaceVariant = scheme.surfaceContainerHighest;
    scheme.surfaceDim = scheme.surfaceBright = scheme.surfaceContainerLowest = surface;
    scheme.outline = text;
    scheme.scrim = black;
    scheme.inverseSurface = text;
    scheme.onInverseSurface = surface;
    scheme.inversePrimary = onSeed;

    // Building a theme therefore has an effect even if the result is thrown away. The same
    // duration is also stored in the extensions below.
    setActiveAnimationDuration(animationDuration);

    // Top level.
    theme.primaryColor = seed;
    // These two depend on neither the seed nor the mode, unlike primaryColor.
    theme.primaryColorLight = mixColors(white, black, 0.04);
    theme.primaryColorDark = mixColors(black, white, 0.04);
    theme.dividerColor = line;
    theme.focusColor = focus;
    theme.hoverColor = hover;
    theme.disabledColor = disabled;
    theme.splashColor = argb(0x40CCCCCC);
    // Desktop highlights at 0x66 (40%) in light and 0x40 (25%) in dark; mobile shows none.
    theme.highlightColor = desktop ? pick(argb(0x66BCBCBC), argb(0x40CCCCCC)) : transparent;
    theme.shadowColor = black;
    theme.cardColor = surface;
    theme.scaffoldBackgroundColor = pick(white, black);
    theme.unselectedWidgetColor = unselected;
    theme.iconTheme = IconThemeData{24, pick(iconColors.lightIcon, iconColors.darkIcon)};

    // Buttons.
    ButtonThemeData base;
    // The part all button kinds share. Each kind starts as a copy, so a change to base has to come
    // before the copies are taken.
    base.textStyle = textTheme.labelLarge;
    base.minimumWidth = 64;
    base.minimumHeight = 36;
    base.radius = 4;
    const qreal f = context.textScaleFactor;

    ButtonThemeData textButton = base;
    textButton.backgroundColor = transparent;
    textButton.disabledBackgroundColor = transparent;
    textButton.foregroundColor = seed;
    textButton.disabledForegroundColor = withOpacity(scheme.onSurface, 0.38);
    textButton.hoverOverlayColor = withOpacity(seed, 0.04);
    textButton.pressedOverlayColor = withOpacity(seed, 0.12);
    textButton.shadowColor = transparent;
    // Vertical padding exists only at small scales and is gone from scale 2 on.
    setButtonPadding(textButton, scaledPadding({8, 8, 8, 8}, {8, 0, 8, 0}, {4, 0, 4, 0}, f));
    theme.textButton = textButton;

    ButtonThemeData elevated = base;
    elevated.backgroundColor = seed;
    elevated.disabledBackgroundColor = withOpacity(scheme.onSurface, 0.12);
    elevated.foregroundColor = onSeed;
    elevated.disabledForegroundColor = withOpacity(scheme.onSurface, 0.38);
    elevated.hoverOverlayColor = withOpacity(onSeed, 0.08);
    elevated.pressedOverlayColor = withOpacity(onSeed, 0.24);
    elevated.shadowColor = black;
    elevated.elevation = 2;
    elevated.hoverElevation = 4;
    elevated.focusElevation = 4;
    elevated.pressedElevation = 8;
    elevated.disabledElevation = 0;
    // The sides narrow as the text grows: 16 at scale 1, 12 at 1.5, 8 at 2, 6 at 2.5 and 4 from 3
    // on.
    setButtonPadding(elevated, scaledPadding({16, 0, 16, 0}, {8, 0, 8, 0}, {4, 0, 4, 0}, f));
    theme.elevatedButton = elevated;
    // Filled buttons are the same as elevated ones, shadow and elevations included.
    theme.filledButton = elevated;

    // Copied after the text button is complete, so it takes over its colours and scaled padding
    // and only adds a border.
    ButtonThemeData outlined = textButton;
    outlined.borderColor = withOpacity(text, 0.12);
    outlined.borderWidth = 1;
    theme.outlinedButton = outlined;

    // Other components.
    FloatingActionButtonThemeData &fab = theme.floatingActionButton;
    fab.foregroundColor = onSeed;
    fab.backgroundColor = seed;
    fab.elevation = 6;
    fab.focusElevation = 6;
    fab.hoverElevation = 8;
    fab.highlightElevation = 12;
    fab.iconSize = 24;
    fab.size = 56;
    fab.smallSize = 40;
    fab.largeSize = 96;
    fab.extendedHeight = 48;
    fab.extendedIconLabelSpacing = 8;
    fab.extendedPaddingStart = 16;
    fab.extendedPaddingEnd = 20;
    // Replaces the label spacing chosen above (1.0 on desktop, 0 on mobile) with a wider one on
    // both.
    fab.extendedTextStyle = textTheme.labelLarge.withLetterSpacing(1.2);

    theme.textSelection = TextSelectionThemeData{desktop ? pick(black, white) : seed, withOpacity(seed, 0.20), seed};
    theme.progressIndicator = ProgressIndicatorThemeData{seed, withOpacity(seed, 0.20), transparent};
    theme.dataTable = DataTableThemeData{48, textTheme.titleSmall, 48, textTheme.bodyLarge};

    theme.card.color = surface;
    theme.card.elevation = 4;
    theme.card.radius = 4;
    theme.card.shadowColor = black;

    theme.popupMenu.color = theme.popupMenu.surfaceTintColor = pick(white, argb(0xFF282828));
    theme.popupMenu.elevation = 4;
    theme.popupMenu.radius = 4;
    theme.popupMenu.shadowColor = black;

    AppBarThemeData &appBar = theme.appBar;
    appBar.backgroundColor = appBar.surfaceTintColor = bar;
    appBar.foregroundColor = text;
    appBar.elevation = 4;
    appBar.shadowColor = black;
    appBar.iconSize = appBar.actionsIconSize = 24;
    appBar.iconColor = pick(iconColors.lightAppBarIcon, iconColors.darkAppBarIcon);
    appBar.actionsIconColor = pick(iconColors.lightAppBarActionIcon, iconColors.darkAppBarActionIcon);
    appBar.statusBarColor = pick(withOpacity(white, 0.12), withOpacity(black, 0.12));
    // The bar is white in the light theme, so the status icons over it have to be dark there.
    appBar.statusBarDarkIcons = light;

    theme.bottomAppBar = BottomAppBarThemeData{bar, bar, 8, black};

    SearchBarThemeData &searchBar = theme.searchBar;
    searchBar.backgroundColor = searchBar.surfaceTintColor = bar;
    searchBar.elevation = 4;
    searchBar.shadowColor = black;
    searchBar.overlayColor = transparent;
    searchBar.radius = 4;
    searchBar.textStyle = textTheme.bodyLarge.withColor(text);
    searchBar.hintStyle = textTheme.bodyLarge.withColor(hint);

    theme.pageTransition = desktop ? QStringLiteral("zoom") : QStringLiteral("fadeForwards");
    theme.divider = DividerThemeData{line, 1, 0, 0};
    // Radio and checkbox differ only in the third value, which is transparent for the checkbox.
    theme.radio = ToggleThemeData{disabled, scheme.secondary, unselected, 31, focus, hover};
    theme.checkbox = ToggleThemeData{disabled, scheme.secondary, transparent, 31, focus, hover};

    ListTileThemeData &listTile = theme.listTile;
    listTile.selectedColor = seed;
    listTile.iconColor = pick(iconColors.lightIcon, iconColors.darkIcon);
    // Desktop titleMedium carries weight 600 from the text theme, so the weight is set back to 400
    // here along with the smaller size.
    listTile.titleStyle = desktop ? textTheme.titleMedium.withSize(14).withWeight(400) : textTheme.titleMedium;
    listTile.subtitleStyle = listTile.leadingAndTrailingStyle = textTheme.bodyMedium;
    listTile.horizontalPadding = 16;
    listTile.tileColor = transparent;
    listTile.minVerticalPadding = 4;
    listTile.minLeadingWidth = 40;

    SurfaceThemeData &dialog = theme.dialog;
    dialog.color = pick(white, argb(0xFF202020));
    dialog.elevation = 24;
    dialog.shadowColor = black;
    dialog.radius = 4;
    dialog.titleStyle = textTheme.titleLarge.withColor(text);
    dialog.contentStyle = textTheme.bodyMedium.withColor(secondaryText);
    dialog.actionsPadding = 8;

    theme.bottomSheet.color = pick(white, argb(0xFF202020));
    theme.bottomSheet.elevation = 24;
    theme.bottomSheet.radius = 0;
    theme.bottomSheet.shadowColor = black;

    ScrollbarThemeData &scrollbar = theme.scrollbar;
    scrollbar.thumbAlwaysVisible = true;
    scrollbar.thickness = 8;
    scrollbar.radius = 0;
    // The thumb gains opacity when active: in the light theme from 0x42 (about 26%) to 0x8A (about
    // 54%).
    scrollbar.thumbActiveColor = pick(withAlpha(black, 0x8A), withAlpha(white, 0x8A));
    scrollbar.thumbColor = pick(withAlpha(black, 0x42), withAlpha(white, 0x3D));
    scrollbar.trackColor = scrollbar.trackBorderColor = pick(withAlpha(black, 0x1F), withAlpha(white, 0x3D));
    scrollbar.crossAxisMargin = 0;
    scrollbar.minThumbLength = 96;

    // On mobile the tooltip theme stays as ThemeData initialises it.
    if (desktop)
        theme.tooltip = TooltipThemeData{true, 12, pick(white, black), pick(black, white), 4, 36, true, 0};

    theme.tabBar = TabBarThemeData{line, 1, seed, secondaryText};

    NavigationBarThemeData &navigation = theme.bottomNavigationBar;
    navigation.backgroundColor = seed;
    // The bar is painted in the seed, so its items take their contrast from lightSeed and not from
    // the theme mode.
    navigation.selectedItemColor = navigation.selectedIconColor = withOpacity(lightSeed ? black : white, 0.87);
    navigation.unselectedItemColor = navigation.unselectedIconColor = withOpacity(lightSeed ? black : white, 0.54);

    // One base with varying alpha sets the chip states apart: 0x0C (about 5%) disabled, 0x1F (12%)
    // at rest, 0x3D (24%) selected and 0xDE (87%) for the label.
    const QColor chipBase = pick(black, white);
    ChipThemeData &chip = theme.chip;
    chip.backgroundColor = withAlpha(chipBase, 0x1F);
    chip.deleteIconColor = withAlpha(chipBase, 0xDE);
    chip.disabledColor = withAlpha(chipBase, 0x0C);
    chip.selectedColor = withAlpha(chipBase, 0x3D);
    chip.secondarySelectedColor = withAlpha(seed, 0x3D);
    chip.shadowColor = black;
    chip.showCheckmark = true;
    chip.padding = 4;
    chip.labelStyle = textTheme.bodyLarge.withColor(withAlpha(chipBase, 0xDE));
    chip.secondaryLabelStyle = textTheme.bodyLarge.withColor(withAlpha(seed, 0xDE));
    chip.elevation = chip.pressElevation = 0;
    chip.stadium = true;
    chip.borderWidth = 0;

    InputDecorationThemeData &input = theme.inputDecoration;
    input.underline = desktop;
    input.radius = 4;
    input.lineColor = hint;
    input.focusedLineColor = seed;
    input.lineWidth = 1.8;
    input.hintStyle = textTheme.bodyLarge.withColor(hint);
    input.errorLineHeight = 0.01;
    // The filled look is for desktop only; mobile leaves these fields untouched.
    if (desktop) {
        input.contentPadding = 12;
        input.suffixIconColor = hint;
        input.filled = true;
        // The alpha 0x0A is about 4%, so the fill only slightly darkens or lightens the surface
        // under the field.
        input.fillColor = pick(argb(0x0A000000), argb(0x0AFFFFFF));
    }

    theme.snackBar = SnackBarThemeData{pick(white, argb(0xFF282828)), seed};

    // Carries the inputs and palettes that widgets may need besides the theme fields, again filled
    // by position.
    theme.extensions = ThemeExtensions{
        iconColors,
        textColors,
        animationDuration,
        materialStandard2(),
        LayoutVariantThemeExtension{desktop ? LayoutVariant::desktop : LayoutVariant::mobile},
    };
    return theme;
}
