// The theme state: settings in, themes out, per-field notification, system
// colours and the stored design generation.

#include "app/state/theme_notifier.h"
#include "layouts/src/utils/layouts.h"
#include "testing/wait_for.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A colour service with fixed answers, or failures.
class FakeColorService : public ColorService
{
public:
    // An empty optional means that the platform has nothing to offer, which is a normal answer and
    // not a failure.
    std::optional<Palette> palette;
    std::optional<QColor> accent;
    bool paletteFails = false;
    bool accentFails = false;

    // The body is a coroutine, so the exception is stored in the task and reaches the caller when
    // the task is awaited, not at the call.
    QCoro::Task<std::optional<Palette>> corePalette() override
    {
        if (paletteFails)
            throw std::runtime_error("palette service broke");
        co_return palette;
    }
    QCoro::Task<std::optional<QColor>> accentColor() override
    {
        if (accentFails)
            throw std::runtime_error("accent service broke");
        co_return accent;
    }
};

// Sets just the brightness and the primary; the tests that use it compare nothing else.
ColorScheme schemeWithPrimary(QRgb primary, themecolors::Brightness brightness)
{
    ColorScheme scheme;
    scheme.brightness = brightness;
    scheme.primary = QColor::fromRgba(primary);
    return scheme;
}

// A stand-in generator: the primary is the seed at half or at double strength.
QColor half(const QColor &seed) { return QColor(seed.red() / 2, seed.green() / 2, seed.blue() / 2); }
// Channels of the seed must stay at 127 or below, since QColor treats components above 255 as
// invalid. The seed used below, 0x33 0x44 0x55, becomes 0x66 0x88 0xAA.
QColor twice(const QColor &seed) { return QColor(seed.red() * 2, seed.green() * 2, seed.blue() * 2); }
// Has the shape of a seed generator, with results that can be worked out by hand. Light and dark
// differ, so a mix-up of the two would show.
ColorScheme generated(const QColor &seed, themecolors::Brightness brightness)
{
    ColorScheme scheme;
    scheme.brightness = brightness;
    scheme.primary = brightness == themecolors::Brightness::light ? half(seed) : twice(seed);
    return scheme;
}

QColor primaryOf(Theme *theme)
{
    return theme->data().colorScheme.primary;
}

} // namespace

class ThemeNotifierTest : public QObject
{
    Q_OBJECT

private slots:
    // Covers three of the four combinations of setting and offer; the fourth, on and offered, is
    // systemPrimariesSeedWhenAsked().
    void defaultSeedsWhateverTheSystemOffers_data()
    {
        QTest::addColumn<bool>("systemColorScheme");
        QTest::addColumn<bool>("offer");
        QTest::newRow("system colours off, offered") << false << true;
        QTest::newRow("system colours on, none offered") << true << false;
        QTest::newRow("system colours off, none offered") << false << false;
    }
    // System colours take effect when the setting is on and the system offers some. If either
    // condition fails, both themes fall back to the built-in primaries.
    void defaultSeedsWhateverTheSystemOffers()
    {
        QFETCH(bool, systemColorScheme);
        QFETCH(bool, offer);
        SystemColors colors;
        if (offer) {
            colors.lightPrimary = QColor(Qt::red);
            colors.darkPrimary = QColor(Qt::green);
        }
        ThemeNotifier notifier(ThemeSettings{.systemColorScheme = systemColorScheme}, colors, nullptr);
        QCOMPARE(primaryOf(notifier.theme()), QColor::fromRgba(0xFF651FFF));
        QCOMPARE(primaryOf(notifier.darkTheme()), QColor::fromRgba(0xFF8A5CFF));
        QVERIFY(!notifier.theme()->isDark());
        QVERIFY(notifier.darkTheme()->isDark());
    }

