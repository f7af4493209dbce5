/*
 * Declares plain value records, one per kind of component, that carry a theme's settings between
 * C++ and QML. Every record starts out empty (colours invalid, numbers zero, flags false) and is
 * filled field by field. lerp then makes a new record between two others of the same type, and the
 * equality operator tells whether two records differ. The records hold no references to each other
 * and share only the TextStyle type. A new field needs a member, a Q_PROPERTY line so that QML can
 * see it, and a step in lerp; equality picks it up by itself.
 */
#pragma once

#include "layouts/src/theme/text_theme.h"

#include <QColor>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// Component settings of a theme. Colours left invalid are unset; views fall
// back to the colour scheme for them. Each record interpolates field by field
// (colours and numbers linearly, flags at t 0.5).

// Size and colour of icons.
struct IconThemeData
{
    // Q_GADGET leaves the access level private, so the public: label before the fields has to
    // stay. A gadget has no signals: a changed field is noticed in QML only through the object
    // property that holds the record.
    Q_GADGET
    QML_VALUE_TYPE(iconThemeData)
    Q_PROPERTY(qreal size MEMBER size FINAL)
    Q_PROPERTY(QColor color MEMBER color FINAL)

public:
    // Zero is a plain starting value here. A number has no unset mark of its own, whereas a colour
    // can be asked with isValid().
    qreal size = 0;
    QColor color;

    // Returns a new record and changes neither input, so an animation can keep its start record
    // and raise t. Feeding the result back in as the start would compound the steps: 20 to 40 at t
    // 0.5 gives 30, and repeating from 30 gives 35.
    IconThemeData lerp(const IconThemeData &other, double t) const;
    // Compares every field exactly, without tolerance for numbers. QColor equality includes the
    // colour model, so one red stored as RGB and as HSV counts as different, and so do an invalid
    // colour and transparent black.
    bool operator==(const IconThemeData &) const = default;
};

// The app bar: its surface and its icons.
struct AppBarThemeData
{
    // Leading icons and action icons have separate size and colour fields. Nothing here copies one
    // pair to the other, so code that fills a record has to set both.
    Q_GADGET
    QML_VALUE_TYPE(appBarThemeData)
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor FINAL)
    Q_PROPERTY(QColor surfaceTintColor MEMBER surfaceTintColor FINAL)
    Q_PROPERTY(QColor foregroundColor MEMBER foregroundColor FINAL)
    Q_PROPERTY(qreal elevation MEMBER elevation FINAL)
    Q_PROPERTY(QColor shadowColor MEMBER shadowColor FINAL)
    Q_PROPERTY(qreal iconSize MEMBER iconSize FINAL)
    Q_PROPERTY(QColor iconColor MEMBER iconColor FINAL)
    Q_PROPERTY(qreal actionsIconSize MEMBER actionsIconSize FINAL)
    Q_PROPERTY(QColor actionsIconColor MEMBER actionsIconColor FINAL)
    Q_PROPERTY(QColor statusBarColor MEMBER statusBarColor FINAL)
    Q_PROPERTY(bool statusBarDarkIcons MEMBER statusBarDarkIcons FINAL)

public:
    QColor backgroundColor;
    QColor surfaceTintColor;
    QColor foregroundColor;
    // Elevation, tint and shadow colour are independent: raising the elevation leaves both colours
    // invalid until they are set too.
    qreal elevation = 0;
    QColor shadowColor;
    qreal iconSize = 0;
    QColor iconColor;
    qreal actionsIconSize = 0;
    QColor actionsIconColor;
    QColor statusBarColor;
    // A flag has no value in between, so it jumps while statusBarColor blends. At t 0.4 the colour
    // is already 40 percent of the way, but the flag still has its starting value.
    bool statusBarDarkIcons = false;

    AppBarThemeData lerp(const AppBarThemeData &other, double t) const;
    bool operator==(const AppBarThemeData &) const = default;
};

