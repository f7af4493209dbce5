/*
 * Blends two themes field by field into a third, and builds the Theme object together with the two
 * getters that turn optional extensions into plain ints. One t drives the whole blend: nested
 * records go to their own lerp, and single colours go to themecolors::lerp. Neither source theme
 * is changed. The result is a plain ThemeData, so it has to be wrapped in a new Theme before QML
 * can read it.
 */
#include "layouts/src/theme/theme.h"

ThemeData ThemeData::lerp(const ThemeData &other, double t) const
{
    // Starts from defaults, so a field added to ThemeData but not listed here would lose its value
    // in a blend, even at t 0 or 1.
    ThemeData result;
    result.colorScheme = colorScheme.lerp(other.colorScheme, t);
    result.textTheme = textTheme.lerp(other.textTheme, t);
    result.primaryTextTheme = primaryTextTheme.lerp(other.primaryTextTheme, t);
    // The qualified name is needed: inside this method a plain lerp would find the member
    // function, which hides the colour one.
    result.primaryColor = themecolors::lerp(primaryColor, other.primaryColor, t);
    result.primaryColorLight = themecolors::lerp(primaryColorLight, other.primaryColorLight, t);
    result.primaryColorDark = themecolors::lerp(primaryColorDark, other.primaryColorDark, t);
    result.dividerColor = themecolors::lerp(dividerColor, other.dividerColor, t);
    result.focusColor = themecolors::lerp(focusColor, other.focusColor, t);
    result.hoverColor = themecolors::lerp(hoverColor, other.hoverColor, t);
    result.disabledColor = themecolors::lerp(disabledColor, other.disabledColor, t);
    result.splashColor = themecolors::lerp(splashColor, other.splashColor, t);
    result.highlightColor = themecolors::lerp(highlightColor, other.highlightColor, t);
    result.shadowColor = themecolors::lerp(shadowColor, other.shadowColor, t);
    result.cardColor = themecolors::lerp(cardColor, other.cardColor, t);
    result.scaffoldBackgroundColor = themecolors::lerp(scaffoldBackgroundColor, other.scaffoldBackgroundColor, t);
    result.unselectedWidgetColor = themecolors::lerp(unselectedWidgetColor, other.unselectedWidgetColor, t);
    result.iconTheme = iconTheme.lerp(other.iconTheme, t);
    result.appBar = appBar.lerp(other.appBar, t);
    result.bottomAppBar = bottomAppBar.lerp(other.bottomAppBar, t);
    result.card = card.lerp(other.card, t);
    result.popupMenu = popupMenu.lerp(other.popupMenu, t);
    result.dialog = dialog.lerp(other.dialog, t);
    result.bottomSheet = bottomSheet.lerp(other.bottomSheet, t);
    result.scrollbar = scrollbar.lerp(other.scrollbar, t);
    result.tooltip = tooltip.lerp(other.tooltip, t);
    result.inputDecoration = inputDecoration.lerp(other.inputDecoration, t);
    result.textButton = textButton.lerp(other.textButton, t);
    result.elevatedButton = elevatedButton.lerp(other.elevatedButton, t);
    result.filledButton = filledButton.lerp(other.filledButton, t);
    result.outlinedButton = outlinedButton.lerp(other.outlinedButton, t);
    result.floatingActionButton = floatingActionButton.lerp(other.floatingActionButton, t);
    result.textSelection = textSelection.lerp(other.textSelection, t);
    result.progressIndicator = progressIndicator.lerp(other.progressIndicator, t);
    result.dataTable = dataTable.lerp(other.dataTable, t);
    result.divider = divider.lerp(other.divider, t);
    result.radio = radio.lerp(other.radio, t);
    result.checkbox = checkbox.lerp(other.checkbox, t);
    result.listTile = listTile.lerp(other.listTile, t);
    result.tabBar = tabBar.lerp(other.tabBar, t);
    result.bottomNavigationBar = bottomNavigationBar.lerp(other.bottomNavigationBar, t);
    result.navigationBar = navigationBar.lerp(other.navigationBar, t);
    result.chip = chip.lerp(other.chip, t);
    result.snackBar = snackBar.lerp(other.snackBar, t);
    result.searchBar = searchBar.lerp(other.searchBar, t);
    // A name has no halfway value, so it switches whole: t 0.49 keeps this theme's transition, t
    // 0.5 already takes the other's.
    result.pageTransition = t < 0.5 ? pageTransition : other.pageTransition;
    result.extensions = extensions.lerp(other.extensions, t);
    return result;
}

// Taking the data by value and moving it in spares a copy when the caller passes a temporary, such
// as the result of lerp().
Theme::Theme(ThemeData data, QObject *parent)
    : QObject(parent)
    , m_data(std::move(data))
{
}

int Theme::materialStandard() const
{
    // The extension is tested before it is read, since an absent one has no value to give.
    return m_data.extensions.materialStandard ? m_data.extensions.materialStandard->value : 0;
}

int Theme::layoutVariant() const
{
    // An absent variant reads as -1, which counts as true in a QML condition, so compare with -1
    // explicitly.
    return m_data.extensions.layoutVariant ? int(m_data.extensions.layoutVariant->variant) : -1;
}
