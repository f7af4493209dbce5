/*
 * Blends each component's theme record with its counterpart from another theme, which is how a
 * whole theme can change gradually. ThemeData::lerp calls these methods with one shared t, and
 * each builds a fresh record by passing its fields in pairs to a mix helper. The field's declared
 * type picks the overload: real numbers, colours and text styles pass through in-between values,
 * while ints and bools jump at t 0.5. Each method starts from a default record, so a field missing
 * from its list would come out as the default, whatever the two themes hold.
 */
#include "layouts/src/theme/theme_components.h"

namespace {

// Linear: from 4 to 8 at t 0.25 gives 4 + 4 * 0.25 = 5. t is not clamped, so a value outside 0 to
// 1 overshoots: t 1.5 gives 10. Sizes could then turn negative, so callers should keep t in range.
qreal mix(qreal a, qreal b, double t) { return a + (b - a) * t; }
int mix(int a, int b, double t) { return t < 0.5 ? a : b; }
// At exactly 0.5 the second value wins, as in the int overload and the page transition, so flags
// throughout a theme flip at the same moment.
bool mix(bool a, bool b, double t) { return t < 0.5 ? a : b; }
// Gives the colour blend the common name. The helpers are not called lerp because, inside the
// methods below, the member lerp would hide them.
QColor mix(const QColor &a, const QColor &b, double t) { return themecolors::lerp(a, b, t); }
// Leaves the unset attributes of a style to TextStyle::lerp, so the records here need no handling
// of their own for them.
TextStyle mix(const TextStyle &a, const TextStyle &b, double t) { return a.lerp(b, t); }

} // namespace

// The pattern for all the methods below: this record is the t 0 end, other is the t 1 end, and
// both stay unchanged.
IconThemeData IconThemeData::lerp(const IconThemeData &other, double t) const
{
    IconThemeData result;
    result.size = mix(size, other.size, t);
    result.color = mix(color, other.color, t);
    return result;
}

// The icons and the actions have separate sizes and colours, and each pair is blended alone, so
// they may differ at one end and meet at the other.
AppBarThemeData AppBarThemeData::lerp(const AppBarThemeData &other, double t) const
{
    AppBarThemeData result;
    result.backgroundColor = mix(backgroundColor, other.backgroundColor, t);
    result.surfaceTintColor = mix(surfaceTintColor, other.surfaceTintColor, t);
    result.foregroundColor = mix(foregroundColor, other.foregroundColor, t);
    result.elevation = mix(elevation, other.elevation, t);
    result.shadowColor = mix(shadowColor, other.shadowColor, t);
    result.iconSize = mix(iconSize, other.iconSize, t);
    result.iconColor = mix(iconColor, other.iconColor, t);
    result.actionsIconSize = mix(actionsIconSize, other.actionsIconSize, t);
    result.actionsIconColor = mix(actionsIconColor, other.actionsIconColor, t);
    result.statusBarColor = mix(statusBarColor, other.statusBarColor, t);
    // The status bar colour glides but this flag flips at t 0.5, so around the middle the icons
    // may briefly stand on a background between the two themes' colours.
    result.statusBarDarkIcons = mix(statusBarDarkIcons, other.statusBarDarkIcons, t);
    return result;
}

BottomAppBarThemeData BottomAppBarThemeData::lerp(const BottomAppBarThemeData &other, double t) const
{
    BottomAppBarThemeData result;
    result.color = mix(color, other.color, t);
    result.surfaceTintColor = mix(surfaceTintColor, other.surfaceTintColor, t);
    result.elevation = mix(elevation, other.elevation, t);
    result.shadowColor = mix(shadowColor, other.shadowColor, t);
    return result;
}

