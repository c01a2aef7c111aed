import QtQuick
import QtQuick.Templates as T
import Kavri
import Kavri.Core

// The lead card dialog. The note is saved whenever its field loses focus (also to a stage
// button or "Закрыть", which take the focus when pressed), and the dialog closes once
// that save has ended. Pressing the backdrop, or Escape, closes it.
Modal {
    id: dialog
    required property LeadsPageModel model

    objectName: "leadDialog"
    title: model.dialogName
    focus: true
    onBackdropClicked: {
        // Leaving the field for the backdrop is a focus loss as well.
        if (noteField.activeFocus)
            dialog.model.saveNote(noteField.text)
        dialog.model.closeDialog()
    }
    Component.onCompleted: dialog.forceActiveFocus()

    PlainText {
        objectName: "dialogPhone"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: text === ""
        width: parent.width
        topPadding: 2
        text: dialog.model.dialogPhone
        font.pixelSize: Theme.leadsBoard.subFont
        color: Theme.textSub
        wrapMode: Text.Wrap
    }
    PlainText {
        objectName: "dialogOrigin"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: text === ""
        width: parent.width
        topPadding: 2
        text: dialog.model.dialogOrigin
        font.pixelSize: Theme.leadsBoard.subFont
        color: Theme.textSub
        wrapMode: Text.Wrap
    }

    Sub { width: parent.width; topPadding: 12; text: dialog.model.texts.noteTitle }
    FieldArea {
        id: noteField
        objectName: "noteField"
        label: dialog.model.texts.note
        inModal: true
        width: parent.width
        // Filled once when the dialog opens; typing is not overwritten by later changes.
        Component.onCompleted: text = dialog.model.dialogNote
        onActiveFocusChanged: if (!activeFocus && dialog.model.dialogOpen) dialog.model.saveNote(text)
    }

    Sub { width: parent.width; topPadding: 12; text: dialog.model.texts.stageTitle }
    TagRow {
        width: parent.width
        Repeater {
            model: dialog.model.stages
            T.AbstractButton {
                id: stageButton
                FocusRing { control: stageButton; controlRadius: Theme.radiusSm }
                required property var modelData
                objectName: "stage_" + modelData.key
                // The stages are a choice of one: the lead's own reads as checked.
                Accessible.name: modelData.text
                Accessible.onPressAction: stageButton.clicked()
                property bool made: false
                Component.onCompleted: made = true
                Accessible.checkable: made
                Accessible.checked: made && current
                readonly property bool current: dialog.model.dialogStage === modelData.key
                focusPolicy: Qt.StrongFocus
                implicitWidth: stageTag.implicitWidth
                implicitHeight: stageTag.implicitHeight
                contentItem: Tag {
                    id: stageTag
                    kind: stageButton.current ? "ok" : ""
                    text: stageButton.modelData.text
                    border.width: stageButton.visualFocus ? 1 : 0
                    border.color: Theme.accent
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: dialog.model.setStage(modelData.key)
            }
        }
    }

    DialogActions {
        leading: Btn {
            objectName: "deleteLeadButton"
            variant: "ghost"
            focusPolicy: Qt.StrongFocus
            text: Texts.remove
            onClicked: dialog.model.deleteLead()
        }
        Btn {
            objectName: "closeLeadButton"
            focusPolicy: Qt.StrongFocus
            text: Texts.close
            onClicked: dialog.model.closeDialog()
        }
    }
}
