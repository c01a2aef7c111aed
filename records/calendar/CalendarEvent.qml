import QtQuick
import Kavri
import Kavri.Core

// `cal-ev`: one lesson in a cell, its look by status (`scheduled`, `done`, `cancelled`);
// who on the first line (`cal-who`), time, duration and room on the second (`cal-sub`).
// Kept to a few plain items that share their fills and fonts: a busy studio's week holds
// thousands of them, and a room's choice makes a hundred at once.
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
    implicitHeight: box.y + subText.y + subText.height + Theme.calendar.cellPadV + 2
    opacity: cancelled ? Theme.calendar.cancelledOpacity : 1

    // On hover: 2 to the right, over the small shadow.
    Rectangle {
        visible: hover.hovered
        x: box.x
        y: 3
        width: box.width
        height: box.height
        radius: Theme.calendar.eventRadius
        color: Qt.rgba(0, 0, 0, Theme.shadowSmAlpha * 2)
    }
    // The tinted fill (its two stops differ little, so a straight gradient stands in for
    // the diagonal one) with the left bar. Lines break between words only; a word longer
    // than the column is cut at its edge (only such an event pays for a clip).
    Rectangle {
        id: box
        x: hover.hovered ? 2 : 0
        Behavior on x { NumberAnimation { duration: Theme.hoverDuration } }
        y: 2
        width: ev.width
        height: ev.height - 4
        radius: Theme.calendar.eventRadius
        gradient: ev.done ? Theme.calendar.doneFill : ev.cancelled ? Theme.calendar.cancelledFill
                                                                   : Theme.calendar.scheduledFill
        clip: whoText.contentWidth > whoText.width + 0.5 || subText.contentWidth > subText.width + 0.5

        Rectangle {
            width: 3
            height: parent.height
            color: ev.done ? Theme.ok : ev.cancelled ? Theme.bad : Theme.accent
        }
        Text {
            id: whoText
            objectName: "calWho"
            x: Theme.calendar.cellPadH + 3
            y: Theme.calendar.cellPadV
            width: box.width - x - Theme.calendar.cellPadH
            textFormat: Text.PlainText
            text: ev.who
            font: ev.cancelled ? Theme.calendar.whoFontStruck : Theme.calendar.whoFont
            color: Theme.text
            wrapMode: Text.WordWrap
        }
        Text {
            id: subText
            objectName: "calSub"
            x: whoText.x
            y: whoText.y + whoText.height + 2
            width: whoText.width
            textFormat: Text.PlainText
            text: ev.detail
            font: ev.cancelled ? Theme.calendar.subFontStruck : Theme.calendar.subFont
            color: Theme.textSub
            wrapMode: Text.WordWrap
        }
    }
    HoverHandler { id: hover }
}