// Serves cards, popup menus, dialogs and bottom sheets alike. ThemeData::lerp calls it once for
// each, pairing a surface with the same surface of the other theme.
SurfaceThemeData SurfaceThemeData::lerp(const SurfaceThemeData &other, double t) const
{
    SurfaceThemeData result;
    result.color = mix(color, other.color, t);
    result.surfaceTintColor = mix(surfaceTintColor, other.surfaceTintColor, t);
    result.elevation = mix(elevation, other.elevation, t);
    result.shadowColor = mix(shadowColor, other.shadowColor, t);
    result.radius = mix(radius, other.radius, t);
    // Both text styles go through TextStyle::lerp, so their numbers and colours move gradually
    // while attributes such as the family change at t 0.5.
    result.titleStyle = mix(titleStyle, other.titleStyle, t);
    result.contentStyle = mix(contentStyle, other.contentStyle, t);
    result.actionsPadding = mix(actionsPadding, other.actionsPadding, t);
    return result;
}

// The idle and active thumb colours are blended separately, so the scrollbar keeps a distinct look
// for each state during a change, unless the two blends happen to coincide.
ScrollbarThemeData ScrollbarThemeData::lerp(const ScrollbarThemeData &other, double t) const
{
    ScrollbarThemeData result;
    result.thumbAlwaysVisible = mix(thumbAlwaysVisible, other.thumbAlwaysVisible, t);
    result.thickness = mix(thickness, other.thickness, t);
    result.radius = mix(radius, other.radius, t);
    result.thumbColor = mix(thumbColor, other.thumbColor, t);
    result.thumbActiveColor = mix(thumbActiveColor, other.thumbActiveColor, t);
    result.trackColor = mix(trackColor, other.trackColor, t);
    result.trackBorderColor = mix(trackBorderColor, other.trackBorderColor, t);
    result.crossAxisMargin = mix(crossAxisMargin, other.crossAxisMargin, t);
    result.minThumbLength = mix(minThumbLength, other.minThumbLength, t);
    return result;
}

// The enabled and preferBelow flags switch at t 0.5, so a tooltip can change side halfway while
// its colours are still moving.
TooltipThemeData TooltipThemeData::lerp(const TooltipThemeData &other, double t) const
{
    TooltipThemeData result;
    result.enabled = mix(enabled, other.enabled, t);
    result.textSize = mix(textSize, other.textSize, t);
    result.textColor = mix(textColor, other.textColor, t);
    result.backgroundColor = mix(backgroundColor, other.backgroundColor, t);
    result.radius = mix(radius, other.radius, t);
    result.verticalOffset = mix(verticalOffset, other.verticalOffset, t);
    result.preferBelow = mix(preferBelow, other.preferBelow, t);
    // Follows the declared type like any other field: a qreal delay would pass through in-between
    // times, an int one jumps at the middle.
    result.waitDuration = mix(waitDuration, other.waitDuration, t);
    return result;
}

// The underline and filled flags change the kind of decoration at t 0.5, while the radius and the
// line and fill colours are blended regardless of those flags. When a flag flips, the values it
// brings into use are already halfway to their target.
InputDecorationThemeData InputDecorationThemeData::lerp(const InputDecorationThemeData &other, double t) const
{
    InputDecorationThemeData result;
    result.underline = mix(underline, other.underline, t);
    result.radius = mix(radius, other.radius, t);
    result.lineColor = mix(lineColor, other.lineColor, t);
    result.focusedLineColor = mix(focusedLineColor, other.focusedLineColor, t);
    result.lineWidth = mix(lineWidth, other.lineWidth, t);
    result.hintStyle = mix(hintStyle, other.hintStyle, t);
    result.errorLineHeight = mix(errorLineHeight, other.errorLineHeight, t);
    result.contentPadding = mix(contentPadding, other.contentPadding, t);
    result.suffixIconColor = mix(suffixIconColor, other.suffixIconColor, t);
    result.filled = mix(filled, other.filled, t);
    result.fillColor = mix(fillColor, other.fillColor, t);
    return result;
}

