// The perceptual colour space (CAM16, HCT), tonal palettes and the colour
// schemes generated from a seed colour.

#include "layouts/src/theme/seed_color_scheme.h"

#include <QtTest>

#include <cmath>

using namespace colorscience;

namespace {

using Brightness = themecolors::Brightness;

// Masks off the alpha and pads to six digits, so 0xFF010203 becomes "#010203". Comparing strings
// makes failures readable, but a wrong alpha goes unnoticed, which is why baselineScheme() checks
// it separately.
QString hex(QRgb argb)
{
    return QStringLiteral("#%1").arg(argb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// Gives the largest difference in any one channel, not a sum: #6750A4 against #6851A5 is 1, and
// against #6750A7 it is 3. Alpha is left out.
int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Measures the shorter way round the circle: 350 and 10 differ by 340, so the result is 20. The
// fmod also lets a hue run past 360, so 370 against 10 gives 0; callers can add an angle without
// wrapping it first.
double hueDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Every role with the palette and tone it is made from, light then dark.
struct RoleTone
{
    const char *name;
    // A pointer to member lets one loop read the same role from any scheme with scheme.*role, so
    // the light and dark schemes share a single table.
    QColor ColorScheme::*role;
    char palette; // p, s, t, e, n (neutral), v (neutral variant)
    // Tones run from 0, black, to 100, white. The two columns often mirror each other, such as 40
    // and 80 for a key colour against 100 and 20 for the text on it.
    double light;
    double dark;
};

// rolesFollowTheirPalettes() walks this table for each seed and both brightnesses. A role added to
// the generator is covered there only once it has a row here. Row order does not matter.
const RoleTone roleTones[] = {
    {"primary", &ColorScheme::primary, 'p', 40, 80},
    {"onPrimary", &ColorScheme::onPrimary, 'p', 100, 20},
    {"primaryContainer", &ColorScheme::primaryContainer, 'p', 90, 30},
    {"onPrimaryContainer", &ColorScheme::onPrimaryContainer, 'p', 10, 90},
    {"secondary", &ColorScheme::secondary, 's', 40, 80},
    {"onSecondary", &ColorScheme::onSecondary, 's', 100, 20},
    {"secondaryContainer", &ColorScheme::secondaryContainer, 's', 90, 30},
    {"onSecondaryContainer", &ColorScheme::onSecondaryContainer, 's', 10, 90},
    {"tertiary", &ColorScheme::tertiary, 't', 40, 80},
    {"onTertiary", &ColorScheme::onTertiary, 't', 100, 20},
    {"tertiaryContainer", &ColorScheme::tertiaryContainer, 't', 90, 30},
    {"onTertiaryContainer", &ColorScheme::onTertiaryContainer, 't', 10, 90},
    {"error", &ColorScheme::error, 'e', 40, 80},
    {"onError", &ColorScheme::onError, 'e', 100, 20},
    {"errorContainer", &ColorScheme::errorContainer, 'e', 90, 30},
    {"onErrorContainer", &ColorScheme::onErrorContainer, 'e', 10, 90},
    {"background", &ColorScheme::background, 'n', 99, 10},
    {"onBackground", &ColorScheme::onBackground, 'n', 10, 90},
    {"surface", &ColorScheme::surface, 'n', 99, 10},
    {"onSurface", &ColorScheme::onSurface, 'n', 10, 90},
    {"surfaceVariant", &ColorScheme::surfaceVariant, 'v', 90, 30},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant, 'v', 30, 80},
    {"surfaceDim", &ColorScheme::surfaceDim, 'n', 87, 6},
    {"surfaceBright", &ColorScheme::surfaceBright, 'n', 98, 24},
    {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest, 'n', 100, 4},
    {"surfaceContainerLow", &ColorScheme::surfaceContainerLow, 'n', 96, 10},
    {"surfaceContainer", &ColorScheme::surfaceContainer, 'n', 94, 12},
    {"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh, 'n', 92, 17},
    {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest, 'n', 90, 22},
    {"outline", &ColorScheme::outline, 'v', 50, 60},
    {"outlineVariant", &ColorScheme::outlineVariant, 'v', 80, 30},
    {"shadow", &ColorScheme::shadow, 'n', 0, 0},
    {"scrim", &ColorScheme::scrim, 'n', 0, 0},
    {"inverseSurface", &ColorScheme::inverseSurface, 'n', 20, 90},
    {"onInverseSurface", &ColorScheme::onInverseSurface, 'n', 95, 20},
    {"inversePrimary", &ColorScheme::inversePrimary, 'p', 80, 40},
    {"surfaceTint", &ColorScheme::surfaceTint, 'p', 40, 80},
};

// Returns a reference into the given core palette, which must outlive it. The letter v has no case
// of its own and takes the default branch, so a new palette letter needs its own case or it would
// silently read the neutral variant.
const TonalPalette &paletteOf(const CorePalette &core, char name)
{
    switch (name) {
    case 'p': return core.primary;
    case 's': return core.secondary;
    case 't': return core.tertiary;
    case 'e': return core.error;
    case 'n': return core.neutral;
    default: return core.neutralVariant;
    }
}

} // namespace

// Qt Test keeps column values as meta types, so the pointer-to-member type has to be declared
// before addColumn and QFETCH can use it in baselineScheme(). The macro specialises a Qt template
// and therefore has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(QColor ColorScheme::*)

class MaterialColorTest : public QObject
{
    Q_OBJECT

private slots:
    // CAM16 under the standard viewing conditions: the sRGB primaries and
    // white, as the model gives them.
    void cam16OfReferenceColours_data()
    {
        QTest::addColumn<QRgb>("argb");
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("tone");
        QTest::newRow("red") << QRgb(0xFFFF0000) << 27.408 << 113.358 << 53.233;
        QTest::newRow("green") << QRgb(0xFF00FF00) << 142.140 << 108.410 << 87.737;
        QTest::newRow("blue") << QRgb(0xFF0000FF) << 282.788 << 87.231 << 32.303;
        // White is not achromatic under incomplete adaptation.
        QTest::newRow("white") << QRgb(0xFFFFFFFF) << 209.492 << 2.869 << 100.0;
        // Black has no chroma, so its hue carries no meaning; the 0.0 given here is a placeholder
        // that the test does not compare.
        QTest::newRow("black") << QRgb(0xFF000000) << 0.0 << 0.0 << 0.0;
    }
    void cam16OfReferenceColours()
    {
        QFETCH(QRgb, argb);
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(double, tone);
        const Hct hct = Hct::fromArgb(argb);
        // The second condition skips the hue when the expected chroma is 0, which applies to black
        // alone. White has an expected chroma of 2.869, so its hue is still checked.
        QVERIFY2(hueDistance(hct.hue(), hue) < 0.01 || chroma == 0, qPrintable(QString::number(hct.hue())));
        QVERIFY2(std::abs(hct.chroma() - chroma) < 0.01, qPrintable(QString::number(hct.chroma())));
        QVERIFY2(std::abs(hct.tone() - tone) < 0.01, qPrintable(QString::number(hct.tone())));
    }

    // CAM16 there and back for any colour: J, C and h give back the XYZ.
    void cam16InverseIsExact()
    {
        for (QRgb argb : {0xFF6750A4u, 0xFF123456u, 0xFFFEDCBAu, 0xFF00FF7Fu, 0xFF808080u, 0xFF010203u}) {
            const Cam16 cam = Cam16::fromArgb(argb);
            // Lightness, chroma and hue are enough to rebuild the colour because both directions
            // assume the same standard viewing conditions.
            const Cam16 back = Cam16::fromJch(cam.j, cam.chroma, cam.hue);
            QCOMPARE(hex(back.toArgb()), hex(argb));
            const Vec3 a = xyzFromArgb(argb);
            const Vec3 b = back.xyz();
            // The hex comparison works on 8-bit channels and would hide small errors in the
            // inverse. Comparing the unrounded XYZ values to within 1e-6 finds them.
            for (int i = 0; i < 3; ++i)
                QVERIFY2(std::abs(a[i] - b[i]) < 1e-6, qPrintable(hex(argb)));
        }
    }

    // An sRGB colour to HCT and back is the same colour.
    void hctRoundTrip_data()
    {
        QTest::addColumn<QRgb>("argb");
        // Besides ordinary colours the list holds the corners of the sRGB cube and near-black and
        // near-white values, where the gamut is narrow and a solver is most likely to land on a
        // neighbouring colour.
        for (QRgb argb : {0xFF6750A4u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu,
                          0xFF123456u, 0xFFB3261Eu, 0xFF21005Du, 0xFFEADDFFu, 0xFF1C1B1Fu, 0xFFFFFBFEu, 0xFF7F7F7Fu,
                          0xFF010101u, 0xFFFEFEFEu, 0xFF4285F4u, 0xFF0F9D58u, 0xFFF4B400u, 0xFF3C1E0Au})
            QTest::newRow(qPrintable(hex(argb))) << argb;
    }
    void hctRoundTrip()
    {
        QFETCH(QRgb, argb);
        const Hct hct = Hct::fromArgb(argb);
        // Goes through the search for a colour by hue, chroma and tone, unlike the CAM16 test
        // above, which inverts the model directly. The result has to match the original in every
        // channel, not just come close.
        const Hct back = Hct::from(hct.hue(), hct.chroma(), hct.tone());
        QCOMPARE(hex(back.toArgb()), hex(argb));
        QVERIFY(std::abs(back.tone() - hct.tone()) < 1.0);
    }

    // A colour asked for by hue, chroma and tone has that tone (within one
    // unit), the hue where it has colour to show one, and the chroma asked
    // for or less when the gamut holds no more.
    void hctFromHueChromaTone_data()
    {
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("tone");
        // The nested loops give 8 hues, 4 chromas and 8 tones, so 256 rows. Many of them, such as
        // chroma 120 at tone 99, ask for more colour than sRGB holds and exercise the reduction of
        // chroma. A row is named like "h27 c16 t50".
        for (double hue : {0.0, 27.0, 90.0, 142.0, 209.0, 282.0, 299.0, 350.0})
            for (double chroma : {4.0, 16.0, 48.0, 120.0})
                for (double tone : {5.0, 10.0, 30.0, 50.0, 70.0, 90.0, 95.0, 99.0})
                    QTest::addRow("h%g c%g t%g", hue, chroma, tone) << hue << chroma << tone;
    }
    void hctFromHueChromaTone()
    {
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(double, tone);
        const Hct hct = Hct::from(hue, chroma, tone);
        QVERIFY2(std::abs(hct.tone() - tone) < 1.0, qPrintable(QString::number(hct.tone())));
        // The bound is one-sided: falling short is allowed where the gamut ends, but going over by
        // more than rounding to 8 bits explains is not.
        QVERIFY2(hct.chroma() < chroma + 2.5, qPrintable(QString::number(hct.chroma())));
        // Looks at the chroma that was reached, not the one asked for, because the gamut may have
        // reduced it. Near grey a single step in one channel can swing the hue widely, so below 10
        // the hue is not compared.
        if (hct.chroma() >= 10)
            QVERIFY2(hueDistance(hct.hue(), hue) < 3.0, qPrintable(QString::number(hct.hue())));
        // Within the gamut the chroma asked for is met (up to 8-bit rounding).
        if (chroma == 16.0 && tone >= 30 && tone <= 70)
            QVERIFY2(std::abs(hct.chroma() - chroma) < 1.5, qPrintable(QString::number(hct.chroma())));
    }

    // At tone 0 and 100 there is no room for colour, so the chroma of 60 asked for is dropped.
    // Chroma 0 at tone 50 gives a neutral grey, and a negative hue wraps round: -60 is the same as
    // 300.
    void extremesAreBlackAndWhite()
    {
        QCOMPARE(hex(Hct::from(120, 60, 0).toArgb()), QStringLiteral("#000000"));
        QCOMPARE(hex(Hct::from(120, 60, 100).toArgb()), QStringLiteral("#FFFFFF"));
        QCOMPARE(hex(Hct::from(120, 0, 50).toArgb()), hex(0xFF777777));
        QCOMPARE(hex(Hct::from(-60, 40, 50).toArgb()), hex(Hct::from(300, 40, 50).toArgb()));
    }

    // The published Material 3 baseline scheme for seed #6750A4. The
    // published values were made by a tone search that stops within 0.2 of
    // the tone asked for; the exact colours lie at most one step away in
    // each channel, and most are the same.
    void baselineScheme_data()
    {
        QTest::addColumn<QColor ColorScheme::*>("role");
        QTest::addColumn<QRgb>("light");
        QTest::addColumn<QRgb>("dark");
        // Values streamed into a row fill the columns in the order they were added, so the lambda
        // fixes that order, role, light, dark, in one place. The dim, bright and container
        // surfaces have no rows here; rolesFollowTheirPalettes() checks those by tone.
        const auto row = [](const char *name, QColor ColorScheme::*role, QRgb light, QRgb dark) {
            QTest::newRow(name) << role << light << dark;
        };
        row("primary", &ColorScheme::primary, 0xFF6750A4, 0xFFD0BCFF);
        row("onPrimary", &ColorScheme::onPrimary, 0xFFFFFFFF, 0xFF381E72);
        row("primaryContainer", &ColorScheme::primaryContainer, 0xFFEADDFF, 0xFF4F378B);
        row("onPrimaryContainer", &ColorScheme::onPrimaryContainer, 0xFF21005D, 0xFFEADDFF);
        row("secondary", &ColorScheme::secondary, 0xFF625B71, 0xFFCCC2DC);
        row("onSecondary", &ColorScheme::onSecondary, 0xFFFFFFFF, 0xFF332D41);
        row("secondaryContainer", &ColorScheme::secondaryContainer, 0xFFE8DEF8, 0xFF4A4458);
        row("onSecondaryContainer", &ColorScheme::onSecondaryContainer, 0xFF1D192B, 0xFFE8DEF8);
        row("tertiary", &ColorScheme::tertiary, 0xFF7D5260, 0xFFEFB8C8);
        row("onTertiary", &ColorScheme::onTertiary, 0xFFFFFFFF, 0xFF492532);
        row("tertiaryContainer", &ColorScheme::tertiaryContainer, 0xFFFFD8E4, 0xFF633B48);
        row("onTertiaryContainer", &ColorScheme::onTertiaryContainer, 0xFF31111D, 0xFFFFD8E4);
        // The baseline's error roles are hand-picked; generated schemes carry
        // the error palette (hue 25, chroma 84), as the published generated
        // schemes show.
        row("error", &ColorScheme::error, 0xFFBA1A1A, 0xFFFFB4AB);
        row("onError", &ColorScheme::onError, 0xFFFFFFFF, 0xFF690005);
        row("errorContainer", &ColorScheme::errorContainer, 0xFFFFDAD6, 0xFF93000A);
        row("onErrorContainer", &ColorScheme::onErrorContainer, 0xFF410002, 0xFFFFDAD6);
        row("background", &ColorScheme::background, 0xFFFFFBFE, 0xFF1C1B1F);
        row("onBackground", &ColorScheme::onBackground, 0xFF1C1B1F, 0xFFE6E1E5);
        row("surface", &ColorScheme::surface, 0xFFFFFBFE, 0xFF1C1B1F);
        row("onSurface", &ColorScheme::onSurface, 0xFF1C1B1F, 0xFFE6E1E5);
        row("surfaceVariant", &ColorScheme::surfaceVariant, 0xFFE7E0EC, 0xFF49454F);
        row("onSurfaceVariant", &ColorScheme::onSurfaceVariant, 0xFF49454F, 0xFFCAC4D0);
        row("outline", &ColorScheme::outline, 0xFF79747E, 0xFF938F99);
        row("outlineVariant", &ColorScheme::outlineVariant, 0xFFCAC4D0, 0xFF49454F);
        row("shadow", &ColorScheme::shadow, 0xFF000000, 0xFF000000);
        row("scrim", &ColorScheme::scrim, 0xFF000000, 0xFF000000);
        row("inverseSurface", &ColorScheme::inverseSurface, 0xFF313033, 0xFFE6E1E5);
        row("onInverseSurface", &ColorScheme::onInverseSurface, 0xFFF4EFF4, 0xFF313033);
        // The same two colours as the primary row, swapped: the inverse primary is the primary of
        // the opposite brightness.
        row("inversePrimary", &ColorScheme::inversePrimary, 0xFFD0BCFF, 0xFF6750A4);
        row("surfaceTint", &ColorScheme::surfaceTint, 0xFF6750A4, 0xFFD0BCFF);
    }
    void baselineScheme()
    {
        QFETCH(QColor ColorScheme::*, role);
        QFETCH(QRgb, light);
        QFETCH(QRgb, dark);
        const QColor seed = QColor::fromRgba(0xFF6750A4);
        const ColorScheme lightScheme = colorSchemeFromSeed(seed, Brightness::light);
        const ColorScheme darkScheme = colorSchemeFromSeed(seed, Brightness::dark);
        QVERIFY(!lightScheme.isDark());
        QVERIFY(darkScheme.isDark());
        // The row's pointer to member picks the field, so this one test body serves every role.
        const QRgb lightActual = (lightScheme.*role).rgba();
        const QRgb darkActual = (darkScheme.*role).rgba();
        // Allows one step in each channel, so #FFFBFF passes for #FFFBFE while a difference of 2
        // fails. The message shows both colours, since QVERIFY2 would otherwise print only the
        // condition.
        QVERIFY2(channelDistance(lightActual, light) <= 1, qPrintable(hex(lightActual) + " for " + hex(light)));
        QVERIFY2(channelDistance(darkActual, dark) <= 1, qPrintable(hex(darkActual) + " for " + hex(dark)));
        // Neither channelDistance() nor hex() looks at alpha, so without these two checks a
        // transparent role would pass.
        QCOMPARE(qAlpha(lightActual), 255);
        QCOMPARE(qAlpha(darkActual), 255);
    }

    // The seed itself comes back as the light primary (its tone is 40 and
    // its chroma under 48), and the key roles match exactly.
    void baselineKeyRolesExact()
    {
        const ColorScheme light = colorSchemeFromSeed(QColor::fromRgba(0xFF6750A4), Brightness::light);
        // The primary palette raises a chroma below 48 to 48, so the seed comes back only because
        // the colour at that chroma and tone 40 still rounds to the same bytes. Other seeds need
        // not survive, as blueSeed() shows.
        QCOMPARE(hex(light.primary.rgba()), QStringLiteral("#6750A4"));
        QCOMPARE(hex(light.onPrimary.rgba()), QStringLiteral("#FFFFFF"));
        QCOMPARE(hex(light.secondary.rgba()), QStringLiteral("#625B71"));
        QCOMPARE(hex(light.secondaryContainer.rgba()), QStringLiteral("#E8DEF8"));
        QCOMPARE(hex(light.error.rgba()), QStringLiteral("#BA1A1A"));
        const ColorScheme dark = colorSchemeFromSeed(QColor::fromRgba(0xFF6750A4), Brightness::dark);
        QCOMPARE(hex(dark.onPrimary.rgba()), QStringLiteral("#381E72"));
        QCOMPARE(hex(dark.tertiary.rgba()), QStringLiteral("#EFB8C8"));
        // Both roles are the neutral palette at tone 90 in the dark scheme, so they have to be the
        // same colour.
        QCOMPARE(hex(dark.inverseSurface.rgba()), hex(dark.onSurface.rgba()));
    }

    // A second seed, pure blue (chroma 87, more than 48: the primary palette
    // keeps it), and further seeds: every role has its palette's hue and
    // chroma (as far as the gamut allows) at its tone.
    void blueSeed()
    {
        const QColor seed = QColor::fromRgba(0xFF0000FF);
        const ColorScheme light = colorSchemeFromSeed(seed, Brightness::light);
        const ColorScheme dark = colorSchemeFromSeed(seed, Brightness::dark);
        // The seed has a tone of about 32, while the light primary is always made at tone 40, so
        // the result is a lighter blue than #0000FF.
        QCOMPARE(hex(light.primary.rgba()), QStringLiteral("#343DFF"));
        QCOMPARE(hex(light.primaryContainer.rgba()), QStringLiteral("#E0E0FF"));
        QCOMPARE(hex(light.inversePrimary.rgba()), QStringLiteral("#BEC2FF"));
        // Equal to the light scheme's inverse primary above, because both are the primary palette
        // at tone 80. The two containers at #E0E0FF match in the same way at tone 90.
        QCOMPARE(hex(dark.primary.rgba()), QStringLiteral("#BEC2FF"));
        QCOMPARE(hex(dark.onPrimaryContainer.rgba()), QStringLiteral("#E0E0FF"));
        // The same red as for the purple seed: the error palette does not depend on the seed.
        QCOMPARE(hex(light.error.rgba()), QStringLiteral("#BA1A1A"));
        const CorePalette core = CorePalette::of(0xFF0000FF);
        QVERIFY(std::abs(core.primary.chroma() - 87.231) < 0.01);
        // The tertiary hue lies 60 degrees on from the seed's: 282.788 + 60 is 342.788. That stays
        // below 360, so a plain difference is enough here.
        QVERIFY(std::abs(core.tertiary.hue() - (282.788 + 60)) < 0.01);
    }

    void rolesFollowTheirPalettes_data()
    {
        QTest::addColumn<QRgb>("seed");
        // The grey has almost no chroma and tests the floor of 48 for the primary palette, while
        // blue with about 87 lies above it and keeps its own.
        for (QRgb seed : {0xFF6750A4u, 0xFF0000FFu, 0xFF00A86Bu, 0xFFFF8800u, 0xFF808080u, 0xFFFFFF00u})
            QTest::newRow(qPrintable(hex(seed))) << seed;
    }
    void rolesFollowTheirPalettes()
    {
        QFETCH(QRgb, seed);
        const CorePalette core = CorePalette::of(seed);
        const Hct seedHct = Hct::fromArgb(seed);
        // The palette takes over the seed's measured hue unrounded, which is why the tolerance can
        // be this small. Only the finished colours are rounded to 8 bits.
        QVERIFY(hueDistance(core.primary.hue(), seedHct.hue()) < 1e-9);
        QCOMPARE(core.primary.chroma(), std::max(48.0, seedHct.chroma()));
        QCOMPARE(core.secondary.chroma(), 16.0);
        // The sum may pass 360 for some seeds, which hueDistance() absorbs, so the expected value
        // needs no wrapping.
        QVERIFY(hueDistance(core.tertiary.hue(), seedHct.hue() + 60) < 1e-9);
        QCOMPARE(core.neutral.chroma(), 4.0);
        QCOMPARE(core.neutralVariant.chroma(), 8.0);
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            const ColorScheme scheme = colorSchemeFromSeed(QColor::fromRgba(seed), brightness);
            QCOMPARE(scheme.brightness, brightness);
            for (const RoleTone &role : roleTones) {
                const double tone = brightness == Brightness::light ? role.light : role.dark;
                const QColor colour = scheme.*role.role;
                // Taking the expected colour from the palette itself shows that the scheme uses
                // the right palette and tone for the role. It would not notice a palette that
                // returns wrong colours; the next check does.
                QCOMPARE(hex(colour.rgba()), hex(paletteOf(core, role.palette).tone(tone)));
                const Hct hct = Hct::fromArgb(colour.rgba());
                // Measures the tone again from the finished colour, independently of the palette.
                // The tolerance of one unit leaves room for 8-bit rounding, and the message names
                // the role because the loop covers the whole table within one data row.
                QVERIFY2(std::abs(hct.tone() - tone) < 1.0, qPrintable(QString(role.name) + " " + hex(colour.rgba())));
            }
        }
    }

    // The light scheme's text is dark on its light surfaces, the dark
    // scheme's light on its dark ones, with clear contrast.
    void contrastOfTextOnSurfaces()
    {
        // The WCAG contrast ratio, from 1 for equal colours to 21 for black on white: (1 + 0.05) /
        // (0 + 0.05). Dividing the larger by the smaller makes the order of the arguments
        // irrelevant.
        const auto contrast = [](const QColor &a, const QColor &b) {
            const double la = themecolors::relativeLuminance(a) + 0.05;
            const double lb = themecolors::relativeLuminance(b) + 0.05;
            return std::max(la, lb) / std::min(la, lb);
        };
        for (QRgb seed : {0xFF6750A4u, 0xFF0000FFu, 0xFFFFFF00u}) {
            for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
                const ColorScheme s = colorSchemeFromSeed(QColor::fromRgba(seed), brightness);
                // The limits 7 and 4.5 are the WCAG levels AAA and AA for normal text. Yellow is
                // among the seeds because it is very bright itself, so text on the primary is
                // readable only if the tones, and not the seed, set the lightness.
                QVERIFY(contrast(s.onSurface, s.surface) > 7);
                QVERIFY(contrast(s.onPrimary, s.primary) > 4.5);
                QVERIFY(contrast(s.onPrimaryContainer, s.primaryContainer) > 7);
                // The highest container is the hardest of the container surfaces for this text,
                // since its tone lies closest: 90 against 30 in the light scheme, 22 against 80 in
                // the dark one.
                QVERIFY(contrast(s.onSurfaceVariant, s.surfaceContainerHighest) > 4.5);
            }
        }
    }
};

// Supplies main(), so this file builds into a test program of its own. The moc include below it is
// needed because the test class is declared in a source file.
QTEST_MAIN(MaterialColorTest)
#include "tst_material_color.moc"
