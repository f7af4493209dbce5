// The now-playing colours and the small rules of the bar and the queue
// dialog, as tables.

#include "app/ui/now_playing/now_playing.h"
#include "app/ui/now_playing/now_playing_colors.h"
#include "app/ui/now_playing/now_playing_rules.h"
#include "app/utils/window/rendering.h"
#include "layouts/src/theme/theme.h"
#include "layouts/src/theme/theme_extensions.h"

#include <QTest>

#include <cmath>
#include <limits>

using nowplaying::CarouselPage;
using nowplaying::PanelField;
using nowplaying::QueueMove;
using nowplaying::QueueRows;

// QTest::addColumn and QFETCH pass values through QMetaType, so these column types are declared to
// it here. The optionals let a table say "no move" or "no value" as an empty cell instead of a
// special number.
Q_DECLARE_METATYPE(std::optional<QueueMove>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(CarouselPage)

namespace {

// Gives every field it sets a different colour, so a failed comparison in the theme tests shows
// which theme field a now-playing colour was really taken from. Two fields sharing a colour would
// let a mix-up pass unnoticed.
ThemeData themeData()
{
    ThemeData data;
    data.floatingActionButton.backgroundColor = QColor(0x11, 0x22, 0x33);
    data.floatingActionButton.foregroundColor = QColor(0xee, 0xdd, 0xcc);
    data.bottomAppBar.color = QColor(0x40, 0x40, 0x40);
    data.scaffoldBackgroundColor = QColor(0x50, 0x50, 0x50);
    data.colorScheme.surface = QColor(0x60, 0x60, 0x60);
    data.colorScheme.onSurface = QColor(0x70, 0x70, 0x70);
    // The only colour here with an alpha of its own: fromTheme() checks that 0x61 comes through
    // unchanged, which an opaque colour could not show.
    data.disabledColor = QColor(0x80, 0x80, 0x80, 0x61);
    return data;
}

// Builds expected colours. The colour is taken by value, so the caller's stays opaque. QColor
// stores alpha as a 16-bit number and compares it exactly, so expected values have to go through
// the same rounding that setAlphaF does.
QColor alpha(QColor color, double value)
{
    color.setAlphaF(float(value));
    return color;
}

} // namespace

// Each slot ending in _data fills the table of the slot with the same name, which Qt Test then
// runs once per row; a slot without a table runs once. The tests share no fixture, so they can be
// run singly or in any order, and a new case is normally just a new row.
class NowPlayingRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Pins relative luminance as the weighted sum of linearised sRGB channels. A full channel
    // linearises to 1, so pure red and pure green give their bare weights.
    void luminance_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<double>("luminance");
        QTest::newRow("black") << QColor(Qt::black) << 0.0;
        QTest::newRow("white") << QColor(Qt::white) << 1.0;
        QTest::newRow("pure red") << QColor(Qt::red) << 0.2126;
        QTest::newRow("pure green") << QColor(Qt::green) << 0.7152;
        // Shows that channels are linearised before weighting: 0x80 is 128/255 = 0.502, and
        // ((0.502 + 0.055) / 1.055) to the power 2.4 is about 0.2159. Without that step the result
        // would be 0.502.
        QTest::newRow("mid grey 0x80") << QColor(0x80, 0x80, 0x80) << 0.2158605;
    }
    void luminance()
    {
        QFETCH(QColor, color);
        QFETCH(double, luminance);
        // The expected grey is written with seven decimals, so the results are compared within
        // 1e-6 and not exactly. On failure the message prints the luminance actually computed.
        QVERIFY2(std::abs(NowPlayingColors::luminance(color) - luminance) < 1e-6,
                 qPrintable(QString::number(NowPlayingColors::luminance(color))));
    }

    void blackOrWhiteAtTheBoundary()
    {
        // The luminance at which black and white text contrast equally: (L + 0.05) / 0.05 = 1.05 /
        // (L + 0.05), so L + 0.05 is the square root of 0.0525, about 0.22913, and L is about
        // 0.17913.
        const double boundary = NowPlayingColors::blackFromLuminance;
        QVERIFY(std::abs(boundary - 0.17913) < 1e-5);
        // A tie goes to white: black needs a luminance strictly above the boundary. The next line
        // uses the very next double, so changing the comparison from > to >= makes this line fail.
        QCOMPARE(NowPlayingColors::blackOrWhiteOfLuminance(boundary), QColor(Qt::white));
        QCOMPARE(NowPlayingColors::blackOrWhiteOfLuminance(std::nextafter(boundary, 1.0)), QColor(Qt::black));
        QCOMPARE(NowPlayingColors::blackOrWhiteOfLuminance(0.0), QColor(Qt::white));
        // A mid grey of luminance 0.5 reads far better in black (10.5:1)
        // than in white (2:1).
        QCOMPARE(NowPlayingColors::blackOrWhiteOfLuminance(0.5), QColor(Qt::black));
    }

    // The lyrics' plain-colour background: whatever the cover's colour, the
    // dimmed lines (white at the unfocused opacity) reach 4.5:1 on it, and
    // the current line (opaque white) more; a dark colour stays as it is;
    // the hue is kept.
    void lyricsBackdropReadable_data()
    {
        // Bright colours of several hues that have to be darkened, along with greys, black and a
        // very dark red. The colourless rows skip the hue check in the test.
        QTest::addColumn<QColor>("color");
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("yellow") << QColor(0xF8, 0xE7, 0x1C);
        QTest::newRow("light green") << QColor(0xB8, 0xE9, 0x86);
        QTest::newRow("sky") << QColor(0x4A, 0x90, 0xE2);
        QTest::newRow("orange") << QColor(0xF5, 0xA6, 0x23);
        QTest::newRow("pink") << QColor(0xFF, 0xC0, 0xCB);
        QTest::newRow("mid grey") << QColor(0x80, 0x80, 0x80);
        QTest::newRow("dark red") << QColor(0x30, 0x05, 0x05);
        QTest::newRow("black") << QColor(Qt::black);
    }
    void lyricsBackdropReadable()
    {
        QFETCH(QColor, color);
        // Taken from NowPlaying and not repeated as a number, so a change of that opacity is
        // checked against the contrast rule at once.
        const double opacity = NowPlaying::unfocusedLyricsOpacity;
        const QColor backdrop = NowPlayingColors::backdropForText(color, opacity, 4.5);
        // Contrast is defined between opaque colours, so the translucent white is first blended
        // onto the backdrop and the blend is then measured against that same backdrop.
        const double dimmed = NowPlayingColors::contrastRatio(NowPlayingColors::whiteOver(backdrop, opacity), backdrop);
        const double current = NowPlayingColors::contrastRatio(QColor(Qt::white), backdrop);
        QVERIFY2(dimmed >= 4.5, qPrintable(backdrop.name() + QStringLiteral(" dimmed ") + QString::number(dimmed)));
        QVERIFY2(current >= 4.5, qPrintable(backdrop.name() + QStringLiteral(" current ") + QString::number(current)));
        // Darkened no more than needed: a lighter shade would fail.
        if (backdrop != color) {
            // Scaling the three channels by one factor brightens the colour without shifting its
            // hue. The cap keeps channels in range: 0.97 * 1.05 = 1.0185 becomes 1.
            const QColor lighter = QColor::fromRgbF(std::min(1.0f, backdrop.redF() * 1.05f),
                                                    std::min(1.0f, backdrop.greenF() * 1.05f),
                                                    std::min(1.0f, backdrop.blueF() * 1.05f));
            // Together with the check for at least 4.5 above, this puts the backdrop within 5 % of
            // the limit, so a version that simply returned black for every bright cover would fail
            // here.
            QVERIFY(NowPlayingColors::contrastRatio(NowPlayingColors::whiteOver(lighter, opacity), lighter) < 4.5);
            // Greys have no hue (QColor reports -1), so only coloured input is compared. Two
            // degrees leave room for channel rounding and for hsvHue() being a whole number.
            if (color.saturation() > 0)
                QVERIFY(std::abs(backdrop.hsvHue() - color.hsvHue()) <= 2);
        } else {
            QVERIFY(dimmed >= 4.5);
        }
        // White at the old 20 % never reached 4.5:1, even on black.
        QVERIFY(NowPlayingColors::contrastRatio(NowPlayingColors::whiteOver(QColor(Qt::black), 0.2), QColor(Qt::black)) < 4.5);
    }

    // Text on a palette's background stays readable whatever the cover: at
    // least the 4.5:1 that WCAG asks of normal text, for every grey and a
    // spread of hues.
    void textContrastOnEveryBackground()
    {
        // The sweep holds 256 greys plus 24 hues at 18 brightness values and two saturations (864
        // colours), 1120 backgrounds in all.
        QList<QColor> backgrounds;
        for (int grey = 0; grey < 256; ++grey)
            backgrounds << QColor(grey, grey, grey);
        // Hue stops short of 360, which would be hue 0 again. Value runs from 0 to 255 inclusive,
        // so black and the full-strength colours are both covered.
        for (int hue = 0; hue < 360; hue += 15) {
            for (int value = 0; value <= 255; value += 15)
                backgrounds << QColor::fromHsv(hue, 255, value) << QColor::fromHsv(hue, 128, value);
        }
        // Starts at the largest possible ratio, black against white: 1.05 / 0.05 = 21. Any real
        // background can then only lower it.
        double worst = 21;
        for (const QColor &background : std::as_const(backgrounds)) {
            // A palette of one colour makes the accent equal to the background, so this sweep also
            // runs through the fallback in which the controls take the ink.
            const NowPlayingColors colors = NowPlayingColors::fromPalette(themeData(), false, {background});
            const double ratio = NowPlayingColors::contrastRatio(colors.text, background);
            worst = std::min(worst, ratio);
            QVERIFY2(ratio >= 4.5, qPrintable(background.name() + QStringLiteral(": ") + QString::number(ratio)));
            // The two fields are equal for a palette, so the contrast measured for the text also
            // holds for icons drawn in onBackground.
            QCOMPARE(colors.onBackground, colors.text);
            QVERIFY(NowPlayingColors::contrastRatio(colors.onAccent, colors.accent) >= 4.5);
        }
        // Choosing the better of black and white can go no lower than the square root of 21, about
        // 4.58, reached where both contrast equally. A worst case under 4.7 proves that the sweep
        // came close to that point; if the backgrounds were thinned out too far, this line would
        // fail.
        QVERIFY2(worst < 4.7, qPrintable(QString::number(worst))); // the sweep reaches the boundary
    }

    // The play button and the sliders stand out from the bar whatever two
    // colours the cover gives, and the button's icon from its fill.
    void controlsStandOutOnEveryPalette()
    {
        // 12 hues at 6 brightness values give 72 colours, and the nested loops below try each as
        // background with each as accent, 5184 pairs. That includes a colour paired with itself,
        // where the contrast is 1:1.
        QList<QColor> colors;
        for (int hue = 0; hue < 360; hue += 30) {
            for (int value = 0; value <= 255; value += 51)
                colors << QColor::fromHsv(hue, 200, value);
        }
        for (const QColor &background : std::as_const(colors)) {
            for (const QColor &last : std::as_const(colors)) {
                const NowPlayingColors bar = NowPlayingColors::fromPalette(themeData(), false, {background, last});
                const QString pair = background.name() + QLatin1Char('/') + last.name();
                // The ratio is measured against the class's own minimum, so raising
                // minimumControlContrast tightens this test as well.
                QVERIFY2(NowPlayingColors::contrastRatio(bar.accent, background)
                             >= NowPlayingColors::minimumControlContrast,
                         qPrintable(pair));
                // The active slider track shares the accent, so the contrast just proved for the
                // button holds for the slider too.
                QCOMPARE(bar.sliderActive, bar.accent);
                QVERIFY2(NowPlayingColors::contrastRatio(bar.onAccent, bar.accent) >= 4.5, qPrintable(pair));
                // A replacement is allowed only when the cover's accent is too close to the
                // background. Without this check, always using black or white would pass the test.
                if (NowPlayingColors::contrastRatio(last, background) >= NowPlayingColors::minimumControlContrast)
                    QCOMPARE(bar.accent, last); // a distinct accent is kept
            }
        }
    }

    // The first palette entry becomes the background, and the last becomes the accent if it stands
    // out enough. Ink is black or white, whichever suits the background, and onAccent is picked in
    // the same way for the accent.
    void fromPalette_data()
    {
        QTest::addColumn<QList<QColor>>("palette");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("accent");
        QTest::addColumn<QColor>("onAccent");
        QTest::addColumn<QColor>("ink");
        const QColor yellow(0xff, 0xee, 0x00), navy(0x00, 0x00, 0x40);
        // One colour: the accent would vanish into the background, so the
        // controls take the ink.
        QTest::newRow("one colour") << QList<QColor>{yellow} << yellow << QColor(Qt::black) << QColor(Qt::white)
                                    << QColor(Qt::black);
        // The reds have luminances of about 0.12 and 0.07, so their contrast is only (0.12 + 0.05)
        // / (0.07 + 0.05), roughly 1.4:1. The accent therefore falls back to the ink, which is
        // white on this red, and the button's icon turns black.
        const QColor red(0xb8, 0x2e, 0x22), darkerRed(0x90, 0x20, 0x18);
        QTest::newRow("accent close to the background")
            << QList<QColor>{red, darkerRed} << red << QColor(Qt::white) << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("white first") << QList<QColor>{Qt::white, navy} << QColor(Qt::white) << navy
                                     << QColor(Qt::white) << QColor(Qt::black);
        // The grey in the middle is ignored: with three colours only the first and the last are
        // used.
        QTest::newRow("dark first") << QList<QColor>{navy, QColor(Qt::gray), yellow} << navy << yellow
                                    << QColor(Qt::black) << QColor(Qt::white);
    }
    void fromPalette()
    {
        QFETCH(QList<QColor>, palette);
        QFETCH(QColor, background);
        QFETCH(QColor, accent);
        QFETCH(QColor, onAccent);
        QFETCH(QColor, ink);
        const NowPlayingColors colors = NowPlayingColors::fromPalette(themeData(), false, palette);
        QCOMPARE(colors.background, background);
        QCOMPARE(colors.accent, accent);
        QCOMPARE(colors.onAccent, onAccent);
        QCOMPARE(colors.onBackground, ink);
        QCOMPARE(colors.text, ink);
        // Disabled controls and the inactive part of the slider use the ink at 30 % and not a
        // colour of their own, so they follow the background's switch between black and white.
        QCOMPARE(colors.onBackgroundDisabled, alpha(ink, 0.3));
        QCOMPARE(colors.sliderActive, accent);
        QCOMPARE(colors.sliderInactive, alpha(ink, 0.3));
        // The slider theme is derived from the colours already checked. The thumb keeps the full
        // accent even when disabled, and only the overlay is a faint accent at 20 %.
        const NowPlayingSliderTheme slider = colors.toSliderThemeData();
        QCOMPARE(slider.activeTrackColor, accent);
        QCOMPARE(slider.thumbColor, accent);
        QCOMPARE(slider.disabledThumbColor, accent);
        QCOMPARE(slider.inactiveTrackColor, alpha(ink, 0.3));
        QCOMPARE(slider.overlayColor, alpha(accent, 0.2));
    }

    // An absent palette: the theme's colours; the background is the bottom
    // app bar's (the scaffold's on mobile), the surface when unset.
    void fromTheme_data()
    {
        // Each of the possible sources has a different grey in themeData(): 0x40 for the bottom
        // app bar, 0x50 for the scaffold and 0x60 for the surface. The expected value thus names
        // the field that was read.
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<bool>("unsetBackground");
        QTest::addColumn<QColor>("background");
        QTest::newRow("desktop") << false << false << QColor(0x40, 0x40, 0x40);
        QTest::newRow("desktop, no bottom app bar colour") << false << true << QColor(0x60, 0x60, 0x60);
        QTest::newRow("mobile") << true << false << QColor(0x50, 0x50, 0x50);
        QTest::newRow("mobile, no scaffold colour") << true << true << QColor(0x60, 0x60, 0x60);
    }
    void fromTheme()
    {
        QFETCH(bool, mobile);
        QFETCH(bool, unsetBackground);
        QFETCH(QColor, background);
        ThemeData data = themeData();
        // Both colours are cleared for either layout, so the test also shows that a missing bar
        // colour falls to the surface and not to the scaffold, and the reverse on mobile. An
        // invalid QColor stands for "unset".
        if (unsetBackground) {
            data.bottomAppBar.color = QColor();
            data.scaffoldBackgroundColor = QColor();
        }
        // The empty palette is what selects the theme's colours. The mobile flag then decides only
        // where the background comes from, as the expectations below are the same for every row.
        const NowPlayingColors colors = NowPlayingColors::fromPalette(data, mobile, {});
        QCOMPARE(colors.background, background);
        // The play button looks like a floating action button of the theme: its background is the
        // accent, its foreground the icon.
        QCOMPARE(colors.accent, QColor(0x11, 0x22, 0x33));
        QCOMPARE(colors.onAccent, QColor(0xee, 0xdd, 0xcc));
        QCOMPARE(colors.onBackground, QColor(0x70, 0x70, 0x70));
        // The theme's disabled colour is used as it is, with its own alpha, unlike a palette,
        // where the ink is faded to 30 %.
        QCOMPARE(colors.onBackgroundDisabled, QColor(0x80, 0x80, 0x80, 0x61));
        // Text and slider colours stay unset here, and the invalid values are the signal for it.
        // Filling them with defaults would override the theme in the slider check below.
        QVERIFY(!colors.hasText());
        QVERIFY(!colors.sliderActive.isValid());
        QVERIFY(!colors.sliderInactive.isValid());
        // No slider colours: the slider theme leaves everything to the theme.
        const NowPlayingSliderTheme slider = colors.toSliderThemeData();
        // The accent is valid in this case, yet the overlay must stay invalid: it may be derived
        // only when the slider has colours of its own.
        QCOMPARE(slider, NowPlayingSliderTheme{});
        QVERIFY(!slider.overlayColor.isValid());
    }

    void screenColors_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("light") << false << QColor(Qt::black);
        QTest::newRow("dark") << true << QColor(Qt::white);
    }
    // Only the ink changes between light and dark. The accent stays black with white on it in
    // both, so the slider has to follow the ink: a black track would be lost on a dark screen.
    void screenColors()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, ink);
        const NowPlayingColors colors = NowPlayingColors::of(dark);
        // Only the alpha is compared: a fully transparent background lets whatever lies beneath
        // show through, and its red, green and blue have no effect.
        QCOMPARE(colors.background.alpha(), 0);
        QCOMPARE(colors.accent, QColor(Qt::black));
        QCOMPARE(colors.onAccent, QColor(Qt::white));
        QCOMPARE(colors.onBackground, ink);
        QCOMPARE(colors.text, ink);
        QCOMPARE(colors.sliderActive, ink);
        QCOMPARE(colors.sliderInactive, alpha(ink, 0.3));
        QCOMPARE(colors.onBackgroundDisabled, alpha(ink, 0.3));
    }

    // The Material generation changes the height on desktop alone (94 or 84); mobile is 64 for
    // both. A layout that is neither desktop nor mobile, or an unknown generation on desktop, has
    // no height and must throw instead of returning a guess.
    void barHeight_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("mobile");
        QTest::addColumn<int>("standard");
        QTest::addColumn<double>("height"); // -1: throws
        QTest::newRow("desktop M3") << true << false << 3 << 94.0;
        QTest::newRow("desktop M2") << true << false << 2 << 84.0;
        QTest::newRow("mobile M2") << false << true << 2 << 64.0;
        QTest::newRow("mobile M3") << false << true << 3 << 64.0;
        QTest::newRow("tablet") << false << false << 3 << -1.0;
        QTest::newRow("desktop, no generation") << true << false << 0 << -1.0;
    }
    void barHeight()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, mobile);
        QFETCH(int, standard);
        QFETCH(double, height);
        // Real heights are positive, so a negative cell can safely mean that an exception is
        // expected.
        if (height < 0)
            QVERIFY_THROWS_EXCEPTION(NotImplementedError, nowplaying::barHeight(desktop, mobile, standard));
        else
            QCOMPARE(nowplaying::barHeight(desktop, mobile, standard), height);
    }

    // One wheel notch is 5, limited to 0..100: 98 + 5 = 103 becomes 100, and 3 - 5 = -2 becomes 0.
    // Volumes above 100 come from the boost and follow rules of their own.
    void volumeAfterWheel_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("up");
        QTest::addColumn<double>("result");
        QTest::newRow("98 up") << 98.0 << true << 100.0;
        QTest::newRow("3 down") << 3.0 << false << 0.0;
        QTest::newRow("50 up") << 50.0 << true << 55.0;
        QTest::newRow("50 down") << 50.0 << false << 45.0;
        QTest::newRow("100 up") << 100.0 << true << 100.0;
        // Simply capping volume + 5 at 100 would make an upward notch cut a boosted 150 down to
        // 100, so a volume already above 100 is left alone.
        QTest::newRow("150 up keeps the boost") << 150.0 << true << 150.0;
        // The first notch down from any boost lands on 100, not on 145.
        QTest::newRow("150 down") << 150.0 << false << 100.0;
        QTest::newRow("105 down") << 105.0 << false << 100.0;
        // The row that tells the rule from plain subtraction: 102 - 5 would give 97, but the
        // volume must stop at 100 first. The 105 row would pass either way.
        QTest::newRow("102 down") << 102.0 << false << 100.0;
    }
    void volumeAfterWheel()
    {
        QFETCH(double, volume);
        QFETCH(bool, up);
        QFETCH(double, result);
        QCOMPARE(nowplaying::volumeAfterWheel(volume, up), result);
    }

    // Only 0 shows as off, and 50 already counts as loud. NaN is false in every ordered
    // comparison, so it has to end in the last branch, volume_up.
    void volumeIcon_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<QString>("icon");
        QTest::newRow("0") << 0.0 << "volume_off";
        QTest::newRow("49.9") << 49.9 << "volume_down";
        QTest::newRow("50") << 50.0 << "volume_up";
        QTest::newRow("150") << 150.0 << "volume_up";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "volume_up";
    }
    void volumeIcon()
    {
        QFETCH(double, volume);
        QFETCH(QString, icon);
        QCOMPARE(nowplaying::volumeIcon(volume), icon);
    }

    // The slider's fractional position is rounded to the nearest whole number, with halves going
    // up: 1234.5 gives 1235.
    void seekTarget_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("target");
        QTest::newRow("1234.5") << 1234.5 << qint64(1235);
        QTest::newRow("1234.49") << 1234.49 << qint64(1234);
        QTest::newRow("0") << 0.0 << qint64(0);
        // Converting NaN to an integer is undefined in C++, so it must be caught before the
        // conversion. It seeks to the start.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    }
    void seekTarget()
    {
        QFETCH(double, value);
        QFETCH(qint64, target);
        QCOMPARE(nowplaying::seekTarget(value), target);
    }

    // The three loop modes form a ring, so the button comes back to 0 after 2 and never hands on
    // an out-of-range mode.
    void loopCycle()
    {
        QCOMPARE(nowplaying::nextLoop(0), 1);
        QCOMPARE(nowplaying::nextLoop(1), 2);
        QCOMPARE(nowplaying::nextLoop(2), 0);
    }

    void texts()
    {
        // The first argument is the item's queue index and the second the current one. Items after
        // the current carry an explicit plus sign: 15 - 5 gives "+10".
        QCOMPARE(nowplaying::distanceText(6, 5), QStringLiteral("+1"));
        QCOMPARE(nowplaying::distanceText(4, 5), QStringLiteral("-1"));
        QCOMPARE(nowplaying::distanceText(15, 5), QStringLiteral("+10"));
        QCOMPARE(nowplaying::durationLabel(0), QStringLiteral("00:00"));
        // Labels cut off the rest of a second and do not round: 61999 ms is 61 whole seconds, so
        // 01:01 and not 01:02.
        QCOMPARE(nowplaying::durationLabel(61999), QStringLiteral("01:01"));
        QCOMPARE(nowplaying::durationLabel(3600000 + 62000), QStringLiteral("01:01:02"));
        // From one day on, a leading day field padded to three digits appears: 86400000 ms is one
        // day, and the other 3000 ms are the 03 at the end. Hours appear only from one hour on,
        // and negative lengths count as 0.
        QCOMPARE(nowplaying::durationLabel(86400000LL + 3000), QStringLiteral("001:00:00:03"));
        QCOMPARE(nowplaying::durationLabel(-5), QStringLiteral("00:00"));
    }

    // Artist lines: the entries' texts, blank ones as "Unknown Artist", each
    // linking to its entry unchanged.
    void artistText_data()
    {
        // The texts column is what is shown, and the artists column what the link carries. They
        // differ only for blank names, where the link must keep the original entry so that it
        // still matches it. Markup such as <b> stays literal text.
        QTest::addColumn<QStringList>("subtitle");
        QTest::addColumn<bool>("emptyAsUnknown");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("artists");
        QTest::newRow("two") << QStringList{u"A"_qs, u"<b>B</b>"_qs} << false << QStringList{u"A"_qs, u"<b>B</b>"_qs}
                             << QStringList{u"A"_qs, u"<b>B</b>"_qs};
        QTest::newRow("blank") << QStringList{u"  "_qs} << false << QStringList{u"Unknown Artist"_qs}
                               << QStringList{u"  "_qs};
        QTest::newRow("empty, bar") << QStringList{} << false << QStringList{} << QStringList{};
        // With emptyAsUnknown an empty list still gives one segment, "Unknown Artist", linking to
        // an empty name; without it, there are no segments at all.
        QTest::newRow("empty, queue row") << QStringList{} << true << QStringList{u"Unknown Artist"_qs}
                                          << QStringList{QString()};
    }
    void artistText()
    {
        QFETCH(QStringList, subtitle);
        QFETCH(bool, emptyAsUnknown);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, artists);
        const TappableTextData text = nowplaying::artistText(subtitle, emptyAsUnknown);
        QCOMPARE(text.separator, std::optional<QString>(u", "_qs));
        // QCOMPARE leaves the function on failure, so this size check also keeps the indexing in
        // the loop within bounds.
        QCOMPARE(text.segments.size(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QCOMPARE(text.segments[i].text, texts[i]);
            QCOMPARE(text.segments[i].link.value(u"kind"_qs).toString(), u"artist"_qs);
            QCOMPARE(text.segments[i].link.value(u"artist"_qs).toString(), artists[i]);
        }
    }

    // Rows and queue indices: with the mix at 3 and the current item at 5.
    void rows()
    {
        // Ten items and a mix offset of 3. The mix row takes a list row of its own, which gives 11
        // rows; rows above it equal their queue index and rows below it are one higher.
        const QueueRows mixed{10, 3};
        QCOMPARE(mixed.rowCount(), 11);
        QCOMPARE(mixed.mixRow(), 3);
        for (qint64 row = 0; row < 3; ++row)
            QCOMPARE(mixed.queueIndex(row), std::optional<qint64>(row));
        // The mix row has no queue index, and neither does a row past the end (11 below). Callers
        // must therefore test the optional before using it.
        QCOMPARE(mixed.queueIndex(3), std::optional<qint64>());
        QCOMPARE(mixed.queueIndex(6), std::optional<qint64>(5));
        QCOMPARE(mixed.queueIndex(10), std::optional<qint64>(9));
        QCOMPARE(mixed.queueIndex(11), std::optional<qint64>());
        // Counts the rows above the current item: item 5 lies below the mix row, so 5 + 1 = 6,
        // while item 2 lies above it and stays 2.
        QCOMPARE(mixed.initialScrollRows(5), 6);
        QCOMPARE(mixed.initialScrollRows(2), 2);

        // With the mix off the mix row does not vanish but moves to the end, behind the last item,
        // so the row count remains 11.
        const QueueRows plain{10, std::nullopt};
        QCOMPARE(plain.mixRow(), 10);
        QCOMPARE(plain.queueIndex(9), std::optional<qint64>(9));
        QCOMPARE(plain.queueIndex(10), std::optional<qint64>());
        QCOMPARE(plain.initialScrollRows(7), 7);

        const QueueRows one{1, std::nullopt};
        QCOMPARE(one.rowCount(), 2);
        QCOMPARE(one.queueIndex(0), std::optional<qint64>(0));
        QCOMPARE(one.queueIndex(1), std::optional<qint64>());
    }

    // Drops in insert-before rows, as the reorder rule states them.
    void reorderRows_data()
    {
        // Here "to" is the row the item is put in front of, counted before it is taken out. A
        // QueueMove holds the queue index it comes from, the index it is put in front of, and
        // whether it lands in the mix, which is empty while the mix is off.
        QTest::addColumn<int>("mix"); // -1: off
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<std::optional<QueueMove>>("move");
        // Row 5 lies below the mix row, so it is queue index 4; row 1 lies above it and stays 1.
        // The item ends up above the mix row, hence false.
        QTest::newRow("5 to 1, mix 3") << 3 << 5 << 1 << std::optional(QueueMove{4, 1, false});
        QTest::newRow("1 to 5, mix 3") << 3 << 1 << 5 << std::optional(QueueMove{1, 4, true});
        QTest::newRow("from the mix row") << 3 << 3 << 0 << std::optional<QueueMove>();
        QTest::newRow("where it started") << 3 << 2 << 2 << std::optional<QueueMove>();
        // This row and the next give the same indices, 1 to 3, since the mix row itself takes no
        // place in the queue. Only the flag tells whether the item landed above or below it; drop
        // the flag and the two drops become one.
        QTest::newRow("right above the mix row") << 3 << 1 << 3 << std::optional(QueueMove{1, 3, false});
        QTest::newRow("right below the mix row") << 3 << 1 << 4 << std::optional(QueueMove{1, 3, true});
        QTest::newRow("mix off, 1 to 5") << -1 << 1 << 5 << std::optional(QueueMove{1, 5, std::nullopt});
        // Row 11 is behind the mix row, which stays last while the mix is off, so the target is
        // held at 10, the end of the queue.
        QTest::newRow("mix off, past the mix row") << -1 << 1 << 11 << std::optional(QueueMove{1, 10, std::nullopt});
        QTest::newRow("mix off, the mix row") << -1 << 10 << 0 << std::optional<QueueMove>();
    }
    void reorderRows()
    {
        QFETCH(int, mix);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(std::optional<QueueMove>, move);
        const QueueRows rows{10, mix < 0 ? std::nullopt : std::optional<qint64>(mix)};
        QCOMPARE(nowplaying::reorderRows(rows, from, to), move);
    }

    // Drops as the list reports them: the row the item ends at.
    void reorderDrop_data()
    {
        // Here finalRow is the row the item occupies afterwards. Moving down, the rows in between
        // shift up by one, so the insert-before row is finalRow + 1; moving up, it is finalRow
        // itself.
        QTest::addColumn<int>("mix");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("finalRow");
        QTest::addColumn<std::optional<QueueMove>>("move");
        // Down from 1 to 4: insert before row 5, which is queue index 5 because no mix row lies
        // above it.
        QTest::newRow("mix off, down 1 to 4") << -1 << 1 << 4 << std::optional(QueueMove{1, 5, std::nullopt});
        QTest::newRow("mix off, up 4 to 1") << -1 << 4 << 1 << std::optional(QueueMove{4, 1, std::nullopt});
        QTest::newRow("mix off, to the last row") << -1 << 1 << 10 << std::optional(QueueMove{1, 10, std::nullopt});
        // Ending at row 5 means inserting before row 6. Taking off the mix row gives queue index
        // 5, inside the mix.
        QTest::newRow("mix 3, down into the mix") << 3 << 1 << 5 << std::optional(QueueMove{1, 5, true});
        QTest::newRow("mix 3, up out of the mix") << 3 << 6 << 1 << std::optional(QueueMove{5, 1, false});
        QTest::newRow("mix 3, down right above the mix row") << 3 << 0 << 2 << std::optional(QueueMove{0, 3, false});
        // Ending at row 3 looks like the mix row's place, but that row has moved up to 2 once the
        // item left row 0. The insert-before row is 4, so the item belongs to the mix. Upwards
        // nothing shifts, so ending at row 3 means above the mix row, as in the row for 7 to 3.
        QTest::newRow("mix 3, down right below the mix row") << 3 << 0 << 3 << std::optional(QueueMove{0, 3, true});
        QTest::newRow("mix 3, up right below the mix row") << 3 << 7 << 4 << std::optional(QueueMove{6, 3, true});
        QTest::newRow("mix 3, up right above the mix row") << 3 << 7 << 3 << std::optional(QueueMove{6, 3, false});
        QTest::newRow("mix 3, within the mix") << 3 << 4 << 8 << std::optional(QueueMove{3, 8, true});
        QTest::newRow("mix 3, from the mix row") << 3 << 3 << 0 << std::optional<QueueMove>();
        QTest::newRow("no move") << 3 << 5 << 5 << std::optional<QueueMove>();
        // With ten items the last row is 10. A drop reported past it is refused and not pulled
        // back to the end.
        QTest::newRow("outside") << 3 << 5 << 11 << std::optional<QueueMove>();
    }
    void reorderDrop()
    {
        QFETCH(int, mix);
        QFETCH(int, from);
        QFETCH(int, finalRow);
        QFETCH(std::optional<QueueMove>, move);
        const QueueRows rows{10, mix < 0 ? std::nullopt : std::optional<qint64>(mix)};
        QCOMPARE(nowplaying::reorderDrop(rows, from, finalRow), move);
    }

    // The rows of a list that starts at a queue index (the mobile bar's
    // collapsed queue): (start, mix) -> the queue index of each row, -1 for
    // the mix row.
    void rowsWithAStart_data()
    {
        // A list from a start shows count - start items plus the mix row. Row numbers begin at the
        // start, so the mix row lies at mix - start: with mix 5 and start 3 it is row 2.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("mix"); // -1: off
        QTest::addColumn<QList<int>>("indices");
        QTest::newRow("mix 5, start 0") << 8 << 0 << 5 << QList<int>{0, 1, 2, 3, 4, -1, 5, 6, 7};
        QTest::newRow("mix off, start 3") << 6 << 3 << -1 << QList<int>{3, 4, 5, -1};
        QTest::newRow("mix 5, start 3") << 8 << 3 << 5 << QList<int>{3, 4, -1, 5, 6, 7};
        // With the start exactly on the offset the mix row comes first, as row 0: every visible
        // item belongs to the mix.
        QTest::newRow("mix 5, start 5") << 8 << 5 << 5 << QList<int>{-1, 5, 6, 7};
        // An offset before the start would give a negative row, so the mix row goes to the end
        // just as when the mix is off.
        QTest::newRow("mix before the start: last") << 8 << 6 << 2 << QList<int>{6, 7, -1};
        // No items remain when the start equals the count, yet the mix row is still there, so the
        // list does not become empty.
        QTest::newRow("start at the end") << 4 << 4 << -1 << QList<int>{-1};
    }
    void rowsWithAStart()
    {
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(int, mix);
        QFETCH(QList<int>, indices);
        const QueueRows rows{count, mix < 0 ? std::nullopt : std::optional<qint64>(mix), start};
        QCOMPARE(rows.rowCount(), qint64(indices.size()));
        for (int row = 0; row < indices.size(); ++row) {
            const std::optional<qint64> index = rows.queueIndex(row);
            // Checks both directions: queueIndex() against the table, then row() as its inverse.
            // The mix row has no index and is left out of the second check.
            QCOMPARE(index ? int(*index) : -1, indices.at(row));
            if (index)
                QCOMPARE(rows.row(*index), qint64(row));
        }
    }

    // Drops in a list with a start move the very items its rows show.
    void reorderDropWithAStart_data()
    {
        // Rows are counted from the start, but the resulting moves hold indices of the whole
        // queue. Forgetting to add the start would move items that are not even visible.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("mix");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("finalRow");
        QTest::addColumn<std::optional<QueueMove>>("move");
        // Queue of 10.
        QTest::newRow("mix off, start 4, down 0 to 2") << 4 << -1 << 0 << 2 << std::optional(QueueMove{4, 7, std::nullopt});
        QTest::newRow("mix off, start 4, up 3 to 0") << 4 << -1 << 3 << 0 << std::optional(QueueMove{7, 4, std::nullopt});
        // With start 4, six items (4 to 9) fill rows 0 to 5, so row 6 is the mix row and cannot be
        // dragged.
        QTest::newRow("mix off, start 4, the last row") << 4 << -1 << 6 << 0 << std::optional<QueueMove>();
        // The mix row is at 6 - 4 = 2. Going down to row 1 inserts before row 2, right above the
        // mix row, so the target is 6 and the flag false; the next case ends one row lower with
        // the same target and true.
        QTest::newRow("mix 6, start 4, right above the mix row") << 4 << 6 << 0 << 1 << std::optional(QueueMove{4, 6, false});
        QTest::newRow("mix 6, start 4, right below the mix row") << 4 << 6 << 0 << 2 << std::optional(QueueMove{4, 6, true});
        QTest::newRow("mix 6, start 4, the mix row") << 4 << 6 << 2 << 0 << std::optional<QueueMove>();
        // The mix begins before the first visible row, so no drop here can cross its boundary and
        // the side is left empty. Row 1 is queue index 5, and ending at row 4 inserts before row
        // 5, which is 5 + 4 = 9.
        QTest::newRow("mix 2, start 4: within the mix") << 4 << 2 << 1 << 4 << std::optional(QueueMove{5, 9, std::nullopt});
        QTest::newRow("mix 2, start 4: the mix row last") << 4 << 2 << 6 << 1 << std::optional<QueueMove>();
        QTest::newRow("where it started") << 4 << -1 << 2 << 2 << std::optional<QueueMove>();
    }
    void reorderDropWithAStart()
    {
        QFETCH(int, start);
        QFETCH(int, mix);
        QFETCH(int, from);
        QFETCH(int, finalRow);
        QFETCH(std::optional<QueueMove>, move);
        const QueueRows rows{10, mix < 0 ? std::nullopt : std::optional<qint64>(mix), start};
        QCOMPARE(nowplaying::reorderDrop(rows, from, finalRow), move);
    }

    // The four gradient colours from the dark colours of the palette.
    void backgroundColors_data()
    {
        // Five distinct dark colours, so the expected lists show exactly which palette entry goes
        // to which of the four places.
        const QColor a(0x10, 0, 0), b(0, 0x10, 0), c(0, 0, 0x10), d(0x20, 0x20, 0), e(0x30, 0, 0x30);
        const QColor light(0xf0, 0xf0, 0xf0);
        // The greys on either side of relative luminance 0.5.
        const QColor belowHalf(187, 187, 187), aboveHalf(188, 188, 188);
        QTest::addColumn<QList<QColor>>("palette");
        QTest::addColumn<QList<QColor>>("colors");
        const QColor black(Qt::black);
        // Without a usable dark colour the gradient is still given four colours, all black, so the
        // caller need not handle an empty result.
        QTest::newRow("none") << QList<QColor>{} << QList<QColor>{black, black, black, black};
        QTest::newRow("light only") << QList<QColor>{light, light} << QList<QColor>{black, black, black, black};
        QTest::newRow("one") << QList<QColor>{light, a} << QList<QColor>{a, a, a, a};
        QTest::newRow("two") << QList<QColor>{a, light, b} << QList<QColor>{b, a, b, a};
        // The first two places take the last and the first dark colour. With three colours the
        // last is used twice, and the second one closes the list.
        QTest::newRow("three") << QList<QColor>{a, b, c} << QList<QColor>{c, a, c, b};
        QTest::newRow("four") << QList<QColor>{a, b, c, d} << QList<QColor>{d, a, c, b};
        // From four colours on, the order is last, first, last but one, second. With five the
        // middle one, c, is dropped.
        QTest::newRow("five") << QList<QColor>{a, b, c, d, e} << QList<QColor>{e, a, d, b};
        QTest::newRow("luminance above 0.5 dropped") << QList<QColor>{aboveHalf, a} << QList<QColor>{a, a, a, a};
        QTest::newRow("luminance below 0.5 kept") << QList<QColor>{belowHalf, a}
                                                  << QList<QColor>{a, belowHalf, a, belowHalf};
        // An invalid QColor has black's channel values and would pass the luminance limit, so
        // validity has to be tested separately or it would take up one of the places.
        QTest::newRow("invalid skipped") << QList<QColor>{QColor(), a, b} << QList<QColor>{b, a, b, a};
    }
    void backgroundColors()
    {
        QFETCH(QList<QColor>, palette);
        QFETCH(QList<QColor>, colors);
        // The result is copied into a QList through its iterators so that it can be compared with
        // the table column.
        const auto got = nowplaying::backgroundColors(palette);
        QCOMPARE(QList<QColor>(got.begin(), got.end()), colors);
    }
    // Proves what the table above relies on: 187 and 188 are neighbouring greys of about 0.497 and
    // 0.503, so the limit falls between them.
    void halfLuminanceIsTheBoundary()
    {
        QVERIFY(themecolors::relativeLuminance(QColor(187, 187, 187)) < 0.5);
        QVERIFY(themecolors::relativeLuminance(QColor(188, 188, 188)) > 0.5);
    }

    // The pages run gradient, colour, the two assets, then the files. A stored number is wrapped
    // into the current page count, so it remains usable when files have been added or removed
    // since it was saved.
    void carouselPages_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("files");
        QTest::addColumn<CarouselPage>("page");
        QTest::newRow("0 gradient") << qint64(0) << 0 << CarouselPage{CarouselPage::Gradient, 0};
        QTest::newRow("1 colour") << qint64(1) << 0 << CarouselPage{CarouselPage::Colour, 0};
        QTest::newRow("2 first asset") << qint64(2) << 0 << CarouselPage{CarouselPage::Asset, 0};
        QTest::newRow("3 second asset") << qint64(3) << 0 << CarouselPage{CarouselPage::Asset, 1};
        QTest::newRow("7 of 4 is 3") << qint64(7) << 0 << CarouselPage{CarouselPage::Asset, 1};
        // In C++ -1 % 4 is -1, so a plain remainder would give an invalid page; the wrap has to
        // bring it to 3, the second asset.
        QTest::newRow("-1 of 4 is 3") << qint64(-1) << 0 << CarouselPage{CarouselPage::Asset, 1};
        QTest::newRow("4 with a file") << qint64(4) << 1 << CarouselPage{CarouselPage::File, 0};
        QTest::newRow("5 of 5 wraps") << qint64(5) << 1 << CarouselPage{CarouselPage::Gradient, 0};
    }
    void carouselPages()
    {
        QFETCH(qint64, stored);
        QFETCH(int, files);
        QFETCH(CarouselPage, page);
        const int count = nowplaying::carouselItemCount(2, files);
        QCOMPARE(count, 4 + files);
        QCOMPARE(nowplaying::carouselPageOf(nowplaying::carouselPage(stored, count), 2, files), page);
        // An index equal to the count is one past the last page and gives Empty. The view can thus
        // ask for it without a bounds check of its own.
        QCOMPARE(nowplaying::carouselPageOf(count, 2, files).kind, CarouselPage::Empty);
        // With no pages the result is 0; a remainder by zero would be undefined.
        QCOMPARE(nowplaying::carouselPage(stored, 0), 0);
    }

    void screenArtistText_data()
    {
        // The tappable column counts segments with a link. Separators are segments of their own
        // and must not count, so "A", ", ", "B" has three segments and two links.
        QTest::addColumn<QStringList>("subtitle");
        QTest::addColumn<QStringList>("description");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("tappable");
        QTest::newRow("two artists") << QStringList{"A", "B"} << QStringList{} << QStringList{"A", ", ", "B"} << 2;
        // A blank name turns into "Unknown Artist" only if there is something else to show. With
        // every entry of both lists empty the result has no segments, as the "all empty" row
        // expects.
        QTest::newRow("blank artist") << QStringList{"", "B"} << QStringList{}
                                      << QStringList{"Unknown Artist", ", ", "B"} << 2;
        QTest::newRow("description only")
            << QStringList{} << QStringList{"Album", "2001"}
            << QStringList{"Unknown Artist", " \u2022 ", "Album", " \u2022 ", "2001"} << 1;
        QTest::newRow("all empty") << QStringList{""} << QStringList{""} << QStringList{} << 0;
        QTest::newRow("nothing") << QStringList{} << QStringList{} << QStringList{} << 0;
    }
    void screenArtistText()
    {
        QFETCH(QStringList, subtitle);
        QFETCH(QStringList, description);
        QFETCH(QStringList, texts);
        QFETCH(int, tappable);
        const TappableTextData data = nowplaying::screenArtistText(subtitle, description);
        QStringList got;
        int links = 0;
        for (const TappableTextSegment &segment : data.segments) {
            got << segment.text;
            links += segment.tappable() ? 1 : 0;
        }
        QCOMPARE(got, texts);
        QCOMPARE(links, tappable);
        // The separators are already among the segments here, unlike in artistText(), so a
        // separator set as well would be shown twice.
        QVERIFY(!data.separator);
    }

    void fieldTexts()
    {
        // Decimal fields show two places whatever the value, while the volume field rounds to a
        // whole number: 99.6 becomes 100. NaN is shown as text.
        QCOMPARE(nowplaying::decimalField(1.05000001), QStringLiteral("1.05"));
        QCOMPARE(nowplaying::decimalField(0), QStringLiteral("0.00"));
        QCOMPARE(nowplaying::decimalField(-6), QStringLiteral("-6.00"));
        QCOMPARE(nowplaying::volumeField(99.6), QStringLiteral("100"));
        QCOMPARE(nowplaying::volumeField(80), QStringLiteral("80"));
        QCOMPARE(nowplaying::decimalField(std::nan("")), QStringLiteral("NaN"));
    }

    // What each field keeps of a typed or pasted text.
    void fieldFilter_data()
    {
        // The filter drops characters the field does not take and keeps the rest in order; it does
        // not judge the number, which is left to commit().
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("speed") << "speed" << "1.2x" << "1.2";
        // The sign and the e are dropped one by one, so the text becomes 13 and is not read as an
        // exponent.
        QTest::newRow("speed sign") << "speed" << "-1e3" << "13";
        // The volume field takes no decimal point, so the digits on either side of it run
        // together: 15.0 becomes 150.
        QTest::newRow("volume") << "volume" << "15.0" << "150";
        QTest::newRow("preamp minus") << "preamp" << "-6.5" << "-6.5";
        // The typographic minus U+2212 is replaced by the ASCII one, which number parsing
        // understands. A minus is kept only in front, as the next row shows.
        QTest::newRow("preamp true minus") << "preamp" << "\u22126" << "-6";
        QTest::newRow("preamp inner minus") << "preamp" << "6-1" << "61";
        // U+0661 is a digit to Unicode, so a test with QChar::isDigit() would let it through. Only
        // ASCII digits are kept.
        QTest::newRow("arabic digits") << "speed" << "\u0661.5" << ".5";
    }
    void fieldFilter()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        // Any name other than speed or volume selects the preamp, so a misspelt field name in the
        // table would silently test that field.
        const PanelField f = field == "speed" ? PanelField::speed()
                           : field == "volume" ? PanelField::volumeBoost() : PanelField::preamp();
        QCOMPARE(f.filter(typed), kept);
    }

    // The value a committed text applies: the number, the fallback for an
    // empty or unreadable text, nothing outside the range.
    void fieldCommit_data()
    {
        // Keeps two failures apart: text that is no number gives the field's fallback (1.0, 100 or
        // 0), while a readable number outside the range gives an empty optional, so that no value
        // is applied.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("value");
        QTest::newRow("speed 1.2") << "speed" << "1.2" << std::optional<double>(1.2);
        QTest::newRow("speed 0 is out of range") << "speed" << "0" << std::optional<double>();
        // "0." still reads as the number 0 and is therefore out of range; it must not count as
        // unreadable and reset the speed to 1.0.
        QTest::newRow("speed 0. is out of range") << "speed" << "0." << std::optional<double>();
        QTest::newRow("speed empty") << "speed" << "" << std::optional<double>(1.0);
        QTest::newRow("speed two points") << "speed" << "1.2.3" << std::optional<double>(1.0);
        QTest::newRow("speed 5 too fast") << "speed" << "5" << std::optional<double>();
        QTest::newRow("volume 150") << "volume" << "150" << std::optional<double>(150);
        QTest::newRow("volume 1") << "volume" << "1" << std::optional<double>(1);
        QTest::newRow("volume 250") << "volume" << "250" << std::optional<double>();
        QTest::newRow("volume empty") << "volume" << "" << std::optional<double>(100);
        QTest::newRow("preamp empty is 0 dB") << "preamp" << "" << std::optional<double>(0);
        QTest::newRow("preamp -6") << "preamp" << "-6" << std::optional<double>(-6);
        // A lone minus or point passes the filter while typing, so commit() can receive it. It is
        // not a number and falls back to 0.
        QTest::newRow("preamp lone minus") << "preamp" << "-" << std::optional<double>(0);
        QTest::newRow("preamp lone point") << "preamp" << "." << std::optional<double>(0);
    }
    void fieldCommit()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(std::optional<double>, value);
        const PanelField f = field == "speed" ? PanelField::speed()
                           : field == "volume" ? PanelField::volumeBoost() : PanelField::preamp();
        QCOMPARE(f.commit(text), value);
    }

    void crossfade_data()
    {
        // Times are in milliseconds. A notch changes the crossfade by 1000 within 2000..30000;
        // from off (0 or below) either direction goes to the minimum of 2000. At the lower end a
        // notch stays at 2000, so the wheel cannot switch the crossfade off.
        QTest::addColumn<qint64>("from");
        QTest::addColumn<bool>("up");
        QTest::addColumn<qint64>("to");
        QTest::newRow("off down is 2 s") << qint64(0) << false << qint64(2000);
        QTest::newRow("off up is 2 s") << qint64(0) << true << qint64(2000);
        QTest::newRow("below zero down is 2 s") << qint64(-1000) << false << qint64(2000);
        QTest::newRow("3 s down") << qint64(3000) << false << qint64(2000);
        QTest::newRow("29 s up") << qint64(29000) << true << qint64(30000);
        QTest::newRow("2 s down stays") << qint64(2000) << false << qint64(2000);
        QTest::newRow("5 s up") << qint64(5000) << true << qint64(6000);
        QTest::newRow("30 s up stays") << qint64(30000) << true << qint64(30000);
        // The step is added as it is, 1500 + 1000 = 2500, without snapping to whole seconds or
        // lifting the start to the minimum first.
        QTest::newRow("1.5 s up") << qint64(1500) << true << qint64(2500);
    }
    void crossfade()
    {
        QFETCH(qint64, from);
        QFETCH(bool, up);
        QFETCH(qint64, to);
        QCOMPARE(nowplaying::crossfadeAfterWheel(from, up), to);
    }
    void crossfadeTexts()
    {
        // When off, the label has no seconds but keeps the space after the name. Otherwise the
        // seconds are cut and not rounded: 5999 ms shows 5s.
        QCOMPARE(nowplaying::crossfadeLabel(QStringLiteral("Crossfade"), 0), QStringLiteral("Crossfade "));
        QCOMPARE(nowplaying::crossfadeLabel(QStringLiteral("Crossfade"), 5000), QStringLiteral("Crossfade (5s)"));
        QCOMPARE(nowplaying::crossfadeLabel(QStringLiteral("Crossfade"), 5999), QStringLiteral("Crossfade (5s)"));
        QCOMPARE(nowplaying::crossfadeSliderLabel(2), QStringLiteral("2s"));
        QCOMPARE(nowplaying::crossfadeSliderLabel(30), QStringLiteral("30s"));
        // In the middle of the range the label is empty; the ends, 2 and 30, do have one.
        QCOMPARE(nowplaying::crossfadeSliderLabel(16), QString());
        QCOMPARE(nowplaying::nextReplayGain(0), 1);
        QCOMPARE(nowplaying::nextReplayGain(1), 2);
        QCOMPARE(nowplaying::nextReplayGain(2), 0);
    }

    // Two taps less than 200 ms apart toggle; a third within 200 ms of the
    // second toggles again; taps 250 ms apart never do.
    void doubleTap_data()
    {
        // Times are in milliseconds. Each tap is compared with the one just before it, even if
        // that one already toggled: in "third within" the gaps are 150 and 150, so the second and
        // third tap both toggle.
        QTest::addColumn<QList<qint64>>("taps");
        QTest::addColumn<QList<bool>>("toggles");
        QTest::newRow("150 apart") << QList<qint64>{1000, 1150} << QList<bool>{false, true};
        QTest::newRow("250 apart") << QList<qint64>{1000, 1250} << QList<bool>{false, false};
        // The limit is exclusive: a gap of exactly 200 is too slow.
        QTest::newRow("200 apart") << QList<qint64>{1000, 1200} << QList<bool>{false, false};
        QTest::newRow("third within") << QList<qint64>{1000, 1150, 1300} << QList<bool>{false, true, true};
        QTest::newRow("third late") << QList<qint64>{1000, 1150, 1400} << QList<bool>{false, true, false};
        // A clock set back gives a gap of -100, which is below 200, so the rule must also refuse
        // negative gaps.
        QTest::newRow("clock back") << QList<qint64>{1000, 900} << QList<bool>{false, false};
    }
    void doubleTap()
    {
        QFETCH(QList<qint64>, taps);
        QFETCH(QList<bool>, toggles);
        // One rule object takes all taps of a row in order, since it remembers the previous tap. A
        // new one per row keeps the last tap of one case from pairing with the first of the next.
        nowplaying::DoubleTapRule rule;
        QList<bool> got;
        for (qint64 tap : taps)
            got << rule.tap(tap);
        QCOMPARE(got, toggles);
    }
};

// These tests need only value types such as QColor, so the main function creates a
// QCoreApplication and they run without a display.
QTEST_GUILESS_MAIN(NowPlayingRulesTest)
#include "tst_now_playing_rules.moc"