// Shared by text, elevated, filled and outlined buttons. Every state has its own colours or
// elevation, and each is blended with the same state of the other theme, so a button that is
// hovered or disabled during the change still has matching values.
ButtonThemeData ButtonThemeData::lerp(const ButtonThemeData &other, double t) const
{
    ButtonThemeData result;
    result.textStyle = mix(textStyle, other.textStyle, t);
    result.minimumWidth = mix(minimumWidth, other.minimumWidth, t);
    result.minimumHeight = mix(minimumHeight, other.minimumHeight, t);
    result.radius = mix(radius, other.radius, t);
    // The four sides are separate fields, so uneven padding survives the blend. With qreal sides,
    // a left of 8 going to 16 while the right stays at 12 gives 10 and 12 at t 0.25.
    result.paddingLeft = mix(paddingLeft, other.paddingLeft, t);
    result.paddingTop = mix(paddingTop, other.paddingTop, t);
    result.paddingRight = mix(paddingRight, other.paddingRight, t);
    result.paddingBottom = mix(paddingBottom, other.paddingBottom, t);
    result.backgroundColor = mix(backgroundColor, other.backgroundColor, t);
    result.disabledBackgroundColor = mix(disabledBackgroundColor, other.disabledBackgroundColor, t);
    result.foregroundColor = mix(foregroundColor, other.foregroundColor, t);
    result.disabledForegroundColor = mix(disabledForegroundColor, other.disabledForegroundColor, t);
    result.hoverOverlayColor = mix(hoverOverlayColor, other.hoverOverlayColor, t);
    result.pressedOverlayColor = mix(pressedOverlayColor, other.pressedOverlayColor, t);
    result.shadowColor = mix(shadowColor, other.shadowColor, t);
    // One t for all five elevations keeps their order: if pressed is at least as high as resting
    // in both themes, it stays so for t from 0 to 1.
    result.elevation = mix(elevation, other.elevation, t);
    result.hoverElevation = mix(hoverElevation, other.hoverElevation, t);
    result.focusElevation = mix(focusElevation, other.focusElevation, t);
    result.pressedElevation = mix(pressedElevation, other.pressedElevation, t);
    result.disabledElevation = mix(disabledElevation, other.disabledElevation, t);
    result.borderColor = mix(borderColor, other.borderColor, t);
    result.borderWidth = mix(borderWidth, other.borderWidth, t);
    return result;
}

// The regular, small and large sizes and the extended layout are blended together, whichever of
// them a button uses. Since they share t, small stays below large in between if it is so in both
// themes.
FloatingActionButtonThemeData FloatingActionButtonThemeData::lerp(const FloatingActionButtonThemeData &other, double t) const
{
    FloatingActionButtonThemeData result;
    result.foregroundColor = mix(foregroundColor, other.foregroundColor, t);
    result.backgroundColor = mix(backgroundColor, other.backgroundColor, t);
    result.elevation = mix(elevation, other.elevation, t);
    result.focusElevation = mix(focusElevation, other.focusElevation, t);
    result.hoverElevation = mix(hoverElevation, other.hoverElevation, t);
    result.highlightElevation = mix(highlightElevation, other.highlightElevation, t);
    result.iconSize = mix(iconSize, other.iconSize, t);
    result.size = mix(size, other.size, t);
    result.smallSize = mix(smallSize, other.smallSize, t);
    result.largeSize = mix(largeSize, other.largeSize, t);
    result.extendedHeight = mix(extendedHeight, other.extendedHeight, t);
    result.extendedIconLabelSpacing = mix(extendedIconLabelSpacing, other.extendedIconLabelSpacing, t);
    // Start and end padding are kept apart, so an extended button may stay uneven around its icon
    // and label.
    result.extendedPaddingStart = mix(extendedPaddingStart, other.extendedPaddingStart, t);
    result.extendedPaddingEnd = mix(extendedPaddingEnd, other.extendedPaddingEnd, t);
    result.extendedTextStyle = mix(extendedTextStyle, other.extendedTextStyle, t);
    return result;
}

// Cursor, selection and handle colours are blended separately; none is derived from another, so a
// theme has to supply all three.
TextSelectionThemeData TextSelectionThemeData::lerp(const TextSelectionThemeData &other, double t) const
{
    TextSelectionThemeData result;
    result.cursorColor = mix(cursorColor, other.cursorColor, t);
    result.selectionColor = mix(selectionColor, other.selectionColor, t);
    result.handleColor = mix(handleColor, other.handleColor, t);
    return result;
}