// The bottom app bar.
struct BottomAppBarThemeData
{
    // The surface colour is called color here and backgroundColor in AppBarThemeData, so QML
    // written for one bar does not read the other unchanged.
    Q_GADGET
    QML_VALUE_TYPE(bottomAppBarThemeData)
    Q_PROPERTY(QColor color MEMBER color FINAL)
    Q_PROPERTY(QColor surfaceTintColor MEMBER surfaceTintColor FINAL)
    Q_PROPERTY(qreal elevation MEMBER elevation FINAL)
    Q_PROPERTY(QColor shadowColor MEMBER shadowColor FINAL)

public:
    QColor color;
    QColor surfaceTintColor;
    // Starts at 0, which is also a legitimate flat bar; a reader cannot tell the two cases apart.
    qreal elevation = 0;
    QColor shadowColor;

    BottomAppBarThemeData lerp(const BottomAppBarThemeData &other, double t) const;
    bool operator==(const BottomAppBarThemeData &) const = default;
};

// A raised surface with rounded corners: cards, popup menus, dialogs and bottom sheets.
struct SurfaceThemeData
{
    // Several components share this one type, so the compiler does not object when a card's record
    // is assigned where a dialog's is meant. Which component a record belongs to is known only
    // from the place that holds it.
    Q_GADGET
    QML_VALUE_TYPE(surfaceThemeData)
    Q_PROPERTY(QColor color MEMBER color FINAL)
    Q_PROPERTY(QColor surfaceTintColor MEMBER surfaceTintColor FINAL)
    Q_PROPERTY(qreal elevation MEMBER elevation FINAL)
    Q_PROPERTY(QColor shadowColor MEMBER shadowColor FINAL)
    Q_PROPERTY(qreal radius MEMBER radius FINAL)
    Q_PROPERTY(TextStyle titleStyle MEMBER titleStyle FINAL)
    Q_PROPERTY(TextStyle contentStyle MEMBER contentStyle FINAL)
    Q_PROPERTY(qreal actionsPadding MEMBER actionsPadding FINAL)

public:
    QColor color;
    QColor surfaceTintColor;
    qreal elevation = 0;
    QColor shadowColor;
    // One radius for the whole surface; corners cannot be given different values through this
    // record.
    qreal radius = 0;
    // A nested record, compared by its own equality operator. If TextStyle lost that operator, the
    // defaulted comparison of this struct would become deleted and code that compares surfaces
    // would stop compiling.
    TextStyle titleStyle;
    TextStyle contentStyle;
    qreal actionsPadding = 0;

    SurfaceThemeData lerp(const SurfaceThemeData &other, double t) const;
    bool operator==(const SurfaceThemeData &) const = default;
};

// Scroll bars: thumb always visible, square ends.
struct ScrollbarThemeData
{
    // Mixes all three kinds of field, so a halfway record has blended colours and sizes but a
    // visibility flag taken whole from one side.
    Q_GADGET
    QML_VALUE_TYPE(scrollbarThemeData)
    Q_PROPERTY(bool thumbAlwaysVisible MEMBER thumbAlwaysVisible FINAL)
    Q_PROPERTY(qreal thickness MEMBER thickness FINAL)
    Q_PROPERTY(qreal radius MEMBER radius FINAL)
    Q_PROPERTY(QColor thumbColor MEMBER thumbColor FINAL)
    Q_PROPERTY(QColor thumbActiveColor MEMBER thumbActiveColor FINAL)
    Q_PROPERTY(QColor trackColor MEMBER trackColor FINAL)
    Q_PROPERTY(QColor trackBorderColor MEMBER trackBorderColor FINAL)
    Q_PROPERTY(qreal crossAxisMargin MEMBER crossAxisMargin FINAL)
    Q_PROPERTY(qreal minThumbLength MEMBER minThumbLength FINAL)

public:
    bool thumbAlwaysVisible = false;
    qreal thickness = 0;
    qreal radius = 0;
    QColor thumbColor;
    // Separate from thumbColor and not derived from it. Setting just the resting colour leaves
    // this one invalid.
    QColor thumbActiveColor;
    QColor trackColor;
    // To make a part invisible, give it a colour with alpha 0. Leaving it invalid does not hide
    // it, because an unset colour is replaced from the colour scheme.
    QColor trackBorderColor;
    qreal crossAxisMargin = 0;
    qreal minThumbLength = 0;

