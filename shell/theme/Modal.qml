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
