import QtQuick
import Kavri
import Kavri.Core

// The Settings page: the two exports, the frequently asked questions, and support.
PageFrame {
    id: page
    objectName: "settingsPage"

    SettingsPageModel {
        id: settings
        objectName: "settingsModel"
        app: App
    }

    PageHead { title: settings.texts.title }

    H2 { width: parent.width; text: settings.texts.exportTitle; bottomPadding: spaceBelow }
    Sub { width: parent.width; text: settings.texts.exportNote }
    Flow {
        width: parent.width
        spacing: 8
        topPadding: 8
        bottomPadding: 20
        Btn {
            objectName: "backupButton"
            text: settings.texts.exportJson
            onClicked: settings.saveBackup()
        }
        Btn {
            objectName: "studentsButton"
            variant: "ghost"
            text: settings.texts.exportCsv
            onClicked: settings.saveStudents()
        }
    }

    BackupsSection {}

    H2 { width: parent.width; text: settings.texts.calendarTitle; bottomPadding: spaceBelow }
    Sub {
        width: parent.width
        text: settings.texts.calendarNote
    }
    Flow {
        width: parent.width
        spacing: 8
        topPadding: 8
        bottomPadding: 20
        Btn {
            objectName: "calendarCopyButton"
            text: settings.texts.copyLink
            onClicked: settings.copyCalendarLink()
        }
        Btn {
            objectName: "calendarRevokeButton"
            variant: "ghost"
            text: Texts.revokeLink
            onClicked: settings.revokeCalendarLink()
        }
    }

    // Students' reminders by mail: the studio's choice and the latest mails.
    H2 {
        width: parent.width
        visible: settings.remindersShown
        text: settings.texts.remindersTitle
        bottomPadding: spaceBelow
    }
    Sub {
        width: parent.width
        visible: settings.remindersShown
        text: settings.texts.remindersIntro
    }
    Select {
        objectName: "reminderMode"
        visible: settings.remindersShown
        enabled: settings.remindersAvailable
        width: Math.min(parent.width, 320)
        model: settings.reminderModes
        currentIndex: settings.reminderModeIndex
        onActivated: (index) => settings.setReminderMode(index)
    }
    Sub {
        objectName: "remindersNote"
        width: parent.width
        visible: settings.remindersShown && text !== ""
        text: settings.remindersNote
    }
    Column {
        objectName: "recentReminders"
        width: parent.width
        visible: settings.remindersShown
        bottomPadding: 20
        Repeater {
            model: settings.recentReminders
            Sub {
                required property var modelData
                width: parent.width
                color: modelData.bad ? Theme.dangerText : Theme.textSub
                text: modelData.date + " · " + modelData.student + " · " + modelData.status
            }
        }
    }

    H2 { width: parent.width; text: settings.texts.questionsTitle; topPadding: spaceAbove; bottomPadding: spaceBelow + 4 }
    RowList {
        objectName: "questions"
        width: parent.width
        Repeater {
            model: settings.questions
            Collapsible {
                required property var modelData
                required property int index
                objectName: "question" + index
                question: modelData.question
                answer: modelData.answer
            }
        }
    }

    H2 { width: parent.width; text: settings.texts.supportTitle; topPadding: spaceAbove; bottomPadding: spaceBelow + 4 }
    Flow {
        width: parent.width
        spacing: 8
        Btn {
            objectName: "mailButton"
            text: settings.mailText
            onClicked: settings.openMail()
        }
        Btn {
            objectName: "offerButton"
            variant: "ghost"
            text: settings.texts.offer
            onClicked: settings.openOffer()
        }
        Btn {
            objectName: "privacyButton"
            variant: "ghost"
            text: settings.texts.privacy
            onClicked: settings.openPrivacy()
        }
    }
    Sub {
        width: parent.width
        topPadding: 12
        text: settings.texts.supportNote
    }
}