    ScrollbarThemeData lerp(const ScrollbarThemeData &other, double t) const;
    bool operator==(const ScrollbarThemeData &) const = default;
};

// Tooltips; absent (enabled false) leaves the style's own.
struct TooltipThemeData
{
    // The one record here with a switch for its own presence; the other types show absence field
    // by field.
    Q_GADGET
    QML_VALUE_TYPE(tooltipThemeData)
    Q_PROPERTY(bool enabled MEMBER enabled FINAL)
    Q_PROPERTY(qreal textSize MEMBER textSize FINAL)
    Q_PROPERTY(QColor textColor MEMBER textColor FINAL)
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor FINAL)
    Q_PROPERTY(qreal radius MEMBER radius FINAL)
    Q_PROPERTY(qreal verticalOffset MEMBER verticalOffset FINAL)
    Q_PROPERTY(bool preferBelow MEMBER preferBelow FINAL)
    Q_PROPERTY(int waitDuration MEMBER waitDuration FINAL)

public:
    // Has to be set to true along with the other fields: a record with sizes and colours filled in
    // still counts as absent while this is false. Equality ignores that meaning, so two disabled
    // records with different radii are unequal.
    bool enabled = false;
    qreal textSize = 0;
    QColor textColor;
    QColor backgroundColor;
    qreal radius = 0;
    qreal verticalOffset = 0;
    bool preferBelow = false;
    // A whole number, so an interpolated value cannot keep a fraction: halfway between 500 and 501
    // has to land on an integer.
    int waitDuration = 0;

    TooltipThemeData lerp(const TooltipThemeData &other, double t) const;
    bool operator==(const TooltipThemeData &) const = default;
};

// Text fields: underline (desktop) or outline borders.
struct InputDecorationThemeData
{
    // Both border forms share one set of fields, and the underline flag chooses between them. The
    // radius stays stored when underline is true.
    Q_GADGET
    QML_VALUE_TYPE(inputDecorationThemeData)
    Q_PROPERTY(bool underline MEMBER underline FINAL)
    Q_PROPERTY(qreal radius MEMBER radius FINAL)
    Q_PROPERTY(QColor lineColor MEMBER lineColor FINAL)
    Q_PROPERTY(QColor focusedLineColor MEMBER focusedLineColor FINAL)
    Q_PROPERTY(qreal lineWidth MEMBER lineWidth FINAL)
    Q_PROPERTY(TextStyle hintStyle MEMBER hintStyle FINAL)
    Q_PROPERTY(qreal errorLineHeight MEMBER errorLineHeight FINAL)
    Q_PROPERTY(qreal contentPadding MEMBER contentPadding FINAL)
    Q_PROPERTY(QColor suffixIconColor MEMBER suffixIconColor FINAL)
    Q_PROPERTY(bool filled MEMBER filled FINAL)
    Q_PROPERTY(QColor fillColor MEMBER fillColor FINAL)

public:
    bool underline = false;
    qreal radius = 0;
    QColor lineColor;
    QColor focusedLineColor;
    // A single width serves the normal and the focused line, so focus can be shown through this
    // record by colour but not by a thicker line.
    qreal lineWidth = 0;
    TextStyle hintStyle;
    qreal errorLineHeight = 0;
    qreal contentPadding = 0;
    QColor suffixIconColor;
    // Independent of fillColor. Setting the colour alone leaves this false, and setting this alone
    // leaves the colour invalid, so a filled field with its own colour needs both.
    bool filled = false;
    QColor fillColor;

