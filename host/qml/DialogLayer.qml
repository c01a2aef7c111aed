import QtQuick
import Kavri
import Kavri.Core

// Draws the dialog host's current request: a message box or a yes/no question. Answers go
// back to the host, which runs the caller's callback. The file choosers are the host's own
// (Qt's widget chooser, or the desktop's), not drawn here.
// Note the id: every Item has a `layer` property, which would shadow an id of that name
// inside the box and leave it talking to nothing.
Item {
    id: dialogLayer
    anchors.fill: parent
    readonly property DialogHost host: App.dialogHost
    readonly property string kind: host ? host.kind : ""
    readonly property bool asking: kind === "message" || kind === "confirm"
    // What had the keyboard before the box took it; it gets it back afterwards.
    property Item focusBefore: null

    function answer(yes) {
        if (dialogLayer.asking)
            dialogLayer.host.answer(yes, "")
    }

    Loader {
        id: boxLoader
        anchors.fill: parent
        active: dialogLayer.asking
        sourceComponent: Modal {
            objectName: "messageBox"
            // A message box: an alert read by what it says, announced as the focus moves in.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: dialogLayer.host.text
            maxWidth: 420
            closeOnEscape: false
            focus: true
            Keys.onEscapePressed: dialogLayer.answer(false)
            Keys.onReturnPressed: dialogLayer.answer(true)
            Keys.onEnterPressed: dialogLayer.answer(true)
            BodyText {
                objectName: "messageText"
                width: parent.width
                textFormat: Text.PlainText
                text: dialogLayer.host.text
                color: Theme.dark ? Theme.white : Theme.text
            }
            ModalActions {
                layoutDirection: Qt.RightToLeft
                Btn {
                    objectName: "messageOk"
                    variant: "primary"
                    text: "ОК"
                    onClicked: dialogLayer.answer(true)
                }
                Btn {
                    objectName: "messageCancel"
                    visible: dialogLayer.kind === "confirm"
                    variant: "ghost"
                    text: Texts.cancel
                    onClicked: dialogLayer.answer(false)
                }
            }
        }
        onLoaded: {
            dialogLayer.focusBefore = Window.activeFocusItem
            item.forceActiveFocus()
        }
    }

    onKindChanged: {
        if (!asking && focusBefore) {
            focusBefore.forceActiveFocus()
            focusBefore = null
        }
    }
}
