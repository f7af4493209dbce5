import QtQuick
import QtTest
import Sonarell.Localization
import LocalizationTest

TestCase {
    name: "LocalizationBinding"

    Text { id: mono; text: Localization.MONO }
    Text { id: read; text: Localization.READ }
    Text { id: x; text: Localization.X }
    Text { id: file; text: Localization.FILE }
    Text { id: albums; text: Localization.uppercase(Localization.ALBUMS) }
    Text { id: tracks; text: Localization.fillPlaceholders(Localization.N_TRACKS, { N: 0 }) }
    Text { id: code; text: Localization.current.code }

    function cleanup() {
        LanguageSwitcher.switchTo("en_US")
    }

    function test_upperCaseKeysBind() {
        compare(mono.text, "Mono")
        compare(read.text, "Read")
        compare(x.text, "X")
        compare(file.text, "File")
        compare(albums.text, "ALBUMS")
        compare(tracks.text, "0 tracks")
        compare(code.text, "en_US")
    }

    function test_bindingsFollowSet() {
        let notified = 0
        const count = function() { notified += 1 }
        Localization.changed.connect(count)
        verify(LanguageSwitcher.switchTo("en_GB"))
        Localization.changed.disconnect(count)

        compare(notified, 1)
        compare(mono.text, "Mono (en_GB)")
        compare(read.text, "Read (en_GB)")
        compare(x.text, "X (en_GB)")
        compare(albums.text, "Albums (en_GB)")
        compare(tracks.text, "0 tracks (en_GB)")
        compare(code.text, "en_GB")

        verify(LanguageSwitcher.switchTo("en_US"))
        compare(mono.text, "Mono")
        compare(albums.text, "ALBUMS")
        compare(code.text, "en_US")
    }

    function test_failedSwitchChangesNothing() {
        let notified = 0
        const count = function() { notified += 1 }
        Localization.changed.connect(count)
        const switched = LanguageSwitcher.switchTo("zz_ZZ")
        Localization.changed.disconnect(count)
        verify(!switched)
        compare(notified, 0)
        compare(mono.text, "Mono")
        compare(code.text, "en_US")
    }
}
