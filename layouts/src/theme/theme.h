/*
 * Holds a complete theme as a comparable value and exposes it to QML through a read-only object.
 * Builders fill a ThemeData and hand it to a Theme, which keeps it const and answers each QML
 * property from it. To move between two themes, Theme::lerp blends their data into a new
 * ThemeData, from which the caller makes another Theme. Since the properties are CONSTANT and have
 * no change signal, bindings follow a theme change only when the Theme object itself is replaced.
 * A new setting therefore needs a field, a line in ThemeData::lerp, and a property with its
 * getter.
 */
#pragma once

#include "layouts/src/theme/color_scheme.h"
#include "layouts/src/theme/text_theme.h"
#include "layouts/src/theme/theme_components.h"
#include "layouts/src/theme/theme_extensions.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// Everything a theme holds, as a value: the colour scheme, the text themes,
// the top-level colours, the component settings and the extensions.
struct ThemeData
{
    // Also decides whether the theme is dark: isDark() asks this scheme, and no separate flag is
    // stored that could disagree with it.
    ColorScheme colorScheme;
    // Fifteen complete text styles, one per role, blended role by role with those of the other
    // theme.
    TextTheme textTheme;
    // A second full set of styles, independent of textTheme: changing a role in one leaves the
    // other as it was.
    TextTheme primaryTextTheme;
    // The colours from here to unselectedWidgetColor are stored apart from colorScheme. Nothing in
    // this struct derives them from it, so code that changes the scheme must set them too. One
    // left unset is an invalid QColor.
    QColor primaryColor;
    QColor primaryColorLight;
    QColor primaryColorDark;
    // Separate from the colour inside the divider record below; setting one does not change the
    // other.
    QColor dividerColor;
    QColor focusColor;
    QColor hoverColor;
    QColor disabledColor;
    QColor splashColor;
    QColor highlightColor;
    // The app bar, surface, button, chip and search bar records each carry a shadow colour of
    // their own, so this one does not reach them by itself.
    QColor shadowColor;
    // The card record has its own color field as well, and the two are blended independently.
    QColor cardColor;
    QColor scaffoldBackgroundColor;
    QColor unselectedWidgetColor;
    // General icon size and colour. The app bar record has its own icon sizes and colours, for its
    // icons and for its actions.
    IconThemeData iconTheme;
    AppBarThemeData appBar;
    BottomAppBarThemeData bottomAppBar;
    // Cards, popup menus, dialogs and bottom sheets share one record type but hold separate
    // values. A field added to SurfaceThemeData appears in all four.
    SurfaceThemeData card;
    SurfaceThemeData popupMenu;
    SurfaceThemeData dialog;
    SurfaceThemeData bottomSheet;
    ScrollbarThemeData scrollbar;
    TooltipThemeData tooltip;
    InputDecorationThemeData inputDecoration;
    // The four button kinds also share a type, so what sets them apart is only the values a
    // builder puts in each.
    ButtonThemeData textButton;
    ButtonThemeData elevatedButton;
    ButtonThemeData filledButton;
    ButtonThemeData outlinedButton;
    FloatingActionButtonThemeData floatingActionButton;
    TextSelectionThemeData textSelection;
    ProgressIndicatorThemeData progressIndicator;
    DataTableThemeData dataTable;
    DividerThemeData divider;
    // Radio buttons and checkboxes use the same record type with values of their own.
    ToggleThemeData radio;
    ToggleThemeData checkbox;
    ListTileThemeData listTile;
    TabBarThemeData tabBar;
    // Two bars with the same type: a builder has to fill both, as neither falls back to the other
    // here.
    NavigationBarThemeData bottomNavigationBar;
    NavigationBarThemeData navigationBar;
    ChipThemeData chip;
    SnackBarThemeData snackBar;
    SearchBarThemeData searchBar;
    // How pages enter: "zoom" on the desktop, "fadeForwards" on mobile.
    QString pageTransition;
    // Optional extras: icon colours, text colours, animation durations, design generation and
    // layout variant may each be absent. Theme turns absence into a has... flag, a 0 or a -1,
    // because QML reads plain values.
    ThemeExtensions extensions;

