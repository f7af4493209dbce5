import QtQuick
import QtQuick.Controls

// A StackView that follows one navigator's list of router pages: whatever the
// router changed, the stack ends up holding exactly those pages, bottom first.
// Pages of the same key are the same view; viewFor(page) gives an Item for
// views made once (it hands the item the page), or a Component that is built
// per visit (with page set). A page visited again under the same key (the
// same search repeated) refreshes a kept view and rebuilds a built one.
StackView {
    id: stack

    property var pages: []
    // The medium animation length; 0 switches at once.
    property int duration: 300
    required property var viewFor

    // The keys of the pages on the stack, index for index.
    property var keys: []
    // The page shown on top.
    property var topPage: null
    property bool sharedAxis: false

    readonly property real distance: 30

    onPagesChanged: sync()
    Component.onCompleted: sync()

    function entryFor(page) {
        const view = viewFor(page)
        if (view instanceof Item)
            return view
        return { item: view, properties: { page: page } }
    }

    function push1(page, operation) {
        const view = viewFor(page)
        if (view instanceof Item)
            return stack.push(view, {}, operation)
        return stack.push(view, { page: page }, operation)
    }

    function sync() {
        const target = pages ? pages.filter(p => p !== null) : []
        let common = 0
        while (common < keys.length && common < target.length && keys[common] === target[common].key)
            ++common
        const top = target.length ? target[target.length - 1] : null
        if (common === keys.length && common === target.length) {
            if (top !== null && top !== topPage && depth > 0) {
                // The same location again: the view shows this visit.
                topPage = top
                const view = viewFor(top)
                if (!(view instanceof Item))
                    stack.replace(view, { page: top }, StackView.Immediate)
            }
            return
        }
        topPage = top
        sharedAxis = top ? top.sharedAxis : false
        const operation = duration > 0 ? StackView.Transition : StackView.Immediate
        const newKeys = target.map(p => p.key)

        if (common === keys.length && target.length === keys.length + 1 && depth > 0) {
            push1(target[common], operation)
        } else if (common === target.length && common > 0) {
            stack.pop(stack.get(common - 1, StackView.ForceLoad), operation)
        } else if (common === keys.length - 1 && target.length === keys.length && depth > 0) {
            const view = viewFor(top)
            if (view instanceof Item)
                stack.replace(view, {}, operation)
            else
                stack.replace(view, { page: top }, operation)
        } else {
            stack.clear(StackView.Immediate)
            for (let i = 0; i < target.length; ++i)
                push1(target[i], StackView.Immediate)
        }
        keys = newKeys
    }

    // Vertical shared axis for tabs and the now-playing page, the zoom of the
    // desktop page route for the others.
    pushEnter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: stack.duration; easing.type: Easing.OutCubic }
            NumberAnimation { property: stack.sharedAxis ? "y" : "scale"; from: stack.sharedAxis ? stack.distance : 0.85; to: stack.sharedAxis ? 0 : 1; duration: stack.duration; easing.type: Easing.OutCubic }
        }
    }
    pushExit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: stack.duration; easing.type: Easing.InCubic }
    }
    popEnter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: stack.duration; easing.type: Easing.OutCubic }
    }
    popExit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: stack.duration; easing.type: Easing.InCubic }
            NumberAnimation { property: stack.sharedAxis ? "y" : "scale"; from: stack.sharedAxis ? 0 : 1; to: stack.sharedAxis ? stack.distance : 0.85; duration: stack.duration; easing.type: Easing.InCubic }
        }
    }
    replaceEnter: pushEnter
    replaceExit: pushExit
}