// The linear and circular tracks have separate colours, while one color field serves for the
// indicator itself.
ProgressIndicatorThemeData ProgressIndicatorThemeData::lerp(const ProgressIndicatorThemeData &other, double t) const
{
    ProgressIndicatorThemeData result;
    result.color = mix(color, other.color, t);
    result.linearTrackColor = mix(linearTrackColor, other.linearTrackColor, t);
    result.circularTrackColor = mix(circularTrackColor, other.circularTrackColor, t);
    return result;
}

// Row heights and text styles are blended side by side with no check that the text fits, so both
// themes should leave enough room at their own end.
DataTableThemeData DataTableThemeData::lerp(const DataTableThemeData &other, double t) const
{
    DataTableThemeData result;
    result.headingRowHeight = mix(headingRowHeight, other.headingRowHeight, t);
    result.headingTextStyle = mix(headingTextStyle, other.headingTextStyle, t);
    result.dataRowMaxHeight = mix(dataRowMaxHeight, other.dataRowMaxHeight, t);
    result.dataTextStyle = mix(dataTextStyle, other.dataTextStyle, t);
    return result;
}

// A qreal thickness going from 1 to 2 passes through fractions such as 1.5, so a divider drawn
// during the change may not fall on whole pixels.
DividerThemeData DividerThemeData::lerp(const DividerThemeData &other, double t) const
{
    DividerThemeData result;
    result.color = mix(color, other.color, t);
    result.thickness = mix(thickness, other.thickness, t);
    result.indent = mix(indent, other.indent, t);
    result.endIndent = mix(endIndent, other.endIndent, t);
    return result;
}

// Used for both radio buttons and checkboxes. The disabled, selected and unselected fills are
// blended per state, so a toggle clicked during the change picks up the in-between fill of its new
// state.
ToggleThemeData ToggleThemeData::lerp(const ToggleThemeData &other, double t) const
{
    ToggleThemeData result;
    result.disabledFillColor = mix(disabledFillColor, other.disabledFillColor, t);
    result.selectedFillColor = mix(selectedFillColor, other.selectedFillColor, t);
    result.unselectedFillColor = mix(unselectedFillColor, other.unselectedFillColor, t);
    // Only an alpha is stored for the pressed state, whereas focus and hover have full overlay
    // colours.
    result.pressedAlpha = mix(pressedAlpha, other.pressedAlpha, t);
    result.focusOverlayColor = mix(focusOverlayColor, other.focusOverlayColor, t);
    result.hoverOverlayColor = mix(hoverOverlayColor, other.hoverOverlayColor, t);
    return result;
}

// Title, subtitle and the leading and trailing text each have a style of their own, blended apart
// from the paddings and the minimum leading width that affect the layout.
ListTileThemeData ListTileThemeData::lerp(const ListTileThemeData &other, double t) const
{
    ListTileThemeData result;
    result.selectedColor = mix(selectedColor, other.selectedColor, t);
    result.iconColor = mix(iconColor, other.iconColor, t);
    result.titleStyle = mix(titleStyle, other.titleStyle, t);
    result.subtitleStyle = mix(subtitleStyle, other.subtitleStyle, t);
    result.leadingAndTrailingStyle = mix(leadingAndTrailingStyle, other.leadingAndTrailingStyle, t);
    result.horizontalPadding = mix(horizontalPadding, other.horizontalPadding, t);
    result.tileColor = mix(tileColor, other.tileColor, t);
    result.minVerticalPadding = mix(minVerticalPadding, other.minVerticalPadding, t);
    result.minLeadingWidth = mix(minLeadingWidth, other.minLeadingWidth, t);
    return result;
}

