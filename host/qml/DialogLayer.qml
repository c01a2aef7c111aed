import QtQuick
import QtQuick.Dialogs
import Kavri
import Kavri.Core

// Draws the dialog host's current request: a message box, a yes/no question, or the
// system's file choosers. Answers go back to the host, which runs the caller's callback.
Item {
    id: layer
    anchors.fill: parent
    readonly property var host: App.dialogHost
    readonly property string kind: host ? host.kind : ""

    Loader {
        anchors.fill: parent
        active: layer.kind === "message" || layer.kind === "confirm"
        sourceComponent: Modal {
            objectName: "messageBox"
            maxWidth: 420
            onBackdropClicked: {}
            BodyText {
                objectName: "messageText"
                width: parent.width
                text: layer.host.text
                color: Theme.dark ? Theme.white : Theme.text
            }
            ModalActions {
                layoutDirection: Qt.RightToLeft
                Btn {
                    objectName: "messageOk"
                    variant: "primary"
                    text: "ОК"
                    onClicked: layer.host.answer(true, "")
                }
                Btn {
                    objectName: "messageCancel"
                    visible: layer.kind === "confirm"
                    variant: "ghost"
                    text: "Отмена"
                    onClicked: layer.host.answer(false, "")
                }
            }
        }
    }

    FileDialog {
        id: openDialog
        title: "Выберите файл"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Таблицы (*.xlsx *.xls *.csv)"]
        onAccepted: layer.host.answer(true, selectedFile.toString())
        onRejected: layer.host.answer(false, "")
    }
    FileDialog {
        id: saveDialog
        title: "Сохранить файл"
        fileMode: FileDialog.SaveFile
        onAccepted: layer.host.answer(true, selectedFile.toString())
        onRejected: layer.host.answer(false, "")
    }

    onKindChanged: {
        if (kind === "open") {
            openDialog.open()
        } else if (kind === "save") {
            saveDialog.selectedFile = "file:///" + host.text
            saveDialog.open()
        }
    }
}