    // Computed on each call, so for a blended theme it answers for the blended scheme.
    bool isDark() const { return colorScheme.isDark(); }
    // Colours, numbers and text styles interpolated, flags and names switched
    // at t 0.5, and each extension interpolated with its own kind.
    ThemeData lerp(const ThemeData &other, double t) const;
    // Compares member by member, so two themes are equal only when every field is, text styles and
    // extensions included. A new field joins the comparison by itself, but its type needs an
    // operator== or this one is deleted.
    bool operator==(const ThemeData &) const = default;
};

// One built theme, immutable: a new theme replaces it whole. QML reads its
// records (Layouts.theme.colorScheme.surface, .textTheme.titleMedium.font,
// .appBar.backgroundColor, .iconColors.lightAppBarIcon, ...).
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Themes are built by the theme builders")
    Q_PROPERTY(bool dark READ isDark CONSTANT FINAL)
    Q_PROPERTY(ColorScheme colorScheme READ colorScheme CONSTANT FINAL)
    Q_PROPERTY(TextTheme textTheme READ textTheme CONSTANT FINAL)
    Q_PROPERTY(TextTheme primaryTextTheme READ primaryTextTheme CONSTANT FINAL)
    Q_PROPERTY(QColor primaryColor READ primaryColor CONSTANT FINAL)
    Q_PROPERTY(QColor primaryColorLight READ primaryColorLight CONSTANT FINAL)
    Q_PROPERTY(QColor primaryColorDark READ primaryColorDark CONSTANT FINAL)
    Q_PROPERTY(QColor dividerColor READ dividerColor CONSTANT FINAL)
    Q_PROPERTY(QColor focusColor READ focusColor CONSTANT FINAL)
    Q_PROPERTY(QColor hoverColor READ hoverColor CONSTANT FINAL)
    Q_PROPERTY(QColor disabledColor READ disabledColor CONSTANT FINAL)
    Q_PROPERTY(QColor splashColor READ splashColor CONSTANT FINAL)
    Q_PROPERTY(QColor highlightColor READ highlightColor CONSTANT FINAL)
    Q_PROPERTY(QColor shadowColor READ shadowColor CONSTANT FINAL)
    Q_PROPERTY(QColor cardColor READ cardColor CONSTANT FINAL)
    Q_PROPERTY(QColor scaffoldBackgroundColor READ scaffoldBackgroundColor CONSTANT FINAL)
    Q_PROPERTY(QColor unselectedWidgetColor READ unselectedWidgetColor CONSTANT FINAL)
    Q_PROPERTY(IconThemeData iconTheme READ iconTheme CONSTANT FINAL)
    Q_PROPERTY(AppBarThemeData appBar READ appBar CONSTANT FINAL)
    Q_PROPERTY(BottomAppBarThemeData bottomAppBar READ bottomAppBar CONSTANT FINAL)
    Q_PROPERTY(SurfaceThemeData card READ card CONSTANT FINAL)
    Q_PROPERTY(SurfaceThemeData popupMenu READ popupMenu CONSTANT FINAL)
    Q_PROPERTY(SurfaceThemeData dialog READ dialog CONSTANT FINAL)
    Q_PROPERTY(SurfaceThemeData bottomSheet READ bottomSheet CONSTANT FINAL)
    Q_PROPERTY(ScrollbarThemeData scrollbar READ scrollbar CONSTANT FINAL)
    Q_PROPERTY(TooltipThemeData tooltip READ tooltip CONSTANT FINAL)
    Q_PROPERTY(InputDecorationThemeData inputDecoration READ inputDecoration CONSTANT FINAL)
    Q_PROPERTY(ButtonThemeData textButton READ textButton CONSTANT FINAL)
    Q_PROPERTY(ButtonThemeData elevatedButton READ elevatedButton CONSTANT FINAL)
    Q_PROPERTY(ButtonThemeData filledButton READ filledButton CONSTANT FINAL)
    Q_PROPERTY(ButtonThemeData outlinedButton READ outlinedButton CONSTANT FINAL)
    Q_PROPERTY(FloatingActionButtonThemeData floatingActionButton READ floatingActionButton CONSTANT FINAL)
    Q_PROPERTY(TextSelectionThemeData textSelection READ textSelection CONSTANT FINAL)
    Q_PROPERTY(ProgressIndicatorThemeData progressIndicator READ progressIndicator CONSTANT FINAL)
    Q_PROPERTY(DataTableThemeData dataTable READ dataTable CONSTANT FINAL)
    Q_PROPERTY(DividerThemeData divider READ divider CONSTANT FINAL)
    Q_PROPERTY(ToggleThemeData radio READ radio CONSTANT FINAL)
    Q_PROPERTY(ToggleThemeData checkbox READ checkbox CONSTANT FINAL)
    Q_PROPERTY(ListTileThemeData listTile READ listTile CONSTANT FINAL)
    Q_PROPERTY(TabBarThemeData tabBar READ tabBar CONSTANT FINAL)
    Q_PROPERTY(NavigationBarThemeData bottomNavigationBar READ bottomNavigationBar CONSTANT FINAL)
    Q_PROPERTY(NavigationBarThemeData navigationBar READ navigationBar CONSTANT FINAL)
    Q_PROPERTY(ChipThemeData chip READ chip CONSTANT FINAL)
    Q_PROPERTY(SnackBarThemeData snackBar READ snackBar CONSTANT FINAL)
    Q_PROPERTY(SearchBarThemeData searchBar READ searchBar CONSTANT FINAL)
    Q_PROPERTY(QString pageTransition READ pageTransition CONSTANT FINAL)
    // The extensions; a missing one reads as its default with has... false.
    Q_PROPERTY(bool hasIconColors READ hasIconColors CONSTANT FINAL)
    Q_PROPERTY(IconColors iconColors READ iconColors CONSTANT FINAL)
    Q_PROPERTY(bool hasTextColors READ hasTextColors CONSTANT FINAL)
    Q_PROPERTY(TextColors textColors READ textColors CONSTANT FINAL)
    Q_PROPERTY(bool hasAnimationDuration READ hasAnimationDuration CONSTANT FINAL)
    Q_PROPERTY(AnimationDuration animationDuration READ animationDuration CONSTANT FINAL)
    // 2 or 3; 0 when the theme carries no design generation.
    Q_PROPERTY(int materialStandard READ materialStandard CONSTANT FINAL)
    // A LayoutEnums.LayoutVariant; -1 when the theme carries none.
    Q_PROPERTY(int layoutVariant READ layoutVariant CONSTANT FINAL)

