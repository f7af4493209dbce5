// Theme records, colour tests and the Material 2 builder.

#include "layouts/src/localizations.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/utils/layouts.h"
#include "layouts/src/theme/surface_tint.h"

#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Checks the theme layer from its small records up to whole themes: durations and their JSON,
// theme extensions, colour arithmetic, typography, the Material 2 builder, the layout variant,
// sliver detection and the toolkit texts. Most tests build a value and compare it with literal
// figures, many of them row by row from a _data table. Some touch process-wide state, namely the
// active durations, the current theme, an environment variable, the application font and the
// texts, and they set or restore what they rely on.
QJsonObject parse(const char *json)
{
    // Text that does not parse gives an empty object here, not an error.
    return QJsonDocument::fromJson(json).object();
}

// Both are opaque. QColor equality takes in the alpha, so black at 87 % never equals this black.
const QColor black(Qt::black);
const QColor white(Qt::white);

QColor opacity(const QColor &color, double value)
{
    return themecolors::withOpacity(color, value);
}

// The text scale is a parameter because the button padding depends on it; the other desktop tests
// leave it at 1.
ThemeBuildContext desktop(qreal textScale = 1.0)
{
    return ThemeBuildContext{textScale, LayoutVariant::desktop};
}

ThemeBuildContext mobile()
{
    return ThemeBuildContext{1.0, LayoutVariant::mobile};
}

// A grey whose relative luminance is as close to `target` as 8 bits allow,
// from above when `above`.
QColor greyNear(double target, bool above)
{
    // Luminance grows with the grey level, so the first level past the target is the nearest from
    // above and the one before it the nearest from below. For 0.5 these are 188 (0.503) and 187
    // (0.497). Level 0 has luminance 0 and cannot pass a positive target, so level - 1 stays in
    // range.
    for (int level = 0; level < 256; ++level) {
        const QColor grey(level, level, level);
        if (themecolors::relativeLuminance(grey) > target)
            return above ? grey : QColor(level - 1, level - 1, level - 1);
    }
    // Reached only for a target of 1 or more, which not even white exceeds.
    return white;
}

} // namespace

