import QtQuick
import QtQuick.Layouts
import Kavri
import Kavri.Core

// The Reports page: the month with the file button, the month's four figures and one
// row per student who had a held or cancelled lesson in it.
PageFrame {
    id: page
    objectName: "reportsPage"
    spacing: 10

    ReportsPageModel {
        id: reports
        objectName: "reportsModel"
        app: App
    }

    PageHead { title: reports.texts.title }

    AddRow {
        // The month: YYYY-MM, or empty for all time.
        Field {
            objectName: "monthField"
            label: Texts.month
            implicitWidth: Theme.reportsPage.monthFieldWidth
            width: Theme.reportsPage.monthFieldWidth
            placeholderText: Texts.monthHint
            text: reports.month
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /^(\d{0,4}|\d{4}-\d{0,2})$/ }
            onTextEdited: if (text === "" || /^\d{4}-\d{2}$/.test(text)) reports.month = text
        }
        Btn {
            objectName: "downloadButton"
            text: reports.texts.download
            onClicked: reports.download()
        }
    }

    Cards {
        objectName: "reportCards"
        Repeater {
            model: reports.cards
            StatCard {
                required property var modelData
                objectName: "card" + modelData.label
                num: modelData.value
                lbl: modelData.label
            }
        }
    }

    PlainText {
        width: parent.width
        topPadding: Theme.reportsPage.sectionAbove - 20
        bottomPadding: Theme.reportsPage.sectionBelow
        text: reports.texts.rowsTitle
        Accessible.role: Accessible.Heading
        Accessible.name: text
        font.pixelSize: Theme.reportsPage.sectionFont
        font.weight: Font.Bold
        wrapMode: Text.Wrap
    }
    Sub {
        objectName: "noRows"
        width: parent.width
        visible: reports.empty
        text: reports.texts.empty
    }

    model: reports.rows
    delegate: ListRow {
        id: row
        required property var studentId
        required property string name
        required property string sub
        required property string paid
        required property string balance
        required property bool balanceLow
        objectName: "reportRow" + studentId
        x: page.columnX
        width: page.columnWidth
        Name { Layout.fillWidth: true; text: row.name }
        Sub { Layout.fillWidth: true; text: row.sub }
        actions: [
            Tag { kind: "ok"; text: row.paid },
            Tag { kind: row.balanceLow ? "bad" : ""; text: row.balance }
        ]
    }
}
