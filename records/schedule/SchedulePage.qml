import QtQuick
import QtQuick.Layouts
import Kavri
import Kavri.Core

// The Schedule page: heading, the add row, the conflict banner, and one row per lesson
// (all of them; rows are made only while in view).
PageFrame {
    id: page
    objectName: "schedulePage"

    SchedulePageModel {
        id: schedule
        objectName: "scheduleModel"
        app: App
    }

    PageHead { title: schedule.texts.title }

    // `add-row`
    AddRow {
        id: addRow
        Select {
            objectName: "whoSelect"
            label: schedule.texts.who
            textRole: "text"
            readonly property bool addRowField: true
            width: addRow.fieldWidth
            model: schedule.whoOptions
            currentIndex: schedule.whoIndex
            onActivated: (index) => schedule.whoIndex = index
        }
        Select {
            objectName: "roomSelect"
            label: schedule.texts.room
            textRole: "text"
            readonly property bool addRowField: true
            width: addRow.fieldWidth
            model: schedule.roomOptions
            currentIndex: schedule.roomIndex
            onActivated: (index) => schedule.roomIndex = index
        }
        // The date field, its calendar, and what is wrong with a typed date under it.
        Column {
            readonly property bool addRowField: true
            width: addRow.fieldWidth
            spacing: 4
            Field {
                id: dateField
                objectName: "dateField"
                label: schedule.texts.date
                width: parent.width
                rightPadding: calendarButton.width + 8
                placeholderText: schedule.texts.dateHint
                inputMethodHints: Qt.ImhPreferNumbers
                text: schedule.date
                onTextEdited: schedule.date = text
                onEditingFinished: schedule.checkDate()
                onAccepted: schedule.add()
                IconButton {
                    id: calendarButton
                    objectName: "dateCalendarButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 2
                    anchors.verticalCenter: parent.verticalCenter
                    text: "📅"
                    tip: schedule.texts.pickDate
                    focusPolicy: Qt.NoFocus
                    onClicked: datePicker.opened ? datePicker.close() : datePicker.open()
                }
                DatePicker {
                    id: datePicker
                    objectName: "datePicker"
                    y: dateField.height + 4
                    date: schedule.pickerDate
                    onPicked: (year, month, day) => schedule.pickDate(year, month, day)
                }
            }
            Sub {
                objectName: "dateError"
                width: parent.width
                visible: text !== ""
                text: schedule.dateError
                color: Theme.bad
            }
        }
        Field {
            objectName: "timeField"
            label: schedule.texts.time
            readonly property bool addRowField: true
            width: addRow.fieldWidth
            placeholderText: schedule.texts.timeHint
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /^\d{0,2}(:\d{0,2})?$/ }
            text: schedule.time
            onTextEdited: schedule.time = text
            onAccepted: schedule.add()
        }
        // The label `sub` holding the duration's two fields.
        Row {
            spacing: 6
            // Read through the fields' names, not as loose words between them.
            Sub { anchors.verticalCenter: parent.verticalCenter; text: schedule.texts.duration; Accessible.ignored: true }
            ScheduleNumber {
                objectName: "hoursField"
                label: schedule.texts.hoursLabel
                text: schedule.hours
                onTextEdited: schedule.hours = text
                onStep: (direction) => schedule.stepHours(direction)
                onAccepted: schedule.add()
            }
            Sub { anchors.verticalCenter: parent.verticalCenter; text: schedule.texts.hours; Accessible.ignored: true }
            ScheduleNumber {
                objectName: "minutesField"
                label: schedule.texts.minutesLabel
                text: schedule.minutes
                onTextEdited: schedule.minutes = text
                onStep: (direction) => schedule.stepMinutes(direction)
                onAccepted: schedule.add()
            }
            Sub { anchors.verticalCenter: parent.verticalCenter; text: schedule.texts.minutes; Accessible.ignored: true }
        }
        Field {
            objectName: "priceField"
            label: schedule.texts.price
            readonly property bool addRowField: true
            width: addRow.fieldWidth
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            validator: RegularExpressionValidator { regularExpression: /^\d{0,9}([.,]\d{0,2})?$/ }
            text: schedule.price
            onTextEdited: schedule.price = text
            onAccepted: schedule.add()
        }
        Row {
            spacing: 6
            Sub { anchors.verticalCenter: parent.verticalCenter; text: schedule.texts.repeat; Accessible.ignored: true }
            ScheduleNumber {
                objectName: "repeatField"
                label: schedule.texts.repeatLabel
                text: schedule.repeat
                onTextEdited: schedule.repeat = text
                onStep: (direction) => schedule.stepRepeat(direction)
                onAccepted: schedule.add()
            }
        }
        Btn {
            objectName: "addButton"
            text: Texts.add
            enabled: !schedule.adding
            onClicked: schedule.add()
        }
    }

    // The conflict banner (`pay-msg`), 12 above and below.
    Item {
        width: parent.width
        visible: schedule.banner !== ""
        height: visible ? banner.height + 24 : 0
        PayMsg {
            id: banner
            objectName: "conflictBanner"
            y: 12
            width: parent.width
            text: schedule.banner
        }
    }

    Sub {
        objectName: "emptyText"
        width: parent.width
        visible: schedule.noLessons
        text: schedule.emptyText
    }

    model: schedule.lessons
    delegate: ListRow {
        id: row
        required property var lessonId
        required property string name
        required property string detail
        required property string homework
        required property string statusLabel
        required property string statusKind
        required property bool scheduled
        required property bool paid
        readonly property bool editing: schedule.homeworkLesson === lessonId

        objectName: "lesson_" + lessonId
        x: page.columnX
        width: page.columnWidth

        Name { Layout.fillWidth: true; text: row.name }
        Sub { Layout.fillWidth: true; text: row.detail }
        // `sub hw`
        Sub {
            objectName: "homework_" + row.lessonId
            Layout.fillWidth: true
            visible: row.homework !== "" && !row.editing
            text: schedule.texts.homeworkSign + row.homework
        }
        // `hw-edit`
        Column {
            Layout.fillWidth: true
            visible: row.editing
            topPadding: 8
            spacing: 8
            FieldArea {
                id: homeworkArea
                objectName: "homeworkEditor"
                label: schedule.texts.homework
                width: parent.width
                lines: 2
                placeholderText: schedule.texts.homeworkHint
                text: row.editing ? schedule.homeworkText : ""
                onTextChanged: if (row.editing) schedule.homeworkText = text
                Keys.onEscapePressed: schedule.closeHomework()
                Keys.onPressed: (event) => {
                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && (event.modifiers & Qt.ControlModifier)) {
                        schedule.saveHomework()
                        event.accepted = true
                    }
                }
            }
            RowActions {
                width: parent.width
                Btn {
                    objectName: "saveHomework"
                    text: Texts.save
                    onClicked: schedule.saveHomework()
                }
                Btn {
                    objectName: "cancelHomework"
                    variant: "ghost"
                    text: Texts.cancel
                    onClicked: schedule.closeHomework()
                }
            }
        }
        onEditingChanged: if (editing) homeworkArea.forceActiveFocus()

        actions: [
            Tag {
                objectName: "status_" + row.lessonId
                kind: row.statusKind
                text: row.statusLabel
            },
            Btn {
                objectName: "held_" + row.lessonId
                visible: row.scheduled
                variant: "ghost"
                text: schedule.texts.held
                onClicked: schedule.markHeld(row.lessonId)
            },
            Btn {
                objectName: "cancel_" + row.lessonId
                visible: row.scheduled
                variant: "ghost"
                text: Texts.cancel
                onClicked: schedule.cancelLesson(row.lessonId)
            },
            Btn {
                objectName: "paid_" + row.lessonId
                variant: row.paid ? "paid" : "ghost"
                text: row.paid ? schedule.texts.paid : schedule.texts.unpaid
                onClicked: schedule.togglePaid(row.lessonId)
            },
            Btn {
                objectName: "editHomework_" + row.lessonId
                variant: "ghost"
                text: schedule.texts.homeworkButton
                Accessible.name: schedule.texts.homework
                onClicked: schedule.editHomework(row.lessonId)
            },
            Btn {
                objectName: "delete_" + row.lessonId
                variant: "ghost"
                text: Texts.remove
                onClicked: schedule.remove(row.lessonId)
            }
        ]
    }
}
