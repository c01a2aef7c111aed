import QtQuick
import QtQuick.Layouts
import Kavri
import Kavri.Core

// The Teachers page: the invite form, its message, and one row per teacher account.
PageFrame {
    id: page
    objectName: "teachersPage"

    TeachersPageModel {
        id: teachers
        objectName: "teachersModel"
        app: App
    }

    PageHead { title: teachers.texts.title }
    Sub {
        width: parent.width
        text: teachers.texts.intro
        bottomPadding: 16
    }

    // The form, drawn as a `row` with 16 below (on a narrow window one field a line);
    // Enter in any field invites, as the button does.
    ListRow {
        objectName: "inviteForm"
        width: parent.width
        hoverLift: false
        // A form, not a record: its fields are read on their own.
        Accessible.role: Accessible.Grouping
        spokenName: teachers.texts.inviteName
        AddRow {
            id: form
            Layout.fillWidth: true
            bottomPadding: 0
            Field {
                objectName: "teacherName"
                readonly property bool addRowField: true
                width: Theme.compactLayout ? form.width : form.fieldWidth
                placeholderText: teachers.texts.nameHint
                text: teachers.name
                onTextEdited: teachers.name = text
                onAccepted: teachers.invite()
            }
            Field {
                objectName: "teacherLogin"
                readonly property bool addRowField: true
                width: Theme.compactLayout ? form.width : form.fieldWidth
                placeholderText: teachers.texts.loginHint
                text: teachers.login
                onTextEdited: teachers.login = text
                onAccepted: teachers.invite()
            }
            Field {
                objectName: "teacherPassword"
                readonly property bool addRowField: true
                width: Theme.compactLayout ? form.width : form.fieldWidth
                placeholderText: teachers.texts.passwordHint
                echoMode: TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                text: teachers.password
                onTextEdited: teachers.password = text
                onAccepted: teachers.invite()
            }
            Btn {
                objectName: "inviteButton"
                text: teachers.texts.invite
                onClicked: teachers.invite()
            }
        }
    }
    Item { width: 1; height: 16 }

    // `pay-msg`, 12 above and below.
    Item {
        width: parent.width
        visible: teachers.message !== ""
        height: visible ? banner.height + 12 : 0
        PayMsg {
            id: banner
            objectName: "teachersMessage"
            width: parent.width
            text: teachers.message
        }
    }

    Sub {
        objectName: "noTeachers"
        width: parent.width
        visible: teachers.empty
        text: teachers.texts.empty
    }

    model: teachers.rows
    delegate: ListRow {
        id: row
        required property var teacherId
        required property string name
        required property string login
        x: page.columnX
        width: page.columnWidth
        Name { Layout.fillWidth: true; text: row.name }
        Sub { Layout.fillWidth: true; text: row.login }
        actions: Btn {
            objectName: "removeTeacher_" + row.teacherId
            variant: "ghost"
            text: Texts.remove
            onClicked: teachers.remove(row.teacherId)
        }
    }
}