    // Red and green are far from the default primaries and from each other, so neither a fallback
    // nor a swap of light and dark could pass.
    void systemPrimariesSeedWhenAsked()
    {
        SystemColors colors;
        colors.lightPrimary = QColor(Qt::red);
        colors.darkPrimary = QColor(Qt::green);
        ThemeNotifier notifier(ThemeSettings{.systemColorScheme = true}, colors, nullptr);
        QCOMPARE(primaryOf(notifier.theme()), QColor(Qt::red));
        QCOMPARE(primaryOf(notifier.darkTheme()), QColor(Qt::green));
    }

    // Qt Test runs the function of the same name without "_data" once per row. Values other than 2
    // and 3, here 7, -1 and 0, must come out as 2.
    void storedStandardOtherThanThreeIsTwo_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("standard");
        QTest::newRow("2") << 2 << 2;
        QTest::newRow("3") << 3 << 3;
        QTest::newRow("7") << 7 << 2;
        QTest::newRow("-1") << -1 << 2;
        QTest::newRow("0") << 0 << 2;
    }
    void storedStandardOtherThanThreeIsTwo()
    {
        QFETCH(int, stored);
        QFETCH(int, standard);
        ThemeNotifier notifier(ThemeSettings{.materialStandard = stored}, SystemColors{}, nullptr);
        QCOMPARE(notifier.materialStandard(), standard);
        QVERIFY(notifier.theme());
        QVERIFY(notifier.darkTheme());
        QVERIFY(notifier.current());
        // The corrected number has to reach both themes as well, not just the getter of the
        // notifier.
        QCOMPARE(notifier.theme()->materialStandard(), standard);
        QCOMPARE(notifier.darkTheme()->materialStandard(), standard);
    }

    // Material 3 without system colours: the schemes of seed #6750A4.
    void materialThreeUsesTheBuiltInSchemes_data()
    {
        QTest::addColumn<bool>("systemColorScheme");
        QTest::newRow("system colours off") << false;
        QTest::newRow("system colours on, none offered") << true;
    }
    // The setting alone must make no difference: with nothing offered, both rows end in the same
    // built-in schemes.
    void materialThreeUsesTheBuiltInSchemes()
    {
        QFETCH(bool, systemColorScheme);
        ThemeNotifier notifier(ThemeSettings{.materialStandard = 3, .systemColorScheme = systemColorScheme},
                               SystemColors{}, nullptr);
        const ColorScheme &light = ThemeNotifier::defaultLightColorSchemeM3();
        const ColorScheme &dark = ThemeNotifier::defaultDarkColorSchemeM3();
        QCOMPARE(&light, &ThemeNotifier::defaultLightColorSchemeM3()); // made once, kept
        QCOMPARE(light, colorSchemeFromSeed(QColor::fromRgba(0xFF6750A4), themecolors::Brightness::light));
        QCOMPARE(dark, colorSchemeFromSeed(QColor::fromRgba(0xFF6750A4), themecolors::Brightness::dark));
        // For this seed the light primary equals the seed itself. That is not so for seeds in
        // general: accentGeneratesTheSchemes() gets 343DFF from 0000FF.
        QCOMPARE(primaryOf(notifier.theme()), QColor::fromRgba(0xFF6750A4));
        QCOMPARE(notifier.theme()->data().colorScheme, light);
        QCOMPARE(notifier.darkTheme()->data().colorScheme, dark);
        QVERIFY(!notifier.theme()->isDark());
        QVERIFY(notifier.darkTheme()->isDark());
        // The contrast colours of either theme come from both schemes.
        QCOMPARE(notifier.darkTheme()->textColors().lightPrimary, light.onSurface);
        QCOMPARE(notifier.theme()->card().radius, 16.0);
    }

    // Material 3 with system colours: the offered schemes when asked for.
    void materialThreeUsesTheSystemSchemes()
    {
        SystemColors colors;
        colors.lightColorScheme = colorSchemeFromSeed(QColor(0x00, 0x80, 0x40), themecolors::Brightness::light);
        colors.darkColorScheme = colorSchemeFromSeed(QColor(0x00, 0x80, 0x40), themecolors::Brightness::dark);
        // Fills the primaries from the schemes, so that the two forms of the offer agree, as they
        // do in what SystemColors::read() returns.
        colors.lightPrimary = colors.lightColorScheme->primary;
        colors.darkPrimary = colors.darkColorScheme->primary;
        ThemeNotifier notifier(ThemeSettings{.materialStandard = 3, .systemColorScheme = true}, colors, nullptr);
        QCOMPARE(notifier.theme()->data().colorScheme, *colors.lightColorScheme);
        QCOMPARE(notifier.darkTheme()->data().colorScheme, *colors.darkColorScheme);
        QCOMPARE(notifier.theme()->materialStandard(), 3);
        // Fields not named in an update keep their value, so the standard stays 3 and the themes
        // go back to the built-in Material 3 schemes, not to the Material 2 defaults.
        notifier.update({.systemColorScheme = false});
        QCOMPARE(notifier.theme()->data().colorScheme, ThemeNotifier::defaultLightColorSchemeM3());
        QCOMPARE(notifier.darkTheme()->data().colorScheme, ThemeNotifier::defaultDarkColorSchemeM3());
    }

    // The accent colour generates both schemes when the platform offers no palette.
    void accentGeneratesTheSchemes()
    {
        FakeColorService service;
        service.accent = QColor(0xFF0000FF);
        // The temporary ThemeServices lives until the end of the full expression, and thus until
        // waitFor() has returned, so the generator is still there while read() runs.
        const SystemColors colors = testsupport::waitFor(SystemColors::read(service, ThemeServices{}.seedScheme));
        // The primary comes out of the generator and is not the accent itself: 0000FF in, 343DFF
        // out.
        QCOMPARE(colors.lightColorScheme->primary, QColor(0xFF343DFF));
        QCOMPARE(colors.lightPrimary, QColor(0xFF343DFF));
        QCOMPARE(colors.darkPrimary, colors.darkColorScheme->primary);
        QVERIFY(colors.darkColorScheme->isDark());
    }

    // The comparisons are between pointers: current() hands out one of the two themes and not a
    // third object.
    void currentFollowsTheMode()
    {
        ThemeNotifier notifier(ThemeSettings{.themeMode = ThemeMode::light}, SystemColors{}, nullptr);
        QCOMPARE(notifier.current(), notifier.theme());
        notifier.update({.themeMode = ThemeMode::dark});
        QCOMPARE(notifier.current(), notifier.darkTheme());
        // Without a desktop preference, system is light.
        notifier.update({.themeMode = ThemeMode::system});
        // Checked first, because the next comparison holds only while the platform does not report
        // a dark preference.
        QVERIFY(!notifier.systemDark());
        QCOMPARE(notifier.current(), notifier.theme());
    }

    // Walks one notifier through a series of updates and compares all signal counts after each, so
    // that an extra notification is caught as well as an absent one.
    void updateNotifiesChangedFieldsOnly()
    {
        ThemeNotifier notifier(ThemeSettings{}, SystemColors{}, nullptr);
        QSignalSpy mode(&notifier, &ThemeNotifier::themeModeChanged);
        QSignalSpy standard(&notifier, &ThemeNotifier::materialStandardChanged);
        QSignalSpy systemColors(&notifier, &ThemeNotifier::systemColorSchemeChanged);
        QSignalSpy durations(&notifier, &ThemeNotifier::animationDurationChanged);
        QSignalSpy light(&notifier, &ThemeNotifier::themeChanged);
        QSignalSpy dark(&notifier, &ThemeNotifier::darkThemeChanged);
        QSignalSpy current(&notifier, &ThemeNotifier::currentChanged);
        // The order is mode, standard, system colours, durations, light theme, dark theme, theme
        // in force. The spies are not cleared between steps, so the lists are running totals.
        const auto counts = [&] {
            return QList<qsizetype>{mode.size(), standard.size(), systemColors.size(), durations.size(),
                                    light.size(), dark.size(), current.size()};
        };
        // Kept to compare by address later: an equal but rebuilt theme would be a different
        // object.
        Theme *const lightTheme = notifier.theme();

        // The same values again: nothing changes, nothing is rebuilt.
        notifier.update({.animationDuration = AnimationDuration{}, .materialStandard = 2,
                         .systemColorScheme = false, .themeMode = ThemeMode::light});
        QCOMPARE(counts(), (QList<qsizetype>{0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(notifier.theme(), lightTheme);

        // The mode alone switches the theme in force; the themes stay.
        notifier.update({.themeMode = ThemeMode::dark});
        // The first and last counts go from 0 to 1, for the mode and for the theme in force, while
        // the light theme is still the same object.
        QCOMPARE(counts(), (QList<qsizetype>{1, 0, 0, 0, 0, 0, 1}));
        QCOMPARE(notifier.theme(), lightTheme);

        // Durations rebuild both themes.
        notifier.update({.animationDuration = AnimationDuration{0us, 0us, 0us}});
        // Both themes are replaced, and as the dark one is in force, the last count rises from 1
        // to 2.
        QCOMPARE(counts(), (QList<qsizetype>{1, 0, 0, 1, 1, 1, 2}));
        QCOMPARE(notifier.current()->animationDuration(), (AnimationDuration{0us, 0us, 0us}));

        // Switching system colours on with none offered changes no theme.
        notifier.update({.systemColorScheme = true});
        // The third count alone moves, from 0 to 1: the setting is stored and announced, but the
        // resulting colours are the same.
        QCOMPARE(counts(), (QList<qsizetype>{1, 0, 1, 1, 1, 1, 2}));

        // Material 3: both themes are rebuilt, and the one in force changes.
        notifier.update({.materialStandard = 3});
        // The standard is announced once, both themes reach 2, and the theme in force reaches 3
        // because it was replaced again.
        QCOMPARE(counts(), (QList<qsizetype>{1, 1, 1, 1, 2, 2, 3}));
        QCOMPARE(notifier.current()->materialStandard(), 3);
    }

    // The status columns follow the mode, or the platform when the mode is system. The navigation
    // bar is black with light icons unless the standard is 3 and the version is at least 28; then
    // it is transparent and its icons contrast with the mode.
    void systemUiOverlayStyle_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<bool>("platformDark");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("statusDark");
        QTest::addColumn<QColor>("navigation");
        QTest::addColumn<bool>("navigationIconsLight");
        const QColor black(Qt::black);
        const QColor transparent(0, 0, 0, 0);
        // Version -1 (nothing supplied one, as on the desktop): always the Material 2 dark bar.
        QTest::newRow("2 light, no version") << 2 << ThemeMode::light << false << -1 << false << black << true;
        QTest::newRow("3 light, no version") << 3 << ThemeMode::light << false << -1 << false << black << true;
        QTest::newRow("3 dark, no version") << 3 << ThemeMode::dark << false << -1 << true << black << true;
        QTest::newRow("3 light, version 27") << 3 << ThemeMode::light << false << 27 << false << black << true;
        // Forms a pair with the row before: 27 still gives the black bar, 28 is the first version
        // with a transparent one.
        QTest::newRow("3 light, version 28") << 3 << ThemeMode::light << false << 28 << false << transparent << false;
        QTest::newRow("3 dark, version 30") << 3 << ThemeMode::dark << false << 30 << true << transparent << true;
        QTest::newRow("2 light, version 30") << 2 << ThemeMode::light << false << 30 << false << black << true;
        QTest::newRow("system follows the platform") << 3 << ThemeMode::system << true << 30 << true << transparent << true;
        QTest::newRow("system, platform light") << 3 << ThemeMode::system << false << 30 << false << transparent << false;
        // At version 30 a standard of 3 would give a transparent bar, so the black one shows that
        // 7 was treated as 2.
        QTest::newRow("7 counts as 2") << 7 << ThemeMode::light << false << 30 << false << black << true;
    }
    void systemUiOverlayStyle()
    {
        QFETCH(int, standard);
        QFETCH(ThemeMode, mode);
        QFETCH(bool, platformDark);
        QFETCH(int, version);
        QFETCH(bool, statusDark);
        QFETCH(QColor, navigation);
        QFETCH(bool, navigationIconsLight);
        using Brightness = SystemUiOverlayStyle::Brightness;
        // A static function that depends on its four arguments alone, so no notifier has to be
        // built.
        const SystemUiOverlayStyle style = ThemeNotifier::getSystemUiOverlayStyle(standard, mode, platformDark, version);
        QCOMPARE(style.statusBarColor, QColor(0, 0, 0, 0));
        // Bar and icon brightness are opposites: a dark status bar needs light icons, and a light
        // bar dark ones.
        QCOMPARE(style.statusBarBrightness, statusDark ? Brightness::dark : Brightness::light);
        QCOMPARE(style.statusBarIconBrightness, statusDark ? Brightness::light : Brightness::dark);
        QCOMPARE(style.navigationBarColor, navigation);
        QCOMPARE(style.navigationBarDividerColor, navigation);
        QCOMPARE(style.navigationBarIconBrightness, navigationIconsLight ? Brightness::light : Brightness::dark);
        QVERIFY(!style.statusBarContrastEnforced && !style.navigationBarContrastEnforced);
    }

    void largerApplicationFontRebuildsTheThemes()
    {
        // The font belongs to the whole application, so it is put back at the end for the tests
        // that follow.
        const QFont saved = QGuiApplication::font();
        QFont font = saved;
        font.setPointSizeF(10);
        // Set before the notifier is built, so that the first padding does not depend on the
        // default font of the machine.
        QGuiApplication::setFont(font);
        ThemeNotifier notifier(ThemeSettings{}, SystemColors{}, nullptr);
        QCOMPARE(notifier.theme()->textButton().paddingTop, 8.0);
        QSignalSpy light(&notifier, &ThemeNotifier::themeChanged);
        QSignalSpy current(&notifier, &ThemeNotifier::currentChanged);
        font.setPointSizeF(15); // a text scale of 1.5
        QGuiApplication::setFont(font);
        // Read straight after setFont(), with no wait, so the rebuild has to happen during that
        // call. Going from 10 to 15 points takes the vertical padding from 8 to 4.
        QCOMPARE(light.size(), 1);
        QCOMPARE(current.size(), 1);
        QCOMPARE(notifier.theme()->textButton().paddingTop, 4.0);
        QGuiApplication::setFont(saved);
    }

    // One map mixes good and bad entries: 9 is no theme mode and "colour" is no known field. Both
    // are skipped with a warning, and the remaining entries still apply.
    void qmlUpdateSkipsWhatItCannotRead()
    {
        ThemeNotifier notifier(ThemeSettings{}, SystemColors{}, nullptr);
        // These must stand before the update that prints. They are also checks, since Qt Test
        // fails the function if an announced message does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skipped.*themeMode"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skipped.*colour"));
        notifier.update(QVariantMap{{"themeMode", 9}, {"colour", "red"}, {"systemColorScheme", true},
                                    {"animationDuration", QVariantMap{{"fast", 1}, {"medium", 2}, {"slow", 3}}}});
        QCOMPARE(notifier.themeMode(), ThemeMode::light);
        QVERIFY(notifier.systemColorScheme());
        // Plain numbers from QML are read as milliseconds.
        QCOMPARE(notifier.animationDuration(), (AnimationDuration{1ms, 2ms, 3ms}));
    }

    // The palette colours are literals, while the accent row is worked out with half() and
    // twice(), the same helpers that generated() uses. A primary therefore tells which source it
    // came from.
    void systemColorsFromPaletteAndAccent_data()
    {
        QTest::addColumn<bool>("palette");
        QTest::addColumn<bool>("accent");
        QTest::addColumn<QRgb>("lightPrimary");
        QTest::addColumn<QRgb>("darkPrimary");
        const QColor accent(0x33, 0x44, 0x55);
        QTest::newRow("both: the palette wins") << true << true << QRgb(0xFF112233) << QRgb(0xFF445566);
        QTest::newRow("palette only") << true << false << QRgb(0xFF112233) << QRgb(0xFF445566);
        QTest::newRow("accent only") << false << true << half(accent).rgba() << twice(accent).rgba();
    }
    void systemColorsFromPaletteAndAccent()
    {
        QFETCH(bool, palette);
        QFETCH(bool, accent);
        QFETCH(QRgb, lightPrimary);
        QFETCH(QRgb, darkPrimary);
        FakeColorService service;
        if (palette)
            service.palette = ColorService::Palette{schemeWithPrimary(0xFF112233, themecolors::Brightness::light),
                                                    schemeWithPrimary(0xFF445566, themecolors::Brightness::dark)};
        if (accent)
            service.accent = QColor(0x33, 0x44, 0x55);
        // In the row with both sources the generator is passed too, yet its result must not
        // replace the palette.
        const SystemColors colors = testsupport::waitFor(SystemColors::read(service, generated));
        QCOMPARE(colors.lightPrimary, QColor::fromRgba(lightPrimary));
        QCOMPARE(colors.darkPrimary, QColor::fromRgba(darkPrimary));
        // The separate primaries and those inside the schemes must agree, whichever source was
        // used.
        QCOMPARE(colors.lightColorScheme->primary, QColor::fromRgba(lightPrimary));
        QCOMPARE(colors.darkColorScheme->primary, QColor::fromRgba(darkPrimary));
    }

    // Neither exception may leave read(): each becomes a warning, and the result is empty. Both
    // warnings are expected, so a failing palette must not keep the accent from being asked for.
    void failingServiceIsPrintedAndOffersNothing()
    {
        FakeColorService service;
        service.paletteFails = true;
        service.accentFails = true;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("palette service broke"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("accent service broke"));
        const SystemColors colors = testsupport::waitFor(SystemColors::read(service, generated));
        QVERIFY(!colors.lightPrimary && !colors.darkPrimary && !colors.lightColorScheme && !colors.darkColorScheme);
    }

    // The accent is queried even though the palette settles the result, as the expected warning
    // proves. Its failure must not discard what the palette gave.
    void accentFailureKeepsThePalette()
    {
        FakeColorService service;
        service.palette = ColorService::Palette{schemeWithPrimary(0xFF112233, themecolors::Brightness::light),
                                                schemeWithPrimary(0xFF445566, themecolors::Brightness::dark)};
        service.accentFails = true;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("accent service broke"));
        const SystemColors colors = testsupport::waitFor(SystemColors::read(service, generated));
        QCOMPARE(colors.lightPrimary, QColor::fromRgba(0xFF112233));
    }

    // With an empty generator no scheme can be made from the accent, and the raw accent must not
    // slip through as a primary either.
    void accentWithoutGeneratorIsNotUsed()
    {
        FakeColorService service;
        service.accent = QColor(Qt::blue);
        const SystemColors colors = testsupport::waitFor(SystemColors::read(service, SeedSchemeGenerator{}));
        QVERIFY(!colors.lightPrimary && !colors.lightColorScheme);
    }
};

// Unlike the guiless tests, this one needs a GUI application object, because themes depend on the
// application font and one test changes it.
QTEST_MAIN(ThemeNotifierTest)
#include "tst_theme_notifier.moc"
