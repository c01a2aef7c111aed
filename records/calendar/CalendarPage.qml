import QtQuick
import QtQuick.Controls.Basic as C
import Kavri
import Kavri.Core

// The week calendar: heading, the week and room controls, and the grid of days and hours
// (read-only; pressing a lesson does nothing). The grid scrolls sideways when narrow.
PageFrame {
    id: page
    objectName: "calendarPage"

    CalendarPageModel {
        id: cal
        objectName: "calendarModel"
        app: App
    }

    H1 {
        width: parent.width
        text: "Календарь"
        bottomPadding: spaceBelow + 8
    }

    // `add-row`
    AddRow {
        id: controls
        Btn {
            id: previousButton
            objectName: "previousWeek"
            variant: "ghost"
            text: "← Неделя"
            onClicked: cal.previousWeek()
        }
        Btn {
            id: thisWeekButton
            objectName: "thisWeek"
            variant: "ghost"
            text: "Сегодня"
            onClicked: cal.thisWeek()
        }
        Btn {
            id: nextButton
            objectName: "nextWeek"
            variant: "ghost"
            text: "Неделя →"
            onClicked: cal.nextWeek()
        }
        // The rest of the line, or a line of its own when less than 160 is left.
        ImportColumnSelect {
            objectName: "roomFilter"
            readonly property real rest: controls.width - previousButton.implicitWidth - thisWeekButton.implicitWidth
                                         - nextButton.implicitWidth - 3 * controls.spacing
            width: rest >= 160 ? rest : controls.width
            model: cal.roomOptions
            currentIndex: cal.roomIndex
            onActivated: (index) => cal.roomIndex = index
        }
    }

    // `cal-wrap` around the table `cal`.
    Surface {
        id: wrap
        objectName: "calWrap"
        width: parent.width
        height: table.height + 2
        radius: Theme.radius

        Flickable {
            id: scroller
            objectName: "calScroller"
            x: 1
            y: 1
            width: wrap.width - 2
            height: table.height
            contentWidth: table.width
            contentHeight: table.height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            C.ScrollBar.horizontal: ScrollBar {}

            Column {
                id: table
                // Eight equal columns (the hour labels' too), each at least 100 wide.
                width: Math.max(Theme.calendar.tableMinWidth, 8 * Theme.calendar.cellMinWidth, scroller.width)
                readonly property real cellWidth: width / 8

                // Head row: the corner, then the seven days.
                Row {
                    id: headRow
                    Rectangle {
                        width: table.cellWidth
                        height: Theme.calendar.cellHeight
                        color: Theme.bgSubtle
                        CalendarCellLines {}
                    }
                    Repeater {
                        model: cal.days
                        Rectangle {
                            required property var modelData
                            required property int index
                            objectName: "calDay_" + index
                            readonly property bool today: modelData.today
                            width: table.cellWidth
                            height: Theme.calendar.cellHeight
                            color: Theme.bgSubtle
                            Rectangle {
                                anchors.fill: parent
                                visible: parent.today
                                color: Theme.calendar.todayFill
                            }
                            PlainText {
                                objectName: "calDayHead_" + parent.index
                                x: Theme.calendar.cellPadH
                                y: Theme.calendar.cellPadV
                                width: parent.width - 2 * Theme.calendar.cellPadH
                                text: parent.modelData.head
                                font.pixelSize: Theme.calendar.tableFont
                                font.weight: Font.DemiBold
                                color: parent.today ? Theme.accent : Theme.textSub
                                elide: Text.ElideRight
                            }
                            CalendarCellLines {}
                        }
                    }
                }

                // Fourteen hour rows.
                Repeater {
                    model: cal.hours
                    Row {
                        id: hourRow
                        required property var modelData
                        required property int index
                        readonly property real rowHeight: {
                            let h = Theme.calendar.cellHeight
                            for (let i = 0; i < cells.count; ++i) {
                                const c = cells.itemAt(i)
                                if (c)
                                    h = Math.max(h, c.contentHeight + 2 * Theme.calendar.cellPadV)
                            }
                            return h
                        }
                        Rectangle {
                            width: table.cellWidth
                            height: hourRow.rowHeight
                            color: "transparent"
                            PlainText {
                                x: Theme.calendar.cellPadH
                                y: Theme.calendar.cellPadV
                                width: parent.width - 2 * Theme.calendar.cellPadH
                                horizontalAlignment: Text.AlignRight
                                text: hourRow.modelData.label
                                font.pixelSize: Theme.calendar.timeFont
                                font.weight: Font.Medium
                                color: Theme.textMuted
                            }
                            CalendarCellLines {}
                        }
                        Repeater {
                            id: cells
                            model: hourRow.modelData.cells
                            Rectangle {
                                id: cell
                                required property var modelData
                                required property int index
                                readonly property real contentHeight: events.implicitHeight
                                objectName: "calCell_" + index + "_" + hourRow.index
                                width: table.cellWidth
                                height: hourRow.rowHeight
                                color: cal.days[index] && cal.days[index].today ? Theme.calendar.todayFill : "transparent"
                                Column {
                                    id: events
                                    x: Theme.calendar.cellPadH
                                    y: Theme.calendar.cellPadV
                                    width: cell.width - 2 * Theme.calendar.cellPadH
                                    Repeater {
                                        model: cell.modelData
                                        CalendarEvent {
                                            required property var modelData
                                            width: events.width
                                            eventId: modelData.eventId
                                            who: modelData.who
                                            detail: modelData.detail
                                            status: modelData.status
                                        }
                                    }
                                }
                                CalendarCellLines {}
                            }
                        }
                    }
                }
            }
        }
    }

    Item { width: 1; height: 16 }
}