    InputDecorationThemeData lerp(const InputDecorationThemeData &other, double t) const;
    bool operator==(const InputDecorationThemeData &) const = default;
};

// One kind of button. Overlays and elevations by state; padding from the text scale.
struct ButtonThemeData
{
    // The largest record here; the same type describes each kind of button, so telling the kinds
    // apart is up to the holder.
    Q_GADGET
    QML_VALUE_TYPE(buttonThemeData)
    Q_PROPERTY(TextStyle textStyle MEMBER textStyle FINAL)
    Q_PROPERTY(qreal minimumWidth MEMBER minimumWidth FINAL)
    Q_PROPERTY(qreal minimumHeight MEMBER minimumHeight FINAL)
    Q_PROPERTY(qreal radius MEMBER radius FINAL)
    Q_PROPERTY(qreal paddingLeft MEMBER paddingLeft FINAL)
    Q_PROPERTY(qreal paddingTop MEMBER paddingTop FINAL)
    Q_PROPERTY(qreal paddingRight MEMBER paddingRight FINAL)
    Q_PROPERTY(qreal paddingBottom MEMBER paddingBottom FINAL)
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor FINAL)
    Q_PROPERTY(QColor disabledBackgroundColor MEMBER disabledBackgroundColor FINAL)
    Q_PROPERTY(QColor foregroundColor MEMBER foregroundColor FINAL)
    Q_PROPERTY(QColor disabledForegroundColor MEMBER disabledForegroundColor FINAL)
    Q_PROPERTY(QColor hoverOverlayColor MEMBER hoverOverlayColor FINAL)
    Q_PROPERTY(QColor pressedOverlayColor MEMBER pressedOverlayColor FINAL)
    Q_PROPERTY(QColor shadowColor MEMBER shadowColor FINAL)
    Q_PROPERTY(qreal elevation MEMBER elevation FINAL)
    Q_PROPERTY(qreal hoverElevation MEMBER hoverElevation FINAL)
    Q_PROPERTY(qreal focusElevation MEMBER focusElevation FINAL)
    Q_PROPERTY(qreal pressedElevation MEMBER pressedElevation FINAL)
    Q_PROPERTY(qreal disabledElevation MEMBER disabledElevation FINAL)
    Q_PROPERTY(QColor borderColor MEMBER borderColor FINAL)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth FINAL)

public:
    TextStyle textStyle;
    qreal minimumWidth = 0;
    qreal minimumHeight = 0;
    qreal radius = 0;
    // The four sides are stored one by one, with no shorthand for equal sides. Setting the left
    // padding to 16 leaves the right one at 0.
    qreal paddingLeft = 0;
    qreal paddingTop = 0;
    qreal paddingRight = 0;
    qreal paddingBottom = 0;
    QColor backgroundColor;
    // Disabled colours are stored outright and are not computed from the enabled ones by fading. A
    // changed backgroundColor does not carry over to this field.
    QColor disabledBackgroundColor;
    QColor foregroundColor;
    QColor disabledForegroundColor;
    // Overlays exist for hover and press but not for focus; focus has just an elevation of its own
    // below.
    QColor hoverOverlayColor;
    QColor pressedOverlayColor;
    QColor shadowColor;
    // The resting value. The state values below do not inherit it: with elevation 2 and nothing
    // else set, hoverElevation is still 0, so the button would drop on hover. Fill in all five
    // together.
    qreal elevation = 0;
    qreal hoverElevation = 0;
    qreal focusElevation = 0;
    qreal pressedElevation = 0;
    qreal disabledElevation = 0;
    QColor borderColor;
    qreal borderWidth = 0;

    ButtonThemeData lerp(const ButtonThemeData &other, double t) const;
    bool operator==(const ButtonThemeData &) const = default;
};

