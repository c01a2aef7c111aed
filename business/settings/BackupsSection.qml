import QtQuick
import QtQuick.Layouts
import Kavri
import Kavri.Core

// Settings' "Резервные копии": the copies the program keeps by itself, newest first, each
// restorable after a question.
Column {
    id: section
    objectName: "backupsSection"
    width: parent ? parent.width : implicitWidth
    spacing: 0
    visible: backups.available

    BackupsModel {
        id: backups
        objectName: "backupsModel"
        app: App
    }

    H2 { width: parent.width; text: "🗂 Резервные копии"; topPadding: spaceAbove; bottomPadding: spaceBelow }
    Sub {
        width: parent.width
        bottomPadding: 8
        text: "Программа сама сохраняет копию данных за каждый день, когда они менялись, и хранит последние 30 дней."
    }
    Sub {
        objectName: "backupsEmpty"
        visible: backups.entries.length === 0
        width: parent.width
        bottomPadding: 20
        text: "Копий пока нет — они появятся, когда данные изменятся"
    }
    RowList {
        objectName: "backupsList"
        visible: backups.entries.length > 0
        width: parent.width
        bottomPadding: 20
        Repeater {
            model: backups.entries
            ListRow {
                required property var modelData
                required property int index
                objectName: "backup_" + modelData.day
                hoverLift: false
                Name { Layout.fillWidth: true; text: modelData.title }
                Sub { Layout.fillWidth: true; text: modelData.details }
                actions: Btn {
                    objectName: "restore_" + modelData.day
                    variant: "ghost"
                    text: "Восстановить"
                    Accessible.name: "Восстановить копию от " + modelData.title
                    onClicked: backups.restore(modelData.day)
                }
            }
        }
    }
}
