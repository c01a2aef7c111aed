import QtQuick
import QtQuick.Window
import Kavri
import Kavri.Core

// Undo and redo for the whole window: Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y (outside a text
// field being edited, which keeps its own undo), and the line shown for a few seconds
// after a change easy to make by a slip ("Удалено: Анна Петрова") with "Отменить".
Item {
    id: undoLayer
    anchors.fill: parent
    readonly property var session: App.root.session
    readonly property bool signedIn: App.root.view === "desktop" || App.root.view === "compact"
    readonly property var focusItem: Window.activeFocusItem
    readonly property bool editingText: focusItem !== null && focusItem.cursorPosition !== undefined
                                        && focusItem.readOnly === false
    readonly property bool keys: signedIn && !editingText
    // What the line says; "" while hidden.
    property string toastText: ""

    Shortcut {
        sequences: ["Ctrl+Z"]
        enabled: undoLayer.keys && undoLayer.session.canUndo
        onActivated: undoLayer.undo()
    }
    Shortcut {
        sequences: ["Ctrl+Shift+Z", "Ctrl+Y"]
        enabled: undoLayer.keys && undoLayer.session.canRedo
        onActivated: undoLayer.redo()
    }

    function undo() {
        undoLayer.toastText = ""
        undoLayer.session.undo()
    }
    function redo() {
        undoLayer.toastText = ""
        undoLayer.session.redo()
    }

    Connections {
        target: undoLayer.session
        function onAnnounced(text) {
            undoLayer.toastText = text
            hide.restart()
        }
        function onTokenChanged() { undoLayer.toastText = "" }
    }
    Timer {
        id: hide
        interval: Theme.undo.toastDuration
        onTriggered: undoLayer.toastText = ""
    }

    Surface {
        id: toast
        objectName: "undoToast"
        visible: undoLayer.toastText !== "" && undoLayer.signedIn
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.compactLayout ? Theme.undo.toastBelowCompact : Theme.undo.toastBelow
        width: Math.min(row.implicitWidth + 2 * Theme.radius, Theme.undo.toastMaxWidth, parent.width - 2 * Theme.radius)
        height: row.implicitHeight + Theme.radius
        fill: Theme.card
        shadow: "lg"

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 12
            PlainText {
                objectName: "undoToastText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, toast.width - undoButton.width - row.spacing - 2 * Theme.radius)
                elide: Text.ElideRight
                text: undoLayer.toastText
                font.pixelSize: Theme.fontControl
                color: Theme.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Btn {
                id: undoButton
                objectName: "undoToastButton"
                anchors.verticalCenter: parent.verticalCenter
                variant: "ghost"
                text: Texts.undo
                Accessible.name: undoLayer.session.undoText
                onClicked: undoLayer.undo()
            }
        }
    }
}