// The floating action button.
struct FloatingActionButtonThemeData
{
    // Holds the measures of the plain, small, large and extended forms side by side, so one record
    // serves every form and the view picks the fields it needs.
    Q_GADGET
    QML_VALUE_TYPE(floatingActionButtonThemeData)
    Q_PROPERTY(QColor foregroundColor MEMBER foregroundColor FINAL)
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor FINAL)
    Q_PROPERTY(qreal elevation MEMBER elevation FINAL)
    Q_PROPERTY(qreal focusElevation MEMBER focusElevation FINAL)
    Q_PROPERTY(qreal hoverElevation MEMBER hoverElevation FINAL)
    Q_PROPERTY(qreal highlightElevation MEMBER highlightElevation FINAL)
    Q_PROPERTY(qreal iconSize MEMBER iconSize FINAL)
    Q_PROPERTY(qreal size MEMBER size FINAL)
    Q_PROPERTY(qreal smallSize MEMBER smallSize FINAL)
    Q_PROPERTY(qreal largeSize MEMBER largeSize FINAL)
    Q_PROPERTY(qreal extendedHeight MEMBER extendedHeight FINAL)
    Q_PROPERTY(qreal extendedIconLabelSpacing MEMBER extendedIconLabelSpacing FINAL)
    Q_PROPERTY(qreal extendedPaddingStart MEMBER extendedPaddingStart FINAL)
    Q_PROPERTY(qreal extendedPaddingEnd MEMBER extendedPaddingEnd FINAL)
    Q_PROPERTY(TextStyle extendedTextStyle MEMBER extendedTextStyle FINAL)

public:
    QColor foregroundColor;
    QColor backgroundColor;
    qreal elevation = 0;
    qreal focusElevation = 0;
    qreal hoverElevation = 0;
    // Takes the place that pressedElevation has in ButtonThemeData. There is no disabled elevation
    // in this record.
    qreal highlightElevation = 0;
    qreal iconSize = 0;
    // The three sizes are independent numbers; the small and large ones are not scaled from this
    // one.
    qreal size = 0;
    qreal smallSize = 0;
    qreal largeSize = 0;
    qreal extendedHeight = 0;
    qreal extendedIconLabelSpacing = 0;
    // Start and end padding may differ, and each starts at 0. The gap between icon and label is a
    // third, separate value.
    qreal extendedPaddingStart = 0;
    qreal extendedPaddingEnd = 0;
    TextStyle extendedTextStyle;

    FloatingActionButtonThemeData lerp(const FloatingActionButtonThemeData &other, double t) const;
    bool operator==(const FloatingActionButtonThemeData &) const = default;
};

// Cursor, selection and handles.
struct TextSelectionThemeData
{
    // Holds colours only, so a default record is wholly unset and each of its parts falls back.
    Q_GADGET
    QML_VALUE_TYPE(textSelectionThemeData)
    Q_PROPERTY(QColor cursorColor MEMBER cursorColor FINAL)
    Q_PROPERTY(QColor selectionColor MEMBER selectionColor FINAL)
    Q_PROPERTY(QColor handleColor MEMBER handleColor FINAL)

public:
    QColor cursorColor;
    QColor selectionColor;
    QColor handleColor;

    TextSelectionThemeData lerp(const TextSelectionThemeData &other, double t) const;
    bool operator==(const TextSelectionThemeData &) const = default;
};

// Progress indicators.
struct ProgressIndicatorThemeData
{
    // One indicator colour is shared by the linear and circular forms, while each form has its own
    // track colour.
    Q_GADGET
    QML_VALUE_TYPE(progressIndicatorThemeData)
    Q_PROPERTY(QColor color MEMBER color FINAL)
    Q_PROPERTY(QColor linearTrackColor MEMBER linearTrackColor FINAL)
    Q_PROPERTY(QColor circularTrackColor MEMBER circularTrackColor FINAL)

public:
    QColor color;
    QColor linearTrackColor;
    QColor circularTrackColor;