public:
    // Explicit, so a ThemeData does not turn into a QObject unnoticed. A parent, if given, deletes
    // the theme along with itself; without one the caller must settle ownership.
    explicit Theme(ThemeData data, QObject *parent = nullptr);

    // Returns a reference into this object, valid only while the Theme lives. Copy the ThemeData
    // to keep it longer or to change it.
    const ThemeData &data() const { return m_data; }
    // The theme t of the way from a to b (see ThemeData::lerp).
    static ThemeData lerp(const Theme &a, const Theme &b, double t) { return a.m_data.lerp(b.m_data, t); }

    bool isDark() const { return m_data.isDark(); }
    // This getter and those below return copies, so altering a record obtained in C++ leaves the
    // theme unchanged. For several fields of a large record, data() avoids the repeated copying.
    ColorScheme colorScheme() const { return m_data.colorScheme; }
    TextTheme textTheme() const { return m_data.textTheme; }
    TextTheme primaryTextTheme() const { return m_data.primaryTextTheme; }
    QColor primaryColor() const { return m_data.primaryColor; }
    QColor primaryColorLight() const { return m_data.primaryColorLight; }
    QColor primaryColorDark() const { return m_data.primaryColorDark; }
    QColor dividerColor() const { return m_data.dividerColor; }
    QColor focusColor() const { return m_data.focusColor; }
    QColor hoverColor() const { return m_data.hoverColor; }
    QColor disabledColor() const { return m_data.disabledColor; }
    QColor splashColor() const { return m_data.splashColor; }
    QColor highlightColor() const { return m_data.highlightColor; }
    QColor shadowColor() const { return m_data.shadowColor; }
    QColor cardColor() const { return m_data.cardColor; }
    QColor scaffoldBackgroundColor() const { return m_data.scaffoldBackgroundColor; }
    QColor unselectedWidgetColor() const { return m_data.unselectedWidgetColor; }
    IconThemeData iconTheme() const { return m_data.iconTheme; }
    AppBarThemeData appBar() const { return m_data.appBar; }
    BottomAppBarThemeData bottomAppBar() const { return m_data.bottomAppBar; }
    SurfaceThemeData card() const { return m_data.card; }
    SurfaceThemeData popupMenu() const { return m_data.popupMenu; }
    SurfaceThemeData dialog() const { return m_data.dialog; }
    SurfaceThemeData bottomSheet() const { return m_data.bottomSheet; }
    ScrollbarThemeData scrollbar() const { return m_data.scrollbar; }
    TooltipThemeData tooltip() const { return m_data.tooltip; }
    InputDecorationThemeData inputDecoration() const { return m_data.inputDecoration; }
    ButtonThemeData textButton() const { return m_data.textButton; }
    ButtonThemeData elevatedButton() const { return m_data.elevatedButton; }
    ButtonThemeData filledButton() const { return m_data.filledButton; }
    ButtonThemeData outlinedButton() const { return m_data.outlinedButton; }
    FloatingActionButtonThemeData floatingActionButton() const { return m_data.floatingActionButton; }
    TextSelectionThemeData textSelection() const { return m_data.textSelection; }
    ProgressIndicatorThemeData progressIndicator() const { return m_data.progressIndicator; }
    DataTableThemeData dataTable() const { return m_data.dataTable; }
    DividerThemeData divider() const { return m_data.divider; }
    ToggleThemeData radio() const { return m_data.radio; }
    ToggleThemeData checkbox() const { return m_data.checkbox; }
    ListTileThemeData listTile() const { return m_data.listTile; }
    TabBarThemeData tabBar() const { return m_data.tabBar; }
    NavigationBarThemeData bottomNavigationBar() const { return m_data.bottomNavigationBar; }
    NavigationBarThemeData navigationBar() const { return m_data.navigationBar; }
    ChipThemeData chip() const { return m_data.chip; }
    SnackBarThemeData snackBar() const { return m_data.snackBar; }
    SearchBarThemeData searchBar() const { return m_data.searchBar; }
    QString pageTransition() const { return m_data.pageTransition; }
    // Lets QML tell a missing extension from one that happens to equal the defaults, which
    // iconColors() alone cannot show.
    bool hasIconColors() const { return m_data.extensions.iconColors.has_value(); }
    // Falls back to a default-built IconColors, so QML can read its fields without a null check.
    // textColors() and animationDuration() do the same.
    IconColors iconColors() const { return m_data.extensions.iconColors.value_or(IconColors{}); }
    bool hasTextColors() const { return m_data.extensions.textColors.has_value(); }
    TextColors textColors() const { return m_data.extensions.textColors.value_or(TextColors{}); }
    bool hasAnimationDuration() const { return m_data.extensions.animationDuration.has_value(); }
    AnimationDuration animationDuration() const { return m_data.extensions.animationDuration.value_or(AnimationDuration{}); }
    // This and layoutVariant() have no has... partner: the number itself signals absence, 0 here
    // and -1 there.
    int materialStandard() const;
    int layoutVariant() const;

private:
    // Const keeps the promise made by the CONSTANT properties: after construction no method can
    // alter what QML has already read. It also means a Theme cannot be updated in place.
    const ThemeData m_data;
};
