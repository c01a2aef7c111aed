import QtQuick
import QtQuick.Layouts
import Kavri
import Kavri.Core

// "📥 Импорт из Excel": choose a file (or take the template), then map its columns and
// import. The backdrop and "✕" close it without importing.
Modal {
    id: dialog
    property alias app: importModel.app
    signal closed()

    objectName: "importDialog"
    Accessible.name: importModel.texts.name
    maxWidth: Theme.importSheet.maxWidth
    onBackdropClicked: dialog.closed()

    ImportDialogModel {
        id: importModel
        objectName: "importModel"
        onFinished: dialog.closed()
    }

    readonly property color boxText: Theme.dark ? Theme.white : Theme.text
    readonly property bool preview: importModel.step === "preview"

    // The title with `modal-close` at the right.
    Item {
        width: parent.width
        height: Math.max(title.implicitHeight, close.implicitHeight) + 12
        H2 {
            id: title
            width: parent.width - close.width - 8
            text: importModel.texts.title
            color: dialog.boxText
        }
        IconButton {
            id: close
            objectName: "importClose"
            anchors.right: parent.right
            anchors.top: parent.top
            text: "✕"
            tip: Texts.close
            textColor: Theme.textSub
            plate: true
            onClicked: dialog.closed()
        }
    }

    // Step `select`.
    Column {
        objectName: "selectStep"
        visible: !dialog.preview
        width: parent.width
        spacing: 16
        BodyText {
            width: parent.width
            text: importModel.texts.chooseNote
            color: dialog.boxText
        }
        Flow {
            width: parent.width
            spacing: 8
            Btn {
                objectName: "chooseFile"
                variant: "primary"
                text: importModel.texts.chooseFile
                onClicked: importModel.chooseFile()
            }
            Btn {
                objectName: "downloadTemplate"
                variant: "ghost"
                text: importModel.texts.templateFile
                onClicked: importModel.downloadTemplate()
            }
        }
        PlainText {
            width: parent.width
            text: importModel.texts.formats
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.compactLayout ? Theme.fontPage : Theme.fontSub
            color: Theme.textMuted
        }
    }

    // Step `preview`.
    Column {
        objectName: "previewStep"
        visible: dialog.preview
        width: parent.width
        spacing: 0
        BodyText {
            objectName: "foundText"
            width: parent.width
            textFormat: Text.StyledText
            text: "Найдено <b>" + importModel.rowCount + "</b> учеников. Настройте соответствие колонок:"
            Accessible.name: "Найдено " + importModel.rowCount + " учеников. Настройте соответствие колонок:"
            color: dialog.boxText
        }
        GridLayout {
            width: parent.width
            columns: width >= 520 ? 2 : 1
            columnSpacing: 12
            rowSpacing: 0
            Repeater {
                model: importModel.selectors
                ColumnLayout {
                    id: selector
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 0
                    ModalLabel { Layout.fillWidth: true; text: selector.modelData.label }
                    Select {
                        objectName: "mapping_" + selector.index
                        label: selector.modelData.label
                        inModal: true
                        Layout.fillWidth: true
                        model: selector.modelData.entries
                        currentIndex: selector.modelData.current
                        onActivated: (entry) => importModel.setMapping(selector.index, entry)
                    }
                }
            }
        }
        Item { width: 1; height: 16 }
        ImportPreviewTable {
            objectName: "previewTable"
            width: parent.width
            headers: importModel.previewHeaders
            rows: importModel.previewRows
        }
        PlainText {
            objectName: "moreRows"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: text === ""
            visible: text !== ""
            width: parent.width
            topPadding: 8
            text: importModel.moreRowsText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.compactLayout ? Theme.fontPage : Theme.fontSub
            color: Theme.textMuted
        }
        Item { width: 1; height: 12; visible: warning.visible }
        Rectangle {
            id: warning
            objectName: "duplicatesWarning"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: importModel.duplicatesWarning
            visible: importModel.duplicatesWarning !== ""
            width: parent.width
            height: warningText.implicitHeight + 24
            radius: Theme.radiusSm
            color: Theme.importSheet.warnFill
            PlainText {
                id: warningText
                x: 16
                y: 12
                width: parent.width - 32
                text: importModel.duplicatesWarning
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.compactLayout ? Theme.fontPage : Theme.fontControl
                color: Theme.importSheet.warnText
            }
        }
        DialogActions {
            id: previewActions
            leading: Btn {
                objectName: "importBack"
                variant: "ghost"
                text: importModel.texts.back
                onClicked: importModel.back()
            }
            Btn {
                objectName: "importRun"
                variant: "primary"
                text: importModel.importButtonText
                Layout.maximumWidth: previewActions.width - 130
                onClicked: importModel.importRows()
            }
        }
    }
}