    ProgressIndicatorThemeData lerp(const ProgressIndicatorThemeData &other, double t) const;
    bool operator==(const ProgressIndicatorThemeData &) const = default;
};

// Data tables.
struct DataTableThemeData
{
    // Pairs a row height with a text style for the heading and again for the data rows. The
    // heights are not computed from the styles, so a larger font needs a larger height set beside
    // it.
    Q_GADGET
    QML_VALUE_TYPE(dataTableThemeData)
    Q_PROPERTY(qreal headingRowHeight MEMBER headingRowHeight FINAL)
    Q_PROPERTY(TextStyle headingTextStyle MEMBER headingTextStyle FINAL)
    Q_PROPERTY(qreal dataRowMaxHeight MEMBER dataRowMaxHeight FINAL)
    Q_PROPERTY(TextStyle dataTextStyle MEMBER dataTextStyle FINAL)

public:
    qreal headingRowHeight = 0;
    TextStyle headingTextStyle;
    // Named as an upper limit, unlike headingRowHeight, which is named as the height itself.
    qreal dataRowMaxHeight = 0;
    TextStyle dataTextStyle;

    DataTableThemeData lerp(const DataTableThemeData &other, double t) const;
    bool operator==(const DataTableThemeData &) const = default;
};

// Dividers.
struct DividerThemeData
{
    // The default record has thickness 0 as well as an invalid colour; the colour has a fallback,
    // but the thickness has no mark to say that it is unset.
    Q_GADGET
    QML_VALUE_TYPE(dividerThemeData)
    Q_PROPERTY(QColor color MEMBER color FINAL)
    Q_PROPERTY(qreal thickness MEMBER thickness FINAL)
    Q_PROPERTY(qreal indent MEMBER indent FINAL)
    Q_PROPERTY(qreal endIndent MEMBER endIndent FINAL)

public:
    QColor color;
    qreal thickness = 0;
    // The two indents are set separately, so equal insets at both ends need both fields.
    qreal indent = 0;
    qreal endIndent = 0;

    DividerThemeData lerp(const DividerThemeData &other, double t) const;
    bool operator==(const DividerThemeData &) const = default;
};

// Radio buttons and check boxes: fill by state; the pressed overlay is the fill at alpha pressedAlpha.
struct ToggleThemeData
{
    // Fill colours are stored per state, and the pressed overlay is the only overlay derived from
    // them, through an alpha value.
    Q_GADGET
    QML_VALUE_TYPE(toggleThemeData)
    Q_PROPERTY(QColor disabledFillColor MEMBER disabledFillColor FINAL)
    Q_PROPERTY(QColor selectedFillColor MEMBER selectedFillColor FINAL)
    Q_PROPERTY(QColor unselectedFillColor MEMBER unselectedFillColor FINAL)
    Q_PROPERTY(int pressedAlpha MEMBER pressedAlpha FINAL)
    Q_PROPERTY(QColor focusOverlayColor MEMBER focusOverlayColor FINAL)
    Q_PROPERTY(QColor hoverOverlayColor MEMBER hoverOverlayColor FINAL)

public:
    QColor disabledFillColor;
    QColor selectedFillColor;
    QColor unselectedFillColor;
    // An alpha on QColor's 0 to 255 scale. The default 0 gives a wholly transparent overlay, so a
    // press shows nothing until this is set; with 31, a selected control's overlay is
    // selectedFillColor at alpha 31.
    int pressedAlpha = 0;
    // Focus and hover use complete colours with their own alpha, so pressedAlpha does not affect
    // them.
    QColor focusOverlayColor;
    QColor hoverOverlayColor;

    ToggleThemeData lerp(const ToggleThemeData &other, double t) const;
    bool operator==(const ToggleThemeData &) const = default;
};

