import QtQuick
import QtQuick.Templates as T
import Kavri
import Kavri.Core

// The Journal page: the student choice and the parent report, the banner, three counters
// and one block per held lesson with its stars and its topic field.
PageFrame {
    id: page
    objectName: "journalPage"
    spacing: Theme.listSpacing

    JournalPageModel {
        id: journal
        objectName: "journalModel"
        app: App
    }

    H1 {
        width: parent.width
        text: journal.texts.title
        bottomPadding: spaceBelow + 8
    }
    // What Ctrl+Z and Ctrl+Shift+Z would do, under the title (the page head of other pages holds it).
    UndoPair { bottomPadding: 12 }

    // `add-row`
    AddRow {
        id: addRow
        Select {
            objectName: "studentChoice"
            label: journal.texts.student
            readonly property bool addRowField: true
            width: addRow.fieldWidth
            model: journal.students
            currentIndex: journal.studentIndex
            onActivated: (index) => journal.studentIndex = index
        }
        Btn {
            objectName: "reportButton"
            visible: journal.studentExists
            text: journal.texts.report
            onClicked: journal.copyReport()
        }
    }

    PayMsg {
        objectName: "banner"
        width: parent.width
        visible: journal.message !== ""
        text: journal.message
    }

    Cards {
        objectName: "journalCards"
        visible: journal.studentExists
        Repeater {
            model: journal.studentExists ? journal.cards : []
            StatCard {
                required property var modelData
                objectName: "card_" + modelData.label
                num: modelData.value
                lbl: modelData.label
            }
        }
    }

    Sub {
        objectName: "emptyText"
        width: parent.width
        visible: journal.studentExists && journal.noLessons
        text: journal.emptyText
    }

    model: journal.studentExists ? journal.lessons : null
    delegate: Surface {
        id: row
        required property var lessonId
        required property string when
        required property string topicLine
        required property string topic
        required property int grade

        x: page.columnX
        width: page.columnWidth
        height: block.implicitHeight + 2 * Theme.rowPadV
        shadow: "sm"
        // Read as one: the date and the topic; the stars and the field on their own.
        readonly property bool readsAsOne: true
        Accessible.role: Accessible.ListItem
        Accessible.name: Speech.on ? ScreenReader.joined([row.when, row.topicLine]) : ""

        // The field is filled when the row is first shown and then left alone, so what is
        // typed survives other changes; a row shown again starts from the stored topic.
        function fillTopic() { topicField.text = row.topic }
        Component.onCompleted: fillTopic()
        ListView.onReused: fillTopic()

        Column {
            id: block
            x: Theme.rowPadH
            y: Theme.rowPadV
            width: row.width - 2 * Theme.rowPadH
            spacing: 8

            Flow {
                width: parent.width
                spacing: 8
                Column {
                    width: Math.max(200, block.width - stars.implicitWidth - 8)
                    Name { width: parent.width; text: row.when }
                    Sub {
                        objectName: "topicLine_" + row.lessonId
                        width: parent.width
                        text: row.topicLine
                    }
                }
                // `row-actions`: the grades 1 to 5.
                Row {
                    id: stars
                    spacing: 2
                    Repeater {
                        model: 5
                        T.Button {
                            id: star
                            FocusRing { control: star; controlRadius: Theme.radiusSm }
                            required property int index
                            readonly property int n: index + 1
                            readonly property bool on: n <= row.grade
                            objectName: "star_" + row.lessonId + "_" + n
                            Accessible.name: journal.texts.grade + n
                            Accessible.onPressAction: star.clicked()
                            // Set once the button is complete: it writes its own state then.
                            property bool made: false
                            Component.onCompleted: made = true
                            Accessible.checkable: made
                            Accessible.checked: made && n === row.grade
                            focusPolicy: Qt.TabFocus
                            padding: 2
                            implicitWidth: implicitContentWidth + leftPadding + rightPadding
                            implicitHeight: implicitContentHeight + topPadding + bottomPadding
                            contentItem: PlainText {
                                text: journal.texts.star
                                font.pixelSize: Theme.journal.starFont
                                color: star.on ? Theme.journal.starOn
                                     : star.hovered ? Theme.textSub : Theme.journal.starOff
                            }
                            background: Item {}
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                            onClicked: journal.setGrade(row.lessonId, n)
                        }
                    }
                }
            }
            // `topic-input`
            Field {
                id: topicField
                objectName: "topic_" + row.lessonId
                label: journal.texts.topic
                width: parent.width
                placeholderText: journal.texts.topicHint
                onActiveFocusChanged: if (!activeFocus && journal) journal.setTopic(row.lessonId, text)
            }
        }
    }
}
