/*
 * Builds a complete Material 3 ThemeData from a dark and a light colour scheme. createM3Theme
 * first passes both schemes through withM3Fallbacks, so the optional roles can be read later
 * without testing for them. It then picks one scheme by mode for the component colours, while the
 * contrast colours draw on both. The text theme is made before the components because their styles
 * are copies of its entries. Everything is set on one local ThemeData that is returned by value;
 * the stored animation duration is the one effect outside it.
 */
#include "layouts/src/theme/m3_theme.h"

using themecolors::withAlpha;
using themecolors::withOpacity;
using themebuild::black;
using themebuild::setButtonPadding;
using themebuild::transparent;
using themebuild::white;

namespace {

void fill(QColor &role, const QColor &standIn)
{
    if (!role.isValid())
        role = standIn;
}

} // namespace

ColorScheme withM3Fallbacks(ColorScheme s)
{
    // The stand-ins the theme relies on, first.
    fill(s.onSurfaceVariant, s.onSurface);
    fill(s.onSecondaryContainer, s.onSecondary);
    fill(s.primaryContainer, s.primary);
    fill(s.onPrimaryContainer, s.onPrimary);
    fill(s.surfaceTint, s.primary);
    fill(s.surfaceContainerHighest, s.surface);
    // Two tries: when On Background is absent as well, this call changes nothing and the next one
    // supplies On Surface.
    fill(s.outlineVariant, s.onBackground);
    fill(s.outlineVariant, s.onSurface);
    // The others: each from its base role.
    fill(s.secondaryContainer, s.secondary);
    // Tertiary and On Tertiary must be filled before their containers. With only Secondary given,
    // Tertiary becomes Secondary and Tertiary Container then takes the same colour.
    fill(s.tertiary, s.secondary);
    fill(s.onTertiary, s.onSecondary);
    fill(s.tertiaryContainer, s.tertiary);
    fill(s.onTertiaryContainer, s.onTertiary);
    fill(s.errorContainer, s.error);
    fill(s.onErrorContainer, s.onError);
    fill(s.background, s.surface);
    fill(s.onBackground, s.onSurface);
    fill(s.surfaceVariant, s.surface);
    fill(s.surfaceDim, s.surface);
    fill(s.surfaceBright, s.surface);
    fill(s.surfaceContainerLowest, s.surface);
    fill(s.surfaceContainerLow, s.surface);
    fill(s.surfaceContainer, s.surface);
    fill(s.surfaceContainerHigh, s.surface);
    // On Surface Variant was filled at the top, so a scheme that has only On Surface gets that
    // colour here as well.
    fill(s.outline, s.onSurfaceVariant);
    fill(s.shadow, black);
    fill(s.scrim, black);
    fill(s.inverseSurface, s.onSurface);
    fill(s.onInverseSurface, s.surface);
    fill(s.inversePrimary, s.onPrimary);
    return s;
}