// List tiles.
struct ListTileThemeData
{
    // Three text styles are kept apart; leading and trailing text share one of them.
    Q_GADGET
    QML_VALUE_TYPE(listTileThemeData)
    Q_PROPERTY(QColor selectedColor MEMBER selectedColor FINAL)
    Q_PROPERTY(QColor iconColor MEMBER iconColor FINAL)
    Q_PROPERTY(TextStyle titleStyle MEMBER titleStyle FINAL)
    Q_PROPERTY(TextStyle subtitleStyle MEMBER subtitleStyle FINAL)
    Q_PROPERTY(TextStyle leadingAndTrailingStyle MEMBER leadingAndTrailingStyle FINAL)
    Q_PROPERTY(qreal horizontalPadding MEMBER horizontalPadding FINAL)
    Q_PROPERTY(QColor tileColor MEMBER tileColor FINAL)
    Q_PROPERTY(qreal minVerticalPadding MEMBER minVerticalPadding FINAL)
    Q_PROPERTY(qreal minLeadingWidth MEMBER minLeadingWidth FINAL)

public:
    QColor selectedColor;
    QColor iconColor;
    TextStyle titleStyle;
    TextStyle subtitleStyle;
    TextStyle leadingAndTrailingStyle;
    // One number for both sides, unlike the four separate paddings of ButtonThemeData.
    qreal horizontalPadding = 0;
    QColor tileColor;
    qreal minVerticalPadding = 0;
    qreal minLeadingWidth = 0;

    ListTileThemeData lerp(const ListTileThemeData &other, double t) const;
    bool operator==(const ListTileThemeData &) const = default;
};

// Tab bars.
struct TabBarThemeData
{
    // The divider has a colour and a height, and both matter: a valid colour with the default
    // height of 0 leaves nothing to draw.
    Q_GADGET
    QML_VALUE_TYPE(tabBarThemeData)
    Q_PROPERTY(QColor dividerColor MEMBER dividerColor FINAL)
    Q_PROPERTY(qreal dividerHeight MEMBER dividerHeight FINAL)
    Q_PROPERTY(QColor labelColor MEMBER labelColor FINAL)
    Q_PROPERTY(QColor unselectedLabelColor MEMBER unselectedLabelColor FINAL)

public:
    QColor dividerColor;
    qreal dividerHeight = 0;
    QColor labelColor;
    QColor unselectedLabelColor;

    TabBarThemeData lerp(const TabBarThemeData &other, double t) const;
    bool operator==(const TabBarThemeData &) const = default;
};

// Bottom navigation: background and item colours.
struct NavigationBarThemeData
{
    // Items and icons have separate selected and unselected colours. Setting the item pair leaves
    // the icon pair invalid.
    Q_GADGET
    QML_VALUE_TYPE(navigationBarThemeData)
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor FINAL)
    Q_PROPERTY(QColor surfaceTintColor MEMBER surfaceTintColor FINAL)
    Q_PROPERTY(qreal elevation MEMBER elevation FINAL)
    Q_PROPERTY(QColor selectedItemColor MEMBER selectedItemColor FINAL)
    Q_PROPERTY(QColor unselectedItemColor MEMBER unselectedItemColor FINAL)
    Q_PROPERTY(QColor selectedIconColor MEMBER selectedIconColor FINAL)
    Q_PROPERTY(QColor unselectedIconColor MEMBER unselectedIconColor FINAL)
    Q_PROPERTY(TextStyle labelStyle MEMBER labelStyle FINAL)

public:
    QColor backgroundColor;
    QColor surfaceTintColor;
    qreal elevation = 0;
    QColor selectedItemColor;
    QColor unselectedItemColor;
    QColor selectedIconColor;
    QColor unselectedIconColor;
    // One style for both selection states; the difference between them lies in the colours.
    TextStyle labelStyle;

    NavigationBarThemeData lerp(const NavigationBarThemeData &other, double t) const;
    bool operator==(const NavigationBarThemeData &) const = default;
};

