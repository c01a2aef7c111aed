import QtQuick
import Kavri
import Kavri.Core

// The week calendar: heading, the week and room controls, and the grid of days and hours
// (read-only; pressing a lesson does nothing). The grid's head row sits in the page's
// head and its fourteen hour rows are the page's list, so a busy week builds only the
// rows in view. Narrower than its table, the grid scrolls sideways: every row follows
// one offset, moved by the bar under the head row or a sideways wheel.
PageFrame {
    id: page
    objectName: "calendarPage"
    spacing: 0

    // The table `cal`: eight equal columns (the hour labels' too), each at least 100 wide.
    readonly property real tableWidth: Math.max(Theme.calendar.tableMinWidth, 8 * Theme.calendar.cellMinWidth,
                                                columnWidth - 2)
    readonly property real cellWidth: tableWidth / 8
    property real scrollX: 0
    // A busy week holds thousands of lessons: each cell makes them in parts of this many,
    // those near the view first (small parts: a cell's first part is made even where only
    // its top shows). The least height of a lesson: one line of each text.
    readonly property int partSize: 3
    readonly property real leastEventHeight: Theme.calendar.eventFont + Theme.calendar.eventSubFont + 2
                                             + 2 * Theme.calendar.cellPadV + 4
    readonly property real maxScrollX: Math.max(0, tableWidth - (columnWidth - 2))
    onMaxScrollXChanged: scrollX = Math.min(scrollX, maxScrollX)
    function scrollBy(dx) { scrollX = Math.max(0, Math.min(maxScrollX, scrollX + dx)) }

    CalendarPageModel {
        id: cal
        objectName: "calendarModel"
        app: App
    }

    H1 {
        width: parent.width
        text: cal.texts.title
        bottomPadding: spaceBelow + 8
    }
    // What Ctrl+Z and Ctrl+Shift+Z would do, under the title (the page head of other pages holds it).
    UndoPair { bottomPadding: 12 }

    // `add-row`
    AddRow {
        id: controls
        Btn {
            objectName: "previousWeek"
            variant: "ghost"
            text: cal.texts.previousWeek
            Accessible.name: cal.texts.previousWeekName
            onClicked: cal.previousWeek()
        }
        Btn {
            objectName: "thisWeek"
            variant: "ghost"
            text: cal.texts.today
            onClicked: cal.thisWeek()
        }
        Btn {
            objectName: "nextWeek"
            variant: "ghost"
            text: cal.texts.nextWeek
            Accessible.name: cal.texts.nextWeekName
            onClicked: cal.nextWeek()
        }
        Select {
            objectName: "roomFilter"
            label: cal.texts.room
            readonly property bool addRowField: true
            width: controls.fieldWidth
            model: cal.roomOptions
            currentIndex: cal.roomIndex
            onActivated: (index) => cal.roomIndex = index
        }
    }

    // `cal-wrap`, top: its rounded edge and the head row.
    Item {
        objectName: "calWrap"
        width: parent.width
        height: Theme.calendar.cellHeight + 1 + (sideways.visible ? sideways.height : 0)
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + Theme.radius
            radius: Theme.radius
            color: Theme.bgSubtle
            border.width: 1
            border.color: Theme.border
        }
        Item {
            x: 1
            y: 1
            width: parent.width - 2
            height: Theme.calendar.cellHeight
            clip: true
            readonly property bool scrollsSideways: true   // what it cuts off is scrolled away, not hidden
            Row {
                x: -page.scrollX
                Item {
                    width: page.cellWidth
                    height: Theme.calendar.cellHeight
                    CalendarCellLines {}
                }
                Repeater {
                    model: cal.days
                    Item {
                        required property var modelData
                        required property int index
                        readonly property bool today: modelData.today
                        objectName: "calDay_" + index
                        width: page.cellWidth
                        height: Theme.calendar.cellHeight
                        Rectangle {
                            anchors.fill: parent
                            visible: parent.today
                            color: Theme.calendar.todayFill
                        }
                        PlainText {
                            objectName: "calDayHead_" + parent.index
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            x: Theme.calendar.cellPadH
                            y: Theme.calendar.cellPadV
                            width: parent.width - 2 * Theme.calendar.cellPadH
                            text: parent.modelData.head
                            font.pixelSize: Theme.calendar.tableFont
                            font.weight: Font.DemiBold
                            color: parent.today ? Theme.accent : Theme.textSub
                            elide: Text.ElideRight
                        }
                        CalendarCellLines { lineRight: parent.index < 6 }
                    }
                }
            }
        }
        ScrollBar {
            id: sideways
            objectName: "calSideways"
            orientation: Qt.Horizontal
            x: 1
            y: Theme.calendar.cellHeight + 1
            width: parent.width - 2
            visible: page.maxScrollX > 0
            size: (page.columnWidth - 2) / page.tableWidth
            position: page.scrollX / page.tableWidth
            onPositionChanged: if (pressed) page.scrollX = position * page.tableWidth
        }
    }

    // The fourteen hour rows.
    model: cal.hours
    delegate: Item {
        id: hourRow
        required property string label
        required property var cells
        required property int index
        readonly property bool last: index === 13
        objectName: "calRow_" + index
        x: page.columnX
        width: page.columnWidth
        height: rowHeight + (last ? 1 : 0)
        readonly property real rowHeight: {
            let h = Theme.calendar.cellHeight
            for (let i = 0; i < cellRepeater.count; ++i) {
                const c = cellRepeater.itemAt(i)
                if (c)
                    h = Math.max(h, c.contentHeight + 2 * Theme.calendar.cellPadV)
            }
            return h
        }

        // The wrap's fill and side lines; the last row closes it with rounded corners.
        Item {
            anchors.fill: parent
            clip: true
            Rectangle {
                y: -Theme.radius
                width: parent.width
                height: parent.height + (hourRow.last ? 1 : 2) * Theme.radius
                radius: Theme.radius
                color: Theme.bgElevated
                border.width: 1
                border.color: Theme.border
            }
        }
        WheelHandler {
            orientation: Qt.Horizontal
            onWheel: (event) => page.scrollBy(-(event.angleDelta.x || 0) / 2)
        }
        Item {
            x: 1
            width: parent.width - 2
            height: hourRow.rowHeight
            clip: true
            readonly property bool scrollsSideways: true
            Row {
                x: -page.scrollX
                Item {
                    width: page.cellWidth
                    height: hourRow.rowHeight
                    PlainText {
                        x: Theme.calendar.cellPadH
                        y: Theme.calendar.cellPadV
                        width: parent.width - 2 * Theme.calendar.cellPadH
                        horizontalAlignment: Text.AlignRight
                        text: hourRow.label
                        font.pixelSize: Theme.calendar.timeFont
                        font.weight: Font.Medium
                        color: Theme.textMuted
                    }
                    CalendarCellLines { lineBottom: !hourRow.last }
                }
                // Seven cells that stay while the row's lessons change (another week, another
                // room): a cell keeps the lessons it has drawn and gives them other handles.
                Repeater {
                    id: cellRepeater
                    model: 7
                    Item {
                        id: cell
                        required property int index
                        readonly property var handles: hourRow.cells[index] || []
                        readonly property real contentHeight: events.height
                        objectName: "calCell_" + index + "_" + hourRow.index
                        readonly property bool today: cal.days[index] !== undefined && cal.days[index].today
                        width: page.cellWidth
                        height: hourRow.rowHeight
                        // A cell with lessons is read with its day and hour: "Пн 6, 10:00".
                        Accessible.role: Accessible.Grouping
                        Accessible.name: (cal.days[index] !== undefined ? cal.days[index].head + ", " : "") + hourRow.label
                        Accessible.ignored: cell.handles.length === 0
                        Rectangle {
                            anchors.fill: parent
                            visible: cell.today
                            color: Theme.calendar.todayFill
                        }
                        // The cell's lessons, a few at a time: each part holds its lessons and,
                        // below them, one stand-in for all the rest, at the least height they
                        // can take (so what follows is never drawn too high). The stand-in
                        // becomes the next part once it comes within the list's cache reach of
                        // the view; a cell of a busy week far from the view is one part.
                        Loader {
                            id: events
                            readonly property int first: 0
                            readonly property real startY: 0
                            x: Theme.calendar.cellPadH
                            y: Theme.calendar.cellPadV
                            width: cell.width - 2 * Theme.calendar.cellPadH
                            height: item ? item.implicitHeight : 0
                            sourceComponent: cellPart
                        }
                        Component {
                            id: cellPart
                            Column {
                                id: partColumn
                                // The loader holding it says where it starts.
                                readonly property Item holder: parent
                                readonly property int first: holder ? holder.first : 0
                                width: events.width
                                // A count, not the handles: a part keeps its lessons while it
                                // holds as many, and each reads what its place now holds.
                                Repeater {
                                    model: Math.max(0, Math.min(page.partSize, cell.handles.length - partColumn.first))
                                    CalendarEvent {
                                        required property int index
                                        // Its texts are made as it is drawn; a changed row
                                        // comes with new handles, and only then is it read again.
                                        // (A part about to hold fewer may ask past the end first.)
                                        readonly property var handle: cell.handles[partColumn.first + index]
                                        readonly property var info: handle !== undefined ? cal.event(handle) : ({})
                                        width: events.width
                                        eventId: info.eventId !== undefined ? info.eventId : 0
                                        who: info.who !== undefined ? info.who : ""
                                        detail: info.detail !== undefined ? info.detail : ""
                                        status: info.status !== undefined ? info.status : "scheduled"
                                    }
                                }
                                Loader {
                                    id: rest
                                    readonly property int first: partColumn.first + page.partSize
                                    readonly property int remaining: Math.max(0, cell.handles.length - first)
                                    readonly property real startY: (partColumn.holder ? partColumn.holder.startY : 0) + y
                                    // Only once the column has placed it below its lessons, and
                                    // looked at again after the event.
                                    readonly property real at: hourRow.y + events.y + startY
                                    readonly property bool near: remaining > 0 && y > 0
                                        && at < page.contentY + page.height + page.cacheBuffer
                                        && at + height > page.contentY - page.cacheBuffer
                                    // What is in view now comes at once, the rest between frames.
                                    function makeIfNear()
                                    {
                                        if (!near || active)
                                            return
                                        asynchronous = at >= page.contentY + page.height || at + height <= page.contentY
                                        active = true
                                    }
                                    onNearChanged: if (near && !active) Qt.callLater(makeIfNear)
                                    active: false
                                    width: events.width
                                    height: item && item.implicitHeight > 0 ? item.implicitHeight
                                                                            : remaining * page.leastEventHeight
                                    sourceComponent: cellPart
                                }
                            }
                        }
                        CalendarCellLines { lineBottom: !hourRow.last; lineRight: cell.index < 6 }
                    }
                }
            }
        }
    }
}
