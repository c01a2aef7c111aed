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

    PageHead { title: "⚙️ Настройки" }

    H2 { width: parent.width; text: "💾 Экспорт и резервные копии"; bottomPadding: spaceBelow }
    Sub { width: parent.width; text: "Твои данные — твои. Скачай полную копию в любой момент." }
    Flow {
        width: parent.width
        spacing: 8
        topPadding: 8
        bottomPadding: 20
        Btn {
            objectName: "backupButton"
            text: "📦 Скачать всё (JSON)"
            onClicked: settings.saveBackup()
        }
        Btn {
            objectName: "studentsButton"
            variant: "ghost"
            text: "📄 Ученики в Excel (CSV)"
            onClicked: settings.saveStudents()
        }
    }

    BackupsSection {}

    H2 { width: parent.width; text: "📅 Календарь в телефоне"; bottomPadding: spaceBelow }
    Sub {
        width: parent.width
        text: "Уроки в календаре телефона: скопируй ссылку и добавь её как подписку — новые уроки появятся там сами."
    }
    Flow {
        width: parent.width
        spacing: 8
        topPadding: 8
        bottomPadding: 20
        Btn {
            objectName: "calendarCopyButton"
            text: "📋 Скопировать ссылку"
            onClicked: settings.copyCalendarLink()
        }
        Btn {
            objectName: "calendarRevokeButton"
            variant: "ghost"
            text: "Отозвать ссылку"
            onClicked: settings.revokeCalendarLink()
        }
    }

    // Students' reminders by mail: the studio's choice and the latest mails.
    H2 {
        width: parent.width
        visible: settings.remindersShown
        text: "✉️ Напоминания ученикам"
        bottomPadding: spaceBelow
    }
    Sub {
        width: parent.width
        visible: settings.remindersShown
        text: "Письмо ученику и родителю перед каждым занятием — тем, у кого в карточке включено «Напоминать о занятиях по почте»."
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

    H2 { width: parent.width; text: "❓ Частые вопросы"; topPadding: spaceAbove; bottomPadding: spaceBelow + 4 }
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

    H2 { width: parent.width; text: "📮 Поддержка"; topPadding: spaceAbove; bottomPadding: spaceBelow + 4 }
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
            text: "Оферта"
            onClicked: settings.openOffer()
        }
        Btn {
            objectName: "privacyButton"
            variant: "ghost"
            text: "Политика конфиденциальности"
            onClicked: settings.openPrivacy()
        }
    }
    Sub {
        width: parent.width
        topPadding: 12
        text: "Отвечаем в течение дня. В письме укажи логин и опиши проблему."
    }
}
