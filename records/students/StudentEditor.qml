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

    ModalLabel { text: "Имя" }
    Field {
        id: nameField
        objectName: "editorName"
        label: "Имя"
        inModal: true
        width: parent.width
        placeholderText: "Иван Иванов"
        text: editor.model.editorName
        onTextEdited: editor.model.editorName = text
    }

    ModalLabel { text: "Баланс (уроков)" }
    Field {
        objectName: "editorBalance"
        label: "Баланс (уроков)"
        inModal: true
        width: parent.width
        text: editor.model.editorBalanceText
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        validator: RegularExpressionValidator { regularExpression: /-?[0-9 ]*([.,][0-9]*)?([eE][-+]?[0-9]*)?/ }
        onTextEdited: editor.model.setEditorBalanceText(text)
    }

    ModalLabel { text: "Теги" }
    // `te-row`
    RowLayout {
        width: parent.width
        spacing: 8
        Field {
            objectName: "editorTagField"
            label: "Новый тег"
            inModal: true
            Layout.fillWidth: true
            implicitWidth: 0
            placeholderText: "Добавить тег + Enter"
            text: editor.model.tagDraft
            onTextEdited: editor.model.tagDraft = text
            onAccepted: editor.model.addEditorTag()
        }
        Btn {
            objectName: "editorTagAdd"
            text: "+"
            Accessible.name: "Добавить тег"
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

    ModalLabel { text: "Заметка" }
    FieldArea {
        objectName: "editorNote"
        label: "Заметка"
        inModal: true
        width: parent.width
        lines: 3
        placeholderText: "Особенности, контакты..."
        text: editor.model.editorNote
        onTextChanged: editor.model.editorNote = text
    }

    ModalLabel { text: "Ссылка (Zoom/Telegram)" }
    Field {
        objectName: "editorLink"
        label: "Ссылка (Zoom/Telegram)"
        inModal: true
        width: parent.width
        placeholderText: "https://..."
        text: editor.model.editorLink
        onTextEdited: editor.model.editorLink = text
    }

    // Contacts and reminders by mail. The check box works only with a service that mails
    // reminders; elsewhere it is shown disabled with the reason.
    ModalLabel { text: "Телефон" }
    Field {
        objectName: "editorPhone"
        inModal: true
        width: parent.width
        placeholderText: "+7 900 000-00-00"
        inputMethodHints: Qt.ImhDialableCharactersOnly
        text: editor.model.editorPhone
        onTextEdited: editor.model.editorPhone = text
    }
    ModalLabel { text: "Email" }
    Field {
        objectName: "editorEmail"
        inModal: true
        width: parent.width
        placeholderText: "student@example.ru"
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
    ModalLabel { text: "Email родителя" }
    Field {
        objectName: "editorParentEmail"
        inModal: true
        width: parent.width
        placeholderText: "parent@example.ru"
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
        text: "Напоминать о занятиях по почте"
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
    ModalLabel { text: "Преподаватель"; visible: editor.model.teacherChoice }
    Select {
        objectName: "editorTeacher"
        label: "Преподаватель"
        inModal: true
        visible: editor.model.teacherChoice
        width: parent.width
        model: editor.model.editorTeachers
        currentIndex: editor.model.editorTeacherIndex
        onActivated: (index) => editor.model.setEditorTeacher(index)
    }

    // The student's own page, by a secret link: the owner's only.
    ModalLabel { text: "Личный кабинет ученика"; visible: editor.model.linkOffered }
    Flow {
        width: parent.width
        visible: editor.model.linkOffered
        spacing: 8
        Btn {
            objectName: "editorShareLink"
            text: "🔗 Кабинет"
            Accessible.name: "Ссылка на личный кабинет"
            onClicked: editor.model.shareLink()
        }
        Btn {
            objectName: "editorRevokeLink"
            variant: "ghost"
            text: "Отозвать ссылку"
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
