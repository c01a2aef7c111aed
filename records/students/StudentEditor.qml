import QtQuick
import QtQuick.Layouts
import Kavri
import Kavri.Core

// The student editor: a dialog over a copy of the record; nothing is written before
// "Сохранить". Pressing the backdrop closes it like "Отмена".
Modal {
    id: editor
    required property StudentsPageModel model

    objectName: "studentEditor"
    title: model.editorTitle
    onBackdropClicked: editor.model.closeEditor()
    Component.onCompleted: nameField.forceActiveFocus()

    ModalLabel { text: editor.model.texts.fieldName }
    Field {
        id: nameField
        objectName: "editorName"
        label: editor.model.texts.fieldName
        inModal: true
        width: parent.width
        placeholderText: editor.model.texts.nameHint
        text: editor.model.editorName
        onTextEdited: editor.model.editorName = text
    }

    ModalLabel { text: editor.model.texts.fieldBalance }
    Field {
        objectName: "editorBalance"
        label: editor.model.texts.fieldBalance
        inModal: true
        width: parent.width
        text: editor.model.editorBalanceText
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        validator: RegularExpressionValidator { regularExpression: /-?[0-9 ]*([.,][0-9]*)?([eE][-+]?[0-9]*)?/ }
        onTextEdited: editor.model.setEditorBalanceText(text)
    }

    ModalLabel { text: editor.model.texts.fieldTags }
    // `te-row`
    RowLayout {
        width: parent.width
        spacing: 8
        Field {
            objectName: "editorTagField"
            label: editor.model.texts.newTag
            inModal: true
            Layout.fillWidth: true
            implicitWidth: 0
            placeholderText: editor.model.texts.newTagHint
            text: editor.model.tagDraft
            onTextEdited: editor.model.tagDraft = text
            onAccepted: editor.model.addEditorTag()
        }
        Btn {
            objectName: "editorTagAdd"
            text: "+"
            Accessible.name: editor.model.texts.addTag
            onClicked: editor.model.addEditorTag()
        }
    }
    // `te-tags`
    Flow {
        width: parent.width
        visible: editor.model.editorTags.length > 0
        spacing: 6
        topPadding: 8
        Repeater {
            model: editor.model.editorTags
            StudentMiniTag {
                required property string modelData
                text: modelData
                removable: true
                onRemoveClicked: editor.model.removeEditorTag(modelData)
            }
        }
    }

    ModalLabel { text: editor.model.texts.fieldNote }
    FieldArea {
        objectName: "editorNote"
        label: editor.model.texts.fieldNote
        inModal: true
        width: parent.width
        lines: 3
        placeholderText: editor.model.texts.noteHint
        text: editor.model.editorNote
        onTextChanged: editor.model.editorNote = text
    }

    ModalLabel { text: editor.model.texts.fieldLink }
    Field {
        objectName: "editorLink"
        label: editor.model.texts.fieldLink
        inModal: true
        width: parent.width
        placeholderText: "https://..."
        text: editor.model.editorLink
        onTextEdited: editor.model.editorLink = text
    }

    // Contacts and reminders by mail. The check box works only with a service that mails
    // reminders; elsewhere it is shown disabled with the reason.
    ModalLabel { text: editor.model.texts.fieldPhone }
    Field {
        objectName: "editorPhone"
        inModal: true
        width: parent.width
        placeholderText: editor.model.texts.phoneHint
        inputMethodHints: Qt.ImhDialableCharactersOnly
        text: editor.model.editorPhone
        onTextEdited: editor.model.editorPhone = text
    }
    ModalLabel { text: editor.model.texts.fieldEmail }
    Field {
        objectName: "editorEmail"
        inModal: true
        width: parent.width
        placeholderText: editor.model.texts.emailHint
        inputMethodHints: Qt.ImhEmailCharactersOnly
        text: editor.model.editorEmail
        onTextEdited: editor.model.editorEmail = text
    }
    Sub {
        objectName: "editorEmailNote"
        width: parent.width
        visible: text !== ""
        color: Theme.dangerText
        text: editor.model.editorEmailError !== "" ? editor.model.editorEmailError : editor.model.editorEmailUndelivered
    }
    ModalLabel { text: editor.model.texts.fieldParentEmail }
    Field {
        objectName: "editorParentEmail"
        inModal: true
        width: parent.width
        placeholderText: editor.model.texts.parentEmailHint
        inputMethodHints: Qt.ImhEmailCharactersOnly
        text: editor.model.editorParentEmail
        onTextEdited: editor.model.editorParentEmail = text
    }
    Sub {
        objectName: "editorParentEmailNote"
        width: parent.width
        visible: text !== ""
        color: Theme.dangerText
        text: editor.model.editorParentEmailError !== "" ? editor.model.editorParentEmailError
                                                         : editor.model.editorParentEmailUndelivered
    }
    CheckBox {
        id: remindBox
        objectName: "editorRemind"
        topPadding: 8
        enabled: editor.model.remindAvailable || editor.model.editorRemind
        checked: editor.model.editorRemind
        onToggled: editor.model.editorRemind = checked
        text: editor.model.texts.remindByMail
        Accessible.description: editor.model.remindAvailable ? "" : editor.model.remindReason
        contentItem: BodyText {
            leftPadding: remindBox.indicator.width + remindBox.spacing
            text: remindBox.text
            opacity: editor.model.remindAvailable ? 1 : 0.6
        }
    }
    Sub {
        objectName: "editorRemindReason"
        width: parent.width
        visible: !editor.model.remindAvailable
        text: editor.model.remindReason
    }

    // The owner's choice of the student's teacher.
    ModalLabel { text: editor.model.texts.fieldTeacher; visible: editor.model.teacherChoice }
    Select {
        objectName: "editorTeacher"
        label: editor.model.texts.fieldTeacher
        inModal: true
        visible: editor.model.teacherChoice
        width: parent.width
        model: editor.model.editorTeachers
        currentIndex: editor.model.editorTeacherIndex
        onActivated: (index) => editor.model.setEditorTeacher(index)
    }

    // The student's own page, by a secret link: the owner's only.
    ModalLabel { text: editor.model.texts.cabinet; visible: editor.model.linkOffered }
    Flow {
        width: parent.width
        visible: editor.model.linkOffered
        spacing: 8
        Btn {
            objectName: "editorShareLink"
            text: editor.model.texts.openCabinet
            Accessible.name: editor.model.texts.cabinetName
            onClicked: editor.model.shareLink()
        }
        Btn {
            objectName: "editorRevokeLink"
            variant: "ghost"
            text: Texts.revokeLink
            onClicked: editor.model.revokeLink()
        }
    }

    // `modal-actions`: delete at the left, cancel and save at the right.
    DialogActions {
        leading: Btn {
            objectName: "editorDelete"
            variant: "danger"
            text: Texts.remove
            onClicked: editor.model.deleteEditorStudent()
        }
        Btn {
            objectName: "editorCancel"
            variant: "ghost"
            text: Texts.cancel
            onClicked: editor.model.closeEditor()
        }
        Btn {
            objectName: "editorSave"
            variant: "primary"
            text: Texts.save
            onClicked: editor.model.saveEditor()
        }
    }
}