// Chips.
struct ChipThemeData
{
    // Keeps a second selected colour and a second label style beside the main ones, with no link
    // between them: changing one of a pair leaves the other as it was.
    Q_GADGET
    QML_VALUE_TYPE(chipThemeData)
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor FINAL)
    Q_PROPERTY(QColor deleteIconColor MEMBER deleteIconColor FINAL)
    Q_PROPERTY(QColor disabledColor MEMBER disabledColor FINAL)
    Q_PROPERTY(QColor selectedColor MEMBER selectedColor FINAL)
    Q_PROPERTY(QColor secondarySelectedColor MEMBER secondarySelectedColor FINAL)
    Q_PROPERTY(QColor shadowColor MEMBER shadowColor FINAL)
    Q_PROPERTY(bool showCheckmark MEMBER showCheckmark FINAL)
    Q_PROPERTY(qreal padding MEMBER padding FINAL)
    Q_PROPERTY(TextStyle labelStyle MEMBER labelStyle FINAL)
    Q_PROPERTY(TextStyle secondaryLabelStyle MEMBER secondaryLabelStyle FINAL)
    Q_PROPERTY(qreal elevation MEMBER elevation FINAL)
    Q_PROPERTY(qreal pressElevation MEMBER pressElevation FINAL)
    Q_PROPERTY(bool stadium MEMBER stadium FINAL)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth FINAL)

public:
    QColor backgroundColor;
    QColor deleteIconColor;
    QColor disabledColor;
    QColor selectedColor;
    QColor secondarySelectedColor;
    QColor shadowColor;
    bool showCheckmark = false;
    qreal padding = 0;
    TextStyle labelStyle;
    TextStyle secondaryLabelStyle;
    qreal elevation = 0;
    // Starts at 0 whatever elevation holds, so a raised chip needs this set too or its pressed
    // value is lower than its resting one.
    qreal pressElevation = 0;
    bool stadium = false;
    // There is a width but no border colour in this record; the colour has to come from elsewhere.
    qreal borderWidth = 0;

    ChipThemeData lerp(const ChipThemeData &other, double t) const;
    bool operator==(const ChipThemeData &) const = default;
};

// Snack bars.
struct SnackBarThemeData
{
    // Only the two colours are themed here; no text style or elevation is carried.
    Q_GADGET
    QML_VALUE_TYPE(snackBarThemeData)
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor FINAL)
    Q_PROPERTY(QColor actionTextColor MEMBER actionTextColor FINAL)

public:
    QColor backgroundColor;
    QColor actionTextColor;

    SnackBarThemeData lerp(const SnackBarThemeData &other, double t) const;
    bool operator==(const SnackBarThemeData &) const = default;
};

// The search bar.
struct SearchBarThemeData
{
    // Typed text and hint have separate styles, so a font change for the bar has to be made in
    // both.
    Q_GADGET
    QML_VALUE_TYPE(searchBarThemeData)
    Q_PROPERTY(QColor backgroundColor MEMBER backgroundColor FINAL)
    Q_PROPERTY(QColor surfaceTintColor MEMBER surfaceTintColor FINAL)
    Q_PROPERTY(qreal elevation MEMBER elevation FINAL)
    Q_PROPERTY(QColor shadowColor MEMBER shadowColor FINAL)
    Q_PROPERTY(QColor overlayColor MEMBER overlayColor FINAL)
    Q_PROPERTY(qreal radius MEMBER radius FINAL)
    Q_PROPERTY(TextStyle textStyle MEMBER textStyle FINAL)
    Q_PROPERTY(TextStyle hintStyle MEMBER hintStyle FINAL)

public:
    QColor backgroundColor;
    QColor surfaceTintColor;
    qreal elevation = 0;
    QColor shadowColor;
    // A single overlay colour, not split by state as in ButtonThemeData.
    QColor overlayColor;
    qreal radius = 0;
    TextStyle textStyle;
    TextStyle hintStyle;

    SearchBarThemeData lerp(const SearchBarThemeData &other, double t) const;
    bool operator==(const SearchBarThemeData &) const = default;
};
