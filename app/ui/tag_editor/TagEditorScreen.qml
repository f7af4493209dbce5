import QtQuick
import QtQuick.Controls

import Sonarell.Layouts
import Sonarell.Localization
import Sonarell.TagEditor
import Sonarell.Ui
import Sonarell.Utils

// The tag editor of one audio file (the route's "resource"): its cover with
// set, remove or revert and export, its properties as texts, a fill from the
// online search and a save button. Leaving with unsaved edits asks first;
// after a save, leaving returns to the library level. Tags are plain text.
Item {
    id: screen
    objectName: "tagEditorScreen"

    // The router's page; its query holds "resource".
    property var page: null
    readonly property alias notifier: editor
    readonly property alias content: sliver
    readonly property bool mobile: Rendering.isMobile
    readonly property int medium: Layouts.theme.hasAnimationDuration ? Layouts.theme.animationDuration.medium : 0

    // The keys the add-property list offers: the ten common ones first, then
    // the rest alphabetically.
    readonly property var propertyKeys: [
        "TITLE", "ARTIST", "ALBUM", "ALBUMARTIST", "DATE", "GENRE", "TRACKNUMBER", "DISCNUMBER", "COMMENT", "LYRICS",
        "ACOUSTID_FINGERPRINT", "ACOUSTID_ID", "ALBUMARTISTSORT", "ALBUMSORT", "ARRANGER", "ARTISTS", "ARTISTSORT",
        "ARTISTWEBPAGE", "ASIN", "AUDIOSOURCEWEBPAGE", "BARCODE", "BPM", "CATALOGNUMBER", "COMPILATION", "COMPOSER",
        "COMPOSERSORT", "CONDUCTOR", "COPYRIGHT", "COPYRIGHTURL", "DISCSUBTITLE", "DJMIXER", "ENCODEDBY", "ENCODING",
        "ENCODINGTIME", "ENGINEER", "FILETYPE", "FILEWEBPAGE", "GAPLESSPLAYBACK", "GROUPING", "INITIALKEY",
        "INVOLVEDPEOPLE", "ISRC", "LABEL", "LANGUAGE", "LENGTH", "LICENSE", "LYRICIST", "MEDIA", "MIXER", "MOOD",
        "MOVEMENTCOUNT", "MOVEMENTNAME", "MOVEMENTNUMBER", "MUSICBRAINZ_ALBUMID", "MUSICBRAINZ_ALBUMARTISTID",
        "MUSICBRAINZ_ARTISTID", "MUSICBRAINZ_RELEASEGROUPID", "MUSICBRAINZ_RELEASETRACKID", "MUSICBRAINZ_TRACKID",
        "MUSICBRAINZ_WORKID", "MUSICIANCREDITS", "MUSICIP_PUID", "ORIGINALALBUM", "ORIGINALARTIST", "ORIGINALDATE",
        "ORIGINALFILENAME", "ORIGINALLYRICIST", "OWNER", "PAYMENTWEBPAGE", "PERFORMER", "PLAYLISTDELAY", "PODCAST",
        "PODCASTCATEGORY", "PODCASTDESC", "PODCASTID", "PODCASTURL", "PRODUCEDNOTICE", "PRODUCER", "PUBLISHERWEBPAGE",
        "RADIOSTATION", "RADIOSTATIONOWNER", "RADIOSTATIONWEBPAGE", "RELEASECOUNTRY", "RELEASEDATE", "RELEASESTATUS",
        "RELEASETYPE", "REMIXER", "SCRIPT", "SHOWSORT", "SHOWWORKMOVEMENT", "SUBTITLE", "TAGGINGDATE", "TITLESORT",
        "TVEPISODE", "TVEPISODEID", "TVNETWORK", "TVSEASON", "TVSHOW", "URL", "WORK"
    ]

    TagEditorNotifier {
        id: editor
        resource: screen.page && screen.page.query ? (screen.page.query.resource || "") : ""
        onErrorOccurred: (text) => Dialogs.message(Localization.ERROR, text)
    }

    // Every way of leaving (the back button, the mouse back button, Escape,
    // a shortcut to another place) comes here first.
    RoutePopGuard {
        id: guard
        page: screen.page
        onRequested: screen.tryLeave()
    }

    function tryLeave() {
        // A running save finishes first: its library update must not be cut off.
        if (editor.saving) {
            guard.stay()
            return
        }
        if (!editor.propertiesChanged && !editor.coverChanged) {
            leave()
            return
        }
        Dialogs.confirmation(Localization.WARNING, Localization.TAG_EDITOR_UNSAVED_CHANGES_DIALOG_SUBTITLE,
                             "", "", false).then(function (discard) {
            // "Leave without saving them?": yes leaves and drops the edits.
            if (discard === true)
                screen.leave()
            else
                guard.stay()
        })
    }

    function leave() {
        const toLibrary = editor.saved
        guard.leave()
        // Pages built from the track's old tags close too.
        if (toLibrary)
            LibraryNavigation.recursivelyPopNavigator()
    }

    function addPropertyFlow() {
        const marked = []
        for (let i = 0; i < propertyKeys.length; ++i) {
            if (editor.hasProperty(propertyKeys[i]))
                marked.push(i)
        }
        Dialogs.selection(Localization.TAG_EDITOR_ADD_PROPERTY, propertyKeys, -1, false, false, marked)
            .then(function (index) {
                if (index === undefined || index === null || index < 0)
                    return
                editor.addProperty(screen.propertyKeys[index])
                scrollTimer.restart()
            })
    }

    Timer {
        id: scrollTimer
        interval: 500
        onTriggered: {
            const flick = sliver.flickable
            const end = Math.max(flick.originY, flick.originY + flick.contentHeight - flick.height)
            if (screen.medium > 0) {
                scrollAnimation.to = end
                scrollAnimation.restart()
            } else {
                flick.contentY = end
            }
        }
    }
    NumberAnimation {
        id: scrollAnimation
        target: sliver.flickable
        property: "contentY"
        duration: screen.medium
        easing.type: Easing.InOutQuad
    }

    Shortcut {
        sequence: StandardKey.Save
        enabled: saveButton.visible
        onActivated: editor.save()
    }

    SliverContentScreen {
        id: sliver
        anchors.fill: parent
        caption: "Sonarell Music"
        title: Localization.EDIT_TAGS

        trailing: Button {
            objectName: "fillChip"
            flat: true
            focusPolicy: Qt.NoFocus
            padding: 4
            enabled: !editor.loading && !editor.busy && editor.lockedReason === ""
            font: Layouts.theme.textTheme.bodySmall.font
            text: Localization.TAG_EDITOR_FILL_FROM_INTERNET
            onClicked: searchDialog.open()
        }

        floatingActionButton: RoundButton {
            id: saveButton
            objectName: "saveButton"
            width: 56
            height: 56
            radius: 16
            focusPolicy: Qt.NoFocus
            visible: !editor.loading && !editor.busy && (editor.propertiesChanged || editor.coverChanged)
            hoverEnabled: true
            Accessible.name: Localization.SAVE
            ToolTip.visible: hovered
            ToolTip.text: Localization.SAVE
            contentItem: Text {
                text: "save"
                font.family: "Material Icons"
                font.pixelSize: 24
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Layouts.theme.colorScheme.onPrimaryContainer !== undefined
                       ? Layouts.theme.colorScheme.onPrimaryContainer : Layouts.theme.colorScheme.onPrimary
            }
            onClicked: editor.save()
        }

        // Loading or saving: only a progress indicator.
        Item {
            objectName: "progress"
            visible: editor.loading
            width: sliver.width
            height: visible ? Math.max(200, sliver.height - 88 - 56) : 0
            BusyIndicator {
                anchors.centerIn: parent
                running: parent.visible
            }
            Label {
                objectName: "savingMessage"
                visible: editor.savingSlowly
                anchors.top: parent.verticalCenter
                anchors.topMargin: 40
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: Localization.TAG_EDITOR_SAVING
                font: Layouts.theme.textTheme.bodyMedium.font
                color: Layouts.theme.colorScheme.onSurfaceVariant
            }
        }

        // Desktop: the cover (360) | the properties (832), centred, shrinking
        // to fit. Mobile: the cover above the properties.
        Item {
            objectName: "editorBody"
            visible: !editor.loading
            width: sliver.width
            height: visible ? (screen.mobile ? mobileColumn.height : Math.max(coverHolder.height, propertiesHolder.height)) : 0

            readonly property real available: width
            readonly property real total: 360 + 1 + 832
            readonly property real fit: Math.min(1, available / total)

            Row {
                visible: !screen.mobile
                anchors.horizontalCenter: parent.horizontalCenter
                Item {
                    id: coverHolder
                    objectName: "coverBox"
                    width: 360 * parent.parent.fit
                    height: width
                    Loader { anchors.fill: parent; active: !screen.mobile; sourceComponent: coverCard }
                }
                Rectangle {
                    objectName: "divider"
                    width: 1
                    height: Math.max(coverHolder.height, propertiesHolder.height)
                    color: Layouts.theme.dividerColor
                }
                Item {
                    id: propertiesHolder
                    objectName: "propertiesBox"
                    width: 832 * parent.parent.fit
                    height: desktopProperties.item ? desktopProperties.item.implicitHeight : 0
                    Loader {
                        id: desktopProperties
                        width: parent.width
                        active: !screen.mobile
                        sourceComponent: propertiesColumn
                    }
                }
            }
            Column {
                id: mobileColumn
                visible: screen.mobile
                width: parent.width
                Loader { width: parent.width; height: width; active: screen.mobile; sourceComponent: coverCard }
                Loader { width: parent.width; active: screen.mobile; sourceComponent: propertiesColumn }
            }
        }
    }

    Component {
        id: coverCard
        Item {
            objectName: "coverCard"
            // The card is the background; the picture and its actions lie
            // over it, 8 inside.
            Card {
                id: card
                anchors.fill: parent
                anchors.margins: 16
            }
            HoverActions {
                id: hover
                anchors.fill: card
                anchors.margins: 8
                enabled: !editor.busy
                actions: {
                    // A file whose cover cannot be saved: it can only be
                    // exported.
                    if (editor.coverLocked)
                        return [{ tooltip: Localization.TAG_EDITOR_EXPORT_COVER, icon: "download", onTap: () => editor.exportCover() }]
                    const list = [{ tooltip: Localization.TAG_EDITOR_SET_COVER, icon: "edit", onTap: () => editor.pickCover() }]
                    if (editor.canRevertCover)
                        list.push({ tooltip: Localization.TAG_EDITOR_REVERT_COVER, icon: "undo", onTap: () => editor.revertCover() })
                    else
                        list.push({ tooltip: Localization.TAG_EDITOR_REMOVE_COVER, icon: "delete", onTap: () => editor.removeCover() })
                    list.push({ tooltip: Localization.TAG_EDITOR_EXPORT_COVER, icon: "download", onTap: () => editor.exportCover() })
                    return list
                }
                Image {
                    objectName: "coverImage"
                    width: hover.width
                    height: hover.height
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    sourceSize.width: 720
                    sourceSize.height: 720
                    source: editor.hasCover ? editor.coverSource : CoverResolver.coverForUri("unknown-cover")
                }
            }
            BusyIndicator {
                anchors.centerIn: card
                running: editor.busy
                visible: editor.busy
            }
        }
    }

    Component {
        id: propertiesColumn
        Column {
            objectName: "propertiesColumn"
            padding: 16
            spacing: 16
            readonly property real inner: width - 32

            // No save can go through: said at once, the values shown as
            // they are, nothing to add.
            TagEditorNoTagsBanner {
                objectName: "tagEditorLockedBanner"
                visible: editor.lockedReason !== ""
                width: parent.inner
                title: Localization.TAG_EDITOR_LOCKED_TITLE
                subtitle: editor.lockedReason
                detail: editor.lockedDetail
            }

            // Only the cover cannot be saved: said, the tags editable.
            Label {
                objectName: "tagEditorCoverLocked"
                visible: editor.coverLockedReason !== "" && editor.lockedReason === ""
                width: parent.inner
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: editor.coverLockedReason
            }

            TagEditorNoTagsBanner {
                visible: editor.properties.count === 0 && editor.lockedReason === ""
                width: parent.inner
            }

            Repeater {
                model: editor.properties
                delegate: Column {
                    id: block
                    required property string key
                    required property string text
                    objectName: "property_" + key
                    width: parent.inner
                    spacing: 8
                    Row {
                        width: parent.width
                        Label {
                            width: parent.width - 16
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: Localization.fillPlaceholders(Localization.TAG_EDITOR_KEY, { KEY: block.key })
                            font: Layouts.theme.textTheme.bodySmall.font
                            color: Layouts.theme.colorScheme.onSurfaceVariant
                        }
                        IconButton {
                            objectName: "removeProperty"
                            visible: editor.lockedReason === ""
                            iconName: "close"
                            iconSize: 16
                            splashRadius: 8
                            focusPolicy: Qt.NoFocus
                            tooltip: Localization.TAG_EDITOR_REMOVE_PROPERTY
                            onClicked: editor.removeProperty(block.key)
                        }
                    }
                    // A value of one line in a text field; one of several
                    // lines (lyrics, a comment) in a box that shows its lines
                    // from the first.
                    Loader {
                        width: parent.width
                        sourceComponent: block.text.indexOf("\n") >= 0 ? linesField : lineField
                    }
                    Component {
                        id: lineField
                        DefaultTextFormField {
                            objectName: "field"
                            // Values longer than a text field's usual 32,767
                            // characters (lyrics, long titles) are kept whole.
                            maximumLength: 16777215
                            readOnly: editor.lockedReason !== ""
                            text: block.text
                            onTextEdited: editor.setText(block.key, text)
                        }
                    }
                    Component {
                        id: linesField
                        TextArea {
                            objectName: "field"
                            readOnly: editor.lockedReason !== ""
                            text: block.text
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            selectByMouse: true
                            font: Layouts.theme.textTheme.bodyLarge.font
                            Component.onCompleted: cursorPosition = 0
                            onTextChanged: if (activeFocus && text !== block.text) editor.setText(block.key, text)
                            // A key of the window's shortcuts that the box did
                            // not use stops here, as in the one-line fields.
                            Keys.priority: Keys.AfterItem
                            Keys.onPressed: (event) => {
                                if (KeyboardShortcuts.matches(event.key, event.modifiers))
                                    event.accepted = true
                            }
                        }
                    }
                }
            }

            // As narrow as its text, within the column: a longer text ends
            // in an ellipsis.
            Row {
                id: separatorsInfo
                objectName: "separatorsInfo"
                visible: editor.lockedReason === ""
                spacing: 8
                width: Math.min(implicitWidth, parent.inner)
                Text {
                    id: infoIcon
                    text: "info"
                    font.family: "Material Icons"
                    font.pixelSize: 16
                    color: Layouts.theme.colorScheme.onSurfaceVariant
                }
                Label {
                    objectName: "separatorsInfoText"
                    width: Math.max(0, Math.min(implicitWidth, separatorsInfo.parent.inner - infoIcon.width - separatorsInfo.spacing))
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: Localization.TAG_EDITOR_SEPARATORS_INFO
                    font: Layouts.theme.textTheme.bodySmall.font
                    color: Layouts.theme.colorScheme.onSurfaceVariant
                }
            }

            Button {
                objectName: "addPropertyButton"
                visible: editor.lockedReason === ""
                flat: true
                focusPolicy: Qt.NoFocus
                text: Rendering.labelText(Localization.TAG_EDITOR_ADD_PROPERTY)
                onClicked: screen.addPropertyFlow()
            }
        }
    }

    SearchDialog {
        id: searchDialog
        onChosen: (result) => editor.fill(result)
    }
}
