import QtQuick
import QtQuick.Dialogs
import Kavri
import Kavri.Core

// Draws the dialog host's current request: a message box, a yes/no question, or the
// system's file choosers. Answers go back to the host, which runs the caller's callback.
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
                    text: "Отмена"
                    onClicked: dialogLayer.answer(false)
                }
            }
        }
        onLoaded: {
            dialogLayer.focusBefore = Window.activeFocusItem
            item.forceActiveFocus()
        }
    }

    FileDialog {
        id: openDialog
        objectName: "openDialog"
        title: "Выберите файл"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Таблицы (*.xlsx *.xls *.csv)"]
        onAccepted: dialogLayer.host.answer(true, selectedFile.toString())
        onRejected: dialogLayer.host.answer(false, "")
    }
    FileDialog {
        id: saveDialog
        objectName: "saveDialog"
        title: "Сохранить файл"
        fileMode: FileDialog.SaveFile
        onAccepted: dialogLayer.host.answer(true, selectedFile.toString())
        onRejected: dialogLayer.host.answer(false, "")
    }

    onKindChanged: {
        if (kind === "open") {
            openDialog.currentFolder = host.folder
            openDialog.open()
        } else if (kind === "save") {
            saveDialog.currentFolder = host.folder
            saveDialog.nameFilters = host.nameFilters
            saveDialog.selectedFile = host.folder + "/" + encodeURIComponent(host.text)
            saveDialog.open()
        } else if (!asking && focusBefore) {
            focusBefore.forceActiveFocus()
            focusBefore = null
        }
    }
}
