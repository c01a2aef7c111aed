import QtQuick
import QtQuick.Layouts
import Kavri
import Kavri.Core

// The "Ещё" overlay: a dimmed layer over the whole window with a panel of the secondary
// pages and sign-out, 70 from the bar's edge.
Rectangle {
    id: overlay
    required property var shell
    property bool barAtTop: false
    signal close()

    anchors.fill: parent
    color: Theme.overlayDim

    MouseArea {
        anchors.fill: parent
        onClicked: overlay.close()
    }
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: overlay.visible
        onActivated: overlay.close()
    }

    Rectangle {
        id: panel
        objectName: "morePanel"
        Accessible.role: Accessible.Grouping
        Accessible.name: "Ещё"
        x: 8
        width: parent.width - 16
        height: grid.implicitHeight + 20
        y: overlay.barAtTop ? 70 : parent.height - 70 - height
        radius: 14
        color: Theme.card
        border.width: 1
        border.color: Theme.border
        MouseArea { anchors.fill: parent }

        GridLayout {
            id: grid
            anchors.fill: parent
            anchors.margins: 10
            columns: 4
            columnSpacing: 6
            rowSpacing: 6
            Repeater {
                model: overlay.shell.navSecondary
                BarButton {
                    required property var modelData
                    objectName: "more-" + modelData.page
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    glyph: modelData.icon
                    text: modelData.label
                    on: App.root.page === modelData.page
                    onClicked: {
                        App.root.goToPage(modelData.page)
                        overlay.close()
                    }
                }
            }
            BarButton {
                objectName: "more-signout"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                glyph: "🚪"
                text: "Выйти"
                onClicked: {
                    overlay.close()
                    App.root.signOut()
                }
            }
        }
    }
}