// Both schemes have the same type and the dark one comes first, so swapped arguments would compile
// without complaint.
ThemeData createM3Theme(const AnimationDuration &animationDuration, const ColorScheme &darkScheme,
                        const ColorScheme &lightScheme, ThemeMode mode, const ThemeBuildContext &context)
{
    const bool light = mode == ThemeMode::light;
    // Any variant other than mobile counts as desktop, here and in the layout extension stored at
    // the end.
    const bool desktop = context.variant != LayoutVariant::mobile;
    const ColorScheme lightRoles = withM3Fallbacks(lightScheme);
    const ColorScheme darkRoles = withM3Fallbacks(darkScheme);
    // Refers to one of the two local copies; the tint lambda below uses it too, so neither may
    // outlive this call.
    const ColorScheme &c = light ? lightRoles : darkRoles;
    const auto pick = [light](const QColor &lightValue, const QColor &darkValue) {
        return light ? lightValue : darkValue;
    };
    // The surface mixed towards the surface tint.
    const auto tint = [&c](double fraction) { return themecolors::lerp(c.surface, c.surfaceTint, fraction); };

    // Contrast colours, from both schemes.
    const TextColors textColors{lightRoles.onSurface, darkRoles.onSurface, lightRoles.onSurfaceVariant,
                                darkRoles.onSurfaceVariant};
    // Initialised by position, light before dark in each pair, so the order has to match the
    // members of IconColors. The last pair is On Surface at 38 % opacity.
    const IconColors iconColors{
        lightRoles.onSecondaryContainer, darkRoles.onSecondaryContainer,
        lightRoles.onSurface, darkRoles.onSurface,
        lightRoles.onSurfaceVariant, darkRoles.onSurfaceVariant,
        withOpacity(lightRoles.onSurface, 0.38), withOpacity(darkRoles.onSurface, 0.38),
    };
    const QColor text = pick(textColors.lightPrimary, textColors.darkPrimary);
    const QColor secondaryText = pick(textColors.lightSecondary, textColors.darkSecondary);

    ThemeData theme;

    // Text theme.
    const Typography typography = TypographyBuilder::material2021(c);
    // merge lays the family and colours of the black or white theme over the English sizes,
    // weights and spacing; apply then replaces the colour of every style with the chosen primary
    // text colour.
    TextTheme textTheme = typography.englishLike.merge(light ? typography.black : typography.white).apply(text);
    textTheme.bodyMedium = textTheme.bodyMedium.withColor(secondaryText);
    textTheme.bodySmall = textTheme.bodySmall.withColor(secondaryText);
    // Comes out of material2021 at 16. The search bar, input hint and list tile title styles below
    // are taken from this smaller version.
    textTheme.bodyLarge = textTheme.bodyLarge.withSize(14);
    theme.textTheme = textTheme;
    theme.primaryTextTheme = textTheme;

    // Changes state outside the returned theme, so merely building a theme already affects code
    // that reads the active durations.
    setActiveAnimationDuration(animationDuration);

    theme.colorScheme = c;
    theme.dividerColor = c.outlineVariant;
    theme.iconTheme = IconThemeData{24, pick(iconColors.lightIcon, iconColors.darkIcon)};

    // Top level: the Material 3 defaults for the scheme.
    theme.primaryColor = c.isDark() ? c.surface : c.primary;
    theme.primaryColorLight = c.primaryContainer;
    theme.primaryColorDark = c.onPrimaryContainer;
    theme.focusColor = withOpacity(c.onSurface, 0.12);
    theme.hoverColor = withOpacity(c.onSurface, 0.08);
    theme.disabledColor = withOpacity(c.onSurface, 0.38);
    theme.splashColor = withOpacity(c.onSurface, 0.12);
    theme.highlightColor = transparent;
    theme.shadowColor = c.shadow;
    theme.cardColor = c.surface;
    theme.scaffoldBackgroundColor = c.surface;
    theme.unselectedWidgetColor = c.onSurfaceVariant;

    // Components the application fixes.
    theme.divider = DividerThemeData{c.outlineVariant, 1, 0, 0};

    // The fractions 0.05, 0.08 and 0.11 given to tint here and below equal the shares
    // surfaceTintAt uses at elevations 1, 3 and 6. They do not follow the elevation members: the
    // card takes 0.05 with an elevation of 0.
    theme.card.color = theme.card.surfaceTintColor = tint(0.05);
    theme.card.elevation = 0;
    theme.card.radius = 16;
    theme.card.shadowColor = c.shadow;

    theme.popupMenu.color = theme.popupMenu.surfaceTintColor = tint(0.08);
    theme.popupMenu.elevation = 4;
    theme.popupMenu.radius = 4;
    theme.popupMenu.shadowColor = c.shadow;

    theme.pageTransition = desktop ? QStringLiteral("zoom") : QStringLiteral("fadeForwards");

    FloatingActionButtonThemeData &fab = theme.floatingActionButton;
    fab.foregroundColor = c.onPrimaryContainer;
    fab.backgroundColor = c.primaryContainer;
    fab.elevation = 6;
    fab.focusElevation = 6;
    fab.hoverElevation = 8;
    fab.highlightElevation = 6;
    fab.iconSize = 24;
    fab.size = 56;
    fab.smallSize = 40;
    fab.largeSize = 96;
    fab.extendedHeight = 56;
    fab.extendedIconLabelSpacing = 8;
    fab.extendedPaddingStart = 16;
    fab.extendedPaddingEnd = 20;
    fab.extendedTextStyle = textTheme.labelLarge;

    NavigationBarThemeData &navigation = theme.navigationBar;
    navigation.backgroundColor = navigation.surfaceTintColor = tint(0.08);
    navigation.elevation = 0;
    navigation.labelStyle = textTheme.labelMedium;
    navigation.selectedItemColor = c.onSurface;
    navigation.unselectedItemColor = c.onSurfaceVariant;
    navigation.selectedIconColor = c.onSecondaryContainer;
    navigation.unselectedIconColor = c.onSurfaceVariant;
    // The bottom navigation bar gets a copy, so the navigation settings must be finished by this
    // point; later changes would reach only navigationBar.
    theme.bottomNavigationBar = navigation;

    ScrollbarThemeData &scrollbar = theme.scrollbar;
    scrollbar.thumbAlwaysVisible = true;
    scrollbar.thickness = 8;
    scrollbar.radius = 0;
    // Alphas are out of 255: 0x8A is 138, about 54 %, for the active thumb, and 0x42 is 66, about
    // 26 %, for the idle thumb in light mode.
    scrollbar.thumbActiveColor = pick(withAlpha(black, 0x8A), withAlpha(white, 0x8A));
    scrollbar.thumbColor = pick(withAlpha(black, 0x42), withAlpha(white, 0x3D));
    scrollbar.trackColor = scrollbar.trackBorderColor = pick(withAlpha(black, 0x1F), withAlpha(white, 0x3D));
    scrollbar.crossAxisMargin = 0;
    scrollbar.minThumbLength = 96;

    SurfaceThemeData &dialog = theme.dialog;
    dialog.color = tint(0.11);
    dialog.elevation = 0;
    dialog.shadowColor = transparent;
    dialog.radius = 28;
    dialog.titleStyle = textTheme.headlineSmall.withColor(text);
    dialog.contentStyle = textTheme.bodyMedium.withColor(secondaryText);
    dialog.actionsPadding = 8;

    AppBarThemeData &appBar = theme.appBar;
    appBar.backgroundColor = c.surface;
    appBar.surfaceTintColor = c.surfaceTint;
    appBar.foregroundColor = text;
    appBar.elevation = 0;
    appBar.shadowColor = transparent;
    appBar.iconSize = appBar.actionsIconSize = 24;
    appBar.iconColor = pick(iconColors.lightAppBarIcon, iconColors.darkAppBarIcon);
    appBar.actionsIconColor = pick(iconColors.lightAppBarActionIcon, iconColors.darkAppBarActionIcon);
    appBar.statusBarColor = transparent;
    appBar.statusBarDarkIcons = light;

    theme.bottomAppBar = BottomAppBarThemeData{tint(0.08), transparent, 0, transparent};

    SearchBarThemeData &searchBar = theme.searchBar;
    searchBar.elevation = 4;
    searchBar.backgroundColor = tint(0.11);
    searchBar.shadowColor = searchBar.surfaceTintColor = searchBar.overlayColor = transparent;
    searchBar.radius = 28;
    searchBar.textStyle = textTheme.bodyLarge.withColor(c.onSurface);
    searchBar.hintStyle = textTheme.bodyLarge.withColor(c.onSurfaceVariant);

    // The two picks mirror each other, so the pair is always one black and one white, swapped
    // between the modes. On mobile the member keeps its default value.
    if (desktop)
        theme.tooltip = TooltipThemeData{true, 12, pick(white, black), pick(black, white), 4, 36, true, 0};

    InputDecorationThemeData &input = theme.inputDecoration;
    input.underline = desktop;
    input.radius = 4;
    input.lineColor = c.onSurfaceVariant;
    input.focusedLineColor = c.primary;
    input.lineWidth = 1.8;
    input.hintStyle = textTheme.bodyLarge.withColor(c.onSurfaceVariant);
    input.errorLineHeight = 0.01;
    if (desktop) {
        input.contentPadding = 12;
        input.suffixIconColor = c.onSurfaceVariant;
        input.filled = true;
        input.fillColor = c.surfaceContainerHighest;
    }

    // Chips lie flat; the rest is the Material 3 chip.
    ChipThemeData &chip = theme.chip;
    chip.backgroundColor = transparent;
    chip.deleteIconColor = c.onSurfaceVariant;
    chip.disabledColor = withOpacity(c.onSurface, 0.12);
    chip.selectedColor = c.secondaryContainer;
    chip.secondarySelectedColor = c.secondaryContainer;
    chip.shadowColor = c.shadow;
    chip.showCheckmark = true;
    chip.padding = 8;
    chip.labelStyle = textTheme.labelLarge.withColor(c.onSurfaceVariant);
    chip.secondaryLabelStyle = textTheme.labelLarge.withColor(c.onSecondaryContainer);
    chip.elevation = chip.pressElevation = 0;
    chip.stadium = false;
    chip.borderWidth = 1;

    // Everything else: the Material 3 defaults for the scheme. Buttons are
    // stadiums 40 high.
    ButtonThemeData base;
    // The text, elevated and outlined buttons start as copies of this base, and the filled one as
    // a copy of the elevated, so a change here can reach all four. The radius of 20 is half the
    // minimum height of 40, which gives the stadium ends.
    base.textStyle = textTheme.labelLarge;
    base.minimumWidth = 64;
    base.minimumHeight = 40;
    base.radius = 20;
    base.disabledForegroundColor = withOpacity(c.onSurface, 0.38);
    base.backgroundColor = base.disabledBackgroundColor = transparent;
    base.foregroundColor = c.primary;
    base.hoverOverlayColor = withOpacity(c.primary, 0.08);
    base.pressedOverlayColor = withOpacity(c.primary, 0.12);
    base.shadowColor = c.shadow;
    const qreal f = context.textScaleFactor;

    ButtonThemeData textButton = base;
    // At a text scale of 1.5 the result lies halfway between the first two paddings: 10 left and
    // right, 6 top and bottom.
    setButtonPadding(textButton, scaledPadding({12, 8, 12, 8}, {8, 4, 8, 4}, {4, 4, 4, 4}, f));
    theme.textButton = textButton;

    ButtonThemeData elevated = base;
    elevated.backgroundColor = tint(0.05);
    elevated.disabledBackgroundColor = withOpacity(c.onSurface, 0.12);
    elevated.elevation = 1;
    elevated.hoverElevation = 3;
    elevated.focusElevation = 1;
    elevated.pressedElevation = 1;
    elevated.disabledElevation = 0;
    // The sides are 24 at scale 1, 12 at 2 and 6 at 3, so 18 at 1.5. This has to come before the
    // filled button copies the elevated one.
    setButtonPadding(elevated, scaledPadding({24, 0, 24, 0}, {12, 0, 12, 0}, {6, 0, 6, 0}, f));
    theme.elevatedButton = elevated;

    // Starting from the elevated button brings along its padding, its disabled background and its
    // disabled elevation of 0; the lines below replace the colours and the other elevations.
    ButtonThemeData filled = elevated;
    filled.backgroundColor = c.primary;
    filled.foregroundColor = c.onPrimary;
    filled.hoverOverlayColor = withOpacity(c.onPrimary, 0.08);
    filled.pressedOverlayColor = withOpacity(c.onPrimary, 0.12);
    filled.elevation = 0;
    filled.hoverElevation = 1;
    filled.focusElevation = 0;
    filled.pressedElevation = 0;
    theme.filledButton = filled;

    ButtonThemeData outlined = base;
    outlined.borderColor = c.outline;
    outlined.borderWidth = 1;
    setButtonPadding(outlined, scaledPadding({24, 0, 24, 0}, {12, 0, 12, 0}, {6, 0, 6, 0}, f));
    theme.outlinedButton = outlined;

    theme.textSelection = TextSelectionThemeData{c.primary, withOpacity(c.primary, 0.40), c.primary};
    theme.progressIndicator = ProgressIndicatorThemeData{c.primary, c.surfaceVariant, transparent};
    theme.dataTable = DataTableThemeData{56, textTheme.titleSmall.withColor(c.onSurface), 48,
                                         textTheme.bodyMedium.withColor(c.onSurface)};

    // Shared by the radio and the checkbox, whose initialisers differ only in the third value: On
    // Surface Variant against transparent.
    const QColor stateOverlayFocus = withOpacity(c.onSurface, 0.12);
    const QColor stateOverlayHover = withOpacity(c.onSurface, 0.08);
    theme.radio = ToggleThemeData{withOpacity(c.onSurface, 0.38), c.primary, c.onSurfaceVariant, 31,
                                  stateOverlayFocus, stateOverlayHover};
    theme.checkbox = ToggleThemeData{withOpacity(c.onSurface, 0.38), c.primary, transparent, 31,
                                     stateOverlayFocus, stateOverlayHover};

    ListTileThemeData &listTile = theme.listTile;
    listTile.selectedColor = c.primary;
    listTile.iconColor = c.onSurfaceVariant;
    listTile.titleStyle = textTheme.bodyLarge.withColor(c.onSurface);
    listTile.subtitleStyle = textTheme.bodyMedium.withColor(c.onSurfaceVariant);
    listTile.leadingAndTrailingStyle = textTheme.labelSmall.withColor(c.onSurfaceVariant);
    listTile.horizontalPadding = 16;
    listTile.tileColor = transparent;
    listTile.minVerticalPadding = 8;
    listTile.minLeadingWidth = 24;

    theme.tabBar = TabBarThemeData{c.outlineVariant, 1, c.primary, c.onSurfaceVariant};

    theme.bottomSheet.color = tint(0.05);
    theme.bottomSheet.elevation = 1;
    theme.bottomSheet.radius = 28;
    theme.bottomSheet.shadowColor = transparent;

    theme.snackBar = SnackBarThemeData{c.inverseSurface, c.inversePrimary};

    // The icon and text colours hold the light and dark values alike, whichever mode was built.
    // The layout variant is reduced to desktop or mobile.
    theme.extensions = ThemeExtensions{
        iconColors,
        textColors,
        animationDuration,
        materialStandard3(),
        LayoutVariantThemeExtension{desktop ? LayoutVariant::desktop : LayoutVariant::mobile},
    };
    return theme;
}
