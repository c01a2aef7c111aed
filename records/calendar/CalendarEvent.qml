import QtQuick
import Kavri
import Kavri.Core

// `cal-ev`: one lesson in a cell, its look by status (`scheduled`, `done`, `cancelled`);
// who on the first line (`cal-who`), time, duration and room on the second (`cal-sub`).
// Kept to a few plain items: a busy studio's week holds thousands of them.
Item {
    id: ev
    property var eventId: 0
    property string who: ""
    property string detail: ""
    property string status: "scheduled"
    readonly property bool done: status === "done"
    readonly property bool cancelled: status === "cancelled"

    objectName: "calEvent_" + eventId
    // Read as one: who, time and room, and what became of it (words of this reading only;
    // the Today page's "проведён" is its own text).
    Accessible.role: Accessible.ListItem
    Accessible.name: Speech.on ? ScreenReader.joined([who, detail, done ? "проведён" : cancelled ? "отменён" : ""]) : ""
    implicitHeight: lines.implicitHeight + 2 * Theme.calendar.cellPadV + 4
    opacity: cancelled ? Theme.calendar.cancelledOpacity : 1

    Item {
        id: box
        y: 2
        width: ev.width
        height: ev.height - 4
        // On hover: 2 to the right, with the small shadow.
        transform: Translate {
            x: hover.hovered ? 2 : 0
            Behavior on x { NumberAnimation { duration: Theme.hoverDuration } }
        }

        Rectangle {
            visible: hover.hovered
            y: 1
            width: parent.width
            height: parent.height
            radius: Theme.calendar.eventRadius
            color: Qt.rgba(0, 0, 0, Theme.shadowSmAlpha * 2)
        }
        // The tinted fill (its two stops differ little, so a straight gradient stands in
        // for the diagonal one) with the left bar.
        Rectangle {
            anchors.fill: parent
            radius: Theme.calendar.eventRadius
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop {
                    position: 0
                    color: ev.done ? Theme.calendar.doneFrom
                         : ev.cancelled ? Theme.calendar.cancelledFrom : Theme.calendar.scheduledFrom
                }
                GradientStop {
                    position: 1
                    color: ev.done ? Theme.calendar.doneTo
                         : ev.cancelled ? Theme.calendar.cancelledTo : Theme.calendar.scheduledTo
                }
            }
        }
        Rectangle {
            width: 3
            height: parent.height
            color: ev.done ? Theme.ok : ev.cancelled ? Theme.bad : Theme.accent
        }
        // Lines break between words only; a word longer than the column is cut at its
        // edge (only such an event pays for a clip).
        Column {
            id: lines
            clip: whoText.contentWidth > width + 0.5 || subText.contentWidth > width + 0.5
            x: Theme.calendar.cellPadH + 3
            y: Theme.calendar.cellPadV
            width: box.width - x - Theme.calendar.cellPadH
            PlainText {
                id: whoText
                objectName: "calWho"
                width: parent.width
                text: ev.who
                font.pixelSize: Theme.calendar.eventFont
                font.weight: Font.DemiBold
                font.strikeout: ev.cancelled
                color: Theme.text
                bottomPadding: 2
                wrapMode: Text.WordWrap
            }
            PlainText {
                id: subText
                objectName: "calSub"
                width: parent.width
                text: ev.detail
                font.pixelSize: Theme.calendar.eventSubFont
                font.strikeout: ev.cancelled
                color: Theme.textSub
                wrapMode: Text.WordWrap
            }
        }
    }
    HoverHandler { id: hover }
}
