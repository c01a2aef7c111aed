import QtQuick
import QtQuick.Layouts
import Kavri
import Kavri.Core

// The Today page: the heading with the test button, the local date, four counters and one
// list of today's lessons, then the debtors and the expiring packages when there are any.
PageFrame {
    id: page
    objectName: "todayPage"
    spacing: 10

    TodayPageModel {
        id: today
        objectName: "todayModel"
        app: App
    }

    PageHead {
        title: today.texts.title
        Btn {
            objectName: "testButton"
            text: today.texts.testNotification
            onClicked: today.testNotification()
        }
    }
    Sub {
        objectName: "dateLine"
        width: parent.width
        topPadding: 0
        text: today.dateLine
    }

    // The counters: label and value side by side in a dark-lined box each.
    Flow {
        objectName: "counters"
        width: parent.width
        spacing: Theme.todayPage.counterSpacing
        topPadding: 12
        bottomPadding: 16
        Repeater {
            model: today.counters
            Surface {
                id: counter
                required property var modelData
                objectName: "counter" + modelData.label
                readonly property string valueText: String(modelData.value)
                readonly property string tone: modelData.tone
                line: Theme.todayPage.counterLine
                radius: Theme.todayPage.counterRadius
                width: counterLine.implicitWidth + 2 * Theme.rowPadH
                height: counterLine.implicitHeight + 2 * Theme.rowPadV
                Row {
                    id: counterLine
                    x: Theme.rowPadH
                    y: Theme.rowPadV
                    spacing: Theme.todayPage.counterSpacing
                    Sub {
                        anchors.verticalCenter: parent.verticalCenter
                        text: counter.modelData.label
                        wrapMode: Text.NoWrap
                    }
                    Name {
                        objectName: "counterValue"
                        anchors.verticalCenter: parent.verticalCenter
                        text: counter.valueText
                        font.pixelSize: Theme.todayPage.counterValueFont
                        color: counter.tone === "bad" ? Theme.todayPage.counterBad
                             : counter.tone === "warn" ? Theme.todayPage.counterWarn
                             : counter.tone === "ok" ? Theme.todayPage.counterOk : Theme.text
                    }
                }
            }
        }
    }

    model: today.rows
    delegate: Item {
        id: entry
        required property var index
        required property string kind
        required property string title
        required property string sub
        required property string tag
        required property string tone

        x: page.columnX
        width: page.columnWidth
        // Every kind is made and only one shows, so the height is known at once: a row
        // that grew after the view had placed it would move the view.
        height: kind === "heading" ? heading.implicitHeight
              : kind === "empty" ? emptyLine.implicitHeight : row.implicitHeight

        H2 {
            id: heading
            objectName: "heading"
            visible: entry.kind === "heading"
            width: entry.width
            topPadding: entry.index === 0 ? 0 : spaceAbove
            text: visible ? entry.title : ""
        }
        Sub {
            id: emptyLine
            objectName: visible ? "noLessons" : ""
            visible: entry.kind === "empty"
            width: entry.width
            text: visible ? entry.title : ""
        }
        ListRow {
            id: row
            objectName: visible ? entry.kind + "Row" : ""
            visible: entry.kind !== "heading" && entry.kind !== "empty"
            width: entry.width
            Name { Layout.fillWidth: true; text: entry.title }
            Sub { Layout.fillWidth: true; visible: entry.sub !== ""; text: entry.sub }
            actions: [
                Tag {
                    kind: entry.tone
                    text: entry.tag
                }
            ]
        }
    }
}
