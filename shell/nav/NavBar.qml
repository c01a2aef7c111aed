import QtQuick
import Qt5Compat.GraphicalEffects
import QtQuick.Templates as T
import Kavri
import Kavri.Core

// The bar along the top (64 high) or bottom (72 high) edge: the primary pages, "Ещё" and
// the position button.
Item {
    id: bar
    required property var shell
    property bool atTop: true
    property bool overlayOpen: false
    signal toggleOverlay()

    height: atTop ? Theme.navbarTopHeight : Theme.navbarBottomHeight

    RectangularGlow {
        anchors.fill: fill
        glowRadius: bar.atTop ? 4 : 6
        spread: 0
        cornerRadius: glowRadius
        color: bar.atTop ? "#0d000000" : "#14000000"
        anchors.topMargin: bar.atTop ? 2 : -2
        anchors.bottomMargin: bar.atTop ? -2 : 2
    }
    Rectangle {
        id: fill
        anchors.fill: parent
        color: Theme.card
    }
    Rectangle {
        width: parent.width
        height: 1
        y: bar.atTop ? parent.height - 1 : 0
        color: Theme.border
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 6
        contentWidth: Math.max(width, row.implicitWidth)
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        clip: true
        Row {
            id: row
            height: parent.height
            spacing: 2
            readonly property int items: bar.shell.navPrimary.length + 1
            readonly property real buttonWidth: Math.max(64, (bar.width - 12 - 34 - items * 2) / items)
            Repeater {
                model: bar.shell.navPrimary
                BarButton {
                    required property var modelData
                    objectName: "bar-" + modelData.page
                    width: row.buttonWidth
                    height: row.height
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: modelData.icon
                    text: modelData.label
                    on: App.root.page === modelData.page
                    onClicked: {
                        App.root.goToPage(modelData.page)
                        if (bar.overlayOpen) bar.toggleOverlay()
                    }
                }
            }
            BarButton {
                objectName: "moreButton"
                width: row.buttonWidth
                height: row.height
                glyph: "⋯"
                text: "Ещё"
                on: bar.overlayOpen
                onClicked: bar.toggleOverlay()
            }
            BarButton {
                objectName: "barPosButton"
                width: 34
                height: row.height
                glyph: bar.shell.navArrow
                glyphSize: 16
                text: ""
                Accessible.name: "Позиция меню: " + ({ left: "слева", right: "справа", top: "сверху", bottom: "снизу" }[App.root.navPos] || "")
                hoverEnabled: true
                T.ToolTip.visible: hovered
                T.ToolTip.text: "Позиция меню"
                onClicked: App.root.nextNavPos()
            }
        }
    }
}
