import QtQuick
import QtTest
import Sonarell.Layouts
import LayoutsTest

Item {
    id: top
    width: 400
    height: 200

    Component {
        id: reader
        Text { text: AdaptiveLayoutsLocalizations.back + "|" + AdaptiveLayoutsLocalizations.more }
    }

    TestCase {
        name: "ToolkitTexts"
        when: windowShown

        function cleanup() { TestHost.resetTexts() }

        function test_englishUntilTheApplicationFillsThem() {
            compare(AdaptiveLayoutsLocalizations.locale, "en_US")
            const texts = [AdaptiveLayoutsLocalizations.back, AdaptiveLayoutsLocalizations.files,
                           AdaptiveLayoutsLocalizations.folders, AdaptiveLayoutsLocalizations.grid,
                           AdaptiveLayoutsLocalizations.hideHiddenFiles, AdaptiveLayoutsLocalizations.list,
                           AdaptiveLayoutsLocalizations.more, AdaptiveLayoutsLocalizations.select,
                           AdaptiveLayoutsLocalizations.showHiddenFiles, AdaptiveLayoutsLocalizations.unselect]
            compare(texts, ["Back", "Files", "Folders", "Grid", "Hide Hidden Files", "List", "More", "Select",
                            "Show Hidden Files", "Unselect"])
        }

        function test_newTextsUnderTheSameCodeReachTheViews() {
            const view = createTemporaryObject(reader, top)
            compare(view.text, "Back|More")
            TestHost.setTexts("en_US", "Return")
            compare(view.text, "Return|More")
        }

        function test_anotherLanguageReachesTheViews() {
            const view = createTemporaryObject(reader, top)
            TestHost.setTexts("de_DE", "Zurück")
            compare(AdaptiveLayoutsLocalizations.locale, "de_DE")
            compare(view.text, "Zurück|More")
        }
    }
}