class LayoutsThemeTest : public QObject
{
    Q_OBJECT

private slots:
    void animationDurationJson()
    {
        const AnimationDuration defaults;
        QCOMPARE(defaults.toJson(), parse(R"({"fast":150,"medium":300,"slow":450})"));
        QCOMPARE(AnimationDuration::fromJson(parse(R"({"fast":150,"medium":300,"slow":450})")), defaults);
        // Zero is a valid duration, and a member the record does not know is ignored.
        QCOMPARE(AnimationDuration::fromJson(parse(R"({"fast":0,"medium":0,"slow":0,"extra":"x"})")),
                 (AnimationDuration{0us, 0us, 0us}));
        // Milliseconds are truncated: 150.9 ms writes 150.
        QCOMPARE((AnimationDuration{150'900us, 300ms, 450ms}).toJson().value("fast").toInteger(), 150);
        // The text form shows microseconds, with six decimals, while the JSON holds whole
        // milliseconds.
        QCOMPARE(defaults.toString(),
                 "AnimationDuration(fast: 0:00:00.150000, medium: 0:00:00.300000, slow: 0:00:00.450000)");
        // Equal records must hash alike, or lookups in a hash keyed by them would miss.
        QCOMPARE(qHash(AnimationDuration{}), qHash(defaults));
    }

    void animationDurationRange_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        // Whether a parsed object still shows the fault (a real that equals
        // an integer is held as that integer once parsed: only the text
        // tells).
        QTest::addColumn<bool>("parsedTells");
        // Both ends of the range, 0 and 10000 ms, are accepted; the rows below step just outside
        // it with -1 and 10001.
        QTest::newRow("zero") << QByteArray(R"({"fast":0,"medium":0,"slow":0})") << true << true;
        QTest::newRow("ten seconds") << QByteArray(R"({"fast":10000,"medium":10000,"slow":10000})") << true << true;
        QTest::newRow("negative") << QByteArray(R"({"fast":-1,"medium":300,"slow":450})") << false << true;
        QTest::newRow("above ten seconds") << QByteArray(R"({"fast":150,"medium":10001,"slow":450})") << false << true;
        // The largest 64-bit integer: counted in microseconds it would overflow, so the range has
        // to be checked before any conversion.
        QTest::newRow("huge") << QByteArray(R"({"fast":150,"medium":300,"slow":9223372036854775807})") << false << true;
        QTest::newRow("beyond 64 bits") << QByteArray(R"({"fast":1e300,"medium":300,"slow":450})") << false << true;
        // No default stands in for a missing member: all three are required.
        QTest::newRow("missing slow") << QByteArray(R"({"fast":150,"medium":300})") << false << true;
        QTest::newRow("fraction") << QByteArray(R"({"fast":150.5,"medium":300,"slow":450})") << false << true;
        QTest::newRow("text") << QByteArray(R"({"fast":"150","medium":300,"slow":450})") << false << true;
        QTest::newRow("null") << QByteArray(R"({"fast":null,"medium":300,"slow":450})") << false << true;
        // Only whole numbers written as such are accepted. 150.0 has the right value but the wrong
        // form, and so does 3e2 below.
        QTest::newRow("whole real") << QByteArray(R"({"fast":150.0,"medium":300,"slow":450})") << false << false;
        QTest::newRow("exponent") << QByteArray(R"({"fast":150,"medium":3e2,"slow":450})") << false << false;
        QTest::newRow("escaped key, whole real")
            << QByteArray(R"({"fast":150,"medium":300,"\u0073low":450.0})") << false << false;
        // The ban on reals covers only the three durations of the outer object: neither x nor the
        // fast nested inside y counts.
        QTest::newRow("other members may be reals")
            << QByteArray(R"({"fast":150,"x":1.0,"medium":300,"slow":450,"y":{"fast":2.0}})") << true << true;
        // White space may stand around the object, before a colon and before a comma.
        QTest::newRow("spaces") << QByteArray(" {\n \"fast\" : 150 ,\"medium\":300,\"slow\":450 } ") << true << true;
    }
    void animationDurationRange()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QFETCH(bool, parsedTells);
        // The stored text, as the settings read it.
        if (accepted)
            AnimationDuration::fromJsonText(json);
        else
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AnimationDuration::fromJsonText(json));
        // For these rows the parsed object looks like a good one, so fromJson has nothing to
        // reject and only the text check above applies.
        if (!parsedTells)
            return;
        // Where parsing keeps the fault visible, both entry points must give the same verdict.
        if (accepted)
            AnimationDuration::fromJson(parse(json.constData()));
        else
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AnimationDuration::fromJson(parse(json.constData())));
    }

    void animationDurationLerp()
    {
        const AnimationDuration zero{0us, 0us, 0us};
        const AnimationDuration defaults;
        // Each of the three durations is interpolated on its own: half of 150, 300 and 450.
        QCOMPARE(zero.lerp(defaults, 0.5), (AnimationDuration{75ms, 150ms, 225ms}));
        QCOMPARE(zero.lerp(defaults, 0.0), zero);
        // With no other record the result is the record itself, whatever the position.
        QCOMPARE(zero.lerp(nullptr, 0.7), zero);
        // Each product is rounded to the microsecond, halves away from zero.
        const AnimationDuration from{0us, 100us, 1us};
        const AnimationDuration to{1000us, 300us, 2us};
        // The last member lies halfway between 1 and 2 µs, at 1.5, and reads 2; truncation would
        // leave 1.
        QCOMPARE(from.lerp(to, 0.5), (AnimationDuration{500us, 200us, 2us}));
    }

    // Two kinds of extension behave differently: the material standard and the layout variant
    // cannot be mixed and jump to the other value, while colours are interpolated.
    void extensionLerps()
    {
        const MaterialStandard two{2};
        const MaterialStandard three{3};
        // The other value wins even at position 0, so the jump does not wait for the animation to
        // advance. Only a null other keeps the own value.
        QCOMPARE(two.lerp(&three, 0.0).value, 3);
        QCOMPARE(two.lerp(nullptr, 0.5).value, 2);
        const LayoutVariantThemeExtension desktopVariant{LayoutVariant::desktop};
        const LayoutVariantThemeExtension mobileVariant{LayoutVariant::mobile};
        QCOMPARE(desktopVariant.lerp(&mobileVariant, 0.0).variant, LayoutVariant::mobile);
        QCOMPARE(desktopVariant.lerp(nullptr, 1.0).variant, LayoutVariant::desktop);

        const IconColors a{black, black, black, black, black, black, black, black};
        const IconColors b{white, white, white, white, white, white, white, white};
        // Halfway between 0 and 255 is 127.5, which rounds up to 128.
        QCOMPARE(a.lerp(&b, 0.5).darkAppBarIcon, QColor(128, 128, 128));
        QCOMPARE(a.lerp(nullptr, 0.5), a);
        const TextColors c{black, black, black, black};
        const TextColors d{white, white, white, opacity(white, 0)};
        // Alpha is interpolated like any other channel and the colours are not weighted by it:
        // opaque black and transparent white meet at grey 128 with alpha 128.
        QCOMPARE(c.lerp(&d, 0.5).darkSecondary, QColor(128, 128, 128, 128));

        // A set lerps kind by kind; a kind only the other set has stays absent.
        ThemeExtensions first;
        first.materialStandard = two;
        ThemeExtensions second;
        second.materialStandard = three;
        second.animationDuration = AnimationDuration{};
        // The first set decides which kinds the result has. It holds no duration, so the duration
        // of the second is dropped, and the standard becomes 3 even at a quarter of the way.
        const ThemeExtensions mixed = first.lerp(second, 0.25);
        QCOMPARE(mixed.materialStandard->value, 3);
        QVERIFY(!mixed.animationDuration);
        QCOMPARE(layoutVariantToString(LayoutVariant::desktop), "LayoutVariant.desktop");
    }

    // In the rows with a colour the fallback is the opposite of the expected answer, so a test
    // that wrongly used the fallback would fail.
    void brightness_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("fallbackDark");
        QTest::addColumn<bool>("dark");
        // A default QColor is invalid and stands for no colour; only then does the fallback
        // decide.
        QTest::newRow("absent, fallback dark") << QColor() << true << true;
        QTest::newRow("absent, fallback light") << QColor() << false << false;
        QTest::newRow("white") << white << true << false;
        QTest::newRow("black") << black << false << true;
        QTest::newRow("just above 0.5") << greyNear(0.5, true) << true << false;
        QTest::newRow("just below 0.5") << greyNear(0.5, false) << false << true;
        // Its luminance is about 0.11, since the full blue channel weighs only 0.0722.
        QTest::newRow("seed 0xFF651FFF") << QColor::fromRgba(0xFF651FFF) << false << true;
        // Red and green at full strength add up to 0.2126 + 0.7152 = 0.9278, well on the light
        // side.
        QTest::newRow("yellow") << QColor(Qt::yellow) << true << false;
    }
    void brightness()
    {
        QFETCH(QColor, color);
        QFETCH(bool, fallbackDark);
        QFETCH(bool, dark);
        const auto fallback = fallbackDark ? themecolors::Brightness::dark : themecolors::Brightness::light;
        QCOMPARE(themecolors::dark(color, fallback), dark);
        // Light must be the exact complement of dark, also when the colour is absent.
        QCOMPARE(themecolors::light(color, fallback), !dark);
        QCOMPARE(Layouts::instance().isDark(color, fallbackDark), dark);
    }

    // The Material 3 elevation tint: 8 % of the tint at elevation 3.
    void surfaceTintAt_data()
    {
        QTest::addColumn<double>("elevation");
        QTest::addColumn<int>("red");
        // The base is black and the tint pure red, so the red channel shows the share of the tint
        // directly: 5 % of 255 is 13 at elevation 1, 8 % is 20 at elevation 3.
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("1") << 1.0 << 13;
        QTest::newRow("3") << 3.0 << 20;
        // Between two steps the share is interpolated: 6.5 % of 255 is 16.6, so 17.
        QTest::newRow("2 between 1 and 3") << 2.0 << 17;
        QTest::newRow("12") << 12.0 << 36;
        // From elevation 12 on the share stays at 14 %, which is 36; below 0 it stays at 0.
        QTest::newRow("beyond 12") << 40.0 << 36;
        QTest::newRow("negative") << -3.0 << 0;
    }
    void surfaceTintAt()
    {
        QFETCH(double, elevation);
        QFETCH(int, red);
        const QColor tinted = themecolors::surfaceTintAt(QColor(0, 0, 0), QColor(255, 0, 0), elevation);
        // One step of tolerance leaves room for rounding to 8 bits.
        QVERIFY(std::abs(tinted.red() - red) <= 1);
        QCOMPARE(tinted.alpha(), 255);
        // An absent tint leaves the surface as it is, at any elevation the caller passes.
        QCOMPARE(themecolors::surfaceTintAt(QColor(10, 20, 30), QColor(), 3), QColor(10, 20, 30));
    }

    void relativeLuminance()
    {
        QCOMPARE(themecolors::relativeLuminance(white), 1.0);
        QCOMPARE(themecolors::relativeLuminance(black), 0.0);
        // Luminance is not linear in the channel value: half of full luminance lies near grey 188,
        // not 128.
        QVERIFY(qAbs(themecolors::relativeLuminance(QColor(188, 188, 188)) - 0.5029) < 0.001);
    }

    void typography2014_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<int>("weight");
        QTest::newRow("displayLarge") << "displayLarge" << 112.0 << 100;
        QTest::newRow("displayMedium") << "displayMedium" << 56.0 << 400;
        QTest::newRow("headlineMedium") << "headlineMedium" << 34.0 << 400;
        QTest::newRow("titleLarge") << "titleLarge" << 20.0 << 500;
        QTest::newRow("titleMedium") << "titleMedium" << 16.0 << 400;
        QTest::newRow("titleSmall") << "titleSmall" << 14.0 << 500;
        QTest::newRow("bodyLarge") << "bodyLarge" << 14.0 << 500;
        QTest::newRow("bodySmall") << "bodySmall" << 12.0 << 400;
    }
    void typography2014()
    {
        QFETCH(QString, role);
        QFETCH(qreal, size);
        QFETCH(int, weight);
        const Typography typography = TypographyBuilder::material2014();
        // The role is looked up by its property name, so the names in the table must match those
        // of TextTheme. An unknown name would read as a default, empty style.
        const TextStyle style = TextTheme::staticMetaObject.property(TextTheme::staticMetaObject.indexOfProperty(role.toLatin1()))
                                    .readOnGadget(&typography.englishLike).value<TextStyle>();
        QCOMPARE(style.size.value(), size);
        QCOMPARE(style.weight.value(), weight);
        // The 2014 styles leave the line height unset; the 2021 styles below give one.
        QVERIFY(!style.height);
        QCOMPARE(typography.englishLike.titleSmall.letterSpacing.value(), 0.1);
        // Dense and tall scripts use larger sizes from Title Large down.
        QCOMPARE(typography.dense.titleLarge.size.value(), 21.0);
        QCOMPARE(typography.dense.labelLarge.weight.value(), 500);
        // Tall scripts are bold at Title Large, yet Display Large has 400 where the English-like
        // one has 100.
        QCOMPARE(typography.tall.titleLarge.weight.value(), 700);
        QCOMPARE(typography.tall.displayLarge.weight.value(), 400);
        QVERIFY(typography.dense.bodyMedium.ideographicBaseline);
    }

    void typography2021()
    {
        // Only the two colours the typography takes its black and white text from need a value
        // here.
        ColorScheme light;
        light.onSurface = QColor(0x11, 0x11, 0x11);
        light.surface = QColor(0xFE, 0xFE, 0xFE);
        const Typography typography = TypographyBuilder::material2021(light);
        QCOMPARE(typography.englishLike.displayLarge.size.value(), 57.0);
        QCOMPARE(typography.englishLike.displayLarge.letterSpacing.value(), -0.25);
        QCOMPARE(typography.englishLike.displayLarge.height.value(), 1.12);
        QCOMPARE(typography.englishLike.titleMedium.weight.value(), 500);
        QCOMPARE(typography.englishLike.titleMedium.height.value(), 1.5);
        // The line height is size times factor: 16 * 1.5 = 24.
        QCOMPARE(typography.englishLike.titleMedium.lineHeight(), 24.0);
        QCOMPARE(typography.black.bodyMedium.color, light.onSurface);
        QCOMPARE(typography.white.bodyMedium.color, light.surface);
        ColorScheme dark = light;
        // The brightness has to change along with the colours, because the builder is given only
        // the scheme and has to tell light from dark by it.
        dark.brightness = themecolors::Brightness::dark;
        dark.onSurface = QColor(0xEE, 0xEE, 0xEE);
        dark.surface = QColor(0x10, 0x10, 0x10);
        const Typography darkTypography = TypographyBuilder::material2021(dark);
        // The black theme always carries the darker colour.
        QCOMPARE(darkTypography.black.displayLarge.color, dark.surface);
        QCOMPARE(darkTypography.white.displayLarge.color, dark.onSurface);
    }

    // Text on the seed turns black above a luminance of 0.7, not at the 0.5 that separates light
    // from dark. The two rows around the limit use the greys 218 and 217.
    void m2OnSeed_data()
    {
        QTest::addColumn<QColor>("seed");
        QTest::addColumn<QColor>("onSeed");
        QTest::newRow("white") << white << black;
        QTest::newRow("luminance just above 0.7") << greyNear(0.7, true) << black;
        QTest::newRow("luminance just below 0.7") << greyNear(0.7, false) << white;
        QTest::newRow("default light seed") << QColor::fromRgba(0xFF651FFF) << white;
    }
    void m2OnSeed()
    {
        QFETCH(QColor, seed);
        QFETCH(QColor, onSeed);
        const ThemeData theme = createM2Theme(seed, desktop(), ThemeMode::light);
        // The seed is used unchanged for all three accent roles, unlike a scheme that derives
        // tones from it.
        QCOMPARE(theme.colorScheme.primary, seed);
        QCOMPARE(theme.colorScheme.secondary, seed);
        QCOMPARE(theme.colorScheme.tertiary, seed);
        QCOMPARE(theme.colorScheme.onPrimary, onSeed);
        QCOMPARE(theme.colorScheme.onSecondary, onSeed);
        QCOMPARE(theme.colorScheme.onTertiary, onSeed);
        QCOMPARE(theme.floatingActionButton.foregroundColor, onSeed);
        // Bottom bar items are told apart by opacity alone: 87 % of the same colour when selected,
        // 54 % otherwise.
        QCOMPARE(theme.bottomNavigationBar.selectedItemColor, opacity(onSeed, 0.87));
        QCOMPARE(theme.bottomNavigationBar.unselectedItemColor, opacity(onSeed, 0.54));
        QCOMPARE(theme.elevatedButton.foregroundColor, onSeed);
    }

    void m2ByMode_data()
    {
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << ThemeMode::light << false;
        QTest::newRow("dark") << ThemeMode::dark << true;
        // The builder does not ask the platform for its setting: every mode other than light gives
        // the dark theme.
        QTest::newRow("system builds dark") << ThemeMode::system << true;
    }
    void m2ByMode()
    {
        QFETCH(ThemeMode, mode);
        QFETCH(bool, dark);
        const ThemeData theme = createM2Theme(QColor::fromRgba(0xFF651FFF), desktop(), mode);
        QCOMPARE(theme.isDark(), dark);
        QCOMPARE(theme.colorScheme.surface, dark ? QColor::fromRgba(0xFF222222) : white);
        QCOMPARE(theme.scaffoldBackgroundColor, dark ? black : white);
        QCOMPARE(theme.appBar.backgroundColor, dark ? QColor::fromRgba(0xFF272727) : white);
        QCOMPARE(theme.appBar.elevation, 4.0);
        // In the dark theme page, bar, card, menu and dialog each have a shade of their own, while
        // in the light theme all are white and only shadows can set them apart.
        QCOMPARE(theme.cardColor, dark ? QColor::fromRgba(0xFF222222) : white);
        QCOMPARE(theme.popupMenu.color, dark ? QColor::fromRgba(0xFF282828) : white);
        QCOMPARE(theme.dialog.color, dark ? QColor::fromRgba(0xFF202020) : white);
        // The dark value is an opaque grey mixed from black and white, not a translucent white, so
        // it looks the same on any background.
        QCOMPARE(theme.colorScheme.surfaceContainerHighest,
                 dark ? themecolors::lerp(black, white, 0.14) : white);
        // Desktop text is pure black or white; secondary text 87 %.
        QCOMPARE(theme.textTheme.titleLarge.color, dark ? white : black);
        QCOMPARE(theme.textTheme.bodyMedium.color, opacity(dark ? white : black, 0.87));
        QCOMPARE(theme.colorScheme.onSurfaceVariant,
                 dark ? themecolors::lerp(black, white, 0.54) : themecolors::lerp(white, black, 0.54));
        // Alpha 0x1F is 31 of 255, about 12 %.
        QCOMPARE(theme.dividerColor, themecolors::withAlpha(dark ? white : black, 0x1F));
        QCOMPARE(theme.appBar.iconColor, dark ? white : opacity(black, 0.70));
        // About 24 % white on dark pages and 26 % black on light ones.
        QCOMPARE(theme.scrollbar.thumbColor, dark ? themecolors::withAlpha(white, 0x3D) : themecolors::withAlpha(black, 0x42));
        // The tooltip is inverted against the page so that it stands out.
        QCOMPARE(theme.tooltip.backgroundColor, dark ? white : black);
        // The light/dark pairs are the same in both themes.
        QCOMPARE(theme.extensions.iconColors->lightAppBarIcon, opacity(black, 0.70));
        QCOMPARE(theme.extensions.iconColors->darkAppBarIcon, white);
        QCOMPARE(theme.extensions.textColors->lightPrimary, black);
    }

    void m2Desktop()
    {
        const ThemeData theme = createM2Theme(QColor::fromRgba(0xFF651FFF), desktop(), ThemeMode::light);
        QCOMPARE(theme.extensions.materialStandard->value, 2);
        QCOMPARE(theme.extensions.layoutVariant->variant, LayoutVariant::desktop);
        QVERIFY(theme.tooltip.enabled);
        QCOMPARE(theme.tooltip.verticalOffset, 36.0);
        QCOMPARE(theme.tooltip.waitDuration, 0);
        QCOMPARE(theme.tooltip.radius, 4.0);
        // The colour constants are ARGB: the first byte, 0x66, is the alpha, 40 %.
        QCOMPARE(theme.highlightColor, QColor::fromRgba(0x66BCBCBC));
        QCOMPARE(theme.textTheme.labelLarge.letterSpacing.value(), 1.0);
        // The 2014 typography gives 400 for Title Medium and 500 for Body Large; the desktop theme
        // replaces them with 600 and 400.
        QCOMPARE(theme.textTheme.titleMedium.weight.value(), 600);
        QCOMPARE(theme.textTheme.headlineSmall.weight.value(), 600);
        QCOMPARE(theme.textTheme.bodyLarge.weight.value(), 400);
        QVERIFY(theme.inputDecoration.underline);
        QVERIFY(theme.inputDecoration.filled);
        // Black at alpha 10 of 255, a faint grey over the page.
        QCOMPARE(theme.inputDecoration.fillColor, QColor::fromRgba(0x0A000000));
        QCOMPARE(theme.inputDecoration.lineWidth, 1.8);
        // The pixel tests measure these two: a bar 8 wide and a thumb 96 high.
        QCOMPARE(theme.scrollbar.thickness, 8.0);
        QCOMPARE(theme.scrollbar.minThumbLength, 96.0);
        QCOMPARE(theme.card.radius, 4.0);
        QCOMPARE(theme.card.elevation, 4.0);
        QCOMPARE(theme.textButton.radius, 4.0);
        QCOMPARE(theme.listTile.titleStyle.size.value(), 14.0);
        QCOMPARE(theme.pageTransition, "zoom");
    }

    // Covers what differs from the desktop: no tooltips, no visible highlight, plain input fields,
    // and text one step weaker.
    void m2Mobile()
    {
        const ThemeData theme = createM2Theme(QColor::fromRgba(0xFF651FFF), mobile(), ThemeMode::light);
        QCOMPARE(theme.extensions.layoutVariant->variant, LayoutVariant::mobile);
        QVERIFY(!theme.tooltip.enabled);
        QCOMPARE(theme.highlightColor.alpha(), 0);
        QCOMPARE(theme.textTheme.labelLarge.letterSpacing.value(), 0.0);
        QVERIFY(!theme.inputDecoration.underline);
        QVERIFY(!theme.inputDecoration.filled);
        // Primary text has 87 % and secondary text 54 %, where the desktop has 100 % and 87 %.
        QCOMPARE(theme.textTheme.titleLarge.color, opacity(black, 0.87));
        QCOMPARE(theme.textTheme.bodyMedium.color, opacity(black, 0.54));
        QCOMPARE(theme.textTheme.headlineSmall.weight.value(), 500);
        // The dark bar is 0xFF202020 here and 0xFF272727 on the desktop.
        QCOMPARE(createM2Theme(black, mobile(), ThemeMode::dark).appBar.backgroundColor, QColor::fromRgba(0xFF202020));
    }

    // The padding shrinks as the text grows. It is fixed up to scale 1, interpolated between the
    // values for 1, 2 and 3, and fixed again from 3 on.
    void m2ButtonPadding_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QMarginsF>("text");
        QTest::addColumn<QMarginsF>("elevated");
        QTest::newRow("0.8") << 0.8 << QMarginsF(8, 8, 8, 8) << QMarginsF(16, 0, 16, 0);
        QTest::newRow("1") << 1.0 << QMarginsF(8, 8, 8, 8) << QMarginsF(16, 0, 16, 0);
        // Halfway between scales 1 and 2: the vertical 8 and 0 give 4, the horizontal 16 and 8 of
        // the elevated button give 12.
        QTest::newRow("1.5") << 1.5 << QMarginsF(8, 4, 8, 4) << QMarginsF(12, 0, 12, 0);
        QTest::newRow("2") << 2.0 << QMarginsF(8, 0, 8, 0) << QMarginsF(8, 0, 8, 0);
        QTest::newRow("2.5") << 2.5 << QMarginsF(6, 0, 6, 0) << QMarginsF(6, 0, 6, 0);
        QTest::newRow("3") << 3.0 << QMarginsF(4, 0, 4, 0) << QMarginsF(4, 0, 4, 0);
        QTest::newRow("5") << 5.0 << QMarginsF(4, 0, 4, 0) << QMarginsF(4, 0, 4, 0);
    }
    void m2ButtonPadding()
    {
        QFETCH(qreal, scale);
        QFETCH(QMarginsF, text);
        QFETCH(QMarginsF, elevated);
        const ThemeData theme = createM2Theme(white, desktop(scale), ThemeMode::light);
        // QMarginsF takes left, top, right, bottom, the order of the rows above.
        const auto margins = [](const ButtonThemeData &button) {
            return QMarginsF(button.paddingLeft, button.paddingTop, button.paddingRight, button.paddingBottom);
        };
        QCOMPARE(margins(theme.textButton), text);
        QCOMPARE(margins(theme.outlinedButton), text);
        QCOMPARE(margins(theme.elevatedButton), elevated);
        QCOMPARE(margins(theme.filledButton), elevated);
    }

    // Building a theme has a side effect: its durations become the process-wide active record,
    // which Layouts reads for its medium duration.
    void m2DurationsAndActiveRecord()
    {
        ThemeData theme = createM2Theme(white, desktop(), ThemeMode::light);
        QCOMPARE(theme.extensions.animationDuration.value(), AnimationDuration{});
        QCOMPARE(activeAnimationDuration().value(), AnimationDuration{});
        const AnimationDuration none{0us, 0us, 0us};
        // A later build replaces the record, even with zero durations; zero means no animation
        // time and is not taken for unset.
        theme = createM2Theme(white, desktop(), ThemeMode::dark, none);
        QCOMPARE(theme.extensions.animationDuration.value(), none);
        QCOMPARE(activeAnimationDuration().value(), none);
        QCOMPARE(Layouts::instance().activeMediumDuration(), 0);
        // Building the toolkit's fallback theme does not count as a build.
        Layouts::instance().setTheme(nullptr);
        QVERIFY(Layouts::instance().theme());
        QCOMPARE(activeAnimationDuration().value(), none);
        // Without a record the medium duration falls back to the default of 300 ms.
        setActiveAnimationDuration(std::nullopt);
        QCOMPARE(Layouts::instance().activeMediumDuration(), 300);
    }

    // The two themes differ only in their mode, so halfway the white and black pages meet at grey
    // 128.
    void themeLerp()
    {
        Theme light(createM2Theme(white, desktop(), ThemeMode::light));
        Theme dark(createM2Theme(white, desktop(), ThemeMode::dark));
        const ThemeData half = Theme::lerp(light, dark, 0.5);
        QCOMPARE(half.scaffoldBackgroundColor, QColor(128, 128, 128));
        // Brightness cannot be mixed, and at 0.5 the second theme's value already holds.
        QVERIFY(half.isDark());
        // Full equality at 0 also needs both themes to carry the same standard and variant,
        // because those jump to the second theme's value at any position.
        QCOMPARE(Theme::lerp(light, dark, 0.0), light.data());
        QCOMPARE(Theme::lerp(light, dark, 1.0).colorScheme, dark.data().colorScheme);
        QCOMPARE(half.extensions.materialStandard->value, 2);
        QCOMPARE(light.materialStandard(), 2);
        QCOMPARE(light.layoutVariant(), int(LayoutVariant::desktop));
        // A theme without extensions reports 0 and -1, values that no real standard or variant
        // uses in these tests.
        Theme bare(ThemeData{});
        QCOMPARE(bare.materialStandard(), 0);
        QCOMPARE(bare.layoutVariant(), -1);
        QVERIFY(!bare.hasAnimationDuration());
    }

    void layoutVariantOverride_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<LayoutVariant>("variant");
        QTest::addColumn<bool>("reported");
        // A null byte array stands for a variable that is not set at all.
        QTest::newRow("unset") << QByteArray() << LayoutVariant::desktop << false;
        QTest::newRow("desktop") << QByteArray("desktop") << LayoutVariant::desktop << false;
        QTest::newRow("mobile") << QByteArray("mobile") << LayoutVariant::mobile << false;
        // The name of a layout that is not built is treated like garbage: a warning, then the
        // desktop layout.
        QTest::newRow("tablet") << QByteArray("tablet") << LayoutVariant::desktop << true;
        QTest::newRow("garbage") << QByteArray("phone!") << LayoutVariant::desktop << true;
    }
    void layoutVariantOverride()
    {
        QFETCH(QByteArray, value);
        QFETCH(LayoutVariant, variant);
        QFETCH(bool, reported);
        if (value.isNull())
            qunsetenv("SONARELL_LAYOUT_VARIANT");
        else
            qputenv("SONARELL_LAYOUT_VARIANT", value);
        // This has to come before the first read, and the test fails if the warning never appears.
        // Both reported rows expect one, so the warning is limited per value and not to one for
        // the whole process.
        if (reported)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not a built layout; using the desktop layout"));
        QCOMPARE(platformLayoutVariant(), variant);
        // Reported once: a second read prints nothing more.
        QCOMPARE(platformLayoutVariant(), variant);
        // The variable is read anew for each context, which is how one process can go through all
        // the rows.
        QCOMPARE(ThemeBuildContext::current().variant, variant);
        const ThemeData theme = createM2Theme(white, ThemeBuildContext::current(), ThemeMode::light);
        QCOMPARE(theme.extensions.layoutVariant->variant, variant);
        // Later tests share this process and must not inherit the last value.
        qunsetenv("SONARELL_LAYOUT_VARIANT");
    }

    void textScaleFromTheApplicationFont()
    {
        const QFont saved = QGuiApplication::font();
        QFont font = saved;
        font.setPointSizeF(15);
        QGuiApplication::setFont(font);
        // A font of 10 points counts as scale 1, so 15 points give 1.5.
        QCOMPARE(ThemeBuildContext::current().textScaleFactor, 1.5);
        font.setPointSizeF(10);
        QGuiApplication::setFont(font);
        QCOMPARE(ThemeBuildContext::current().textScaleFactor, 1.0);
        // The font belongs to the whole application, so it is put back for the tests that follow.
        QGuiApplication::setFont(saved);
    }

    // An item counts as a sliver through a property named sliver that is true; false or no such
    // property means it is not one.
    void isSliver()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            Item {
                property Item flagged: Item { property bool sliver: true }
                property Item unflagged: Item { property bool sliver: false }
                property Item box: Rectangle {}
            })", QUrl());
        // The caller owns the created object. Declared after the engine, it is destroyed before
        // it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        const Layouts &layouts = Layouts::instance();
        QVERIFY(layouts.isSliver(root->property("flagged").value<QObject *>()));
        QVERIFY(!layouts.isSliver(root->property("unflagged").value<QObject *>()));
        QVERIFY(!layouts.isSliver(root->property("box").value<QObject *>()));
        // No item at all counts as a sliver, so callers need no null check of their own.
        QVERIFY(layouts.isSliver(nullptr));
    }

    void toolkitTextsNotifyEachChange()
    {
        auto &texts = AdaptiveLayoutsLocalizations::instance();
        // The texts are a singleton, so the test starts from a known set, and does so before the
        // spies exist to keep this change out of their counts.
        texts.setTexts(AdaptiveLayoutsLocalizations::enUS());
        QCOMPARE(texts.back(), "Back");
        QCOMPARE(texts.hideHiddenFiles(), "Hide Hidden Files");
        QSignalSpy locale(&texts, &AdaptiveLayoutsLocalizations::localeChanged);
        QSignalSpy back(&texts, &AdaptiveLayoutsLocalizations::backChanged);
        QSignalSpy more(&texts, &AdaptiveLayoutsLocalizations::moreChanged);
        // New texts under the same language code still reach the views.
        auto changed = AdaptiveLayoutsLocalizations::enUS();
        changed.back = "Go back";
        texts.setTexts(changed);
        // Each text has its own signal, sent only when that text changed: the language code and
        // the More text are the same as before.
        QCOMPARE(locale.size(), 0);
        QCOMPARE(back.size(), 1);
        QCOMPARE(more.size(), 0);
        QCOMPARE(texts.back(), "Go back");
        // The set still holds the changed back text, so only the locale signal fires now and the
        // count for back stays at 1.
        changed.locale = "de_DE";
        texts.setTexts(changed);
        QCOMPARE(locale.size(), 1);
        QCOMPARE(back.size(), 1);
        texts.setTexts(AdaptiveLayoutsLocalizations::enUS());
    }
};

// Unlike the geometry test this one needs an application object, for the application font and the
// QML items.
QTEST_MAIN(LayoutsThemeTest)
#include "tst_layouts_theme.moc"
