import QtQuick
import QtQuick.Controls
import Sonarell.Layouts

// A vertically scrolling list of sections, each an optional header row and
// its items as a grid of equal tiles or a list (span 1). Every row's height
// is known from the per-section tables of SectionedLayout, so contentHeight,
// jumps and the scroll bar are exact however long the list is; only the rows
// within one view height above and below the visible area exist, made from
// pools of delegates that are handed on from row to row. When every row is
// built anew (a new layout or list, a new size), the visible rows are built
// at once and the rows beyond them one per turn of the event loop, so that a
// large list does not hold the window up; scrolling builds what it needs at
// once.
//
// itemDelegate declares `section`, `item` (index in the section), `itemWidth`
// and `itemHeight`; headerDelegate declares `section` and `headerExtent`.
// Both are set again whenever a delegate moves to another row.
DefaultFlickable {
    id: root
    // Positions set from code may pass the ends; drags and flings stop there.
    boundsMovement: Flickable.FollowBoundsBehavior

    property real margin: 0
    // Tiles per row: 1 makes a list; 0 (or less) derives it from the width.
    property int span: 0
    property bool headers: false
    property int alignment: SectionedLayout.Start
    // Take the height of the content (for a view embedded in another page).
    property bool shrinkWrap: false
    property int sectionCount: 0
    property Component headerDelegate: null
    property real headerExtent: 0
    // {left, top, right, bottom} around every header; null: from alignment.
    property var headerPadding: null
    // Items of each section: a list of at least sectionCount numbers.
    property var itemCounts: []
    property Component itemDelegate: null
    property real itemWidth: 0
    property real itemHeight: 0
    // Mobile layout: show the label beside the scroll thumb while dragging it.
    property bool scrollbarLabel: false
    // The band at the view's top that something floats over (the library's
    // search bar lies over the top padding): the mobile thumb travels below
    // it.
    property real scrollbarTopInset: topPadding
    // (section, item) => text: the label of the item at the scroll offset.
    property var labelProvider: null
    property font labelFont: Layouts.theme.textTheme.bodyLarge.font
    property real leftPadding: 0
    property real topPadding: 0
    property real rightPadding: 0
    property real bottomPadding: 0
    // A page-storage key: the position is kept under it and restored when a
    // view with the same key is built again.
    property string storageKey: ""
    property real initialOffset: 0
    // With shrinkWrap inside another scrolling page: that page's Flickable,
    // so that only the rows near its visible area are built.
    property Flickable viewport: null
    // Rows a rebuild makes this many per frame, the visible ones first (a
    // page's section: the page shows at once and its rows follow over the
    // next frames). 0: the visible rows at once, the others one per turn
    // of the event loop. Rows a scroll reaches are always made at once.
    property int rowsPerFrame: 0

    readonly property alias layout: sections
    readonly property bool mobile: Layouts.theme.layoutVariant === 2
    // Delegates that show a row now, and delegates ever made.
    readonly property int liveCount: _live
    readonly property int createdCount: _created
    // Frames in which rows a rebuild left for later were made (rowsPerFrame).
    readonly property int stagedFrames: _stagedFrames
    readonly property bool labelActive: mobile && scrollbarLabel && labelProvider !== null
    readonly property string currentLabel: labelActive && _revision >= 0 ? labelAt(contentY) : ""
    property alias smoothWheel: wheel
    property alias positions: positionStore

    // Counts layout passes, for bindings that ask the tables.
    property int _revision: 0
    property int _live: 0
    property int _created: 0
    property int _stagedFrames: 0
    property bool _ready: false
    property var _rows: ({})
    property var _itemPool: []
    property var _headerPool: []
    property int _first: -1
    property int _last: -1

    contentWidth: width
    contentHeight: topPadding + sections.extent + bottomPadding
    implicitHeight: shrinkWrap ? contentHeight : 0
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    flickDeceleration: ScrollPhysics.deceleration
    maximumFlickVelocity: ScrollPhysics.maximumFlingVelocity
    clip: true
    pixelAligned: true

    SectionedLayout {
        id: sections
        width: root.width
        paddingLeft: root.leftPadding
        paddingRight: root.rightPadding
        margin: root.margin
        span: root.span
        headers: root.headers
        sectionCount: root.sectionCount
        headerExtent: root.headerExtent
        itemCounts: root.itemCounts
        itemWidth: root.itemWidth
        itemHeight: root.itemHeight
        alignment: root.alignment
        onLayoutChanged: {
            ++root._revision
            root._relayout()
        }
    }

    ScrollPositionStore { id: positionStore }

    SmoothWheel {
        id: wheel
        flickable: root
    }

    ScrollBar.vertical: ThemedScrollBar {
        objectName: "desktopScrollBar"
        visible: !root.mobile && size < 1
    }

    // The largest offset the content allows.
    function maxContentY() {
        return Math.max(0, contentHeight - height)
    }

    // Animates to the first row of a section plus an extra offset, over
    // 100 ms with the standard ease-in-out curve. A section outside the
    // tables is printed and ignored (returns false).
    function animateToHeader(section, extraOffset) {
        const offset = sections.headerOffset(section)
        if (isNaN(offset))
            return false
        const to = Math.min(Math.max(offset + (extraOffset || 0), 0), maxContentY())
        wheel.glide.stop()
        headerJump.stop()
        headerJump.from = contentY
        headerJump.to = to
        headerJump.start()
        return true
    }

    // The text the mobile scroll label shows at a scroll offset: empty where
    // there is no item (the header of an empty section).
    function labelAt(offset) {
        if (labelProvider === null)
            return ""
        const at = sections.itemAt(offset - topPadding)
        if (at.section < 0)
            return ""
        const text = labelProvider(at.section, at.item)
        return text === undefined || text === null ? "" : String(text)
    }

    // Delegates of a row index, for tests and callers that look rows up.
    function delegatesOfRow(row) {
        const entry = _rows[row]
        return entry ? entry.cells.slice() : []
    }

    NumberAnimation {
        id: headerJump
        target: root
        property: "contentY"
        duration: 100
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }

    function _take(pool, component, properties) {
        let cell = pool.pop()
        if (cell) {
            for (const name in properties)
                cell[name] = properties[name]
            cell.visible = true
            return cell
        }
        if (!component)
            return null
        cell = component.createObject(root.contentItem, properties)
        if (cell)
            ++_created
        return cell
    }

    function _release(row) {
        const entry = _rows[row]
        if (!entry)
            return
        for (const cell of entry.cells) {
            cell.visible = false
            ;(entry.header ? _headerPool : _itemPool).push(cell)
        }
        _live -= entry.cells.length
        delete _rows[row]
    }

    function _build(row) {
        const at = sections.indexToPosition(row)
        if (at.section < 0)
            return
        const y = topPadding + sections.rowY(row)
        const entry = { header: at.position < 0, cells: [] }
        if (entry.header) {
            const pad = headerPadding
            const left = pad ? (pad.left || 0) : sections.headerLeft
            const right = pad ? (pad.right || 0) : sections.headerRight
            const top = pad ? (pad.top || 0) : 0
            const bottom = pad ? (pad.bottom || 0) : 0
            const cell = _take(_headerPool, headerDelegate, {
                section: at.section, headerExtent: headerExtent,
                x: leftPadding + left, y: y + top,
                width: Math.max(0, width - leftPadding - rightPadding - left - right),
                height: Math.max(0, headerExtent - top - bottom)
            })
            if (cell)
                entry.cells.push(cell)
        } else {
            const s = sections.effectiveSpan
            const count = sections.itemCount(at.section)
            const first = at.position * s
            const end = Math.min(first + s, count)
            for (let i = first; i < end; ++i) {
                const cell = _take(_itemPool, itemDelegate, {
                    section: at.section, item: i,
                    itemWidth: sections.effectiveItemWidth, itemHeight: sections.effectiveItemHeight,
                    x: sections.slotX(i - first), y: y
                })
                if (cell)
                    entry.cells.push(cell)
            }
        }
        _live += entry.cells.length
        _rows[row] = entry
    }

    // Builds the rows within one view height of the visible area and hands
    // the delegates of rows that left it back to the pools. A forced refresh
    // builds the visible rows only and leaves the others to `_stageNext`;
    // it builds every row afresh unless `keep` is true (a new view height
    // moves no row: the rows still in range keep their delegates, so an
    // item a page is opening from stays where it is).
    function _refresh(force, keep) {
        if (!_ready)
            return
        let top = contentY - topPadding
        let visible = height
        if (viewport && viewport.contentItem) {
            top = viewport.contentY - root.mapToItem(viewport.contentItem, 0, 0).y - topPadding
            visible = viewport.height
        }
        const first = sections.rowAt(top - visible)
        const last = sections.rowAt(top + 2 * visible)
        if (!force && first === _first && last === _last)
            return
        for (const key in _rows) {
            const row = Number(key)
            if ((force && !keep) || row < first || row > last)
                _release(row)
        }
        const shownFirst = sections.rowAt(top)
        const shownLast = sections.rowAt(top + visible)
        let later = false
        if (first >= 0) {
            for (let row = first; row <= last; ++row) {
                if (_rows[row])
                    continue
                if (force && (rowsPerFrame > 0 || row < shownFirst || row > shownLast)) {
                    later = true
                    continue
                }
                _build(row)
            }
        }
        _first = first
        _last = last
        if (later && rowsPerFrame > 0) {
            rowStager.start()
        } else if (later && !_staging) {
            _staging = true
            Qt.callLater(_stageNext)
        }
    }

    FrameAnimation {
        id: rowStager
        onTriggered: {
            let made = 0
            for (; made < root.rowsPerFrame; ++made) {
                if (!root._stageOne())
                    break
            }
            if (made > 0)
                ++root._stagedFrames
            if (made < root.rowsPerFrame)
                stop()
        }
    }

    // The rows of the range not built yet, nearest to the visible area
    // first: one per turn of the event loop.
    property bool _staging: false
    function _stageNext() {
        _staging = false
        if (_stageOne()) {
            _staging = true
            Qt.callLater(_stageNext)
        }
    }
    // Makes the row of the range not built yet nearest to the visible area;
    // false when there is none.
    function _stageOne() {
        if (!_ready || _first < 0)
            return false
        let top = contentY - topPadding
        if (viewport && viewport.contentItem)
            top = viewport.contentY - root.mapToItem(viewport.contentItem, 0, 0).y - topPadding
        const shown = Math.max(_first, Math.min(_last, sections.rowAt(top)))
        let next = -1
        for (let distance = 0; next < 0 && (shown - distance >= _first || shown + distance <= _last); ++distance) {
            if (shown + distance <= _last && !_rows[shown + distance])
                next = shown + distance
            else if (shown - distance >= _first && !_rows[shown - distance])
                next = shown - distance
        }
        if (next < 0)
            return false
        _build(next)
        // A row outside the tables counts as built, empty.
        if (!_rows[next])
            _rows[next] = { header: false, cells: [] }
        return true
    }

    // A new delegate: every row is built again from it.
    function _dropDelegates() {
        for (const key in _rows)
            _release(Number(key))
        _itemPool.concat(_headerPool).forEach(cell => cell.destroy())
        _itemPool = []
        _headerPool = []
        _relayout()
    }

    function _relayout() {
        if (!_ready)
            return
        if (contentY > maxContentY())
            contentY = maxContentY()
        _refresh(true)
    }

    onContentYChanged: {
        _refresh(false)
        positionStore.save("scroll-view-builder", contentY)
        if (storageKey !== "")
            PageStorage.save(storageKey, contentY)
    }
    onHeightChanged: _refresh(true, true)
    Connections {
        target: root.viewport
        function onContentYChanged() { root._refresh(false) }
        function onHeightChanged() { root._refresh(true, true) }
    }
    onItemDelegateChanged: _dropDelegates()
    onHeaderDelegateChanged: _dropDelegates()
    onHeaderPaddingChanged: _relayout()
    onTopPaddingChanged: _relayout()

    Component.onCompleted: {
        let offset = positionStore.position("scroll-view-builder", initialOffset)
        if (storageKey !== "")
            offset = PageStorage.position(storageKey, offset)
        _ready = true
        contentY = Math.min(Math.max(0, offset), maxContentY())
        _refresh(true)
    }

    // Mobile: a draggable thumb on the right edge, with the label of the item
    // at the scroll offset beside it while it is dragged.
    Item {
        id: mobileBar
        objectName: "mobileScrollbar"
        parent: root
        visible: root.mobile && root.contentHeight > root.height
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: Math.max(0, Math.min(root.scrollbarTopInset, root.height - thumbHeight))
        anchors.bottom: parent.bottom
        width: 48
        readonly property real thumbHeight: 48
        readonly property real travel: Math.max(0, height - thumbHeight)
        readonly property bool dragging: thumbDrag.active

        // The raised look of the thumb and the label: a soft ring and a shadow.
        component Raised: Item {
            required property Item surface
            x: surface.x
            y: surface.y
            width: surface.width
            height: surface.height
            visible: surface.visible
            Rectangle {
                anchors.fill: parent
                anchors.margins: -1
                anchors.topMargin: 1
                anchors.bottomMargin: -3
                radius: parent.surface.radius + 1
                color: Layouts.withOpacity(Layouts.theme.shadowColor, 0.10)
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -1
                radius: parent.surface.radius + 1
                color: Layouts.withOpacity(Layouts.theme.shadowColor, 0.16)
            }
        }
        Raised { surface: bubble }

        // The left half of a disc, flat against the right edge: all of it
        // (and its drag area) inside the view.
        Item {
            id: thumb
            objectName: "mobileScrollThumb"
            readonly property color color: Layouts.theme.popupMenu.color.a > 0 ? Layouts.theme.popupMenu.color
                 : Layouts.theme.cardColor.a > 0 ? Layouts.theme.cardColor : "white"
            x: parent.width - width
            y: root.maxContentY() > 0 ? root.contentY / root.maxContentY() * mobileBar.travel : 0
            width: mobileBar.thumbHeight / 2
            height: mobileBar.thumbHeight
            clip: true
            // The raised look: a soft ring and a shadow around the disc.
            Rectangle {
                x: -1
                y: 1
                width: thumb.height + 2
                height: thumb.height + 2
                radius: width / 2
                color: Layouts.withOpacity(Layouts.theme.shadowColor, 0.10)
            }
            Rectangle {
                x: -1
                y: -1
                width: thumb.height + 2
                height: thumb.height + 2
                radius: width / 2
                color: Layouts.withOpacity(Layouts.theme.shadowColor, 0.16)
            }
            Rectangle {
                width: thumb.height
                height: thumb.height
                radius: thumb.height / 2
                color: thumb.color
            }
            Column {
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: ["\u25B4", "\u25BE"]
                    Text {
                        required property string modelData
                        text: modelData
                        font.pixelSize: 14
                        color: Layouts.theme.colorScheme.onSurface
                    }
                }
            }
            DragHandler {
                id: thumbDrag
                target: null
                xAxis.enabled: false
                property real startY: 0
                onActiveChanged: if (active) startY = thumb.y
                onTranslationChanged: {
                    if (!active || mobileBar.travel <= 0)
                        return
                    const y = Math.min(Math.max(startY + translation.y, 0), mobileBar.travel)
                    root.contentY = y / mobileBar.travel * root.maxContentY()
                }
            }
        }

        Rectangle {
            id: bubble
            objectName: "mobileScrollLabel"
            visible: mobileBar.dragging && root.labelActive && root.currentLabel !== ""
            anchors.right: thumb.left
            anchors.rightMargin: 16
            y: thumb.y + (thumb.height - height) / 2
            width: Math.max(56, label.implicitWidth + 32)
            height: label.implicitHeight + 32
            radius: height / 2
            color: thumb.color
            Text {
                id: label
                anchors.centerIn: parent
                text: root.currentLabel
                textFormat: Text.PlainText
                font: root.labelFont
                color: Layouts.theme.colorScheme.onSurface
            }
        }
    }
}
