import QtQuick
import QtQuick.Layouts
import Kavri
import Kavri.Core

// The Finance page: the month, its four totals, the form for an income or an expense and
// the month's transactions.
PageFrame {
    id: page
    objectName: "financePage"

    FinancePageModel {
        id: finance
        objectName: "financeModel"
        app: App
    }

    PageHead { title: finance.texts.title }

    // The month picker: YYYY-MM, or empty for all time.
    AddRow {
        Btn {
            objectName: "monthBack"
            variant: "ghost"
            text: finance.texts.prevMonth
            Accessible.name: Texts.previousMonth
            onClicked: finance.shiftMonth(-1)
        }
        Field {
            objectName: "monthField"
            label: Texts.month
            implicitWidth: 140
            placeholderText: Texts.monthHint
            text: finance.month
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /^(\d{0,4}|\d{4}-\d{0,2})$/ }
            onTextEdited: if (text === "" || /^\d{4}-\d{2}$/.test(text)) finance.month = text
        }
        Btn {
            objectName: "monthForward"
            variant: "ghost"
            text: finance.texts.nextMonth
            Accessible.name: Texts.nextMonth
            onClicked: finance.shiftMonth(1)
        }
    }

    Cards {
        objectName: "financeCards"
        Repeater {
            model: finance.cards
            StatCard {
                required property var modelData
                objectName: "card" + modelData.label
                num: modelData.value
                lbl: modelData.label
                tone: modelData.tone
                okColor: Theme.financePage.profit
                badColor: Theme.financePage.loss
            }
        }
    }

    // The form.
    AddRow {
        objectName: "financeForm"
        Select {
            id: kindSelect
            objectName: "kindSelect"
            label: finance.texts.kind
            implicitWidth: 130
            textRole: "label"
            valueRole: "value"
            model: [{ value: "income", label: finance.texts.income }, { value: "expense", label: finance.texts.expense }]
            currentIndex: finance.kind === "expense" ? 1 : 0
            onActivated: finance.kind = currentValue
        }
        Select {
            objectName: "categorySelect"
            label: finance.texts.category
            implicitWidth: 150
            model: finance.categories
            currentIndex: finance.categories.indexOf(finance.category)
            onActivated: finance.category = currentText
        }
        Field {
            objectName: "amountField"
            implicitWidth: 120
            width: 120
            placeholderText: finance.texts.amountHint
            label: finance.texts.amount
            text: finance.amount
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onTextEdited: finance.amount = text
            onAccepted: finance.add()
        }
        Field {
            objectName: "noteField"
            property bool addRowField: true
            width: parent.fieldWidth
            placeholderText: finance.texts.commentHint
            label: finance.texts.comment
            text: finance.note
            onTextEdited: finance.note = text
            onAccepted: finance.add()
        }
        Btn {
            objectName: "addButton"
            text: Texts.add
            onClicked: finance.add()
        }
    }

    Sub {
        objectName: "noRows"
        width: parent.width
        visible: finance.empty
        text: finance.texts.empty
    }

    model: finance.rows
    delegate: ListRow {
        id: row
        required property var transactionId
        required property string title
        required property string sub
        required property string amount
        required property bool income
        x: page.columnX
        width: page.columnWidth
        Name { Layout.fillWidth: true; text: row.title }
        Sub { Layout.fillWidth: true; text: row.sub }
        actions: [
            Tag {
                kind: row.income ? "ok" : "bad"
                text: row.amount
            },
            Btn {
                objectName: "delete" + row.transactionId
                variant: "ghost"
                text: Texts.remove
                onClicked: finance.remove(row.transactionId)
            }
        ]
    }
}
