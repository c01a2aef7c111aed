import QtQuick
import QtQuick.Controls.Basic as C
import Kavri
import Kavri.Core

// `modal-bg` with a `modal` box: an opaque backdrop over the whole window (the page
// behind is hidden), the box centred with at least 20 around it, up to `maxWidth` wide
// and 85 % of the window high, scrolling by itself; it slides up when it opens.
// Pressing the backdrop emits backdropClicked; pressing inside the box does not. Escape
// counts as pressing the backdrop, unless a message box of the program stands over it
// (that box answers Escape itself).
Rectangle {
    id: bg

    property string title: ""
    property int maxWidth: 480
    property bool closeOnEscape: true
    default property alias content: body.data
    signal backdropClicked()

    Accessible.role: Accessible.Dialog
    Accessible.name: title

    // The keyboard stays in the dialog while it is open: Tab and Shift+Tab go round its
    // own controls, never to the page behind, and what had the focus before gets it back.
    readonly property bool keepsFocus: true
    property Item focusBefore: null
    Keys.onTabPressed: (event) => { bg.moveFocus(true); event.accepted = true }
    Keys.onBacktabPressed: (event) => { bg.moveFocus(false); event.accepted = true }

    function holds(item) {
        for (let p = item; p; p = p.parent) {
            if (p === bg)
                return true
        }
        return false
    }
    // The dialog's first (or last) control that Tab reaches, or null.
    function edge(first) {
        const start = bg.nextItemInFocusChain(true)
        if (!start || start === bg || !bg.holds(start))
            return null
        let last = start
        for (let i = 0, next = start.nextItemInFocusChain(true); !first && i < 1000 && next && next !== start
             && next !== bg && bg.holds(next); ++i, next = next.nextItemInFocusChain(true))
            last = next
        return last
    }
    function moveFocus(forward) {
        const win = bg.Window.window
        const from = win ? win.activeFocusItem : null
        let next = from && holds(from) && from !== bg ? from.nextItemInFocusChain(forward) : null
        if (!next || !holds(next) || next === bg)
            next = bg.edge(forward)
        if (next)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    // Qt's own Tab moves on from a field before the dialog hears of it: a focus that
    // leaves for the page behind is brought back, to the first control going forwards and
    // to the last going backwards.
    property Item lastInside: null
    property bool leaving: false
    Connections {
        target: bg.Window.window
        enabled: bg.visible && !bg.leaving
        function onActiveFocusItemChanged() { bg.keepFocus() }
    }
    function keepFocus() {
        const win = bg.Window.window
        const now = win ? win.activeFocusItem : null
        if (!now)
            return
        if (bg.holds(now)) {
            bg.lastInside = now
            return
        }
        if (!bg.lastInside || bg.heldElsewhere(now))
            return
        const forward = bg.lastInside.nextItemInFocusChain(true) === now
        const target = bg.edge(forward)
        if (target)
            target.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    // Another dialog over this one (a question), or a popup (a drop-down's list).
    function heldElsewhere(item) {
        for (let p = item; p; p = p.parent) {
            if ((p.keepsFocus === true && p !== bg) || String(p).startsWith("QQuickOverlay"))
                return true
        }
        return false
    }
    function takeFocus() {
        const win = bg.Window.window
        if (!bg.visible || !win || (win.activeFocusItem && bg.holds(win.activeFocusItem)))
            return
        const first = bg.edge(true)
        if (first)
            first.forceActiveFocus(Qt.OtherFocusReason)
        else
            bg.forceActiveFocus(Qt.OtherFocusReason)
    }
    function giveFocusBack() {
        bg.leaving = true
        const win = bg.Window.window
        const back = bg.focusBefore
        bg.focusBefore = null
        if (back && back.visible && win && (!win.activeFocusItem || bg.holds(win.activeFocusItem)))
            back.forceActiveFocus(Qt.OtherFocusReason)
    }
    function remember() {
        bg.leaving = false
        const win = bg.Window.window
        const had = win ? win.activeFocusItem : null
        bg.focusBefore = had && !bg.holds(had) ? had : null
        // After the dialog's own start-up, which may put the focus on a field of its choice.
        Qt.callLater(bg.takeFocus)
    }
    Component.onCompleted: if (visible) remember()
    onVisibleChanged: visible ? remember() : giveFocusBack()
    Component.onDestruction: giveFocusBack()

    anchors.fill: parent
    color: Theme.card
    z: 1000

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: bg.closeOnEscape && bg.visible && (!App.dialogHost || App.dialogHost.kind === "")
        onActivated: bg.backdropClicked()
    }

    MouseArea {
        anchors.fill: parent
        onClicked: bg.backdropClicked()
        // Swallow wheel and hover so the page behind gets nothing.
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }

    Surface {
        id: box
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(bg.maxWidth, bg.width - 40)
        height: Math.min(flick.contentHeight + 48, bg.height * 0.85, bg.height - 40)
        y: (bg.height - height) / 2 + slide
        property real slide: height
        Component.onCompleted: slide = 0
        Behavior on slide { NumberAnimation { duration: Theme.slideDuration; easing.type: Easing.OutCubic } }
        fill: Theme.card
        radius: Theme.radius
        shadow: "lg"

        MouseArea { anchors.fill: parent }   // presses inside stay inside

        Flickable {
            id: flick
            anchors.fill: parent
            anchors.margins: 24
            contentWidth: width
            contentHeight: inner.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // In the box's right margin, beside the content: over it, the bar would cover
            // the selectors, the close button and the main button at their right ends.
            C.ScrollBar.vertical: ScrollBar {
                objectName: "modalScrollBar"
                parent: box
                x: flick.x + flick.width + (box.width - flick.x - flick.width - width) / 2
                y: flick.y
                height: flick.height
            }
            Column {
                id: inner
                width: flick.width
                H2 {
                    visible: bg.title !== ""
                    width: parent.width
                    text: bg.title
                    color: Theme.dark ? Theme.white : Theme.text
                    bottomPadding: 12
                }
                Column {
                    id: body
                    width: parent.width
                }
            }
        }
    }
}