// The divider's height and colour move together, so one that exists in a single theme can grow or
// shrink gradually when its height is a qreal that is 0 in the other.
TabBarThemeData TabBarThemeData::lerp(const TabBarThemeData &other, double t) const
{
    TabBarThemeData result;
    result.dividerColor = mix(dividerColor, other.dividerColor, t);
    result.dividerHeight = mix(dividerHeight, other.dividerHeight, t);
    result.labelColor = mix(labelColor, other.labelColor, t);
    result.unselectedLabelColor = mix(unselectedLabelColor, other.unselectedLabelColor, t);
    return result;
}

// Serves both bottomNavigationBar and navigationBar. Items and icons have separate selected and
// unselected colours, four in all, and labelStyle is a single style for both states.
NavigationBarThemeData NavigationBarThemeData::lerp(const NavigationBarThemeData &other, double t) const
{
    NavigationBarThemeData result;
    result.backgroundColor = mix(backgroundColor, other.backgroundColor, t);
    result.surfaceTintColor = mix(surfaceTintColor, other.surfaceTintColor, t);
    result.elevation = mix(elevation, other.elevation, t);
    result.selectedItemColor = mix(selectedItemColor, other.selectedItemColor, t);
    result.unselectedItemColor = mix(unselectedItemColor, other.unselectedItemColor, t);
    result.selectedIconColor = mix(selectedIconColor, other.selectedIconColor, t);
    result.unselectedIconColor = mix(unselectedIconColor, other.unselectedIconColor, t);
    result.labelStyle = mix(labelStyle, other.labelStyle, t);
    return result;
}

// Has the most mixed set of fields: colours, text styles, numbers and flags in one record, each
// following its own rule under the same t.
ChipThemeData ChipThemeData::lerp(const ChipThemeData &other, double t) const
{
    ChipThemeData result;
    result.backgroundColor = mix(backgroundColor, other.backgroundColor, t);
    result.deleteIconColor = mix(deleteIconColor, other.deleteIconColor, t);
    result.disabledColor = mix(disabledColor, other.disabledColor, t);
    result.selectedColor = mix(selectedColor, other.selectedColor, t);
    result.secondarySelectedColor = mix(secondarySelectedColor, other.secondarySelectedColor, t);
    result.shadowColor = mix(shadowColor, other.shadowColor, t);
    result.showCheckmark = mix(showCheckmark, other.showCheckmark, t);
    result.padding = mix(padding, other.padding, t);
    result.labelStyle = mix(labelStyle, other.labelStyle, t);
    result.secondaryLabelStyle = mix(secondaryLabelStyle, other.secondaryLabelStyle, t);
    result.elevation = mix(elevation, other.elevation, t);
    result.pressElevation = mix(pressElevation, other.pressElevation, t);
    // The outline shape cannot be half one kind, so this flag flips at t 0.5. The border width
    // beside it is blended by its own type, not tied to the flip.
    result.stadium = mix(stadium, other.stadium, t);
    result.borderWidth = mix(borderWidth, other.borderWidth, t);
    return result;
}

// Covers only the background and the action's text colour; the record's other fields, if it gains
// some, need a line here to survive a blend.
SnackBarThemeData SnackBarThemeData::lerp(const SnackBarThemeData &other, double t) const
{
    SnackBarThemeData result;
    result.backgroundColor = mix(backgroundColor, other.backgroundColor, t);
    result.actionTextColor = mix(actionTextColor, other.actionTextColor, t);
    return result;
}

// The typed text and the hint have separate styles, so the hint can stay distinct from the text
// while both change.
SearchBarThemeData SearchBarThemeData::lerp(const SearchBarThemeData &other, double t) const
{
    SearchBarThemeData result;
    result.backgroundColor = mix(backgroundColor, other.backgroundColor, t);
    result.surfaceTintColor = mix(surfaceTintColor, other.surfaceTintColor, t);
    result.elevation = mix(elevation, other.elevation, t);
    result.shadowColor = mix(shadowColor, other.shadowColor, t);
    result.overlayColor = mix(overlayColor, other.overlayColor, t);
    result.radius = mix(radius, other.radius, t);
    result.textStyle = mix(textStyle, other.textStyle, t);
    result.hintStyle = mix(hintStyle, other.hintStyle, t);
    return result;
}
